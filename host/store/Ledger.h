#pragma once

#include "store/BudgetControl.h"
#include "store/BudgetHistory.h"
#include "store/BudgetRecord.h"
#include "store/RangeTotals.h"
#include "store/StoreError.h"
#include "store/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Writes to a ledger inside one transaction (Ledger::write). Every call checks
// its data against the ledger and throws StoreError (kind Invalid) for a bad
// one; the transaction is then rolled back as a whole.
class Writer {
public:
    virtual ~Writer() = default;

    virtual void setFiscal(const Fiscal& fiscal) = 0;
    // The first currency of a ledger must be the local one, id 1.
    virtual void addCurrency(const Currency& currency) = 0;
    virtual void addItemClass(const ItemClass& itemClass) = 0;
    // A parent must be a summary item of the same class. Answers the new id.
    virtual int addItem(const NewItem& item) = 0;
    // A parent must be a summary account. Answers the new id.
    virtual int addAccount(const NewAccount& account) = 0;
    // The account must be a detail account kept in the posting's currency (or
    // in all currencies), the items exactly one detail item of each of its item
    // classes, the period within 0 .. period count. The period balances follow
    // in the same transaction.
    virtual void addPosting(const Posting& posting) = 0;
    // Stores the limits of one period as they are, replacing earlier ones; the
    // checks of Ledger::saveBudget apply except the user's right. Like a save,
    // it raises the budget's revision (once per transaction) and writes the
    // history of a changed period, in the name of Ledger::client() and of the
    // user set by setUser ("" until one is set).
    virtual void putBudget(const StoredBudget& budget) = 0;
    // The user in whose name putBudget writes history.
    virtual void setUser(std::string_view userName) = 0;
    // A user name is not empty and holds no ";" or "=" (the separators of a
    // sign-on) and no control character. Answers the new id.
    virtual int addUser(std::string_view name) = 0;
    virtual void grantRight(int userId, std::int32_t right) = 0;
    // Takes the right from the user; a right the user does not hold is no
    // error.
    virtual void revokeRight(int userId, std::int32_t right) = 0;
    // Removes the user and the user's rights.
    virtual void removeUser(int userId) = 0;
    // Adds a named spread profile: a name as a user name is written (not
    // empty, no control character, no blank at either end, valid UTF-8) that
    // no profile has yet, one share for each period of the year, none
    // negative, adding up to kWholeShare within kShareTolerance.
    virtual void addProfile(const SpreadProfile& profile) = 0;
    // Removes the named profile (StoreError NotFound when there is none).
    virtual void removeProfile(std::string_view name) = 0;
    // Checks the postings this writer has added against the limits of the
    // budgets they moved, as Ledger::post checks one posting, by the same
    // rule: for every account, currency, item combination and year the
    // postings moved that holds a budget, and for an account with items the
    // account as a whole, it compares the figures after the postings with
    // the limits of every period. A limit counts as broken by them only where
    // they moved its figure past it, or further past it (a limit already
    // broken before is not theirs otherwise): the balance of every period
    // from the first they moved, the period's debits and credits, and the
    // largest and smallest of their single entries of each period and side.
    // onExceed AsSet: as each budget (account and year) is set. Writes
    // nothing of its own; what it answers stops nothing by itself (the
    // caller throws to roll the transaction back). An account with items as
    // a whole is compared with its figures as they stood before the first
    // read of figures in the transaction (an import reads none).
    virtual PostingsCheck checkLimits(OnExceed onExceed) = 0;
};

// A user of the ledger and the rights granted, in ascending order.
struct User {
    int id = 0;
    std::string name;
    std::vector<std::int32_t> rights;
};

// The four sums of a period balance, or of any run of postings: debits and
// credits in the posting's currency and in local currency. They add up
// checked: a sum past what 64 bits of cents hold is nothing, never wrapped.
struct BalanceSums {
    Cents debit = 0;
    Cents credit = 0;
    Cents localDebit = 0;
    Cents localCredit = 0;
    bool operator==(const BalanceSums&) const = default;

