#pragma once

#include "store/Connection.h"
#include "store/Ledger.h"

#include <map>
#include <memory>
#include <optional>

namespace store::detail {

// The ledger over any SQL connection: every query is written once, with "?"
// parameters, in SQL that SQLite and PostgreSQL both accept. The two
// databases differ only in their connection and in the few places asked of
// dialect().
class SqlLedger : public Ledger {
public:
    std::string backend() const override;
    std::string displayUrl() const override { return m_displayUrl; }

    Fiscal fiscal() override;
    std::vector<Currency> currencies() override;
    std::optional<Currency> currency(int id) override;
    std::vector<ItemClass> itemClasses() override;
    std::optional<ItemClass> itemClass(int id) override;
    std::vector<Item> items(int classId) override;
    std::optional<Item> item(int id) override;
    std::optional<Item> itemByNumber(int classId, std::string_view number) override;
    std::vector<Account> accounts() override;
    std::optional<Account> account(int id) override;
    std::optional<Account> accountByNumber(std::string_view number) override;
    std::vector<Posting> postings() override;
    std::vector<StoredBudget> budgets() override;
    bool userExists(std::string_view userName) override;
    bool hasRight(std::string_view userName, std::int32_t right) override;
    std::vector<User> users() override;
    std::vector<SpreadProfile> profiles() override;
    std::vector<Combination> budgetCombinations(int accountId, int currencyId) override;
    std::vector<RangeTotals> rangeTotals(const RangeQuery& query) override;
    std::vector<Posting> postingsOf(const PostingQuery& query) override;
    using Ledger::figures;
    Figures figures(const KeyRecord& key) override;
    Figures figuresOfYear(int accountId, int currencyId, const std::vector<ItemPair>& items, int year) override;
    std::int64_t saveBudget(std::string_view userName, const KeyRecord& record) override;
    std::vector<std::int64_t> saveBudgets(std::string_view userName, const std::vector<BudgetSave>& saves,
                                          const BudgetSaveOptions& options) override;
    BudgetRevision budgetRevision(const KeyRecord& key) override;
    std::vector<HistoryEntry> budgetHistory(const HistoryQuery& query) override;
    PostingCheck checkPosting(const Posting& posting) override;
    PostingCheck post(std::string_view userName, const Posting& posting, OnExceed onExceed) override;
    BalanceCheck checkBalances() override;
    BudgetControl budgetControl(int accountId, int year) override;
    std::vector<BudgetControl> budgetControls(int year) override;
    std::vector<StateOutcome> changeBudgetState(std::string_view userName, const std::vector<int>& accountIds, int year,
                                                ApprovalAction action, bool skipRefused) override;
    BudgetControl setBudgetControl(std::string_view userName, int accountId, int year,
                                   const ControlChange& change) override;
    std::vector<StateChange> stateHistory(int accountId, int year) override;
    LedgerSettings settings() override;
    LedgerSettings changeSettings(std::string_view userName, const LedgerSettings& settings) override;
    void setPassword(std::string_view signedOn, std::string_view userName, std::string_view password) override;
    std::vector<std::string> openingNotes() const override { return m_openingNotes; }
    std::optional<std::string> serverRole() override;
    std::string client() const override { return m_client; }
    void setClient(std::string client) override { m_client = std::move(client); }
    void write(const std::function<void(Writer&)>& work) override;
    void writeMany(const std::function<void(Writer&)>& work) override;

protected:
    // Opens the ledger on a connection: creates the schema and runs fill in
    // the same transaction (mode Create) or checks that the database holds a
    // ledger (mode Existing).
    SqlLedger(std::unique_ptr<Connection> connection, std::string displayUrl, OpenMode mode,
              const LedgerFill& fill = {});

private:
    class TxWriter;
    friend class TxWriter;
    class BudgetSaver;

    Connection& db() { return *m_db; }
    Dialect dialect() const { return m_db->dialect(); }

