#pragma once

// The writer of a ledger's transactions and its lookups, private to the
// store: SqlLedgerWriter.cpp holds the master data, the users and the
// profiles, SqlLedgerWriterPostings.cpp the postings and the balances they
// raise, SqlLedgerWriterLimits.cpp the limits of what a writer posted, and
// SqlLedgerSave.cpp the saving of budgets.

#include "store/SqlLedger.h"
#include "store/SqlLedgerDetail.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace store::detail {

// ---- checks of budget figures ---------------------------------------------

// The end of a message about an amount outside the range of a figure.
std::string outsideFigureRange();
// Reads amounts in the message's terms: a blank cell is zero. A figure that
// is no amount, or one outside the range of a figure, adds a problem and
// answers nothing.
std::optional<Cents> figureOf(std::string_view field, const std::string& text, int period,
                              std::vector<std::string>& problems);
// Problems of a period's limits: a figure outside the range, an amount limit
// below zero, a lowest limit above its highest.
std::vector<std::string> limitProblems(const Limits& original, const Limits& local, int period);

// ---- lookups shared by the checks of postings and budgets -----------------

// Finds accounts, currencies and items for the checks, remembering what it
// found for the rest of one transaction (ids never change meaning in it).
class Lookups final {
public:
    explicit Lookups(Ledger& ledger) : m_ledger(ledger) {}

    const Account* account(int id)
    {
        return find(m_accounts, id, [&] { return m_ledger.account(id); });
    }
    const Currency* currency(int id)
    {
        return find(m_currencies, id, [&] { return m_ledger.currency(id); });
    }
    const Item* item(int id)
    {
        return find(m_items, id, [&] { return m_ledger.item(id); });
    }
    const ItemClass* itemClass(int id)
    {
        return find(m_classes, id, [&] { return m_ledger.itemClass(id); });
    }
    const Fiscal& fiscal()
    {
        if (!m_fiscal)
            m_fiscal = m_ledger.fiscal();
        if (m_fiscal->currentYear == 0)
            throw StoreError(ErrorKind::NotFound, "the ledger has no fiscal set-up (current year and period count)");
        return *m_fiscal;
    }
    void forgetFiscal() { m_fiscal.reset(); }
    // What a statement of the caller found already.
    void know(Account a) { m_accounts.emplace(a.id, std::move(a)); }
    void know(Currency c) { m_currencies.emplace(c.id, std::move(c)); }

    std::string classText(int id)
    {
        const ItemClass* c = itemClass(id);
        return c ? "item class " + c->number + " " + c->name : "item class id " + std::to_string(id);
    }

    // Problems that keep a posting or a budget ("what") off the account,
    // currency and items given; empty when there are none.
    std::vector<std::string> checkTarget(int accountId, int currencyId, const std::vector<ItemPair>& items,
                                         std::string_view what);

    // Problems that keep a posting off its account, currency and items, its
    // year or its period; empty when there are none.
    std::vector<std::string> checkPostingPlace(const Posting& p);

private:
    template <class T, class Load>
    const T* find(std::map<int, T>& cache, int id, Load load)
    {
        if (const auto it = cache.find(id); it != cache.end())
            return &it->second;
        // Only what exists is remembered: an id may be added later in the same
        // transaction.
        auto found = load();
        if (!found)
            return nullptr;
        return &cache.emplace(id, std::move(*found)).first->second;
    }

    Ledger& m_ledger;
    std::map<int, Account> m_accounts;
    std::map<int, Currency> m_currencies;
    std::map<int, Item> m_items;
    std::map<int, ItemClass> m_classes;
    std::optional<Fiscal> m_fiscal;
};

// ---- the writer ------------------------------------------------------------

class SqlLedger::TxWriter final : public Writer {
public:
    explicit TxWriter(SqlLedger& ledger) : m_ledger(ledger), m_look(ledger)
    {
        if (!m_ledger.m_openWriter)
            m_ledger.m_openWriter = this;
    }
    ~TxWriter() override
    {
        if (m_ledger.m_openWriter == this)
            m_ledger.m_openWriter = nullptr;
    }
    TxWriter(const TxWriter&) = delete;
    TxWriter& operator=(const TxWriter&) = delete;

    void setFiscal(const Fiscal& f) override;

    void addCurrency(const Currency& c) override;

