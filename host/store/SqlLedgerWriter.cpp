// Writing the ledger: the writer that fills a new ledger or adds to one, and
// the saving of a budget. Everything is checked before a row is written.

#include "store/SqlLedger.h"

#include "store/Profiles.h"
#include "store/Schema.h"
#include "store/SqlLedgerDetail.h"
#include "store/Text.h"
#include "store/Users.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace store::detail {

namespace {

// ---- checks of budget figures ---------------------------------------------

// The end of a message about an amount outside the range of a figure.
std::string outsideFigureRange()
{
    return " lies outside " + formatCents(-kMaxFigure) + " to " + formatCents(kMaxFigure);
}

// Reads amounts in the message's terms: a blank cell is zero.
std::optional<Cents> figureOf(std::string_view field, const std::string& text, int period,
                              std::vector<std::string>& problems)
{
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
    if (blank)
        return Cents{0};
    const std::string where = "period " + std::to_string(period) + ", " + std::string(field) + ": ";
    const auto value = parseAmount(text);
    if (value && withinFigureRange(*value))
        return value;
    char* end = nullptr;
    const double approx = std::strtod(text.c_str(), &end);
    const bool numeric = end && *end == '\0' && std::isfinite(approx);
    if (value || numeric)
        problems.push_back(where + text + outsideFigureRange());
    else
        problems.push_back(where + quoted(text) + " is not a number");
    return std::nullopt;
}

// The first limit that is an amount rather than a balance: the period's
// highest debit.
constexpr std::size_t kFirstAmountLimit = 2;

std::vector<std::string> limitProblems(const Limits& original, const Limits& local, int period)
{
    std::vector<std::string> problems;
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        for (const bool isLocal : {false, true}) {
            const Cents v = isLocal ? local[k] : original[k];
            if (!withinFigureRange(v))
                problems.push_back("period " + std::to_string(period) + ", " + std::string(kLimitFieldNames[k]) +
                                   (isLocal ? "" : "For") + ": " + formatCents(v) + outsideFigureRange());
            // Debit, credit and single-entry limits are amounts postings
            // reach, never below zero; balance limits may be.
            else if (k >= kFirstAmountLimit && v < 0)
                problems.push_back("period " + std::to_string(period) + ", " + std::string(kLimitFieldNames[k]) +
                                   (isLocal ? "" : "For") + ": " + formatCents(v) +
                                   " is below zero (a debit, credit or single-entry limit cannot be negative)");
        }
    }
    // A lowest limit above its highest could never be kept by any posting.
    struct Pair {
        std::size_t highest, lowest;
        const char* measure;
    };
    constexpr Pair kPairs[] = {{0, 1, "balance"}, {4, 5, "single-entry debit"}, {6, 7, "single-entry credit"}};
    for (const Pair& pair : kPairs) {
        for (const bool isLocal : {false, true}) {
            const Limits& l = isLocal ? local : original;
            if (l[pair.lowest] > l[pair.highest])
                problems.push_back("period " + std::to_string(period) + ": the lowest " + pair.measure + " " +
                                   formatCents(l[pair.lowest]) + " exceeds the highest " + pair.measure + " " +
                                   formatCents(l[pair.highest]) +
                                   (isLocal ? " (local currency)" : " (original currency)"));
        }
    }
    return problems;
}

}  // namespace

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
                                         std::string_view what)
    {
        std::vector<std::string> problems;
        const Account* a = account(accountId);
        if (!a) {
            problems.push_back("account " + std::to_string(accountId) + " does not exist");
            return problems;
        }
        if (!a->detail)
            problems.push_back(describe(*a) + " is a summary account; only detail accounts hold " + std::string(what));

        if (currencyId == kAllCurrencies) {
            problems.push_back("currency 0 stands for all currencies together and holds no " + std::string(what) +
                               " of its own; choose a currency");
        } else if (const Currency* c = currency(currencyId); !c) {
            problems.push_back("currency " + std::to_string(currencyId) + " does not exist");
        } else if (a->currencyId != kAllCurrencies && a->currencyId != currencyId) {
            const Currency* kept = currency(a->currencyId);
            problems.push_back(describe(*a) + " is kept in " +
                               (kept ? describe(*kept) : "currency " + std::to_string(a->currencyId)) + ", not in " +
                               describe(*c));
        }

        std::set<int> given;
        for (const ItemPair& p : items) {
            if (!given.insert(p.classId).second) {
                problems.push_back(classText(p.classId) + " is given twice");
                continue;
            }
            const bool carried =
                std::find(a->itemClassIds.begin(), a->itemClassIds.end(), p.classId) != a->itemClassIds.end();
            if (!carried) {
                problems.push_back(describe(*a) + " does not carry " + classText(p.classId));
                continue;
            }
            const Item* i = item(p.itemId);
            if (!i)
                problems.push_back("item " + std::to_string(p.itemId) + " of " + classText(p.classId) +
                                   " does not exist");
            else if (i->classId != p.classId)
                problems.push_back(describe(*i) + " belongs to " + classText(i->classId) + ", not to " +
                                   classText(p.classId));
            else if (!i->detail)
                problems.push_back(describe(*i) + " is a summary item; only detail items hold " + std::string(what));
        }
        for (const int classId : a->itemClassIds) {
            if (!given.count(classId))
                problems.push_back(describe(*a) + " needs an item of " + classText(classId));
        }
        return problems;
    }

    // Problems that keep a posting off its account, currency and items, its
    // year or its period; empty when there are none.
    std::vector<std::string> checkPostingPlace(const Posting& p)
    {
        auto problems = checkTarget(p.accountId, p.currencyId, p.items, "postings");
        const Fiscal& f = fiscal();
        if (p.year < 1 || p.year > 9999)
            problems.push_back("the year " + std::to_string(p.year) + " lies outside 1 to 9999");
        if (p.period < 0 || p.period > f.periodCount)
            problems.push_back("period " + std::to_string(p.period) + " lies outside 0 to " +
                               std::to_string(f.periodCount));
        return problems;
    }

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

    void setFiscal(const Fiscal& f) override
    {
        if (f.currentYear < 1 || f.currentYear > 9999)
            invalid("the year " + std::to_string(f.currentYear) + " lies outside 1 to 9999");
        if (f.periodCount != 12 && f.periodCount != 13)
            invalid("a year has 12 or 13 periods, not " + std::to_string(f.periodCount));
        db().query("INSERT INTO fiscal (id, current_year, period_count) VALUES (1, ?, ?) "
                   "ON CONFLICT (id) DO UPDATE SET current_year = excluded.current_year, "
                   "period_count = excluded.period_count",
                   {f.currentYear, f.periodCount});
        m_look.forgetFiscal();
    }

    void addCurrency(const Currency& c) override
    {
        if (c.id < 1)
            invalid("a currency id is 1 or more, not " + std::to_string(c.id));
        if (c.number.empty() || c.name.empty())
            invalid("currency " + std::to_string(c.id) + " needs a number and a name");
        if (c.op != "*" && c.op != "/")
            invalid("the operator of currency " + c.number + " is \"*\" or \"/\", not " + quoted(c.op));
        if (!(c.rate > 0) || !std::isfinite(c.rate))
            invalid("the exchange rate of currency " + c.number + " must be a positive number");
        const auto existing = db().query("SELECT COUNT(*) FROM currencies", {});
        if (integerOf(existing.at(0).at(0)) == 0 && c.id != kLocalCurrency)
            invalid("the first currency of a ledger is its local currency, id 1");
        if (m_ledger.currency(c.id))
            invalid("currency id " + std::to_string(c.id) + " already exists");
        if (!db().query("SELECT id FROM currencies WHERE number = ?", {c.number}).empty())
            invalid("currency number " + c.number + " already exists");
        db().query("INSERT INTO currencies (id, number, name, op, rate) VALUES (?, ?, ?, ?, ?)",
                   {c.id, c.number, c.name, c.op, rateText(c.rate)});
    }

    void addItemClass(const ItemClass& c) override
    {
        if (c.id < 1 || c.number.empty() || c.name.empty())
            invalid("an item class needs an id of 1 or more, a number and a name");
        if (m_ledger.itemClass(c.id))
            invalid("item class id " + std::to_string(c.id) + " already exists");
        if (!db().query("SELECT id FROM item_classes WHERE number = ?", {c.number}).empty())
            invalid("item class number " + c.number + " already exists");
        db().query("INSERT INTO item_classes (id, number, name) VALUES (?, ?, ?)", {c.id, c.number, c.name});
    }

    int addItem(const NewItem& i) override
    {
        if (!m_look.itemClass(i.classId))
            invalid("item class " + std::to_string(i.classId) + " does not exist");
        if (i.number.empty() || i.name.empty())
            invalid("an item needs a number and a name");
        if (m_ledger.itemByNumber(i.classId, i.number))
            invalid("item number " + i.number + " already exists in " + m_look.classText(i.classId));
        if (i.parentId != 0) {
            const Item* parent = m_look.item(i.parentId);
            if (!parent)
                invalid("the parent item " + std::to_string(i.parentId) + " does not exist");
            if (parent->classId != i.classId)
                invalid("the parent " + describe(*parent) + " belongs to another item class");
            if (parent->detail)
                invalid("the parent " + describe(*parent) + " is a detail item; only summary items have children");
        }
        const auto rows = db().query(
            "INSERT INTO items (class_id, number, name, detail, parent_id) VALUES (?, ?, ?, ?, ?) RETURNING id",
            {i.classId, i.number, i.name, i.detail ? 1 : 0, i.parentId ? Param(i.parentId) : Param()});
        return intOf(rows.at(0).at(0));
    }

    int addAccount(const NewAccount& a) override
    {
        if (a.number.empty() || a.name.empty())
            invalid("an account needs a number and a name");
        if (m_ledger.accountByNumber(a.number))
            invalid("account number " + a.number + " already exists");
        std::string fullName = a.name;
        if (a.parentId != 0) {
            const Account* parent = m_look.account(a.parentId);
            if (!parent)
                invalid("the parent account " + std::to_string(a.parentId) + " does not exist");
            if (parent->detail)
                invalid("the parent " + describe(*parent) +
                        " is a detail account; only summary accounts have children");
            fullName = parent->fullName + "_" + a.name;
        }
        if (a.currencyId != kAllCurrencies && !m_look.currency(a.currencyId))
            invalid("currency " + std::to_string(a.currencyId) + " of account " + a.number + " does not exist");
        std::set<int> classes;
        for (const int classId : a.itemClassIds) {
            if (!m_look.itemClass(classId))
                invalid("item class " + std::to_string(classId) + " of account " + a.number + " does not exist");
            if (!classes.insert(classId).second)
                invalid("account " + a.number + " names item class " + std::to_string(classId) + " twice");
        }

        const auto rows = db().query("INSERT INTO accounts (number, name, full_name, parent_id, detail, currency_id) "
                                     "VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                                     {a.number, a.name, fullName, a.parentId ? Param(a.parentId) : Param(),
                                      a.detail ? 1 : 0, a.currencyId});
        const int id = intOf(rows.at(0).at(0));
        db().query("INSERT INTO account_tree (ancestor_id, descendant_id) VALUES (?, ?)", {id, id});
        if (a.parentId != 0)
            db().query("INSERT INTO account_tree (ancestor_id, descendant_id) "
                       "SELECT ancestor_id, CAST(? AS INTEGER) FROM account_tree WHERE descendant_id = ?",
                       {id, a.parentId});
        int ordinal = 0;
        for (const int classId : a.itemClassIds)
            db().query("INSERT INTO account_item_classes (account_id, ordinal, class_id) VALUES (?, ?, ?)",
                       {id, ++ordinal, classId});
        return id;
    }

    void addPosting(const Posting& p) override
    {
        const Target* target = checkedTarget(p);
        std::vector<std::string> problems;
        const Fiscal& f = m_look.fiscal();
        if (!target)
            problems = m_look.checkPostingPlace(p);
        else if (p.year < 1 || p.year > 9999 || p.period < 0 || p.period > f.periodCount)
            problems = m_look.checkPostingPlace(p);
        for (const Cents v : {p.amount, p.localAmount})
            if (!withinFigureRange(v))
                problems.push_back("the amount " + formatCents(v) + outsideFigureRange());
        if (!problems.empty())
            invalid(joined(problems));
        if (!target)
            target = rememberTarget(p);

        const int combo = target->combo;
        const bool debit = p.side == Side::Debit;
        const Sums posting{debit ? p.amount : 0, debit ? 0 : p.amount, debit ? p.localAmount : 0,
                           debit ? 0 : p.localAmount};
        // The period's balance and the sums over every period, from which the
        // figures build balances, must stay exact.
        ComboSums& sums = *target->sums;
        PeriodSums& row = sums.row(p.year, p.period);
        Sums& total = sums.total;
        const auto newRow = row.sums.plus(posting);
        const auto newTotal = total.plus(posting);
        if (!newRow || !newTotal || !newTotal->net() || !newTotal->localNet()) {
            const Account* a = m_look.account(p.accountId);
            invalid("the balance of " + (a ? describe(*a) : "account " + std::to_string(p.accountId)) +
                    " in currency " + std::to_string(p.currencyId) +
                    " would exceed the largest amount the ledger holds (" + formatCents(kMaxSum) + ")");
        }
        const auto newAdded = row.added.plus(posting);
        const auto newMoved = row.moved.plus(posting);
        if (!newAdded || !newMoved)
            invalid("the postings of one transaction add up past the largest amount the ledger holds (" +
                    formatCents(kMaxSum) + ")");
        m_heldPostings.push_back({p.year, p.period, p.accountId, p.currencyId, debit, p.amount, p.localAmount, combo});
        if (m_heldPostings.size() == kPostingBatch)
            writePostings();
        row.sums = *newRow;
        row.added = *newAdded;
        row.moved = *newMoved;
        row.singles.add(debit, p.amount, p.localAmount);
        total = *newTotal;
    }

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
    void writeHeld()
    {
        if (m_holdBack)
            return;
        writePostings();
        // The rows to raise, in key order: account, currency, combination,
        // year, period.
        struct Raise {
            std::tuple<int, int, int> combo;
            int year;
            int period;
            PeriodSums* row;
        };
        std::vector<Raise> raises;
        struct YearRaise {
            std::tuple<int, int, int> combo;
            int year;
            Sums all;
            Sums opening;  // of period 0
        };
        std::vector<YearRaise> yearRaises;
        for (auto& [key, sums] : m_comboSums) {
            for (auto& [year, periods] : sums.years) {
                YearRaise inYear{key, year, {}, {}};
                bool added = false;
                for (std::size_t period = 0; period < periods.size(); ++period) {
                    PeriodSums& row = periods[period];
                    if (row.added == Sums{})
                        continue;
                    raises.push_back({key, year, static_cast<int>(period), &row});
                    const auto sum = inYear.all.plus(row.added);
                    if (!sum)
                        invalid("the postings of one transaction add up past the largest amount the ledger "
                                "holds (" +
                                formatCents(kMaxSum) + ")");
                    inYear.all = *sum;
                    if (period == 0)
                        inYear.opening = row.added;
                    added = true;
                }
                if (added)
                    yearRaises.push_back(inYear);
            }
        }
        // The years of a combination were kept in the order they came.
        std::sort(raises.begin(), raises.end(), [](const Raise& x, const Raise& y) {
            return std::tie(x.combo, x.year, x.period) < std::tie(y.combo, y.year, y.period);
        });
        std::sort(yearRaises.begin(), yearRaises.end(), [](const YearRaise& x, const YearRaise& y) {
            return std::tie(x.combo, x.year) < std::tie(y.combo, y.year);
        });

        // What another writer added meanwhile may take a row past what a sum
        // holds; the transaction is then refused whole.
        const auto stored = [&](const Row& r, std::size_t first, const std::tuple<int, int, int>& combo,
                                const std::string& where) {
            const auto cents = [&](const Cell& cell) -> Cents {
                try {
                    if (cell)
                        return db().money(*cell);
                } catch (const DatabaseError&) {
                }
                invalid("the balance of account " + std::to_string(std::get<0>(combo)) + " in currency " +
                        std::to_string(std::get<1>(combo)) + ", " + where +
                        " would exceed the largest amount the ledger holds (" + formatCents(kMaxSum) + ")");
            };
            return Sums{cents(r.at(first)), cents(r.at(first + 1)), cents(r.at(first + 2)), cents(r.at(first + 3))};
        };

        // Many rows go in one statement, which answers each row's new sums
        // with its key: a statement's own cost, and a round trip to a server,
        // once for many rows.
        std::vector<Param> params;
        eachBatch(raises.size(), [&](std::size_t from, std::size_t count) {
            params.clear();
            std::map<std::tuple<int, int, int, int, int>, PeriodSums*> byKey;
            for (std::size_t n = from; n < from + count; ++n) {
                const Raise& r = raises[n];
                const auto& [accountId, currencyId, combo] = r.combo;
                const Sums& add = r.row->added;
                params.insert(params.end(),
                              {accountId, currencyId, combo, r.year, r.period, Param::money(add.debit),
                               Param::money(add.credit), Param::money(add.localDebit), Param::money(add.localCredit)});
                byKey.emplace(std::tuple(accountId, currencyId, combo, r.year, r.period), r.row);
            }
            const auto written = db().query(balancesUpsert(count), params);
            if (written.size() != count)
                throw DatabaseError("the ledger answered " + std::to_string(written.size()) + " of " +
                                    std::to_string(count) + " balance rows written");
            for (const Row& w : written) {
                const auto key =
                    std::tuple(intOf(w.at(0)), intOf(w.at(1)), intOf(w.at(2)), intOf(w.at(3)), intOf(w.at(4)));
                const auto it = byKey.find(key);
                if (it == byKey.end())
                    throw DatabaseError("the ledger answered a balance row that was not written");
                const auto& [accountId, currencyId, combo, year, period] = key;
                it->second->sums = stored(w, 5, std::tuple(accountId, currencyId, combo),
                                          std::to_string(year) + "/" + std::to_string(period));
                it->second->added = Sums{};
            }
        });
        eachBatch(yearRaises.size(), [&](std::size_t from, std::size_t count) {
            params.clear();
            for (std::size_t n = from; n < from + count; ++n) {
                const YearRaise& y = yearRaises[n];
                const auto& [accountId, currencyId, combo] = y.combo;
                params.insert(params.end(), {accountId, currencyId, combo, y.year, Param::money(y.all.debit),
                                             Param::money(y.all.credit), Param::money(y.all.localDebit),
                                             Param::money(y.all.localCredit), Param::money(y.opening.debit),
                                             Param::money(y.opening.credit), Param::money(y.opening.localDebit),
                                             Param::money(y.opening.localCredit)});
            }
            const auto written = db().query(yearBalancesUpsert(count), params);
            if (written.size() != count)
                throw DatabaseError("the ledger answered " + std::to_string(written.size()) + " of " +
                                    std::to_string(count) + " year sums written");
            for (const Row& w : written) {
                const auto combo = std::tuple(intOf(w.at(0)), intOf(w.at(1)), intOf(w.at(2)));
                const std::string year = std::to_string(intOf(w.at(3)));
                stored(w, 4, combo, "year " + year);
                stored(w, 8, combo, "the opening period of " + year);
            }
        });
    }

    void putBudget(const StoredBudget& b) override
    {
        auto problems = m_look.checkTarget(b.accountId, b.currencyId, b.items, "budgets");
        const Fiscal& f = m_look.fiscal();
        if (b.period < 1 || b.period > f.periodCount)
            problems.push_back("period " + std::to_string(b.period) + " lies outside the periods 1 to " +
                               std::to_string(f.periodCount) + " of the year");
        const auto figures = limitProblems(b.original, b.local, b.period);
        problems.insert(problems.end(), figures.begin(), figures.end());
        if (!problems.empty())
            invalid(joined(problems));
        const int combo = comboFor(b.items);
        // All periods this transaction puts into one budget make one revision.
        const auto key = std::tuple(b.accountId, b.currencyId, combo, b.year);
        auto revised = m_revised.find(key);
        if (revised == m_revised.end())
            revised =
                m_revised.emplace(key, m_ledger.reviseBudget(b.accountId, b.currencyId, combo, b.year, m_user)).first;
        const auto old = m_ledger.storedLimits(b.accountId, b.currencyId, combo, b.year, b.period);
        m_ledger.storeBudget(b.year, b.accountId, b.currencyId, combo,
                             {{b.period, old.count(b.period) ? old.at(b.period) : SqlLedger::StoredLimits{},
                               SqlLedger::StoredLimits{b.original, b.local}}},
                             revised->second);
    }

    void setUser(std::string_view userName) override { m_user = userName; }

    int addUser(std::string_view name) override
    {
        if (name.empty())
            invalid("a user needs a name");
        if (name.find_first_of(";=") != std::string_view::npos)
            invalid("the user name " + quoted(name) + " holds \";\" or \"=\", which separate the parts of a sign-on");
        if (std::any_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            invalid("the user name " + quoted(name) + " holds a control character");
        if (!validUtf8(name))
            invalid("the user name " + quoted(name) + " is not valid UTF-8 text");
        if (blankAtAnEnd(name))
            invalid("the user name " + quoted(name) + " starts or ends with a blank, which a sign-on would not match");
        const bool server = m_ledger.dialect() == Dialect::Postgres;
        if (server) {
            // A user is a server role of the same name.
            constexpr std::size_t kLongestRole = 63;  // bytes, as the server keeps names
            if (name.size() > kLongestRole)
                invalid("the user name " + quoted(name) + " is longer than the " + std::to_string(kLongestRole) +
                        " bytes a server role's name holds");
            std::string lower(name);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (lower.rfind("pg_", 0) == 0 || lower == "public" || lower == "none" || lower == "current_user" ||
                lower == "session_user" || lower == "current_role")
                invalid("the user name " + quoted(name) + " is one the server keeps for itself");
        }
        if (m_ledger.userExists(name))
            invalid("user " + quoted(name) + " already exists");
        const auto rows = db().query("INSERT INTO users (name) VALUES (?) RETURNING id", {name});
        if (server)
            db().query("SELECT ledger_admit(?, true)", {name});
        return intOf(rows.at(0).at(0));
    }

    void grantRight(int userId, std::int32_t right) override
    {
        if (db().query("SELECT id FROM users WHERE id = ?", {userId}).empty())
            invalid("user " + std::to_string(userId) + " does not exist");
        db().query("INSERT INTO user_rights (user_id, right_code) VALUES (?, ?) ON CONFLICT DO NOTHING",
                   {userId, right});
    }

    void revokeRight(int userId, std::int32_t right) override
    {
        requireUser(userId);
        if (right == kRightManageUsers)
            keepAHolderOfUsers(userId);
        db().query("DELETE FROM user_rights WHERE user_id = ? AND right_code = ?", {userId, right});
    }

    void removeUser(int userId) override
    {
        requireUser(userId);
        keepAHolderOfUsers(userId);
        const auto name = db().query("SELECT name FROM users WHERE id = ?", {userId});
        db().query("DELETE FROM user_rights WHERE user_id = ?", {userId});
        db().query("DELETE FROM users WHERE id = ?", {userId});
        // On a server the role stays (it may own things elsewhere) but loses
        // the ledger and its login.
        if (m_ledger.dialect() == Dialect::Postgres && !name.empty())
            db().query("SELECT ledger_dismiss(?)", {textOf(name[0].at(0))});
    }

    void addProfile(const SpreadProfile& profile) override
    {
        const std::string& name = profile.name;
        if (name.empty())
            invalid("a profile needs a name");
        if (!validUtf8(name))
            invalid("the profile name " + quoted(name) + " is not valid UTF-8 text");
        if (std::any_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            invalid("the profile name " + quoted(name) + " holds a control character");
        if (blankAtAnEnd(name))
            invalid("the profile name " + quoted(name) + " starts or ends with a blank");
        const int periods = m_ledger.fiscal().periodCount;
        if (static_cast<int>(profile.shares.size()) != periods)
            invalid("the profile " + quoted(name) + " gives " + std::to_string(profile.shares.size()) +
                    " percentages; the year has " + std::to_string(periods) + " periods, one for each");
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < profile.shares.size(); ++i) {
            if (profile.shares[i] < 0 || profile.shares[i] > kWholeShare)
                invalid("the percentage of period " + std::to_string(i + 1) + " of the profile " + quoted(name) +
                        " lies outside 0 to 100");
            sum += profile.shares[i];
        }
        if (sum < kWholeShare - kShareTolerance || sum > kWholeShare + kShareTolerance)
            invalid("the percentages of the profile " + quoted(name) + " add up to " + shareText(sum) +
                    ", not to 100 (within 0.01)");
        if (!db().query("SELECT 1 FROM spread_profiles WHERE name = ?", {name}).empty())
            invalid("a profile named " + quoted(name) + " exists already");
        for (std::size_t i = 0; i < profile.shares.size(); ++i)
            db().query("INSERT INTO spread_profiles (name, period, share) VALUES (?, ?, ?)",
                       {name, static_cast<int>(i + 1), profile.shares[i]});
    }

    void removeProfile(std::string_view name) override
    {
        if (db().query("SELECT 1 FROM spread_profiles WHERE name = ?", {name}).empty())
            throw StoreError(ErrorKind::NotFound, "there is no profile named " + quoted(name));
        db().query("DELETE FROM spread_profiles WHERE name = ?", {name});
    }

    PostingsCheck checkLimits(OnExceed onExceed) override
    {
        PostingsCheck out;
        // The combinations this writer's postings moved, by account,
        // currency and year.
        struct MovedCombo {
            int combo;
            const ComboSums* sums;
            const YearSums* periods;
        };
        using Group = std::tuple<int, int, int>;  // account, currency, year
        std::map<Group, std::vector<MovedCombo>> groups;
        std::set<int> years;
        for (const auto& [key, sums] : m_comboSums)
            for (const auto& [year, periods] : sums.years)
                if (std::any_of(periods.begin(), periods.end(),
                                [](const PeriodSums& r) { return r.singles.debit || r.singles.credit; })) {
                    groups[{std::get<0>(key), std::get<1>(key), year}].push_back({std::get<2>(key), &sums, &periods});
                    years.insert(year);
                }

        // The limits of every budget of those years, by account, currency,
        // combination and year, then period: a few rows beside the postings.
        using BudgetKey = std::tuple<int, int, int, int>;
        std::map<BudgetKey, std::map<int, std::pair<Limits, Limits>>> limits;  // original, local
        std::set<Group> budgeted;
        for (const int year : years)
            for (const Row& r : db().query("SELECT account_id, currency_id, combo_id, period, " + budgetColumns() +
                                               " FROM budgets WHERE year = ?",
                                           {year})) {
                const int account = intOf(r[0]), currency = intOf(r[1]);
                if (!groups.count({account, currency, year}))
                    continue;
                auto& [original, local] = limits[{account, currency, intOf(r[2]), year}][intOf(r[3])];
                readLimits(db(), r, 4, original, local);
                budgeted.insert({account, currency, year});
            }
        std::erase_if(groups, [&](const auto& g) { return !budgeted.count(g.first); });
        if (groups.empty())
            return out;

        // On a server, postings of the accounts checked queue behind this
        // transaction from here on, as behind a posting.
        std::set<int> accounts;
        for (const auto& [g, moved] : groups)
            accounts.insert(std::get<0>(g));
        if (m_ledger.dialect() == Dialect::Postgres)
            for (const int id : accounts)
                db().query("SELECT id FROM accounts WHERE id = ? FOR NO KEY UPDATE", {id});

        // The figures of each account with items as a whole, before and
        // after the postings: the balances this writer holds back are not
        // written yet, so the first read sees the ledger without them.
        const auto withItems = [&](int accountId) {
            const Account* a = m_look.account(accountId);
            return a && !a->itemClassIds.empty();
        };
        std::map<Group, Figures> wholeBefore;
        m_holdBack = true;
        try {
            for (const auto& [g, moved] : groups)
                if (withItems(std::get<0>(g)))
                    wholeBefore[g] = m_ledger.wholeAccountFigures(std::get<0>(g), std::get<1>(g), std::get<2>(g));
        } catch (...) {
            m_holdBack = false;
            throw;
        }
        m_holdBack = false;
        writeHeld();

        std::map<int, std::vector<ItemPair>> comboItems;
        for (const auto& [key, target] : m_targets)
            comboItems.emplace(target.combo, canonical(key.items));
        std::map<int, std::map<int, BudgetControl>> controls;  // year, account
        for (const int year : years) {
            std::vector<int> ids;
            for (const auto& [g, moved] : groups)
                if (std::get<2>(g) == year)
                    ids.push_back(std::get<0>(g));
            controls[year] = m_ledger.controlsIn(ids, year);
        }
        const int periods = m_look.fiscal().periodCount;

        for (const auto& [g, moved] : groups) {
            const auto& [accountId, currencyId, year] = g;
            const BudgetControl& control = controls.at(year).at(accountId);
            const OnExceed applied = onExceed == OnExceed::AsSet ? control.onExceed : onExceed;
            const bool checkOriginal = currencyId != kLocalCurrency;
            const bool items = withItems(accountId);
            const auto found = [&](const std::vector<LimitBreak>& breaks, std::vector<ItemPair> pairs,
                                   std::vector<BudgetBreak>& into) {
                for (const LimitBreak& b : breaks)
                    into.push_back({accountId, currencyId, pairs, year, b, applied, control.warnAt});
            };

            // Each combination that holds a budget, on the balance rows this
            // writer holds of it: after the postings, and what they moved.
            for (const MovedCombo& m : moved) {
                const auto own = limits.find({accountId, currencyId, m.combo, year});
                if (own == limits.end())
                    continue;
                std::vector<LimitBreak> breaks, warnings;
                for (const bool local : {false, true}) {
                    if (!local && !checkOriginal)
                        continue;
                    const auto net = [&](const Sums& x) {
                        return local ? PostingMeasures::sub(x.localDebit, x.localCredit)
                                     : PostingMeasures::sub(x.debit, x.credit);
                    };
                    // The balance at the end of the year before.
                    Cents balance = 0;
                    for (const auto& [y, rows] : m.sums->years)
                        if (y < year)
                            for (const PeriodSums& r : rows)
                                balance = PostingMeasures::add(balance, net(r.sums));
                    Cents moves = 0;
                    for (int period = 0; period <= periods; ++period) {
                        const PeriodSums& r = (*m.periods)[static_cast<std::size_t>(period)];
                        balance = PostingMeasures::add(balance, net(r.sums));
                        moves = PostingMeasures::add(moves, net(r.moved));
                        if (period == 0)
                            continue;  // the opening entries move the balances of the year
                        const Cents debits = local ? r.sums.localDebit : r.sums.debit;
                        const Cents credits = local ? r.sums.localCredit : r.sums.credit;
                        PeriodMove move;
                        move.balance = moves;
                        move.debits = local ? r.moved.localDebit : r.moved.debit;
                        move.credits = local ? r.moved.localCredit : r.moved.credit;
                        r.singles.into(move, local);
                        const PeriodFigures before{PostingMeasures::sub(balance, move.balance),
                                                   PostingMeasures::sub(debits, move.debits),
                                                   PostingMeasures::sub(credits, move.credits)};
                        const auto limit = own->second.find(period);
                        if (limit == own->second.end())
                            continue;
                        const Limits& l = local ? limit->second.second : limit->second.first;
                        const LimitScope scope = items ? LimitScope::ItemCombination : LimitScope::Account;
                        periodBreaks(move, before, l, scope, local, period, breaks);
                        periodWarnings(move, before, l, scope, local, period, control.warnAt, warnings);
                    }
                }
                const auto pairs = comboItems.count(m.combo) ? comboItems.at(m.combo) : std::vector<ItemPair>{};
                found(breaks, pairs, out.breaks);
                found(warnings, pairs, out.warnings);
            }
            if (!items)
                continue;

            // The account as a whole: its figures before and after, and the
            // single entries of the combinations with a budget that the
            // postings moved; a combination without a budget of the year is
            // held to none of its limits, as a posting of it is.
            using M = PostingMeasures;
            const Figures& before = wholeBefore.at(g);
            const Figures after = m_ledger.wholeAccountFigures(accountId, currencyId, year);
            std::vector<LimitBreak> breaks, warnings;
            for (const bool local : {false, true}) {
                if (!local && !checkOriginal)
                    continue;
                for (int period = 1; period <= periods; ++period) {
                    const auto was = [&](int measure) {
                        const Figure& f = before.at(measure, period);
                        return local ? f.local : f.original;
                    };
                    const auto is = [&](int measure) {
                        const Figure& f = after.at(measure, period);
                        return local ? f.local : f.original;
                    };
                    PeriodMove move;
                    move.balance = M::sub(is(M::kBalance), was(M::kBalance));
                    move.debits = M::sub(is(M::kDebit), was(M::kDebit));
                    move.credits = M::sub(is(M::kCredit), was(M::kCredit));
                    Singles singles;
                    for (const MovedCombo& m : moved)
                        if (limits.count({accountId, currencyId, m.combo, year}))
                            singles.add((*m.periods)[static_cast<std::size_t>(period)].singles);
                    singles.into(move, local);
                    const PeriodFigures figures{was(M::kBalance), was(M::kDebit), was(M::kCredit)};
                    const Limits l = limitsOf(after, period, local);
                    periodBreaks(move, figures, l, LimitScope::WholeAccount, local, period, breaks);
                    periodWarnings(move, figures, l, LimitScope::WholeAccount, local, period, control.warnAt, warnings);
                }
            }
            found(breaks, {}, out.breaks);
            found(warnings, {}, out.warnings);
        }
        return out;
    }

private:
    [[noreturn]] static void invalid(const std::string& message) { throw StoreError(ErrorKind::Invalid, message); }

    // A ledger that has a holder of the right users keeps one: the last may
    // neither lose it nor be removed. The holders are locked first, so that
    // two clients taking it from the last two holders at once cannot both
    // pass the count.
    void keepAHolderOfUsers(int userId)
    {
        const auto holders = db().query(std::string("SELECT user_id FROM user_rights WHERE right_code = ?") +
                                            (m_ledger.dialect() == Dialect::Postgres ? " FOR UPDATE" : ""),
                                        {kRightManageUsers});
        if (holders.size() == 1 && intOf(holders[0].at(0)) == userId) {
            const auto name = db().query("SELECT name FROM users WHERE id = ?", {userId});
            invalid("user " + quoted(textOf(name.at(0).at(0))) +
                    " is the last who may manage users (the right users); grant it to another user first");
        }
    }

    void requireUser(int userId)
    {
        if (db().query("SELECT id FROM users WHERE id = ?", {userId}).empty())
            throw StoreError(ErrorKind::NotFound, "user " + std::to_string(userId) + " does not exist");
    }

    // The rate as exact decimal text, so that both databases store the same
    // double.
    static std::string rateText(double rate)
    {
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rate);
        return ec == std::errc() ? std::string(buffer, end) : std::to_string(rate);
    }

    Connection& db() { return m_ledger.db(); }

    int comboFor(const std::vector<ItemPair>& items)
    {
        auto key = canonical(items);
        if (const auto it = m_combos.find(key); it != m_combos.end())
            return it->second;
        const int id = m_ledger.comboFor(items);
        m_combos.emplace(std::move(key), id);
        return id;
    }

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

    ComboSums& comboSums(int accountId, int currencyId, int combo)
    {
        const auto key = std::tuple(accountId, currencyId, combo);
        if (const auto it = m_comboSums.find(key); it != m_comboSums.end())
            return it->second;
        ComboSums sums;
        const auto rows = db().query("SELECT year, period, debit, credit, local_debit, local_credit FROM balances "
                                     "WHERE account_id = ? AND currency_id = ? AND combo_id = ?",
                                     {accountId, currencyId, combo});
        const auto money = [&](const Cell& c) { return c ? db().money(*c) : Cents{0}; };
        for (const Row& r : rows) {
            const int period = intOf(r[1]);
            if (period < 0 || period >= static_cast<int>(std::tuple_size_v<YearSums>))
                throw DatabaseError("the ledger holds a balance of period " + std::to_string(period) +
                                    ", outside 0 to 13");
            const Sums row{money(r[2]), money(r[3]), money(r[4]), money(r[5])};
            sums.row(intOf(r[0]), period).sums = row;
            // Stored sums were checked when written; a ledger that holds more
            // is refused by the first posting that adds to it.
            sums.total = sums.total.plus(row).value_or(Sums{kMaxSum, 0, kMaxSum, 0});
        }
        return m_comboSums.emplace(key, std::move(sums)).first->second;
    }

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
    const Target* rememberTarget(const Posting& p)
    {
        const int combo = comboFor(p.items);
        Target t{combo, &comboSums(p.accountId, p.currencyId, combo)};
        return &m_targets.emplace(TargetKey{p.accountId, p.currencyId, p.items}, t).first->second;
    }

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

    static std::string valuesOf(std::size_t rows, std::size_t columns)
    {
        std::string row = "(?";
        for (std::size_t c = 1; c < columns; ++c)
            row += ", ?";
        row += ")";
        std::string text;
        for (std::size_t r = 0; r < rows; ++r)
            text += (r ? ", " : "") + row;
        return text;
    }

    // The statement that raises rows balance rows by what was added and
    // answers their keys and new sums.
    static const std::string& balancesUpsert(std::size_t rows)
    {
        static const auto texts = [] {
            std::map<std::size_t, std::string> out;
            for (std::size_t n = kRowBatch; n > 0; n /= 2)
                out[n] = "INSERT INTO balances (account_id, currency_id, combo_id, year, period, debit, credit, "
                         "local_debit, local_credit) VALUES " +
                         valuesOf(n, 9) +
                         " ON CONFLICT (account_id, currency_id, combo_id, year, period) DO UPDATE SET "
                         "debit = balances.debit + excluded.debit, credit = balances.credit + excluded.credit, "
                         "local_debit = balances.local_debit + excluded.local_debit, "
                         "local_credit = balances.local_credit + excluded.local_credit "
                         "RETURNING account_id, currency_id, combo_id, year, period, debit, credit, local_debit, "
                         "local_credit";
            return out;
        }();
        return texts.at(rows);
    }

    // The same for rows year sums.
    static const std::string& yearBalancesUpsert(std::size_t rows)
    {
        static const auto texts = [] {
            std::map<std::size_t, std::string> out;
            for (std::size_t n = kRowBatch; n > 0; n /= 2)
                out[n] = "INSERT INTO year_balances (account_id, currency_id, combo_id, year, debit, credit, "
                         "local_debit, local_credit, opening_debit, opening_credit, opening_local_debit, "
                         "opening_local_credit) VALUES " +
                         valuesOf(n, 12) +
                         " ON CONFLICT (account_id, currency_id, combo_id, year) DO UPDATE SET "
                         "debit = year_balances.debit + excluded.debit, "
                         "credit = year_balances.credit + excluded.credit, "
                         "local_debit = year_balances.local_debit + excluded.local_debit, "
                         "local_credit = year_balances.local_credit + excluded.local_credit, "
                         "opening_debit = year_balances.opening_debit + excluded.opening_debit, "
                         "opening_credit = year_balances.opening_credit + excluded.opening_credit, "
                         "opening_local_debit = year_balances.opening_local_debit + excluded.opening_local_debit, "
                         "opening_local_credit = year_balances.opening_local_credit + excluded.opening_local_credit "
                         "RETURNING account_id, currency_id, combo_id, year, debit, credit, local_debit, "
                         "local_credit, opening_debit, opening_credit, opening_local_debit, opening_local_credit";
            return out;
        }();
        return texts.at(rows);
    }

    void writePostings()
    {
        if (m_heldPostings.empty())
            return;
        const auto add = [](std::vector<Param>& params, const HeldPosting& h) {
            params.emplace_back(h.year);
            params.emplace_back(h.period);
            params.emplace_back(h.accountId);
            params.emplace_back(h.currencyId);
            params.emplace_back(h.debit ? "D" : "C");
            params.push_back(Param::money(h.amount));
            params.push_back(Param::money(h.localAmount));
            params.emplace_back(h.combo);
        };
        std::vector<Param> params;
        if (m_heldPostings.size() >= kFewPostings || m_ledger.dialect() == Dialect::Sqlite) {
            if (m_heldPostings.size() == kPostingBatch)
                buildIndexAfterwardsWhenCheaper();
            static constexpr std::string_view kColumns[] = {"year", "period", "account_id",   "currency_id",
                                                            "side", "amount", "local_amount", "combo_id"};
            params.reserve(std::size(kColumns) * m_heldPostings.size());
            for (const HeldPosting& h : m_heldPostings)
                add(params, h);
            db().insertRows("postings", kColumns, params);
        } else {
            static const std::string one =
                "INSERT INTO postings (year, period, account_id, currency_id, side, amount, local_amount, combo_id) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
            for (const HeldPosting& h : m_heldPostings) {
                params.clear();
                add(params, h);
                db().query(one, params);
            }
        }
        m_heldPostings.clear();
    }

    // An import into SQLite that brings more postings than the ledger held
    // builds the postings' index by account once at its end, from all rows
    // in one sorted pass, rather than adding each posting to it: the bulk
    // load of a new ledger then costs what it did without the index. The
    // writer holds the whole file, so no reader meets the ledger without it;
    // on PostgreSQL, whose readers do, the index is kept as rows come.
    void buildIndexAfterwardsWhenCheaper()
    {
        if (m_ledger.dialect() != Dialect::Sqlite || m_indexDropped)
            return;
        if (!m_postingsBefore)  // ids are never reused: the highest is about the count
            m_postingsBefore = integerOf(db().query("SELECT MAX(id) FROM postings", {}).at(0).at(0));
        m_postingsAdded += static_cast<std::int64_t>(m_heldPostings.size());
        if (m_postingsAdded <= *m_postingsBefore)
            return;
        db().query("DROP INDEX IF EXISTS postings_by_account", {});
        m_indexDropped = true;
    }

