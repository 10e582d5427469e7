// The figures of a range of periods for every account of the ledger at once:
// each table is read in one statement that adds up by account, currency and
// item combination and then over the account tree.

#include "store/SqlLedger.h"

#include "store/SqlLedgerDetail.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

namespace store::detail {


SqlLedger::Range SqlLedger::checkedRange(int year, int first, int last)
{
    const Fiscal f = requireFiscal();
    const int y = year == 0 ? f.currentYear : year;
    const int l = last == 0 ? f.periodCount : last;
    if (y < 1 || y > 9999)
        throw StoreError(ErrorKind::Invalid, "year " + std::to_string(y) + " is outside 1 .. 9999");
    if (first < 1 || first > l || l > f.periodCount)
        throw StoreError(ErrorKind::Invalid, "periods " + std::to_string(first) + " .. " + std::to_string(l) +
                                                 " are no range within 1 .. " + std::to_string(f.periodCount));
    return {y, first, l};
}

std::vector<Posting> SqlLedger::postingsOf(const PostingQuery& query)
{
    return inRead([&] {
        writeHeldByWriter();
        const Range range = checkedRange(query.year, query.firstPeriod, query.lastPeriod);
        std::string sql = "SELECT p.year, p.period, p.account_id, p.currency_id, p.side, p.amount, p.local_amount, "
                          "p.combo_id FROM postings p JOIN account_tree t ON t.descendant_id = p.account_id "
                          "WHERE t.ancestor_id = ? AND p.year = ? AND p.period BETWEEN ? AND ?";
        std::vector<Param> params{query.accountId, range.year, range.first, range.last};
        if (query.currencyId != kAllCurrencies) {
            sql += " AND p.currency_id = ?";
            params.emplace_back(query.currencyId);
        }
        if (query.side) {
            sql += " AND p.side = ?";
            params.emplace_back(*query.side == Side::Debit ? "D" : "C");
        }
        if (query.combination) {
            const auto combo = findCombo(*query.combination);
            if (!combo)
                return std::vector<Posting>{};
            sql += " AND p.combo_id = ?";
            params.emplace_back(*combo);
        }
        sql += " ORDER BY p.id LIMIT ?";
        params.emplace_back(static_cast<std::int64_t>(query.limit));
        std::vector<Posting> out;
        std::map<int, std::vector<ItemPair>> pairs;
        for (const Row& r : db().query(sql, params)) {
            Posting p = postingOf(r);
            const int comboId = intOf(r[7]);
            if (!pairs.count(comboId))
                pairs[comboId] = comboPairs("?", {comboId})[comboId];
            p.items = pairs[comboId];
            out.push_back(std::move(p));
        }
        return out;
    });
}

namespace {

// Sums of figures that refuse to pass what 64 bits of cents hold.
[[noreturn]] void tooLarge()
{
    throw StoreError(ErrorKind::Invalid, "the figures of the report add up past the largest amount the ledger can "
                                         "show (" + formatCents(kMaxSum) + ")");
}

void addTo(Cents& into, Cents value)
{
    if (__builtin_add_overflow(into, value, &into))
        tooLarge();
}

void takeFrom(Cents& into, Cents value)
{
    if (__builtin_sub_overflow(into, value, &into))
        tooLarge();
}

// The figures of one account or combination as they add up: the six actual
// sums, the part of this year's three outside every budget, then the four
// limits and the number of budget rows.
struct Adding {
    std::array<Cents, 6> actual{};      // balance, debit, credit; of the year before the same
    std::array<Cents, 3> unbudgeted{};  // balance, debit, credit of the currencies and combinations without a budget
    std::array<Cents, 4> limits{};      // highest and lowest balance, highest debit and credit
    std::int64_t budgetRows = 0;