    // These sums and other's, or nothing where one of them passes 64 bits.
    std::optional<BalanceSums> plus(const BalanceSums& other) const
    {
        const auto d = addCents(debit, other.debit);
        const auto c = addCents(credit, other.credit);
        const auto ld = addCents(localDebit, other.localDebit);
        const auto lc = addCents(localCredit, other.localCredit);
        if (!d || !c || !ld || !lc)
            return std::nullopt;
        return BalanceSums{*d, *c, *ld, *lc};
    }
    // The balance (debits minus credits) in the posting's currency and in
    // local currency, or nothing where it passes 64 bits.
    std::optional<Cents> net() const { return subtractCents(debit, credit); }
    std::optional<Cents> localNet() const { return subtractCents(localDebit, localCredit); }
};

// A period balance, or the sum of a whole year, that differs from the sums
// of its postings (a balance without postings, or postings without a
// balance, sums to zero on that side).
struct BalanceDifference {
    int accountId = 0;
    int currencyId = 0;
    std::vector<ItemPair> items;
    int year = 0;
    int period = 0;            // 0 where wholeYear or yearOpening
    bool wholeYear = false;    // the year's sum, not one period's balance
    bool yearOpening = false;  // the year sum's share of its opening period (0)
    BalanceSums stored;  // the balance row
    BalanceSums posted;  // the postings added up
};

struct BalanceCheck {
    std::size_t balances = 0;      // period balance rows read
    std::size_t yearBalances = 0;  // year sum rows read
    std::size_t postings = 0;  // postings read
    std::vector<BalanceDifference> differences;  // by account, currency, combination, year, period
};

// One key record of a batch of budget saves and the year it is for (0: the
// ledger's current year).
struct BudgetSave {
    int year = 0;
    KeyRecord record;
};

struct BudgetSaveOptions {
    // Names the record at an index in a refusal ("budgets.csv:12"); without
    // it a refusal reads as saveBudget's.
    std::function<std::string(std::size_t)> where;
    // Checks everything a save would, then writes nothing.
    bool checkOnly = false;
    // Leaves alone every period whose limits equal the stored ones, compared
    // inside the save's transaction; a budget none of whose periods changes
    // keeps its revision, and its records answer that revision.
    bool onlyChanged = false;
    // When given, receives for each record the periods whose limits differ
    // from the stored ones (also when only checked).
    std::vector<std::vector<int>>* changedPeriods = nullptr;
};

// One connection to a ledger database. Not for use from two threads at once;
// give every thread (or client) a ledger of its own.
class Ledger {
public:
    virtual ~Ledger() = default;

    // "sqlite" or "postgresql".
    virtual std::string backend() const = 0;
    // The address the ledger was opened with, its password masked.
    virtual std::string displayUrl() const = 0;
    // Whether path names one of the ledger's own files (a SQLite ledger's
    // file, its log, the log's index or its rollback journal), compared by
    // the file and not the name: another spelling of the path, a hard or a
    // symbolic link counts; so does a name that is not there yet but is one
    // SQLite would take for the ledger's log, index or journal. Reading or
    // writing one of them by other means, as a file to import or to export
    // to, would drop the process's locks on the ledger or overwrite it.
    virtual bool holdsFile(const std::string& /*path*/) const { return false; }

    virtual Fiscal fiscal() = 0;
    virtual std::vector<Currency> currencies() = 0;  // by id
    virtual std::optional<Currency> currency(int id) = 0;
    virtual std::vector<ItemClass> itemClasses() = 0;  // by id
    virtual std::optional<ItemClass> itemClass(int id) = 0;
    virtual std::vector<Item> items(int classId) = 0;  // by number
    virtual std::optional<Item> item(int id) = 0;
    virtual std::optional<Item> itemByNumber(int classId, std::string_view number) = 0;
    virtual std::vector<Account> accounts() = 0;  // by number
    virtual std::optional<Account> account(int id) = 0;
    virtual std::optional<Account> accountByNumber(std::string_view number) = 0;
    virtual std::vector<Posting> postings() = 0;      // in the order written
    virtual std::vector<StoredBudget> budgets() = 0;  // by account, currency, combination, year, period
    virtual bool userExists(std::string_view userName) = 0;
    virtual bool hasRight(std::string_view userName, std::int32_t right) = 0;
    virtual std::vector<User> users() = 0;  // by name
    virtual std::vector<SpreadProfile> profiles() = 0;  // by name

    // The item combinations that hold a stored budget of the current year for
    // the account in the currency (currency 0: in any currency), ordered by
    // their item numbers. Zeroing a combination's budget takes it off the list.
    virtual std::vector<Combination> budgetCombinations(int accountId, int currencyId) = 0;

