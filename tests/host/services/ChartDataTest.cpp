// The figures behind the budget-against-actual chart, read from a real
// SQLite ledger whose postings and limits are chosen so that each rule of a
// broken limit shows.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "services/ChartData.h"
#include "services/ClientTexts.h"
#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace {

using host::ChartMeasure;

constexpr int kYear = 2026;

store::Cents yuan(double v)
{
    return static_cast<store::Cents>(v * 100);
}

// One period's postings and limits of the test account.
struct PeriodPlan {
    int period;
    double debit, credit;          // this year's postings of the period
    double lastDebit;              // last year's debit in the same period
    double highest, lowest;        // balance limits (0: none)
    double highDebit, highCredit;  // debit and credit limits (0: none)
};

// A ledger with one account "1001" kept in every currency, posted in local
// currency: the plans' postings and limits. Balances run on from period to
// period and from last year into this one.
class ChartDataTest : public ::testing::Test {
protected:
    void build(const std::vector<PeriodPlan>& plans)
    {
        const auto file = (m_dir.path() / "ledger.sqlite").string();
        m_ledger = store::createLedger(file, [&](store::Ledger&, store::Writer& w) {
            w.setFiscal(store::Fiscal{kYear, 12});
            w.addCurrency(store::Currency{1, "RMB", "人民币", "*", 1.0});
            m_account = w.addAccount(store::NewAccount{"1001", "现金", 0, true, store::kAllCurrencies, {}});
            for (const auto& p : plans) {
                const auto post = [&](int year, store::Side side, double amount) {
                    if (amount != 0)
                        w.addPosting(
                            store::Posting{year, p.period, m_account, 1, side, yuan(amount), yuan(amount), {}});
                };
                post(kYear, store::Side::Debit, p.debit);
                post(kYear, store::Side::Credit, p.credit);
                post(kYear - 1, store::Side::Debit, p.lastDebit);
                store::Limits limits{};
                limits[static_cast<int>(store::Limit::Budget)] = yuan(p.highest);
                limits[static_cast<int>(store::Limit::MinBudget)] = yuan(p.lowest);
                limits[static_cast<int>(store::Limit::BudgetDebit)] = yuan(p.highDebit);
                limits[static_cast<int>(store::Limit::BudgetCredit)] = yuan(p.highCredit);
                if (limits != store::Limits{})
                    w.putBudget(store::StoredBudget{kYear, p.period, m_account, 1, {}, limits, limits});
            }
        });
    }

    host::ChartData chart(ChartMeasure measure, int currency = 1)
    {
        return host::chartData(m_ledger->figures(m_account, currency), measure);
    }

    testsupport::TempDir m_dir{"chart-data-test"};
    std::unique_ptr<store::Ledger> m_ledger;
    int m_account = 0;
};

TEST_F(ChartDataTest, APeriodBreaksALimitOnlyWhenTheLimitIsSetAndPassed)
{
    // Balances at the end of periods 1..6: 100, 150, 130, 130, 90, 200.
    build({
        {1, 100, 0, 0, 80, 0, 0, 0},     // above the highest
        {2, 50, 0, 0, 150, 0, 0, 0},     // equal to the highest: kept
        {3, 0, 20, 0, 1000, 140, 0, 0},  // below the lowest
        {4, 0, 0, 0, 0, 0, 0, 0},        // no limit at all
        {5, 0, 40, 0, 0, 0, 0, 0},       // no limit: 0 is none, not a highest of 0
        {6, 110, 0, 0, 500, 150, 0, 0},  // within both
    });
    const host::ChartData data = chart(ChartMeasure::Balance);
    ASSERT_EQ(data.periods.size(), 12u);
    EXPECT_EQ(data.year, kYear);
    EXPECT_TRUE(data.hasLowest);
    struct Expect {
        int period;
        double actual;
        bool above, below;
    };
    for (const Expect& e : std::vector<Expect>{{1, 100, true, false},
                                               {2, 150, false, false},
                                               {3, 130, false, true},
                                               {4, 130, false, false},
                                               {5, 90, false, false},
                                               {6, 200, false, false},
                                               {12, 200, false, false}}) {
        const host::ChartPeriod& p = data.periods[static_cast<std::size_t>(e.period - 1)];
        EXPECT_EQ(p.period, e.period);
        EXPECT_DOUBLE_EQ(p.actual, e.actual) << "period " << e.period;
        EXPECT_EQ(p.aboveHighest, e.above) << "period " << e.period;
        EXPECT_EQ(p.belowLowest, e.below) << "period " << e.period;
    }
    EXPECT_EQ(data.breakingPeriods(), (std::vector<int>{1, 3}));
}

