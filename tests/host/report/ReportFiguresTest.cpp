// The whole-ledger report's figures, checked against sums the test works out
// itself from every posting and stored budget, on both stores; and the rules
// of limits and filters on small ledgers made to show them.
#include "support/StoreFixture.h"

#include "report/ReportFigures.h"
#include "store/DemoLedger.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace storetest {
namespace {

using report::Measure;
using store::Cents;
using store::ItemPair;

// What one row should show, summed the plain way.
struct Expected {
    // Each figure is in cents and follows the report's measure; when every currency is asked, it
    // is summed from local amounts, otherwise from original amounts.
    Cents actual = 0;
    Cents lastYear = 0;
    // These are sums of the matching budgets' limits. For a movement, lowest stays 0, because only
    // the debit or credit limit is added.
    Cents highest = 0;
    Cents lowest = 0;
    // Set as soon as one budget of the year matches the row, whatever its limits hold.
    bool hasBudget = false;
    // The part of actual in currencies and combinations without a budget of
    // the year.
    Cents unbudgeted = 0;
};

// Takes a sorted copy, so two combinations compare equal whatever order their pairs were stored
// in.
std::vector<ItemPair> sorted(std::vector<ItemPair> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// Recomputes a report row's figures from the raw postings, budgets and accounts, with no use of
// the report code. The result is compared field by field with what buildReport produced.
class Sums final {
public:
    // The ledger's lists are copied once here, so a Sums made before a later write does not see
    // it; the upgrade test builds a new one after writing.
    Sums(store::Ledger& ledger, const report::Options& o)
        : m_o(o), m_postings(ledger.postings()), m_budgets(ledger.budgets()), m_accounts(ledger.accounts())
    {
        const auto f = ledger.fiscal();
        // A year of 0 means the current fiscal year and a last period of 0 the year's last period:
        // {0, 1, 0, …} is the whole current year, and {kThisYear - 1, 7, 12, …} is periods 7 to 12
        // of last year. The first period is taken as given.
        m_year = o.year == 0 ? f.currentYear : o.year;
        m_last = o.lastPeriod == 0 ? f.periodCount : o.lastPeriod;
    }

    // The accounts under (and including) accountId, from the parent links.
    std::set<int> under(int accountId) const
    {
        // For each account, climbs its parent links until 0 and keeps it when the climb passes
        // accountId, so the account itself is always in the set. This relies on the parent chains
        // ending in 0.
        std::set<int> out;
        for (const auto& a : m_accounts)
            for (int at = a.id; at != 0; at = parentOf(at))
                if (at == accountId) {
                    out.insert(a.id);
                    break;
                }
        return out;
    }

    // The figures of the accounts given, or of one combination of them.
    Expected of(const std::set<int>& accounts, const std::vector<ItemPair>* combo = nullptr) const
    {
        // All currencies is the one case where postings and limits are read in local amounts.
        const bool all = m_o.currencyId == store::kAllCurrencies;
        // Without a combination, every combination of the given accounts counts; with one, only
        // postings and budgets whose sorted pairs equal it.
        const auto wanted = [&](int account, int currency, const std::vector<ItemPair>& items) {
            return accounts.count(account) && (all || currency == m_o.currencyId) &&
                   (!combo || sorted(items) == sorted(*combo));
        };
        // Y is the report's year, A its first period and B its last.
        const int Y = m_year;
        const int A = m_o.firstPeriod;
        const int B = m_last;
        // The currencies and combinations of each account with a budget of
        // the year.
        std::set<std::tuple<int, int, std::vector<ItemPair>>> budgeted;
        // Every budget of year Y is keyed by account, currency and combination. The keys are not
        // narrowed to the wanted accounts, so a posting is unbudgeted only when no budget of the
        // year has exactly its three values.
        for (const auto& b : m_budgets)
            if (b.year == Y)
                budgeted.insert({b.accountId, b.currencyId, sorted(b.items)});
        Expected e;
        for (const auto& p : m_postings) {
            if (!wanted(p.accountId, p.currencyId, p.items))
                continue;
            // With all currencies a dollar posting counts at its local value, for example 10.00 at
            // a rate of 7 as 70.00.
            const Cents amount = all ? p.localAmount : p.amount;
            const bool debit = p.side == store::Side::Debit;
            // For example, a dollar posting under an account whose only budget is in local
            // currency counts as unbudgeted.
            const bool withoutBudget = !budgeted.count({p.accountId, p.currencyId, sorted(p.items)});
            // Each posting is weighed twice, once against Y for the actual and once against Y - 1
            // for last year's figure, under the same rules.
            for (const int year : {Y, Y - 1}) {
                Cents moved = 0;
                switch (m_o.measure) {
                case Measure::Balance:
                    // A balance takes every posting of an earlier year plus those of the year up
                    // to period B, with debit positive and credit negative. With Y 2025 and B 3, a
                    // 2023 posting counts, but one in 2025 period 4 does not. An opening posting
                    // of period 0 counts here, never in a movement.
                    if (p.year < year || (p.year == year && p.period <= B))
                        moved = debit ? amount : -amount;
                    break;
                case Measure::Debit:
                case Measure::Credit:
                    // A movement takes only the year's periods A to B on the measure's side,
                    // unsigned, so credits add up to a positive amount.
                    if (p.year == year && p.period >= A && p.period <= B && debit == (m_o.measure == Measure::Debit))
                        moved = amount;
                    break;
                }
                (year == Y ? e.actual : e.lastYear) += moved;
                // Only the current year's part without a budget goes into unbudgeted; last year's
                // figure has no such split.
                if (year == Y && withoutBudget)
                    e.unbudgeted += moved;
            }
        }
        for (const auto& b : m_budgets) {
            if (b.year != Y || !wanted(b.accountId, b.currencyId, b.items))
                continue;
            // The limits follow the same currency rule as the postings: local limits when every
            // currency is asked, original limits otherwise.
            const auto& limits = all ? b.local : b.original;
            e.hasBudget = true;
            // The limits are indexed by the position of the store::Limit value.
            const auto limit = [&](store::Limit l) { return limits[static_cast<std::size_t>(l)]; };
            switch (m_o.measure) {
            case Measure::Balance:
                // A balance limit is a level at one point, so only the budget of period B counts,
                // with no sum over periods. In ReportRulesTest, 66.01's period 2 budget gives
                // 1000.00 for a balance at period 2.
                if (b.period == B) {
                    e.highest += limit(store::Limit::Budget);
                    e.lowest += limit(store::Limit::MinBudget);
                }
                break;
            case Measure::Debit:
            case Measure::Credit:
                // Movement limits add up over the range. In ReportRulesTest, 700.00 in period 1
                // plus 300.00 in period 2 gives 1000.00 for periods 1 to 2.
                if (b.period >= A && b.period <= B)
                    e.highest +=
                        limit(m_o.measure == Measure::Debit ? store::Limit::BudgetDebit : store::Limit::BudgetCredit);
                break;
            }
        }
        return e;
    }

    // The combinations an account has postings (up to the year) or budgets
    // (of the year) under, in the currency asked for.
    std::set<std::vector<ItemPair>> combinations(int accountId) const
    {
        // Postings count up to and including the year, because balances carry earlier combinations
        // on. Budgets count from the year only. The measure and the period range play no part.
        const bool all = m_o.currencyId == store::kAllCurrencies;
        std::set<std::vector<ItemPair>> out;
        for (const auto& p : m_postings)
            if (p.accountId == accountId && p.year <= m_year && (all || p.currencyId == m_o.currencyId))
                out.insert(sorted(p.items));
        for (const auto& b : m_budgets)
            if (b.accountId == accountId && b.year == m_year && (all || b.currencyId == m_o.currencyId))
                out.insert(sorted(b.items));
        return out;
    }

private:
    // Linear search; returns 0 for a top account and for an id not in the list, which ends the
    // climb in under().
    int parentOf(int id) const
    {
        for (const auto& a : m_accounts)
            if (a.id == id)
                return a.parentId;
        return 0;
    }

    report::Options m_o;
    std::vector<store::Posting> m_postings;
    std::vector<store::StoredBudget> m_budgets;
    std::vector<store::Account> m_accounts;
    int m_year = 0;
    int m_last = 0;
};

// Turns a row's combination into sorted class and item pairs, so it can be compared with postings
// and budgets.
std::vector<ItemPair> pairsOf(const store::Combination& c)
{
    std::vector<ItemPair> out;
    for (const auto& i : c)
        out.push_back({i.classId, i.itemId});
    return sorted(out);
}

// Amounts are compared as formatted text, so a failure prints readable amounts.
void expectRow(const report::Row& got, const Expected& want)
{
    EXPECT_EQ(store::formatCents(got.actual), store::formatCents(want.actual)) << "actual";
    EXPECT_EQ(store::formatCents(got.unbudgeted), store::formatCents(want.unbudgeted)) << "unbudgeted actual";
    // An account or item row compares its limits with the rest.
    if (!got.summary) {
        // An account or item row compares its limits with its actual less the unbudgeted part, and
        // uses that same part for the lowest. Summary rows are skipped here; their own rule is
        // checked in ReportRulesTest.
        EXPECT_EQ(store::formatCents(got.actualUnderHighest), store::formatCents(want.actual - want.unbudgeted))
            << "actual under the highest limit";
        EXPECT_EQ(got.actualUnderLowest, got.actualUnderHighest);
    }
    EXPECT_EQ(store::formatCents(got.lastYear), store::formatCents(want.lastYear)) << "last year";
    EXPECT_EQ(store::formatCents(got.highest), store::formatCents(want.highest)) << "highest";
    EXPECT_EQ(store::formatCents(got.lowest), store::formatCents(want.lowest)) << "lowest";
    EXPECT_EQ(got.hasBudget, want.hasBudget) << "with a budget";
}

struct ReportCase {
    const char* name;
    report::Options options;
    int minimumBudgetRows;  // rows with a highest limit at least (guards an empty comparison)
};

// Cases below that say last year or next year count from this year.
constexpr int kThisYear = 2025;  // the demo ledger's year

// Fields run {year, first period, last period, measure, currency, item rows}, with 0 for the year
// or last period as described at the Sums constructor. A minimum of 0 lets a case pass without any
// limited row.
const ReportCase kReportCases[] = {
    {"balance at the end of the year, all currencies", {0, 1, 0, Measure::Balance, store::kAllCurrencies, true}, 2},
    {"balance at the end of period 3, all currencies", {0, 1, 3, Measure::Balance, store::kAllCurrencies, true}, 6},
    {"debit of periods 2 to 5, all currencies", {0, 2, 5, Measure::Debit, store::kAllCurrencies, true}, 6},
    {"credit of period 1 in US dollars", {0, 1, 1, Measure::Credit, store::demo::kUsd, true}, 2},
    {"balance to period 6 in yen", {0, 1, 6, Measure::Balance, store::demo::kJpy, true}, 0},
    {"debit of last year's second half", {kThisYear - 1, 7, 12, Measure::Debit, store::kAllCurrencies, true}, 8},
    {"balance without item rows", {0, 1, 2, Measure::Balance, store::kLocalCurrency, false}, 4},
    // From the first period to late in the year: the year's sums less the
    // periods after the range.
    {"debit of periods 1 to 9, all currencies", {0, 1, 9, Measure::Debit, store::kAllCurrencies, true}, 6},
    {"balance at the end of last year's period 10",
     {kThisYear - 1, 1, 10, Measure::Balance, store::kAllCurrencies, true},
     0},
    // Whole years: their movements leave the opening balances of period 0 out.
    {"debit of the whole of last year", {kThisYear - 1, 1, 0, Measure::Debit, store::kAllCurrencies, true}, 0},
    {"credit of the year in US dollars", {0, 1, 0, Measure::Credit, store::demo::kUsd, true}, 0},
    // Nothing posted or budgeted yet: every balance is carried on from the
    // years before, the year before last included.
    {"balance of next year, carried on", {kThisYear + 1, 1, 4, Measure::Balance, store::kAllCurrencies, true}, 0},
};

using ReportFiguresTest = StoreTest;

TEST_P(ReportFiguresTest, EveryRowMatchesSumsWorkedOutFromThePostings)
{
    auto ledger = demoLedger();
    const auto accounts = ledger->accounts();
    // This count runs across all cases; the check after the loop wants at least 10.
    int limitedWithUnbudgeted = 0;  // rows whose limits leave part of their actual out
    for (const auto& c : kReportCases) {
        SCOPED_TRACE(c.name);
        const report::Report r = report::buildReport(*ledger, c.options);
        const Sums sums(*ledger, c.options);
        // Every account gets a row, and item rows can only add to that count.
        ASSERT_GE(r.rows.size(), accounts.size());
        std::set<int> seen;
        int withBudget = 0;
        int withActual = 0;
        for (std::size_t i = 0; i < r.rows.size(); ++i) {
            const report::Row& row = r.rows[i];
            SCOPED_TRACE(row.number + " " + row.itemsText());
            // An item row is checked against its own account and combination alone, and its parent
            // must be the row of that same account.
            if (row.itemRow) {
                const auto combo = pairsOf(row.items);
                expectRow(row, sums.of({row.accountId}, &combo));
                ASSERT_GE(row.parent, 0);
                EXPECT_EQ(r.rows[static_cast<std::size_t>(row.parent)].accountId, row.accountId);
                continue;
            }
            seen.insert(row.accountId);
            // An account row is checked against the sums over the account and every account under
            // it.
            expectRow(row, sums.of(sums.under(row.accountId)));
            // Counts rows whose limits leave part of the actual out, so the unbudgeted split is
            // exercised and not only zero.
            limitedWithUnbudgeted += row.highest != 0 && row.unbudgeted != 0;
            withBudget += row.highest != 0;
            withActual += row.actual != 0;
            if (row.parent >= 0) {
                // A parent row sits at a lower level than its child.
                EXPECT_LT(r.rows[static_cast<std::size_t>(row.parent)].level, row.level);
            }

            // One item row per combination, and they add up to the account.
            std::set<std::vector<ItemPair>> items;
            Cents itemActual = 0;
            // Item rows follow their account row directly; the scan stops at the first row that is
            // not an item row.
            for (std::size_t k = i + 1; k < r.rows.size() && r.rows[k].itemRow; ++k) {
                items.insert(pairsOf(r.rows[k].items));
                itemActual += r.rows[k].actual;
            }
            // Item rows appear only when asked and only under an account that is not a summary.
            // Accounts without item classes get none; the others get one row per combination that
            // Sums.combinations finds.
            if (c.options.items && !row.summary) {
                bool hasClasses = false;
                for (const auto& a : accounts)
                    hasClasses |= a.id == row.accountId && !a.itemClassIds.empty();
                EXPECT_EQ(items, hasClasses ? sums.combinations(row.accountId) : decltype(items){});
                if (!items.empty()) {
                    // When an account has item rows, their actuals add up to the account's actual.
                    EXPECT_EQ(itemActual, row.actual);
                }
            } else {
                EXPECT_TRUE(items.empty());
            }
        }
        // Rows repeat no account, so a count equal to the accounts means every account was seen.
        EXPECT_EQ(seen.size(), accounts.size()) << "every account has its row";
        EXPECT_GE(withBudget, c.minimumBudgetRows);
        EXPECT_GE(withActual, 3);
    }
    EXPECT_GE(limitedWithUnbudgeted, 10);
}

// A ledger of version 3 (period balances only) is brought up to date when it
// is opened: every figure stays what it was and what the postings say, the
// year sums equal the postings, and postings written afterwards move the
// figures of the years after theirs.
TEST_P(ReportFiguresTest, ALedgerOfVersion3KeepsEveryFigure)
{
    auto ledger = demoLedger();
    std::vector<report::Report> before;
    for (const auto& c : kReportCases)
        before.push_back(report::buildReport(*ledger, c.options));
    // The ledger is released before the SQL rewrites its store as a ledger of version 3.
    ledger.reset();
    runSql(GetParam(), m_place->url(), asVersion3Sql(GetParam()));

    // The reopened ledger is the one brought up to date; every report before the upgrade is
    // compared with the same report after it.
    auto upgraded = reopen();
    const auto check = upgraded->checkBalances();
    EXPECT_TRUE(check.differences.empty());
    EXPECT_GT(check.yearBalances, 0u);
    // After the upgrade there are some year balances, but fewer than the balances in all.
    EXPECT_LT(check.yearBalances, check.balances);
    const auto expectSame = [](const report::Report& got, const report::Report& want) {
        ASSERT_EQ(got.rows.size(), want.rows.size());
        for (std::size_t i = 0; i < got.rows.size(); ++i) {
            const report::Row& w = want.rows[i];
            SCOPED_TRACE(w.number + " " + w.itemsText());
            EXPECT_EQ(got.rows[i].accountId, w.accountId);
            // The brace order follows Expected: actual, last year, highest, lowest, with a budget,
            // unbudgeted.
            expectRow(got.rows[i], {w.actual, w.lastYear, w.highest, w.lowest, w.hasBudget, w.unbudgeted});
        }
    };
    for (std::size_t k = 0; k < std::size(kReportCases); ++k) {
        SCOPED_TRACE(kReportCases[k].name);
        expectSame(report::buildReport(*upgraded, kReportCases[k].options), before[k]);
    }

    // A posting of the year before last after the upgrade: the balances of
    // both later years carry it on.
    const int office = upgraded->accountByNumber("6602.03")->id;
    upgraded->write([&](store::Writer& w) {
        // Fields as {year, period, account, currency, side, amount, local amount, items}: 43.21
        // local, with no items, in period 5 of 2024.
        w.addPosting({kThisYear - 1, 5, office, store::kLocalCurrency, store::Side::Debit, 4321, 4321, {}});
    });
    EXPECT_TRUE(upgraded->checkBalances().differences.empty());
    // Both 2025 and 2026 balances must take the 2024 posting in; fresh Sums carry every earlier
    // year, so they include it.
    for (const int year : {kThisYear, kThisYear + 1}) {
        const report::Options o{year, 1, 3, Measure::Balance, store::kAllCurrencies, false};
        const report::Report r = report::buildReport(*upgraded, o);
        const Sums sums(*upgraded, o);
        for (const auto& row : r.rows) {
            SCOPED_TRACE(std::to_string(year) + " " + row.number);
            expectRow(row, sums.of(sums.under(row.accountId)));
        }
    }
}

TEST_P(ReportFiguresTest, ThePostingsBehindARowAreThoseItsFigureCounts)
{
    auto ledger = demoLedger();
    const auto all = ledger->postings();
    for (const Measure measure : {Measure::Debit, Measure::Credit, Measure::Balance}) {
        SCOPED_TRACE(std::string(report::measureKey(measure)));
        // Periods 2 to 4 of the current year, in every currency, with item rows.
        const report::Options o{0, 2, 4, measure, store::kAllCurrencies, true};
        const report::Report r = report::buildReport(*ledger, o);
        const Sums sums(*ledger, o);
        int withPostings = 0;
        for (const auto& row : r.rows) {
            SCOPED_TRACE(row.number + " " + row.itemsText());
            const auto under = sums.under(row.accountId);
            const auto combo = pairsOf(row.items);
            std::vector<const store::Posting*> want;
            // The postings behind a row come from its accounts within the range, its combination
            // for an item row, and the measure's side for a movement. A balance lists only the
            // range's postings, so its sum is not compared with the row. The comparison goes pair
            // by pair, in the ledger's own order.
            for (const auto& p : all)
                if (under.count(p.accountId) && p.year == kThisYear && p.period >= 2 && p.period <= 4 &&
                    (!row.itemRow || sorted(p.items) == combo) &&
                    (measure == Measure::Balance || (p.side == store::Side::Debit) == (measure == Measure::Debit)))
                    want.push_back(&p);
            const auto got = report::postingsBehind(*ledger, r, row);
            ASSERT_EQ(got.size(), want.size());
            Cents sum = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].accountId, want[i]->accountId);
                EXPECT_EQ(got[i].period, want[i]->period);
                EXPECT_EQ(got[i].localAmount, want[i]->localAmount);
                EXPECT_EQ(sorted(got[i].items), sorted(want[i]->items));
                sum += got[i].localAmount;
            }
            // A movement is exactly the postings behind it.
            if (measure != Measure::Balance) {
                // For a debit or credit, the local amounts of the postings behind a row add up to
                // its figure.
                EXPECT_EQ(sum, row.actual);
            }
            withPostings += !got.empty();
        }
        EXPECT_GE(withPostings, 10);
    }
    // The limit keeps the first ones written.
    const report::Report r = report::buildReport(*ledger, {});
    // Uses default options and the report's first row; a cap of 3 returns exactly three, so that
    // row has at least three postings.
    EXPECT_EQ(report::postingsBehind(*ledger, r, r.rows.front(), 3).size(), 3u);
}