    // The 22 measures of every period of the current year for the key record's
    // account, currency and items (postings and budgets whose combination holds
    // every class -> item pair given). Reads period balances only, never the
    // postings. Unknown account or currency: StoreError NotFound.
    virtual Figures figures(const KeyRecord& key) = 0;

    // The figures of a range of periods for every account at once (and, when
    // asked, for every item combination of the accounts with item classes),
    // read from the period balances and stored budgets in a few statements
    // whatever the number of accounts. An account or combination without any
    // balance or budget up to the year has no entry. A year without a fiscal
    // set-up, or periods outside 1 .. period count: StoreError Invalid;
    // an unknown currency: StoreError NotFound.
    virtual std::vector<RangeTotals> rangeTotals(const RangeQuery& query) = 0;
    // The postings a query names, in the order written (at most its limit),
    // with their accounts as written. Bad ranges as rangeTotals.
    virtual std::vector<Posting> postingsOf(const PostingQuery& query) = 0;
    Figures figures(int accountId, int currencyId, const std::vector<ItemPair>& items = {});
    // The figures as figures(key) reads them, with year (0: the current
    // year) as this year and the year before it as last year.
    virtual Figures figuresOfYear(int accountId, int currencyId, const std::vector<ItemPair>& items, int year) = 0;

    // Replaces the current year's budgets of the record's account, currency and
    // item combination for the periods it holds, in one transaction. A period
    // whose sixteen figures are all zero holds no budget afterwards. Checks the
    // user's right and the whole record first; a refused save writes nothing
    // and throws StoreError (AccessDenied or Invalid) saying what is wrong.
    // A record with FRevision is refused (StoreError Conflict, naming who
    // saved the budget when) unless the budget still holds that revision.
    // The same transaction raises the revision by one and writes the history
    // of every period whose limits change. Answers the new revision.
    virtual std::int64_t saveBudget(std::string_view userName, const KeyRecord& record) = 0;

    // The current year's revision of the budget of exactly the record's
    // account, currency and items.
    virtual BudgetRevision budgetRevision(const KeyRecord& key) = 0;
    // The history of the account's budgets, oldest save first, periods in
    // order within a save.
    virtual std::vector<HistoryEntry> budgetHistory(const HistoryQuery& query) = 0;

    // Checks a posting against the limits of its period, the ledger's
    // budget control: single entries, the period's debit or credit with the
    // postings so far, and the balance after it, in original and local
    // currency. A limit of 0 is no limit; a posting outside every budget
    // passes. The posting's localAmount is worked out from the currency's
    // rate. checkPosting writes nothing; post records the posting unless a
    // limit breaks and onExceed is Stop. Bad postings: StoreError Invalid.
    // post records in the name of userName, who must be a user of the
    // ledger holding the right post (StoreError AccessDenied, nothing
    // written).
    virtual PostingCheck checkPosting(const Posting& posting) = 0;
    virtual PostingCheck post(std::string_view userName, const Posting& posting, OnExceed onExceed) = 0;

    // The client written with every save ("budget-host on HOST, process N");
    // by default the program's name, the machine's and the process id.
    virtual std::string client() const = 0;
    virtual void setClient(std::string client) = 0;

    // Saves many key records in one transaction, each exactly as saveBudget
    // saves one (the same right, the same checks), for the year each names.
    // Every record is checked before anything is written; a refusal names
    // each refused record and writes nothing. Records of the same budget
    // make one save of it: its revision rises once. Answers the new revision
    // of each record's budget (all 0 when only checked).
    virtual std::vector<std::int64_t> saveBudgets(std::string_view userName, const std::vector<BudgetSave>& saves,
                                                  const BudgetSaveOptions& options = {}) = 0;

    // Adds up the postings of every period again and compares each sum with
    // the period balance the figures are read from, in one consistent read.
    virtual BalanceCheck checkBalances() = 0;