    // Of one currency and combination, once all is read: without a budget of
    // the year, its actual figures lie outside every limit.
    void settle()
    {
        if (budgetRows == 0)
            std::copy_n(actual.begin(), unbudgeted.size(), unbudgeted.begin());
    }
    void add(const Adding& o)
    {
        for (std::size_t k = 0; k < actual.size(); ++k)
            addTo(actual[k], o.actual[k]);
        for (std::size_t k = 0; k < unbudgeted.size(); ++k)
            addTo(unbudgeted[k], o.unbudgeted[k]);
        for (std::size_t k = 0; k < limits.size(); ++k)
            addTo(limits[k], o.limits[k]);
        budgetRows += o.budgetRows;
    }
    void into(RangeTotals& t) const
    {
        // What the limits are compared with, actual less unbudgeted, is a
        // sum too.
        for (std::size_t k = 0; k < unbudgeted.size(); ++k) {
            Cents budgeted = actual[k];
            takeFrom(budgeted, unbudgeted[k]);
        }
        t.balance = actual[0];
        t.debit = actual[1];
        t.credit = actual[2];
        t.unbudgetedBalance = unbudgeted[0];
        t.unbudgetedDebit = unbudgeted[1];
        t.unbudgetedCredit = unbudgeted[2];
        t.lastYearBalance = actual[3];
        t.lastYearDebit = actual[4];
        t.lastYearCredit = actual[5];
        t.highestBalance = limits[0];
        t.lowestBalance = limits[1];
        t.highestDebit = limits[2];
        t.highestCredit = limits[3];
        t.hasBudget = budgetRows > 0;
    }
};

// How the figures of a range are read: every currency adds up in local
// amounts, one currency in its own; its period range, year, and whether the
// movements come from the year sums.
struct RangeReading {
    int year = 0;
    int first = 0;
    int last = 0;
    int currencyId = 0;
    bool allCurrencies = false;
    bool fromYearSums = false;
    std::string debit, credit, limit, currencyFilter, openingDebit, openingCredit;