public:
    // In a bulk write on SQLite the database does not check foreign keys
    // row by row (Connection::beginBulkWrite): the writer has looked up
    // every account, currency, item and combination its rows name, in its
    // own transaction, which holds the only write lock. This checks once
    // more, as a whole, before the commit: the account, currency and
    // combination of every balance the transaction raised (those of its
    // postings), and every row of the other tables with foreign keys.
    void checkNamedRows()
    {
        if (m_ledger.dialect() != Dialect::Sqlite)
            return;
        const auto refuse = [](const std::string& what) {
            throw DatabaseError("the ledger's rows would name " + what +
                                " that does not exist; nothing of the work was kept");
        };
        std::vector<std::tuple<int, int, int>> named;
        for (const auto& entry : m_comboSums)
            named.push_back(entry.first);
        eachBatch(named.size(), [&](std::size_t from, std::size_t count) {
            std::vector<Param> params;
            for (std::size_t i = from; i < from + count; ++i)
                params.insert(params.end(), {std::get<0>(named[i]), std::get<1>(named[i]), std::get<2>(named[i])});
            const auto missing =
                db().query("SELECT column1, column2, column3 FROM (VALUES " + valuesOf(count, 3) +
                               ") WHERE NOT EXISTS (SELECT 1 FROM accounts WHERE id = column1) "
                               "OR NOT EXISTS (SELECT 1 FROM currencies WHERE id = column2) "
                               "OR NOT EXISTS (SELECT 1 FROM item_combos WHERE id = column3) LIMIT 1",
                           params);
            if (!missing.empty())
                refuse("account " + textOf(missing[0][0]) + ", currency " + textOf(missing[0][1]) +
                       " or item combination " + textOf(missing[0][2]));
        });
        // The other tables with foreign keys hold master data and budgets:
        // few rows beside the postings and their balances.
        const auto tables = db().query("SELECT DISTINCT m.name FROM sqlite_schema m, pragma_foreign_key_list(m.name) "
                                       "WHERE m.type = 'table' AND m.name NOT IN ('postings', 'balances', "
                                       "'year_balances') ORDER BY m.name",
                                       {});
        for (const Row& table : tables) {
            const auto broken = db().query("SELECT \"table\", parent FROM pragma_foreign_key_check(?) LIMIT 1",
                                           {textOf(table.at(0))});
            if (!broken.empty())
                refuse("a row of " + textOf(broken[0][1]) + " (from " + textOf(broken[0][0]) + ")");
        }
    }

    // Ends what the writer holds back before the transaction commits.
    void finish()
    {
        writeHeld();
        if (m_indexDropped) {
            db().execScript(std::string(kPostingsByAccount) + ";");
            m_indexDropped = false;
        }
    }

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