    void addItemClass(const ItemClass& c) override;

    int addItem(const NewItem& i) override;

    int addAccount(const NewAccount& a) override;

    void addPosting(const Posting& p) override;

    // Writes what the writer holds back: the postings not yet written, and
    // what the postings of this transaction add to each balance row, each row
    // once. A ledger of a million postings has some ten thousand balances, so
    // an import writes each of them once rather than once per posting. Runs
    // before the transaction commits and before anything in it reads
    // balances.
    //
    // A balance row is raised by what was added, never overwritten with a sum
    // read earlier: writers of the same rows at once (two imports, a posting
    // during an import) each add their own postings, and the database queues
    // them on the row. Rows are written in key order so that two writers
    // lock them in the same order. The year sums are raised the same way, by
    // what this transaction added to the year's periods, after them.
    void writeHeld();

    void putBudget(const StoredBudget& b) override;

    void setUser(std::string_view userName) override { m_user = userName; }

    int addUser(std::string_view name) override;

    void grantRight(int userId, std::int32_t right) override;

    void revokeRight(int userId, std::int32_t right) override;

    void removeUser(int userId) override;

    void addProfile(const SpreadProfile& profile) override;

    void removeProfile(std::string_view name) override;

    PostingsCheck checkLimits(OnExceed onExceed) override;

private:
    [[noreturn]] static void invalid(const std::string& message) { throw StoreError(ErrorKind::Invalid, message); }

    // A ledger that has a holder of the right users keeps one: the last may
    // neither lose it nor be removed. The holders are locked first, so that
    // two clients taking it from the last two holders at once cannot both
    // pass the count.
    void keepAHolderOfUsers(int userId);

    void requireUser(int userId);

    // The rate as exact decimal text, so that both databases store the same
    // double.
    static std::string rateText(double rate);

    Connection& db() { return m_ledger.db(); }

    int comboFor(const std::vector<ItemPair>& items);

    // The four sums of a balance row, or of all rows of an account, currency
    // and combination.
    using Sums = BalanceSums;

    // The largest and smallest amounts of each side among the postings of
    // one period that this writer added, in the postings' currency and in
    // local currency (the single entries an import is checked by).
    struct Singles {
        bool debit = false;
        bool credit = false;
        Cents largestDebit = 0, smallestDebit = 0, largestCredit = 0, smallestCredit = 0;
        Cents largestLocalDebit = 0, smallestLocalDebit = 0, largestLocalCredit = 0, smallestLocalCredit = 0;

        void add(bool isDebit, Cents amount, Cents local)
        {
            bool& any = isDebit ? debit : credit;
            Cents& largest = isDebit ? largestDebit : largestCredit;
            Cents& smallest = isDebit ? smallestDebit : smallestCredit;
            Cents& largestLocal = isDebit ? largestLocalDebit : largestLocalCredit;
            Cents& smallestLocal = isDebit ? smallestLocalDebit : smallestLocalCredit;
            if (!any) {
                largest = smallest = amount;
                largestLocal = smallestLocal = local;
                any = true;
                return;
            }
            largest = std::max(largest, amount);
            smallest = std::min(smallest, amount);
            largestLocal = std::max(largestLocal, local);
            smallestLocal = std::min(smallestLocal, local);
        }
        void add(const Singles& other)
        {
            if (other.debit) {
                add(true, other.largestDebit, other.largestLocalDebit);
                add(true, other.smallestDebit, other.smallestLocalDebit);
            }
            if (other.credit) {
                add(false, other.largestCredit, other.largestLocalCredit);
                add(false, other.smallestCredit, other.smallestLocalCredit);
            }
        }
        // Sets the single entries of a move in one currency.
        void into(PeriodMove& m, bool local) const
        {
            if (debit) {
                m.largestDebit = local ? largestLocalDebit : largestDebit;
                m.smallestDebit = local ? smallestLocalDebit : smallestDebit;
            }
            if (credit) {
                m.largestCredit = local ? largestLocalCredit : largestCredit;
                m.smallestCredit = local ? smallestLocalCredit : smallestCredit;
            }
        }
    };