TEST_F(ChartDataTest, EachMeasureComparesItsOwnActualWithItsOwnLimitAndLastYear)
{
    build({
        {1, 100, 30, 70, 1000, 0, 90, 50},  // debit 100 > 90, credit 30 <= 50
        {2, 10, 60, 20, 1000, 0, 90, 50},   // debit kept, credit 60 > 50
    });
    struct Case {
        ChartMeasure measure;
        double actual1, actual2, last1, highest1;
        std::vector<int> breaking;
    };
    for (const Case& c : std::vector<Case>{
             // Balances run on from last year's postings (70 + 20).
             {ChartMeasure::Balance, 160, 110, 70, 1000, {}},
             {ChartMeasure::Debit, 100, 10, 70, 90, {1}},
             {ChartMeasure::Credit, 30, 60, 0, 50, {2}},
         }) {
        SCOPED_TRACE(static_cast<int>(c.measure));
        const host::ChartData data = chart(c.measure);
        EXPECT_DOUBLE_EQ(data.periods[0].actual, c.actual1);
        EXPECT_DOUBLE_EQ(data.periods[1].actual, c.actual2);
        EXPECT_DOUBLE_EQ(data.periods[0].lastYear, c.last1);
        EXPECT_DOUBLE_EQ(data.periods[0].highest, c.highest1);
        EXPECT_EQ(data.hasLowest, c.measure == ChartMeasure::Balance);
        EXPECT_EQ(data.breakingPeriods(), c.breaking);
    }
}

TEST_F(ChartDataTest, AMeasureIsNamedInEitherCase)
{
    EXPECT_EQ(host::chartMeasureNamed("Debit"), ChartMeasure::Debit);
    EXPECT_EQ(host::chartMeasureNamed("CREDIT"), ChartMeasure::Credit);
    EXPECT_EQ(host::chartMeasureNamed("balance"), ChartMeasure::Balance);
    EXPECT_FALSE(host::chartMeasureNamed("profit"));
    EXPECT_FALSE(host::chartMeasureNamed(""));
}

// The subject and texts in both languages, on the demo ledger: the items of
// a combination follow the account's class order whatever order the record
// gives them in.
class ChartSubjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        storetest::copyDemoLedger(m_dir.path() / "demo.sqlite");
        m_ledger = store::openLedger((m_dir.path() / "demo.sqlite").string());
    }
    testsupport::TempDir m_dir{"chart-subject-test"};
    std::unique_ptr<store::Ledger> m_ledger;
};

TEST_F(ChartSubjectTest, NamesAccountCurrencyItemsAndYearInTheSessionLanguage)
{
    const int year = m_ledger->fiscal().currentYear;
    const host::ClientTexts chinese("CHS", "chart");
    const host::ClientTexts english("EN", "chart");
    EXPECT_EQ(english("本年实际"), "This year's actual");
    EXPECT_EQ(chinese("本年实际"), "本年实际");
    EXPECT_EQ(host::ClientTexts("DE", "chart")("期末余额"), "Balance at period end")
        << "a language without texts reads English";
    EXPECT_EQ(host::measureName(ChartMeasure::Credit, english), "Credit of the period");

    // An account with item classes, and one of its stored combinations.
    std::optional<store::Account> withItems;
    for (const auto& a : m_ledger->accounts())
        if (a.detail && a.itemClassIds.size() >= 2) {
            withItems = a;
            break;
        }
    ASSERT_TRUE(withItems) << "the demo ledger has an account with two item classes";
    store::KeyRecord key;
    key.FAccountID = withItems->id;
    key.FCurrencyID = 0;
    std::string names;
    for (auto it = withItems->itemClassIds.rbegin(); it != withItems->itemClassIds.rend(); ++it) {
        const auto items = m_ledger->items(*it);
        const auto detail = std::find_if(items.begin(), items.end(), [](const store::Item& i) { return i.detail; });
        ASSERT_NE(detail, items.end());
        key.Items.emplace_back(std::to_string(*it), detail->id);
        names = " - " + detail->number + " " + detail->name + names;
    }
    const std::string base = withItems->number + " " + withItems->fullName + " - ";
    EXPECT_EQ(host::chartSubject(*m_ledger, key, year, chinese),
              base + "综合本位币" + names + " - " + std::to_string(year));
    EXPECT_EQ(host::chartSubject(*m_ledger, key, year, english),
              base + "All currencies in local currency" + names + " - " + std::to_string(year));

    key.FCurrencyID = 99;
    EXPECT_THROW(host::chartSubject(*m_ledger, key, year, english), store::StoreError);
}

}  // namespace