void SqlLedger::write(const std::function<void(Writer&)>& work)
{
    writeWith(work, false);
}

void SqlLedger::writeMany(const std::function<void(Writer&)>& work)
{
    writeWith(work, true);
}

void SqlLedger::writeWith(const std::function<void(Writer&)>& work, bool many)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::write called inside a transaction of the same ledger");
    inWrite(
        [&] {
            TxWriter writer(*this);
            work(writer);
            writer.finish();
            if (many)
                writer.checkNamedRows();
        },
        many);
}

void SqlLedger::fillWith(const LedgerFill& fill)
{
    TxWriter writer(*this);
    fill(*this, writer);
    writer.finish();
}

void SqlLedger::writeHeldByWriter()
{
    if (m_openWriter)
        m_openWriter->writeHeld();
}

// ---- saving ----------------------------------------------------------------

std::int64_t SqlLedger::saveBudget(std::string_view userName, const KeyRecord& record)
{
    return saveBudgets(userName, {BudgetSave{0, record}}, BudgetSaveOptions{}).at(0);
}

std::vector<std::int64_t> SqlLedger::saveBudgets(std::string_view userName, const std::vector<BudgetSave>& saves,
                                                 const BudgetSaveOptions& options)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::saveBudget called inside a transaction of the same ledger");
    std::vector<std::int64_t> revisions(saves.size(), 0);
    // Leaves the transaction of a check-only run by rolling it back.
    struct CheckedOnly {};
    try {
        inWrite([&] {
            // The user, the right and the year in one statement: a save
            // costs a shared ledger's server few round trips.
            const std::string whoColumns = std::string(kIsUserColumn) + ", " + holdsRightColumn() +
                                           ", (SELECT current_year FROM fiscal WHERE id = 1), "
                                           "(SELECT period_count FROM fiscal WHERE id = 1)";
            constexpr std::size_t kWhoColumns = 4;
            const std::vector<Param> whoParams{userName, userName, kRightMaintainBudgets};
            Lookups look(*this);
            // The state of a save of one budget, read with the statements
            // above when they go together.
            std::optional<Rows> prefetched;
            Row who;
            if (dialect() == Dialect::Postgres) {
                // On a server, saves of one account queue behind each
                // other, so that of two clients saving at once each period
                // ends with one client's complete record: the read of the
                // accounts of the checks locks them, in ascending order.
                // The currencies come with it, and the user, the right and
                // the year; for a save of one budget these come with what
                // the save reads of it, by a later statement than the
                // locks, so that it reads what the save before it left
                // (each statement sees the ledger as it was when it began).
                // The server answers them all at once, and each statement
                // costs it as much as a small one: a save of one budget
                // sends three.
                std::set<int> accounts, currencies;
                for (const BudgetSave& save : saves) {
                    accounts.insert(save.record.FAccountID);
                    currencies.insert(save.record.FCurrencyID);
                }
                const auto array = [](const std::set<int>& ids) {
                    std::string text = "{";
                    for (const int id : ids)
                        text += (text.size() > 1 ? "," : "") + std::to_string(id);
                    return text + "}";
                };
                // One id is asked by its own condition: the server plans a
                // statement over a list anew each time, since the list's
                // length changes its plan, but keeps one plan for one id.
                const auto among = [&](const std::set<int>& ids, std::vector<Param>& params) {
                    if (ids.size() == 1) {
                        params.emplace_back(*ids.begin());
                        return std::string("id = CAST(? AS integer)");
                    }
                    params.emplace_back(array(ids));
                    return std::string("id = ANY (CAST(? AS integer[]))");
                };
                std::vector<Param> accountParams, currencyParams;
                const std::string accountsSql = accountsQuery("WHERE " + among(accounts, accountParams) +
                                                              " ORDER BY id FOR NO KEY UPDATE OF accounts");
                const std::string currenciesSql = currenciesQuery("WHERE " + among(currencies, currencyParams));
                std::vector<Connection::Statement> batch{{accountsSql, accountParams}, {currenciesSql, currencyParams}};
                // (A statement refers to its text and values: they live here.)
                std::string lastSql;
                std::vector<Param> lastParams;
                if (saves.size() == 1) {
                    std::vector<std::string> ignored;  // the checks below report them
                    lastSql = savedStateQuery(", " + whoColumns);
                    lastParams = whoParams;
                    for (Param& p :
                         savedStateParams(saves[0].record.FAccountID, saves[0].record.FCurrencyID,
                                          comboKey(canonical(itemsOf(saves[0].record, ignored))), saves[0].year))
                        lastParams.push_back(std::move(p));
                } else {
                    lastSql = "SELECT " + whoColumns;
                    lastParams = whoParams;
                }
                batch.push_back({lastSql, lastParams});
                auto answers = db().queries(batch);
                for (Account& a : accountsOf(answers.at(0)))
                    look.know(std::move(a));
                for (Currency& c : currenciesOf(answers.at(1)))
                    look.know(std::move(c));
                const Row& last = answers.at(2).at(0);
                who.assign(last.end() - kWhoColumns, last.end());
                if (saves.size() == 1)
                    prefetched = std::move(answers.at(2));
            } else {
                who = db().query("SELECT " + whoColumns, whoParams).at(0);
            }
            requireHeld(userName, integerOf(who.at(0)) != 0, integerOf(who.at(1)) != 0,
                        "may not maintain account budgets (the right \"budgets\" is not granted)");
            if (!who.at(2))
                throw StoreError(ErrorKind::NotFound,
                                 "the ledger has no fiscal set-up (current year and period count)");
            const Fiscal f{intOf(who.at(2)), intOf(who.at(3))};

            struct Period {
                int period;
                Limits original;
                Limits local;
            };
            struct Checked {
                int year;
                std::vector<ItemPair> items;
                std::vector<Period> periods;
            };
            std::vector<Checked> checked;
            std::vector<std::string> refusals;
            for (std::size_t n = 0; n < saves.size(); ++n) {
                const KeyRecord& record = saves[n].record;
                const int year = saves[n].year == 0 ? f.currentYear : saves[n].year;
                std::vector<std::string> problems;
                if (year < 1 || year > 9999)
                    problems.push_back("the year " + std::to_string(year) + " lies outside 1 to 9999");
                auto items = itemsOf(record, problems);
                const auto target = look.checkTarget(record.FAccountID, record.FCurrencyID, items, "budgets");
                problems.insert(problems.end(), target.begin(), target.end());

                std::vector<Period> periods;
                std::set<int> seen;
                for (const PeriodRecord& p : record.FBudgetFor) {
                    if (p.FPeriod < 1 || p.FPeriod > f.periodCount) {
                        problems.push_back("period " + std::to_string(p.FPeriod) + " lies outside the periods 1 to " +
                                           std::to_string(f.periodCount) + " of the year");
                        continue;
                    }
                    if (!seen.insert(p.FPeriod).second) {
                        problems.push_back("period " + std::to_string(p.FPeriod) + " is given twice");
                        continue;
                    }
                    Period parsed{p.FPeriod, {}, {}};
                    for (const PeriodField& field : kPeriodFields)
                        (field.original ? parsed.original : parsed.local)[field.limit] =
                            figureOf(field.name, field.of(p), p.FPeriod, problems).value_or(0);
                    const auto pairs = limitProblems(parsed.original, parsed.local, p.FPeriod);
                    problems.insert(problems.end(), pairs.begin(), pairs.end());
                    periods.push_back(parsed);
                }
                if (!problems.empty()) {
                    refusals.push_back(options.where ? options.where(n) + ": " + joined(problems)
                                                     : "the budget was not saved: " + joined(problems));
                    continue;
                }
                std::sort(periods.begin(), periods.end(),
                          [](const Period& x, const Period& y) { return x.period < y.period; });
                checked.push_back({year, std::move(items), std::move(periods)});
            }
            if (!refusals.empty()) {
                constexpr std::size_t kShown = 20;
                std::string message;
                for (std::size_t n = 0; n < refusals.size() && n < kShown; ++n)
                    message += (n ? "\n" : "") + refusals[n];
                if (refusals.size() > kShown)
                    message += "\n(and " + std::to_string(refusals.size() - kShown) + " more refused)";
                throw StoreError(ErrorKind::Invalid, message);
            }

            std::vector<std::string> locked;
            if (options.changedPeriods)
                options.changedPeriods->assign(saves.size(), {});
            // The revision each budget of this save was raised to, once.
            std::map<std::tuple<int, int, int, int>, BudgetRevision> revised;
            std::vector<std::tuple<int, int, int, int>> keys;
            for (std::size_t n = 0; n < checked.size(); ++n) {
                const KeyRecord& record = saves[n].record;
                const int year = checked[n].year;
                // Only a draft budget is changed: its state is read after the
                // accounts were locked, so that no change of state slips
                // between this check and the write.
                const SavedState state = prefetched && n == 0 ? savedStateOf(*prefetched, record.FAccountID, year)
                                                              : savedState(record.FAccountID, record.FCurrencyID,
                                                                           comboKey(canonical(checked[n].items)), year);
                const int combo = state.comboId ? *state.comboId : comboFor(checked[n].items);
                const auto key = std::tuple(record.FAccountID, record.FCurrencyID, combo, year);
                keys.push_back(key);
                auto stamp = revised.find(key);
                const BudgetRevision current = stamp == revised.end() ? state.revision : stamp->second;
                if (record.FRevision && stamp == revised.end() && *record.FRevision != current.revision)
                    throw StoreError(ErrorKind::Conflict,
                                     (options.where ? options.where(n) + ": " : std::string()) +
                                         "the budget was not saved: " + quoted(current.savedBy) + " saved it at " +
                                         current.savedAt + " (" + current.client +
                                         ") after it was read; it holds revision " + std::to_string(current.revision) +
                                         ", not " + std::to_string(*record.FRevision) + " as read");
                const auto& old = state.limits;
                std::vector<PeriodChange> changes;
                for (const Period& p : checked[n].periods) {
                    const auto it = old.find(p.period);
                    PeriodChange change{p.period, it == old.end() ? StoredLimits{} : it->second, {p.original, p.local}};
                    const bool differs = !(change.old == change.now);
                    if (differs && options.changedPeriods)
                        (*options.changedPeriods)[n].push_back(p.period);
                    if (differs || !options.onlyChanged)
                        changes.push_back(change);
                }
                if (changes.empty() && options.onlyChanged) {
                    revisions[n] = current.revision;
                    continue;
                }
                // A submitted or approved budget is refused only where the
                // save would change it.
                if (const BudgetControl& control = state.control; control.state != BudgetState::Draft) {
                    const Account* account = look.account(control.accountId);
                    const std::string sentence =
                        lockedSentence(control, account ? account->number : std::to_string(control.accountId));
                    locked.push_back(options.where ? options.where(n) + ": " + sentence
                                                   : "the budget was not saved: " + sentence);
                    continue;
                }
                if (!locked.empty())
                    continue;  // all is rolled back: nothing more to write
                if (stamp == revised.end()) {
                    // The first record of a budget raises its revision and
                    // stores its periods in one go.
                    const std::int64_t overwrote = record.FOverwrite && record.FRevision ? current.revision : 0;
                    stamp = revised
                                .emplace(key, reviseAndStoreBudget(year, record.FAccountID, record.FCurrencyID, combo,
                                                                   changes, userName, overwrote))
                                .first;
                } else {
                    storeBudget(year, record.FAccountID, record.FCurrencyID, combo, changes, stamp->second);
                }
                revisions[n] = stamp->second.revision;
            }
            if (!locked.empty()) {
                constexpr std::size_t kShown = 20;
                std::string message;
                for (std::size_t n = 0; n < locked.size() && n < kShown; ++n)
                    message += (n ? "\n" : "") + locked[n];
                if (locked.size() > kShown)
                    message += "\n(and " + std::to_string(locked.size() - kShown) + " more refused)";
                throw StoreError(ErrorKind::Invalid, message);
            }
            // A record that changed nothing answers the revision its budget
            // holds after the save, also when a later record raised it.
            for (std::size_t n = 0; n < keys.size(); ++n)
                if (const auto it = revised.find(keys[n]); it != revised.end())
                    revisions[n] = it->second.revision;
            if (options.checkOnly)
                throw CheckedOnly{};
        });
    } catch (const CheckedOnly&) {
        std::fill(revisions.begin(), revisions.end(), 0);
    }
    return revisions;
}