    // Runs work in a write transaction; a PostgreSQL conflict (serialization
    // failure, deadlock) runs it again from the start after a short random
    // pause, as does a connection lost before the COMMIT, once connected
    // anew. A connection lost during the COMMIT is made again and the
    // transaction's mark read: it runs again only if it was not applied.
    // many: a bulk write (Connection::beginBulkWrite).
    void inWrite(const std::function<void()>& work, bool many = false);
    // write and writeMany (many: a bulk write, its rows checked as a whole
    // before the commit).
    void writeWith(const std::function<void(Writer&)>& work, bool many);
    // Runs fill with a writer inside the transaction that creates the ledger.
    void fillWith(const LedgerFill& fill);
    // Writes the postings and balances that the open writer of this
    // transaction holds back; every read of them inside it calls this first.
    void writeHeldByWriter();
    // Runs work in one read transaction unless a transaction is already open.
    template <class Work>
    auto inRead(Work&& work);

    Fiscal requireFiscal();
    std::vector<Account> loadAccounts(std::string_view where, std::initializer_list<Param> params);
    // The statement that reads accounts (after where: "WHERE id = ?" ...)
    // and the accounts of its rows.
    static std::string accountsQuery(std::string_view where);
    std::vector<Account> accountsOf(const Rows& rows);
    // The same for currencies.
    static std::string currenciesQuery(std::string_view where);
    std::vector<Currency> currenciesOf(const Rows& rows);
    std::map<int, std::vector<ItemPair>> comboPairs(std::string_view comboIdsQuery,
                                                    std::initializer_list<Param> params);
    // The year and periods of a range after checking them against the fiscal
    // set-up: StoreError Invalid outside it.
    struct Range {
        int year, first, last;
    };
    Range checkedRange(int year, int first, int last);
    // The columns a posting is read from (kPostingColumns, "p." before each
    // where the statement names the table p), and the posting of a row of
    // them (its combination id in column 7, its items left empty).
    static constexpr std::string_view kPostingColumns =
        "year, period, account_id, currency_id, side, amount, local_amount, combo_id";
    Posting postingOf(const Row& r);
    // The items of every combination whose id comboIdsQuery answers, in class
    // id order.
    std::map<int, Combination> namedCombos(std::string_view comboIdsQuery, std::span<const Param> params);
    std::optional<int> findCombo(const std::vector<ItemPair>& items);
    int comboFor(const std::vector<ItemPair>& items);
    // The limits stored for a budget, by period (only the period given, or
    // every period for 0); a period without a row holds none.
    struct StoredLimits {
        Limits original{};
        Limits local{};
        bool operator==(const StoredLimits&) const = default;
    };
    std::map<int, StoredLimits> storedLimits(int accountId, int currencyId, int comboId, int year, int period = 0);
    // The limits a save gives one period of a budget, and those it held.
    struct PeriodChange {
        int period = 0;
        StoredLimits old;
        StoredLimits now;
    };
    // Stores the new limits of the periods of one budget; each period that
    // changes writes its history under stamp (the revision of the save that
    // makes it). A few statements for all periods together, so that a save
    // costs the database the same few round trips whatever its size.
    void storeBudget(int year, int accountId, int currencyId, int comboId, const std::vector<PeriodChange>& changes,
                     const BudgetRevision& stamp);
    // Raises the revision of one budget (saved by userName now from this
    // client, overwriting the revision given or 0) and stores the new limits
    // of its periods as storeBudget does; answers the revision. On a server,
    // in one statement that also writes the transaction's mark.
    BudgetRevision reviseAndStoreBudget(int year, int accountId, int currencyId, int comboId,
                                        const std::vector<PeriodChange>& changes, std::string_view userName,
                                        std::int64_t overwrote);
    // What a save of one budget (its combination by comboKey) reads once
    // the accounts are locked: the combination's id, the budget's
    // revision, the state of the account's budget for the year and the
    // limits stored, in one statement (savedStateQuery, with the parameters
    // of savedStateParams; year 0: the current year).
    struct SavedState {
        std::optional<int> comboId;  // none: the combination was never stored
        BudgetRevision revision;
        BudgetControl control;  // a draft that stops overruns when no row says otherwise
        std::map<int, StoredLimits> limits;
    };
    // extraColumns (", expression, …") end each row, after the limits; their
    // parameters come before savedStateParams.
    static std::string savedStateQuery(std::string_view extraColumns = {});
    static std::vector<Param> savedStateParams(int accountId, int currencyId, const std::string& comboKey, int year);
    SavedState savedStateOf(const Rows& rows, int accountId, int year);
    SavedState savedState(int accountId, int currencyId, const std::string& comboKey, int year);
    BudgetRevision revisionOf(int accountId, int currencyId, int comboId, int year);
    // Writes the next revision of a budget, saved by userName now from this
    // client, and answers it.
    BudgetRevision reviseBudget(int accountId, int currencyId, int comboId, int year, std::string_view userName);
    // Brings a ledger of an earlier schema version up to date.
    void upgradeSchema();
    // Refuses an upgrade on a standby (naming its primary when the server
    // tells it) or by a role that does not own the ledger.
    void requireUpgradeHere(int version);
    // The check of a posting inside an open transaction; fills its local amount.
    PostingCheck checkPostingIn(Posting& posting);
    // The figures of an account with item classes as a whole that a posting
    // of the year is held to, in one currency (local amounts in both columns
    // for kAllCurrencies): the limits are the sums over its combinations, as
    // figuresOfYear's, and the actual figures are those of the combinations
    // that hold a stored budget of the year (in any period) in that currency
    // only, so that the limits are compared with the figures they were made
    // for; a combination without a budget neither uses nor breaks them. A
    // posting of a combination without a budget of the year (holdsBudget of
    // its own figures is false) is held to none of them. Last year's actual
    // figures are those of the same combinations.
    Figures wholeAccountFigures(int accountId, int currencyId, int year);
    // figuresOfYear, its actual figures only of the combinations with a
    // stored budget of the year when budgetedOnly.
    Figures yearFigures(int accountId, int currencyId, const std::vector<ItemPair>& items, int year,
                        bool budgetedOnly);
    // The controls of the accounts for a year, read inside the open
    // transaction; an account without a row is a draft that stops overruns.
    std::map<int, BudgetControl> controlsIn(const std::vector<int>& accountIds, int year);
    // Inside the open transaction: the user must be a user of the ledger
    // holding right (requireHeld: StoreError AccessDenied, "user NAME " +
    // refusal otherwise).
    void requireUserRight(std::string_view userName, std::int32_t right, std::string_view refusal);
    // The two answers of requireHeld as columns of a statement, so that a
    // statement with more to read asks them too: whether a user of this
    // name exists (kIsUserColumn, its value the name) and whether it holds
    // a right (holdsRightColumn(), its values the name and the right), 1 or
    // 0 each. On a server the server decides who holds a right
    // (ledger_holds: the owner of the ledger holds every right).
    static constexpr std::string_view kIsUserColumn = "(SELECT COUNT(*) FROM users WHERE name = ?)";
    std::string holdsRightColumn() const;

    std::unique_ptr<Connection> m_db;
    std::string m_displayUrl;
    std::string m_client;
    std::vector<std::string> m_openingNotes;
    bool m_inTransaction = false;
    // Write transactions of this ledger so far; every thousandth removes the
    // old marks.
    std::int64_t m_writes = 0;
    // The mark of the open write transaction on a server (empty elsewhere),
    // and whether a statement of the work has written it already.
    std::string m_markToken;
    bool m_markWritten = false;
    // The writer of the open write transaction, which holds back the balances
    // it changes until the commit or a read of figures.
    TxWriter* m_openWriter = nullptr;
    // The id of the combination without items, once read.
    std::optional<int> m_emptyCombo;
};

}  // namespace store::detail