    // A balance row as this transaction has it, what the postings of this
    // transaction add to it, and what they moved in all (never written, for
    // checkLimits).
    struct PeriodSums {
        Sums sums;
        Sums added;  // by the postings of this transaction, not yet written
        Sums moved;  // by the postings of this writer
        Singles singles;
    };
    // The periods 0 to 13 of a year: the opening period and at most 13.
    using YearSums = std::array<PeriodSums, 14>;
    // The balance rows of an account, currency and combination, by year and
    // period, and their sums over every period: read once per transaction,
    // so that a posting needs no read of its own. A combination has postings
    // in few years; they are searched in turn.
    struct ComboSums {
        Sums total;
        std::vector<std::pair<int, YearSums>> years;

        PeriodSums& row(int year, int period)
        {
            auto it = std::find_if(years.begin(), years.end(), [&](const auto& y) { return y.first == year; });
            if (it == years.end()) {
                years.emplace_back(year, YearSums{});
                it = years.end() - 1;
            }
            return it->second.at(static_cast<std::size_t>(period));
        }
    };

    ComboSums& comboSums(int accountId, int currencyId, int combo);

    // The balance rows and year sums that writeHeld raises, in key order:
    // account, currency, combination, year (and period).
    struct Raise {
        std::tuple<int, int, int> combo;
        int year;
        int period;
        PeriodSums* row;
    };
    struct YearRaise {
        std::tuple<int, int, int> combo;
        int year;
        Sums all;
        Sums opening;  // of period 0
    };
    struct HeldRaises {
        std::vector<Raise> periods;
        std::vector<YearRaise> years;
    };
    // The phases of writeHeld: what the postings of this transaction added,
    // by row; the balance rows raised by it; the year sums raised by it.
    HeldRaises heldRaises();
    void raiseBalances(const std::vector<Raise>& raises);
    void raiseYearSums(const std::vector<YearRaise>& yearRaises);
    // The four sums a raised row answered from column first on.
    Sums storedSums(const Row& r, std::size_t first, const std::tuple<int, int, int>& combo, const std::string& where);

    // What checkLimits checks: the combinations the postings moved, by
    // account, currency and year, the years, the limits of their budgets
    // (original, local) by account, currency, combination and year, then
    // period, and the items of each combination.
    struct MovedCombo {
        int combo;
        const ComboSums* sums;
        const YearSums* periods;
    };
    using Group = std::tuple<int, int, int>;           // account, currency, year
    using BudgetKey = std::tuple<int, int, int, int>;  // account, currency, combination, year
    struct LimitsCheck {
        std::map<Group, std::vector<MovedCombo>> groups;
        std::set<int> years;
        std::map<BudgetKey, std::map<int, std::pair<Limits, Limits>>> limits;
        std::map<int, std::vector<ItemPair>> comboItems;
    };
    // The phases of checkLimits.
    LimitsCheck movedCombos() const;
    void readBudgetLimits(LimitsCheck& check);
    void lockCheckedAccounts(const LimitsCheck& check);
    bool withItems(int accountId);
    std::map<Group, Figures> wholeFiguresBefore(const LimitsCheck& check);
    std::map<int, std::map<int, BudgetControl>> controlsOf(const LimitsCheck& check);
    void checkCombos(const LimitsCheck& check, const Group& g, const std::vector<MovedCombo>& moved,
                     const BudgetControl& control, OnExceed applied, int periods, PostingsCheck& out);
    void checkWholeAccount(const LimitsCheck& check, const Group& g, const std::vector<MovedCombo>& moved,
                           const Figures& before, const BudgetControl& control, OnExceed applied, int periods,
                           PostingsCheck& out);

    // What the account, currency and items of a posting come to once they
    // have passed the checks: the combination and its balance rows. Postings
    // repeat few of them, so each is checked and found once per transaction
    // (ids never change meaning in it).
    struct Target {
        int combo = 0;
        ComboSums* sums = nullptr;
    };
    struct TargetView {
        int accountId;
        int currencyId;
        std::span<const ItemPair> items;
    };
    struct TargetKey {
        int accountId;
        int currencyId;
        std::vector<ItemPair> items;
    };
    static TargetView viewOf(const TargetView& v) { return v; }
    static TargetView viewOf(const TargetKey& k) { return {k.accountId, k.currencyId, k.items}; }
    struct TargetHash {
        using is_transparent = void;
        template <class K>
        std::size_t operator()(const K& key) const noexcept
        {
            const TargetView v = viewOf(key);
            std::uint64_t h = static_cast<std::uint32_t>(v.accountId) * 0x9E3779B97F4A7C15ULL;
            const auto mix = [&h](int x) {
                h ^= static_cast<std::uint32_t>(x) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
            };
            mix(v.currencyId);
            for (const ItemPair& p : v.items) {
                mix(p.classId);
                mix(p.itemId);
            }
            return static_cast<std::size_t>(h);
        }
    };
    struct TargetEqual {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const noexcept
        {
            const TargetView x = viewOf(a);
            const TargetView y = viewOf(b);
            return x.accountId == y.accountId && x.currencyId == y.currencyId &&
                   std::equal(x.items.begin(), x.items.end(), y.items.begin(), y.items.end());
        }
    };