// ---- postings checked against their limits ---------------------------------

PostingCheck SqlLedger::checkPostingIn(Posting& p)
{
    Lookups look(*this);
    auto problems = look.checkPostingPlace(p);
    if (p.amount <= 0 || !withinFigureRange(p.amount))
        problems.push_back("the amount " + formatCents(p.amount) + " must be more than 0 and at most " +
                           formatCents(kMaxFigure));
    const Currency* c = look.currency(p.currencyId);
    if (!problems.empty() || !c)
        throw StoreError(ErrorKind::Invalid, "the posting was not checked: " + joined(problems));

    // The local amount by the currency's rate, to the cent, halves away from
    // zero.
    const long double local =
        c->op == "/" ? static_cast<long double>(p.amount) / c->rate : static_cast<long double>(p.amount) * c->rate;
    if (!(std::fabs(local) <= static_cast<long double>(kMaxFigure)))
        throw StoreError(ErrorKind::Invalid, "the posting was not checked: its amount in local currency lies past " +
                                                 formatCents(kMaxFigure));
    p.localAmount = static_cast<Cents>(std::llround(local));

    PostingCheck check;
    check.localAmount = p.localAmount;
    const bool local1 = p.currencyId == kLocalCurrency;
    // The figures of the posting's own year, whichever year that is.
    const Figures own = figuresOfYear(p.accountId, p.currencyId, p.items, p.year);
    const bool withItems = !look.account(p.accountId)->itemClassIds.empty();
    // What an overrun of the account's budget for the year does, and its
    // warning share.
    const BudgetControl control = controlsIn({p.accountId}, p.year).at(p.accountId);
    check.applied = control.onExceed;
    check.warnAt = control.warnAt;
    const LimitScope scope = withItems ? LimitScope::ItemCombination : LimitScope::Account;
    check.breaks = limitBreaks(p, own, scope, !local1);
    check.warnings = shareWarnings(p, own, scope, !local1, control.warnAt);
    // The account as a whole holds a posting of a combination with a budget
    // of the year to its budgeted combinations' limits and actual; one of a
    // combination without a budget, which no limit counts, passes it.
    if (withItems && holdsBudget(own)) {
        const Figures wholeFigures = wholeAccountFigures(p.accountId, p.currencyId, p.year);
        const auto whole = limitBreaks(p, wholeFigures, LimitScope::WholeAccount, !local1);
        check.breaks.insert(check.breaks.end(), whole.begin(), whole.end());
        const auto warned = shareWarnings(p, wholeFigures, LimitScope::WholeAccount, !local1, control.warnAt);
        check.warnings.insert(check.warnings.end(), warned.begin(), warned.end());
    }
    return check;
}

PostingCheck SqlLedger::checkPosting(const Posting& posting)
{
    Posting p = posting;
    return inRead([&] { return checkPostingIn(p); });
}

PostingCheck SqlLedger::post(std::string_view userName, const Posting& posting, OnExceed onExceed)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::post called inside a transaction of the same ledger");
    PostingCheck check;
    inWrite([&] {
        requireUserRight(userName, kRightPost, "may not record postings (that takes the right post)");
        // Postings of one account queue behind each other, so that each is
        // checked with the ones before it.
        if (dialect() == Dialect::Postgres)
            db().query("SELECT id FROM accounts WHERE id = ? FOR NO KEY UPDATE", {posting.accountId});
        Posting p = posting;
        check = checkPostingIn(p);
        if (onExceed != OnExceed::AsSet)
            check.applied = onExceed;
        if (!check.breaks.empty() && check.applied == OnExceed::Stop)
            return;
        TxWriter writer(*this);
        writer.addPosting(p);
        writer.finish();
        check.recorded = true;
    });
    return check;
}

}  // namespace store::detail