    void withCurrency(std::vector<Param>& params) const
    {
        if (!allCurrencies)
            params.emplace_back(currencyId);
    }
};

// The figures by account, currency and combination: what the limits of a
// budget count is the actual of its own currency and combination.
using RangeUnits = std::map<std::tuple<int, int, int>, Adding>;

Adding& unitOf(RangeUnits& units, const Row& r)
{
    return units[{intOf(r[0]), intOf(r[1]), intOf(r[2])}];
}

Cents moneyOf(const Connection& db, const Cell& c)
{
    return c ? db.money(*c) : Cents{0};
}

// The range's movements and the balance up to its end in its year and the
// year before, from the period rows of those two years.
void readPeriodRows(Connection& db, const RangeReading& in, RangeUnits& units)
{
    const int y = in.year;
    std::vector<Param> params{in.last, in.first, in.last, in.first, in.last, y - 1, y, in.last};
    in.withCurrency(params);
    const std::string sql = "SELECT b.account_id, b.currency_id, b.combo_id, b.year, "
                            "SUM(CASE WHEN b.period <= ? THEN " + in.debit + " - " + in.credit + " ELSE 0 END), "
                            "SUM(CASE WHEN b.period BETWEEN ? AND ? THEN " + in.debit + " ELSE 0 END), "
                            "SUM(CASE WHEN b.period BETWEEN ? AND ? THEN " + in.credit + " ELSE 0 END) "
                            "FROM balances b WHERE b.year BETWEEN ? AND ? AND b.period <= ?" +
                            in.currencyFilter + " GROUP BY b.account_id, b.currency_id, b.combo_id, b.year";
    for (const Row& r : db.query(sql, params)) {
        Adding& a = unitOf(units, r);
        const std::size_t at = intOf(r[3]) == y ? 0 : 3;
        addTo(a.actual[at], moneyOf(db, r[4]));
        addTo(a.actual[at + 1], moneyOf(db, r[5]));
        addTo(a.actual[at + 2], moneyOf(db, r[6]));
    }
}

// The periods after the range, taken off the year sums readYearSums adds.
void takePeriodsAfter(Connection& db, const RangeReading& in, RangeUnits& units)
{
    const int y = in.year;
    std::vector<Param> params{y - 1, y, in.last};
    in.withCurrency(params);
    const std::string sql = "SELECT b.account_id, b.currency_id, b.combo_id, b.year, SUM(" + in.debit + " - " +
                            in.credit +
                            "), SUM(" + in.debit + "), SUM(" + in.credit +
                            ") FROM balances b WHERE b.year BETWEEN ? AND ? AND b.period > ?" +
                            in.currencyFilter + " GROUP BY b.account_id, b.currency_id, b.combo_id, b.year";
    for (const Row& r : db.query(sql, params)) {
        Adding& a = unitOf(units, r);
        const std::size_t at = intOf(r[3]) == y ? 0 : 3;
        for (std::size_t k = 0; k < 3; ++k)
            takeFrom(a.actual[at + k], moneyOf(db, r[4 + k]));
    }
}

// The whole years: those before last year count in both balances, last
// year's in this year's; read from the year sums, the range's year and last
// year give every figure.
void readYearSums(Connection& db, const RangeReading& in, RangeUnits& units)
{
    const int y = in.year;
    const std::string net = in.debit + " - " + in.credit;
    std::vector<Param> params{y - 1, y - 1};
    std::string sql = "SELECT b.account_id, b.currency_id, b.combo_id, "
                      "SUM(CASE WHEN b.year < ? THEN " + net + " ELSE 0 END), "
                      "SUM(CASE WHEN b.year = ? THEN " + net + " ELSE 0 END)";
    if (in.fromYearSums) {
        for (const int year : {y, y - 1}) {
            sql += ", SUM(CASE WHEN b.year = ? THEN " + net + " ELSE 0 END)";
            sql += ", SUM(CASE WHEN b.year = ? THEN " + in.debit + " - " + in.openingDebit + " ELSE 0 END)";
            sql += ", SUM(CASE WHEN b.year = ? THEN " + in.credit + " - " + in.openingCredit + " ELSE 0 END)";
            params.insert(params.end(), {year, year, year});
        }
    }
    params.emplace_back(in.fromYearSums ? y : y - 1);
    in.withCurrency(params);
    sql += " FROM year_balances b WHERE b.year <= ?" + in.currencyFilter +
           " GROUP BY b.account_id, b.currency_id, b.combo_id";
    for (const Row& r : db.query(sql, params)) {
        Adding& a = unitOf(units, r);
        const Cents before = moneyOf(db, r[3]);
        addTo(a.actual[0], before);
        addTo(a.actual[0], moneyOf(db, r[4]));
        addTo(a.actual[3], before);
        if (in.fromYearSums)
            for (std::size_t k = 0; k < 6; ++k)
                addTo(a.actual[k], moneyOf(db, r[5 + k]));
    }
}

// The limits of the budgets of the range's year and their rows.
void readRangeLimits(Connection& db, const RangeReading& in, RangeUnits& units)
{
    std::vector<Param> params{in.last, in.last, in.first, in.last, in.first, in.last, in.year};
    in.withCurrency(params);
    const std::string& limit = in.limit;
    const std::string sql = "SELECT b.account_id, b.currency_id, b.combo_id, "
                            "SUM(CASE WHEN b.period = ? THEN b.budget" + limit + " ELSE 0 END), "
                            "SUM(CASE WHEN b.period = ? THEN b.min_budget" + limit + " ELSE 0 END), "
                            "SUM(CASE WHEN b.period BETWEEN ? AND ? THEN b.budget_debit" + limit +
                            " ELSE 0 END), "
                            "SUM(CASE WHEN b.period BETWEEN ? AND ? THEN b.budget_credit" + limit +
                            " ELSE 0 END), COUNT(*) "
                            "FROM budgets b WHERE b.year = ?" + in.currencyFilter +
                            " GROUP BY b.account_id, b.currency_id, b.combo_id";
    for (const Row& r : db.query(sql, params)) {
        Adding& a = unitOf(units, r);
        for (std::size_t k = 0; k < a.limits.size(); ++k)
            addTo(a.limits[k], moneyOf(db, r[3 + k]));
        a.budgetRows += integerOf(r[7]);
    }
}

// Each currency and combination settles what of it lies outside every
// budget; then the currencies of a combination add up, by account and
// combination.
std::map<std::pair<int, int>, Adding> settledCombos(RangeUnits& units)
{
    std::map<std::pair<int, int>, Adding> combos;
    for (auto& [key, a] : units) {
        a.settle();
        combos[{std::get<0>(key), std::get<2>(key)}].add(a);
    }
    return combos;
}

// Up the tree: each account and combination adds to every account it lies
// under (itself included).
std::vector<RangeTotals> accountTotals(Connection& db, const std::map<std::pair<int, int>, Adding>& combos)
{
    std::map<int, std::vector<int>> ancestors;
    for (const Row& r : db.query("SELECT descendant_id, ancestor_id FROM account_tree", {}))
        ancestors[intOf(r[0])].push_back(intOf(r[1]));
    std::map<int, Adding> accounts;
    for (const auto& [key, a] : combos)
        for (const int ancestor : ancestors[key.first])
            accounts[ancestor].add(a);
    std::vector<RangeTotals> out;
    out.reserve(accounts.size() + combos.size());
    for (const auto& [id, a] : accounts) {
        RangeTotals t;
        t.accountId = id;
        a.into(t);
        out.push_back(std::move(t));
    }
    return out;
}

// How a query's range is read (range: the query's, checked).
RangeReading readingOf(const RangeQuery& query, int year, int first, int last, const Fiscal& fiscal)
{
    RangeReading in;
    in.year = year;
    in.first = first;
    in.last = last;
    in.currencyId = query.currencyId;
    in.allCurrencies = query.currencyId == kAllCurrencies;
    in.debit = in.allCurrencies ? "b.local_debit" : "b.debit";
    in.credit = in.allCurrencies ? "b.local_credit" : "b.credit";
    in.limit = in.allCurrencies ? "" : "_for";
    in.currencyFilter = in.allCurrencies ? "" : " AND b.currency_id = ?";
    in.openingDebit = in.allCurrencies ? "b.opening_local_debit" : "b.opening_debit";
    in.openingCredit = in.allCurrencies ? "b.opening_local_credit" : "b.opening_credit";
    in.fromYearSums = first == 1 && fiscal.periodCount - last <= last + 1;
    return in;
}

// The accounts with item classes keep their combinations apart as well, as
// only detail accounts post and nothing adds up over the tree there.
void addCombinationTotals(Connection& db, const std::map<std::pair<int, int>, Adding>& combos,
                          std::map<int, Combination>& named, std::vector<RangeTotals>& out)
{
    std::map<int, std::vector<int>> classOrder;
    for (const Row& r : db.query("SELECT account_id, class_id FROM account_item_classes ORDER BY account_id, "
                                 "ordinal",
                                 {}))
        classOrder[intOf(r[0])].push_back(intOf(r[1]));
    for (const auto& [key, a] : combos) {
        const auto classes = classOrder.find(key.first);
        if (classes == classOrder.end())
            continue;
        RangeTotals t;
        t.accountId = key.first;
        t.combination = true;
        t.items = named[key.second];
        inClassOrder(t.items, classes->second);
        a.into(t);
        out.push_back(std::move(t));
    }
}

}  // namespace

std::vector<RangeTotals> SqlLedger::rangeTotals(const RangeQuery& query)
{
    return inRead([&] {
        writeHeldByWriter();
        const Range range = checkedRange(query.year, query.firstPeriod, query.lastPeriod);
        if (query.currencyId != kAllCurrencies && !currency(query.currencyId))
            throw StoreError(ErrorKind::NotFound, "currency " + std::to_string(query.currencyId) + " does not exist");
        const Fiscal fiscal = requireFiscal();
        const RangeReading in = readingOf(query, range.year, range.first, range.last, fiscal);
        // Each table is read once, grouped by account, currency, combination
        // (and year), in the order of its key; the sums go up the account
        // tree here. A balance at the end of the range is the year sums of
        // the years before and the range's year up to its last period, so
        // that only two years of period rows are read however old the
        // ledger is. A range from the first period is read from the year
        // sums (its movements leave the opening period out) less the
        // periods after it, when those are fewer than the periods up to its
        // end: a whole year reads no period row at all.
        RangeUnits units;
        if (!in.fromYearSums)
            readPeriodRows(db(), in, units);
        else if (in.last < fiscal.periodCount)
            takePeriodsAfter(db(), in, units);
        readYearSums(db(), in, units);
        readRangeLimits(db(), in, units);
        const auto combos = settledCombos(units);
        std::vector<RangeTotals> out = accountTotals(db(), combos);
        if (query.byCombination) {
            auto named = namedCombos("SELECT id FROM item_combos", {});
            addCombinationTotals(db(), combos, named, out);
        }
        return out;
    });
}

}  // namespace store::detail