    // The target of a posting whose account, currency and items passed the
    // checks before; null for one met the first time.
    const Target* checkedTarget(const Posting& p) const
    {
        const auto it = m_targets.find(TargetView{p.accountId, p.currencyId, p.items});
        return it == m_targets.end() ? nullptr : &it->second;
    }

    // Remembers the target of a posting that has passed the checks.
    const Target* rememberTarget(const Posting& p);

    // A posting as it goes into its table.
    struct HeldPosting {
        int year = 0;
        int period = 0;
        int accountId = 0;
        int currencyId = 0;
        bool debit = false;
        Cents amount = 0;
        Cents localAmount = 0;
        int combo = 0;
    };
    // Postings are held back and go into their table kPostingBatch at a
    // time, by the database's path for many rows (Connection::insertRows).
    static constexpr std::size_t kPostingBatch = 16384;
    // Fewer go in one statement each, so that a single posting costs a
    // server one round trip.
    static constexpr std::size_t kFewPostings = 64;
    // Balance rows and year sums go kRowBatch to a statement.
    static constexpr std::size_t kRowBatch = 128;

    // Calls write(from, count) for rows in statements of kRowBatch rows,
    // the rest in halves (64, 32 ... 1), so that few statements are ever
    // prepared for them.
    template <class Write>
    static void eachBatch(std::size_t rows, Write&& write)
    {
        std::size_t from = 0;
        for (std::size_t size = kRowBatch; size > 0; size /= 2)
            for (; rows - from >= size; from += size)
                write(from, size);
    }

    static std::string valuesOf(std::size_t rows, std::size_t columns);

    // The statement that raises rows balance rows by what was added and
    // answers their keys and new sums.
    static const std::string& balancesUpsert(std::size_t rows);

    // The same for rows year sums.
    static const std::string& yearBalancesUpsert(std::size_t rows);

    void writePostings();

    // An import into SQLite that brings more postings than the ledger held
    // builds the postings' index by account once at its end, from all rows
    // in one sorted pass, rather than adding each posting to it: the bulk
    // load of a new ledger then costs what it did without the index. The
    // writer holds the whole file, so no reader meets the ledger without it;
    // on PostgreSQL, whose readers do, the index is kept as rows come.
    void buildIndexAfterwardsWhenCheaper();

public:
    // In a bulk write on SQLite the database does not check foreign keys
    // row by row (Connection::beginBulkWrite): the writer has looked up
    // every account, currency, item and combination its rows name, in its
    // own transaction, which holds the only write lock. This checks once
    // more, as a whole, before the commit: the account, currency and
    // combination of every balance the transaction raised (those of its
    // postings), and every row of the other tables with foreign keys.
    void checkNamedRows();

    // Ends what the writer holds back before the transaction commits.
    void finish();

private:
    SqlLedger& m_ledger;
    Lookups m_look;
    std::vector<HeldPosting> m_heldPostings;
    std::map<std::vector<ItemPair>, int> m_combos;
    std::map<std::tuple<int, int, int>, ComboSums> m_comboSums;
    std::unordered_map<TargetKey, Target, TargetHash, TargetEqual> m_targets;
    std::map<std::tuple<int, int, int, int>, BudgetRevision> m_revised;
    std::string m_user;
    // While set, reads of figures inside the transaction leave the balances
    // this writer holds back unwritten: they read the figures as they were
    // before its postings (checkLimits).
    bool m_holdBack = false;
    std::optional<std::int64_t> m_postingsBefore;  // in the table when the first batch came
    std::int64_t m_postingsAdded = 0;
    bool m_indexDropped = false;
};

}  // namespace store::detail