    // The state and overrun setting of the account's budget for a year (0:
    // the current year). An unknown account: StoreError NotFound.
    virtual BudgetControl budgetControl(int accountId, int year) = 0;
    // Those of every account of a year (0: the current year) that is not a
    // draft never moved that stops overruns without a warning share (a
    // draft some user moved back names who and when), by account id.
    virtual std::vector<BudgetControl> budgetControls(int year) = 0;
    // Moves the budgets of the accounts for a year (0: the current year) by
    // an action, in one transaction, each move a row of the state history
    // in the user's name. The user must be a user of the ledger holding the
    // action's right (StoreError AccessDenied, nothing written). An account
    // whose state the action does not lead from is refused (StoreError
    // Invalid naming each, nothing written), or with skipRefused left as it
    // is and answered with its reason. Answers one outcome per account, in
    // the order given.
    virtual std::vector<StateOutcome> changeBudgetState(std::string_view userName, const std::vector<int>& accountIds,
                                                        int year, ApprovalAction action, bool skipRefused = false) = 0;
    // Sets what an overrun of the account's budget for a year does and its
    // warning share. Takes the right budgets, and a budget in draft (a
    // submitted or approved budget is changed by no one); refused with
    // StoreError AccessDenied or Invalid, nothing written.
    virtual BudgetControl setBudgetControl(std::string_view userName, int accountId, int year,
                                           const ControlChange& change) = 0;
    // The changes of state of the account's budget (year 0: of every year),
    // oldest first.
    virtual std::vector<StateChange> stateHistory(int accountId, int year) = 0;
    // The settings of the ledger as a whole.
    virtual LedgerSettings settings() = 0;
    // Changes them in the name of userName, who must be a user of the
    // ledger holding the right users (StoreError AccessDenied, nothing
    // written). Answers them as they are afterwards.
    virtual LedgerSettings changeSettings(std::string_view userName, const LedgerSettings& settings) = 0;

    // On a server: sets the password of the user's role (a holder of users
    // for any user, every user for their own), from which the server keeps
    // a SCRAM verifier only; the role may then log in. A ledger in a file
    // keeps no passwords (StoreError Invalid): its file's permissions say
    // who may use it.
    virtual void setPassword(std::string_view /*signedOn*/, std::string_view /*userName*/,
                             std::string_view /*password*/)
    {
        throw StoreError(ErrorKind::Invalid, "a ledger in a file keeps no passwords; the permissions of its file "
                                             "say who may read and change it");
    }
    // What opening the ledger did that its administrator must know (an
    // upgrade that gave its users server roles without a login), one
    // sentence each.
    virtual std::vector<std::string> openingNotes() const { return {}; }
    // The role the server signed this client on as (session_user);
    // std::nullopt for a ledger in a file.
    virtual std::optional<std::string> serverRole() { return std::nullopt; }

    // Runs work in one transaction: committed when it returns, rolled back when
    // it throws (the exception passes on). Reads of this ledger inside work see
    // what it has written so far.
    virtual void write(const std::function<void(Writer&)>& work) = 0;
    // The same for work that writes many rows at once (an import): the
    // ledger may check what the rows name once for the whole work, before
    // the commit, instead of row by row.
    virtual void writeMany(const std::function<void(Writer&)>& work) { write(work); }
};

// Fills a new ledger: the reads of ledger see what writer has written.
using LedgerFill = std::function<void(Ledger& ledger, Writer& writer)>;

enum class OpenMode {
    Existing,  // the ledger must exist (StoreError NotFound otherwise)
    Create,    // a new, empty ledger: the tables and the three item classes
};

// Opens a ledger by address: "postgresql://..." or "postgres://..." or a
// libpq key=value connection string ("host=dbhost dbname=ledger") is a
// PostgreSQL database (the tables live in the connection's first schema on
// the search path); "sqlite:PATH" or a plain file path is an SQLite file.
std::unique_ptr<Ledger> openLedger(std::string_view url, OpenMode mode = OpenMode::Existing);

// Creates a new ledger (as OpenMode::Create) and fills it in the same
// transaction as its tables: a creation cut short, by a refused record or a
// killed process, leaves no ledger behind, never one without its fiscal
// set-up or users.
std::unique_ptr<Ledger> createLedger(std::string_view url, const LedgerFill& fill);

// True for an address that openLedger takes for a PostgreSQL database. A
// file whose name starts with a word and "=" is named "sqlite:host=x" or
// "./host=x".
bool isPostgresAddress(std::string_view address);

// The address with every password replaced by "***", fit to be shown or
// logged: the password of user:password@ (even holding an unencoded '#', '?'
// or '/'), of a "password" parameter in any case or percent-encoding, of a
// key=value string, and whatever libpq itself reads as the password.
std::string maskPassword(std::string_view url);

// The role a PostgreSQL address signs on as, as the server answers it
// (session_user), through a pooler too; std::nullopt for a ledger in a file.
// The server's refusal of a connection is a StoreError Database.
std::optional<std::string> serverRole(std::string_view url);

}  // namespace store