// A ledger of its own whose figures show each rule of the limits: above the
// highest, below the lowest, a limit of 0, a debit limit over a range.
class ReportRulesTest : public StoreTest {
protected:
    // The year 2026 has 12 periods and one currency, with one account at the top and three under
    // it, each posted and budgeted to show one rule.
    void setUpOnStore() override
    {
        m_ledger = emptyLedger();
        m_ledger->write([&](store::Writer& w) {
            w.setFiscal({2026, 12});
            w.addCurrency({store::kLocalCurrency, "RMB", "人民币", "*", 1.0});
            // The top account is added with false where its three accounts pass true, and the test
            // below expects it to be the summary row.
            const int top = w.addAccount({"66", "费用", 0, false, store::kLocalCurrency, {}});
            m_over = w.addAccount({"66.01", "超支", top, true, store::kLocalCurrency, {}});
            m_under = w.addAccount({"66.02", "不足", top, true, store::kLocalCurrency, {}});
            m_free = w.addAccount({"66.03", "无限额", top, true, store::kLocalCurrency, {}});
            const auto post = [&](int account, int period, store::Side side, Cents amount) {
                w.addPosting({2026, period, account, store::kLocalCurrency, side, amount, amount, {}});
            };
            const auto limits = [&](int account, int period, Cents highest, Cents lowest, Cents debit) {
                store::StoredBudget b;
                b.year = 2026;
                b.period = period;
                b.accountId = account;
                // The highest, lowest and debit limits come first; the other five limits stay 0,
                // and the original and local limits are the same.
                b.original = b.local = {highest, lowest, debit, 0, 0, 0, 0, 0};
                w.putBudget(b);
            };
            // 600.00 in period 1 and 500.00 in period 2 give a balance of 1100.00 at period 2.
            post(m_over, 1, store::Side::Debit, 60000);
            post(m_over, 2, store::Side::Debit, 50000);
            limits(m_over, 2, 100000, 0, 30000);  // balance 1100.00 above 1000.00
            limits(m_over, 1, 0, 0, 70000);       // debit limits 700 + 300 over periods 1-2
            post(m_under, 2, store::Side::Debit, 20000);
            limits(m_under, 2, 500000, 30000, 0);  // balance 200.00 below the lowest 300.00
            post(m_free, 2, store::Side::Debit, 999900);
            limits(m_free, 2, 0, 0, 0);  // every limit 0: no budget is stored at all
        });
    }
    // Returns the first account row of that account, skipping item rows, and throws when there is
    // none.
    const report::Row& row(const report::Report& r, int accountId)
    {
        for (const auto& x : r.rows)
            if (x.accountId == accountId && !x.itemRow)
                return x;
        throw std::runtime_error("no row");
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_over = 0, m_under = 0, m_free = 0;
};

TEST_P(ReportRulesTest, LimitsBreakAsThePostingCheckSays)
{
    report::Options o;
    // All options keep their defaults except the last period, so the balances below are read at
    // period 2 of 2026.
    o.lastPeriod = 2;
    const auto balance = report::buildReport(*m_ledger, o);
    const auto& over = row(balance, m_over);
    EXPECT_TRUE(over.aboveHighest);
    EXPECT_FALSE(over.belowLowest) << "a lowest limit of 0 is no limit";
    // What remains is highest less actual, 1000.00 - 1100.00 = -100.00; the share is 1100.00 /
    // 1000.00 = 110.00%.
    EXPECT_EQ(over.remains(), std::optional<Cents>(-10000));
    EXPECT_EQ(report::shareText(over.share()), "110.00%");
    const auto& under = row(balance, m_under);
    EXPECT_TRUE(under.belowLowest);
    EXPECT_FALSE(under.aboveHighest);
    // 5000.00 - 200.00 = 4800.00 still remains under the highest limit.
    EXPECT_EQ(under.remains(), std::optional<Cents>(480000));
    const auto& free = row(balance, m_free);
    EXPECT_FALSE(free.broken()) << "a highest limit of 0 is no limit";
    EXPECT_FALSE(free.hasBudget);
    EXPECT_EQ(free.remains(), std::nullopt);
    EXPECT_EQ(free.share(), std::nullopt);
    // The summary account adds the limits of its accounts (1000 + 5000) and
    // compares them with the actual of the accounts that hold them: the
    // 9999.00 of the account without a budget neither uses nor breaks them.
    const auto& top = balance.rows.front();
    EXPECT_TRUE(top.summary);
    EXPECT_EQ(top.highest, 600000);
    EXPECT_EQ(top.actual, 60000 + 50000 + 20000 + 999900);
    EXPECT_EQ(top.actualUnderHighest, 60000 + 50000 + 20000);
    EXPECT_FALSE(top.aboveHighest);
    // 6000.00 - 1300.00 = 4700.00; the account without a limit takes nothing from it.
    EXPECT_EQ(top.remains(), std::optional<Cents>(600000 - 130000));
    EXPECT_EQ(report::shareText(top.share()), "21.67%") << "1300.00 of 6000.00";
    // Its lowest is the 300.00 of the one account that holds one, against
    // that account's 200.00.
    EXPECT_EQ(top.lowest, 30000);
    EXPECT_EQ(top.actualUnderLowest, 20000);
    EXPECT_TRUE(top.belowLowest);

    // The debit limits of periods 1 and 2 add up to 1000.00 against 1100.00
    // posted; period 2 alone allows 300.00 against 500.00.
    o.measure = Measure::Debit;
    const auto both = report::buildReport(*m_ledger, o);
    // As a debit over periods 1 to 2, the limits of both periods add up to 1000.00 against 1100.00
    // posted.
    EXPECT_EQ(row(both, m_over).highest, 100000);
    EXPECT_TRUE(row(both, m_over).aboveHighest);
    EXPECT_EQ(row(both, m_over).lowest, 0) << "a movement has no lowest limit";
    o.firstPeriod = 2;
    const auto second = report::buildReport(*m_ledger, o);
    // With the first period set to 2, only period 2's limit of 300.00 and its 500.00 posted count.
    EXPECT_EQ(row(second, m_over).highest, 30000);
    EXPECT_EQ(row(second, m_over).actual, 50000);
    // Period 1 alone: its 600.00 stays within 700.00.
    o.firstPeriod = o.lastPeriod = 1;
    // 600.00 posted in period 1 against a limit of 700.00 is not broken.
    EXPECT_FALSE(row(report::buildReport(*m_ledger, o), m_over).broken());
}

// An account with an item class, kept in every currency, under a summary
// account beside one without items: the limits of a department's budget
// (in local currency) count that department's local postings only; another
// department without a budget, and the budgeted department's dollars, show
// apart as unbudgeted and neither use nor break them.
class ReportItemsTest : public StoreTest {
protected:
    // The currency id of the dollar, added below at a rate of 7.
    static constexpr int kUsd = 2;
    void setUpOnStore() override
    {
        m_ledger = emptyLedger();
        m_ledger->write([&](store::Writer& w) {
            w.setFiscal({2026, 12});
            w.addCurrency({store::kLocalCurrency, "RMB", "人民币", "*", 1.0});
            w.addCurrency({kUsd, "USD", "美元", "*", 7.0});
            // Department 01 gets budgets below; department 02 gets none.
            const int budgeted = w.addItem({store::kClassDepartment, "01", "总经办", true, 0});
            const int free = w.addItem({store::kClassDepartment, "02", "财务部", true, 0});
            const int top = w.addAccount({"66", "费用", 0, false, store::kLocalCurrency, {}});
            // Wages is kept in every currency and carries the department class; office has no
            // classes and no item rows.
            m_wages = w.addAccount({"66.01", "工资", top, true, store::kAllCurrencies, {store::kClassDepartment}});
            m_office = w.addAccount({"66.02", "办公费", top, true, store::kLocalCurrency, {}});
            const auto post = [&](int account, int period, int currency, Cents amount, int dept) {
                std::vector<ItemPair> items;
                if (dept)
                    items = {{store::kClassDepartment, dept}};
                // A dollar posting's local amount is seven times its amount: 10.00 becomes 70.00.
                w.addPosting({2026, period, account, currency, store::Side::Debit, amount,
                              currency == kUsd ? amount * 7 : amount, items});
            };
            post(m_wages, 1, store::kLocalCurrency, 60000, budgeted);
            post(m_wages, 2, store::kLocalCurrency, 30000, budgeted);
            post(m_wages, 2, kUsd, 1000, budgeted);  // 70.00 local, no dollar budget
            post(m_wages, 2, store::kLocalCurrency, 500000, free);
            post(m_office, 2, store::kLocalCurrency, 10000, 0);
            const auto limits = [&](int account, int period, Cents highest, Cents lowest, Cents debit, int dept) {
                store::StoredBudget b;
                b.year = 2026;
                b.period = period;
                b.accountId = account;
                if (dept)
                    b.items = {{store::kClassDepartment, dept}};
                b.original = b.local = {highest, lowest, debit, 0, 0, 0, 0, 0};
                w.putBudget(b);
            };
            // Department 01 has a debit limit of 500.00 in each of periods 1 and 2, and at period
            // 2 a highest of 1000.00 and a lowest of 100.00. Office has a highest of 1000.00 at
            // period 2.
            limits(m_wages, 1, 0, 0, 50000, budgeted);
            limits(m_wages, 2, 100000, 10000, 50000, budgeted);
            limits(m_office, 2, 100000, 0, 0, 0);
        });
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_wages = 0, m_office = 0;
};

TEST_P(ReportItemsTest, LimitsCountTheActualOfTheirOwnCurrenciesAndCombinations)
{
    struct Want {
        const char* row;  // account number, or number/department for an item row
        Cents actual, unbudgeted, highest, underHighest;
        const char* share;
        bool broken;
    };
    struct Case {
        const char* name;
        report::Options options;
        std::vector<Want> rows;
    };
    // In the first case, 66.01 is 600 + 300 + 70 + 5000 = 5970.00 in local terms. Of that, 70.00
    // in dollars and department 02's 5000.00 are unbudgeted, leaving 900.00 under the highest of
    // 1000.00, which is 90%. Row 66 adds office: 100.00 under 1000.00, so 1000.00 under 2000.00,
    // which is 50%.
    const Case cases[] = {
        {"balance at period 2, every currency in local amounts",
         {0, 1, 2, Measure::Balance, store::kAllCurrencies, true},
         {{"66", 607000, 507000, 200000, 100000, "50.00%", false},
          {"66.01", 597000, 507000, 100000, 90000, "90.00%", false},
          {"66.01/01", 97000, 7000, 100000, 90000, "90.00%", false},
          {"66.01/02", 500000, 500000, 0, 0, "", false},
          {"66.02", 10000, 0, 100000, 10000, "10.00%", false}}},
        {"debit of periods 1 to 2",
         {0, 1, 2, Measure::Debit, store::kAllCurrencies, true},
         {{"66", 607000, 507000, 100000, 90000, "90.00%", false},
          {"66.01", 597000, 507000, 100000, 90000, "90.00%", false},
          {"66.01/01", 97000, 7000, 100000, 90000, "90.00%", false},
          {"66.01/02", 500000, 500000, 0, 0, "", false},
          {"66.02", 10000, 0, 0, 10000, "", false}}},
        {"debit of period 2: only the budgeted department's 300.00 count against 500.00",
         {0, 2, 2, Measure::Debit, store::kAllCurrencies, true},
         {{"66", 547000, 507000, 50000, 30000, "60.00%", false},
          {"66.01", 537000, 507000, 50000, 30000, "60.00%", false},
          {"66.01/01", 37000, 7000, 50000, 30000, "60.00%", false}}},
        {"balance at period 2 in dollars: no dollar budget",
         {0, 1, 2, Measure::Balance, kUsd, true},
         {{"66", 1000, 1000, 0, 0, "", false},
          {"66.01", 1000, 1000, 0, 0, "", false},
          {"66.01/01", 1000, 1000, 0, 0, "", false},
          {"66.02", 0, 0, 0, 0, "", false}}},
        {"balance at period 2 in local currency, without item rows",
         {0, 1, 2, Measure::Balance, store::kLocalCurrency, false},
         {{"66", 600000, 500000, 200000, 100000, "50.00%", false},
          {"66.01", 590000, 500000, 100000, 90000, "90.00%", false},
          {"66.02", 10000, 0, 100000, 10000, "10.00%", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const report::Report r = report::buildReport(*m_ledger, c.options);
        std::map<std::string, const report::Row*> byName;
        for (const auto& row : r.rows)
            byName[row.number + (row.itemRow ? "/" + row.items.at(0).number : "")] = &row;
        if (!c.options.items) {
            EXPECT_FALSE(byName.count("66.01/01"));
        }
        for (const Want& w : c.rows) {
            SCOPED_TRACE(w.row);
            ASSERT_TRUE(byName.count(w.row));
            const report::Row& row = *byName[w.row];
            EXPECT_EQ(row.actual, w.actual);
            EXPECT_EQ(row.unbudgeted, w.unbudgeted);
            EXPECT_EQ(row.highest, w.highest);
            EXPECT_EQ(row.actualUnderHighest, w.underHighest);
            EXPECT_EQ(report::shareText(row.share()), w.share);
            EXPECT_EQ(row.broken(), w.broken);
        }
    }
    // The lowest limit of the budgeted department (100.00) against its own
    // 900.00, not against the 50.00 of a credit to the other department.
    m_ledger->write([&](store::Writer& w) {
        w.addPosting({2026, 2, m_wages, store::kLocalCurrency, store::Side::Credit, 1000000, 1000000,
                      {{store::kClassDepartment, m_ledger->itemByNumber(store::kClassDepartment, "02")->id}}});
    });
    const report::Report after =
        report::buildReport(*m_ledger, {0, 1, 2, Measure::Balance, store::kLocalCurrency, false});
    for (const auto& row : after.rows) {
        SCOPED_TRACE(row.number);
        EXPECT_FALSE(row.broken());
        if (row.number == "66.01") {
            EXPECT_EQ(row.actual, -410000);
            EXPECT_EQ(row.actualUnderLowest, 90000);
        }
    }
}

TEST_P(ReportRulesTest, RangesOutsideTheYearAndUnknownCurrenciesAreRefused)
{
    struct Bad {
        int first, last, currency;
    };
    // In turn: a first period of 0; a first period after the last; a last period past this
    // ledger's 12; and a currency id of 7, which this ledger never added.
    for (const Bad& b : {Bad{0, 3, 0}, Bad{5, 3, 0}, Bad{1, 13, 0}, Bad{1, 12, 7}}) {
        report::Options o;
        o.firstPeriod = b.first;
        o.lastPeriod = b.last;
        o.currencyId = b.currency;
        EXPECT_THROW(report::buildReport(*m_ledger, o), store::StoreError)
            << b.first << "-" << b.last << " currency " << b.currency;
    }
}

// A report made by hand: filters need no ledger.
report::Report treeOfFive()
{
    // Builds rows with parent indexes into the same list, -1 at the top; only 1002.02 is above its
    // limit.
    report::Report r;
    const auto add = [&](const char* number, const char* name, int level, int parent, bool broken, bool budget) {
        report::Row row;
        row.number = number;
        row.name = name;
        row.fullName = name;
        row.level = level;
        row.parent = parent;
        row.aboveHighest = broken;
        row.hasBudget = budget;
        r.rows.push_back(row);
    };
    add("1002", "Bank", 0, -1, false, true);
    add("1002.01", "Bank RMB", 1, 0, false, false);
    add("1002.02", "Bank USD", 1, 0, true, true);
    add("6602", "Admin", 0, -1, false, false);
    add("6602.01", "Wages", 1, 3, false, true);
    return r;
}

// The filter fields run {above the highest only, with a budget only, account prefix, text to
// find}.
TEST(ReportFilters, KeepMatchesAndTheRowsAboveThem)
{
    const auto r = treeOfFive();
    struct Case {
        const char* name;
        report::Filter filter;
        std::vector<bool> kept;
    };
    // A kept row keeps the rows above it: 1002.02 above its limit keeps 1002. The text matches
    // names in any case, and numbers only from their start, so "02" finds nothing. Choices
    // together must all hold.
    const Case cases[] = {
        {"nothing chosen", {}, {true, true, true, true, true}},
        {"over budget only", {true, false, "", ""}, {true, false, true, false, false}},
        {"with a budget", {false, true, "", ""}, {true, false, true, true, true}},
        {"account prefix", {false, false, "6602", ""}, {false, false, false, true, true}},
        {"find by name, any case", {false, false, "", "wAGes"}, {false, false, false, true, true}},
        {"find by number start only", {false, false, "", "02"}, {false, false, false, false, false}},
        {"choices add up", {true, true, "1002.0", ""}, {true, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report::keptRows(r, c.filter), c.kept);
    }
    // The filtered copy points each row at its parent's new place.
    const auto wages = report::filtered(r, {false, false, "6602.01", ""});
    ASSERT_EQ(wages.rows.size(), 2u);
    EXPECT_EQ(wages.rows[1].number, "6602.01");
    EXPECT_EQ(wages.rows[1].parent, 0);
}

// A share is exact: hundredths of a per cent from the cents, rounded half
// away from zero as amounts are, where binary fractions would fall short.
TEST(ReportShare, HundredthsOfAPerCentRoundHalfAwayFromZero)
{
    // The cents of the part and the whole give hundredths of a per cent; the sign comes from both.
    // For example, 12975 of 100000 is 12.975%, which becomes 12.98. The last three cases need more
    // than 64 bits once multiplied into hundredths.
    const struct {
        Cents part, whole;
        const char* text;
    } cases[] = {
        {12975, 100000, "12.98"},       // 12.975 %
        {-7055, 100000, "-7.06"},       // -7.055 %
        {7055, -100000, "-7.06"},       // a negative limit
        {-7055, -100000, "7.06"},
        {12974, 100000, "12.97"},       // 12.974 %
        {5, 100000, "0.01"},            // 0.005 %: a half
        {-5, 100000, "-0.01"},
        {4, 100000, "0.00"},            // 0.004 %
        {-4, 100000, "0.00"},           // no "-0.00"
        {1, 3, "33.33"},
        {2, 3, "66.67"},
        {110000, 100000, "110.00"},
        {100000, 100000, "100.00"},
        {0, 100000, "0.00"},
        {1, 1, "100.00"},
        // A share past what 64 bits of hundredths hold.
        {std::numeric_limits<Cents>::max(), 1, "922337203685477580700.00"},
        {std::numeric_limits<Cents>::min(), 1, "-922337203685477580800.00"},
        {std::numeric_limits<Cents>::max(), std::numeric_limits<Cents>::max(), "100.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.part) + " of " + std::to_string(c.whole));
        const auto share = report::Percentage::of(c.part, c.whole);
        EXPECT_EQ(share.text(), c.text);
        EXPECT_EQ(report::shareText(share), std::string(c.text) + "%");
        // The double fraction is compared only for shorter texts, where a double still holds the
        // value closely.
        if (std::strlen(c.text) < 12) {
            EXPECT_DOUBLE_EQ(share.fraction(), std::stod(c.text) / 100);
        }
    }
    EXPECT_EQ(report::shareText(std::nullopt), "");
    // Shares order by value: -7.06% sorts before -7.05%.
    EXPECT_LT(report::Percentage::of(-7055, 100000), report::Percentage::of(-7054, 100000));
}

// Each parameterized test runs once on each of the two stores.
INSTANTIATE_ON_BOTH_STORES(ReportFiguresTest);
INSTANTIATE_ON_BOTH_STORES(ReportRulesTest);
INSTANTIATE_ON_BOTH_STORES(ReportItemsTest);

}  // namespace
}  // namespace storetest
