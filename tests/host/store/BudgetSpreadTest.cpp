// A year's amount spread over the periods of a stored budget: the shares add
// up to the amount, the other limits stay as stored, the local twins follow
// at the rate, and the save keeps the editor's rules.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/BudgetSpread.h"
#include "store/DemoLedger.h"
#include "store/Profiles.h"

#include <cmath>
#include <functional>
#include <numeric>

namespace storetest {
namespace {

using store::Cents;
using store::Limit;

class BudgetSpreadTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_ledger = demoLedger();
        m_office = m_ledger->accountByNumber("6602.03")->id;
        m_usd = m_ledger->accountByNumber("1002.02")->id;
    }

    store::SpreadRequest office(Limit limit, Cents amount, store::SpreadBasis basis = store::SpreadBasis::Equal)
    {
        store::SpreadRequest r;
        r.accountId = m_office;
        r.currencyId = store::kLocalCurrency;
        r.limit = limit;
        r.amount = amount;
        r.basis = basis;
        return r;
    }

    // The words of the spread's refusal, checked to be of the kind given.
    std::string spreadRefusal(const store::SpreadRequest& r, store::ErrorKind kind,
                              std::string_view user = store::demo::kManager)
    {
        return refusal([&] { store::spreadBudget(*m_ledger, user, r); }, kind);
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_office = 0;
    int m_usd = 0;
};

Cents sumOf(const std::vector<store::Figure>& shares)
{
    return std::accumulate(shares.begin(), shares.end(), Cents{0},
                           [](Cents s, const store::Figure& f) { return s + f.original; });
}

// Like last year: the shares follow last year's actual debits, add up to the
// amount, and are what the ledger holds afterwards; every other limit keeps
// its stored value, and the save is one revision with its history.
TEST_P(BudgetSpreadTest, LikeLastYearFollowsLastYearsActualAndSavesOnce)
{
    const auto before = m_ledger->figures(m_office, store::kLocalCurrency);
    const std::size_t history = m_ledger->budgetHistory({m_office, 0, {}}).size();
    const auto done = store::spreadBudget(*m_ledger, store::demo::kManager,
                                          office(Limit::BudgetDebit, 120000'00, store::SpreadBasis::LastYearActual));
    ASSERT_EQ(done.shares.size(), 12u);
    EXPECT_EQ(sumOf(done.shares), 120000'00);
    std::vector<long long> weights;
    for (int p = 1; p <= 12; ++p)
        weights.push_back(before.at(5, p).original);
    const auto expected = budget::spreadCents(120000'00, weights);
    ASSERT_TRUE(expected);

    const auto after = reopen()->figures(m_office, store::kLocalCurrency);
    EXPECT_EQ(after.revision, before.revision + 1);
    for (int p = 1; p <= 12; ++p) {
        const auto i = static_cast<std::size_t>(p - 1);
        EXPECT_EQ(after.at(17, p), (store::Figure{expected.cents[i], expected.cents[i]})) << "period " << p;
        for (int m = 15; m <= 22; ++m) {
            if (m != 17) {
                EXPECT_EQ(after.at(m, p), before.at(m, p)) << "measure " << m << " period " << p;
            }
        }
    }
    EXPECT_EQ(m_ledger->budgetHistory({m_office, 0, {}}).size(), history + done.changedPeriods.size());

    // The same spread again changes nothing and writes no revision.
    const auto again = store::spreadBudget(*m_ledger, store::demo::kManager,
                                           office(Limit::BudgetDebit, 120000'00, store::SpreadBasis::LastYearActual));
    EXPECT_TRUE(again.changedPeriods.empty());
    EXPECT_EQ(reopen()->figures(m_office, store::kLocalCurrency).revision, after.revision);
}

// A foreign currency: the local twin of each share is the share at the rate,
// to the cent; a profile weighs the periods; a dry run writes nothing.
TEST_P(BudgetSpreadTest, ForeignSharesGetTheirLocalTwinAtTheRate)
{
    store::SpreadRequest r;
    r.accountId = m_usd;
    r.currencyId = store::demo::kUsd;
    r.limit = Limit::BudgetCredit;
    r.amount = 1000'01;
    r.basis = store::SpreadBasis::Profile;
    r.profile = "retail season";
    r.checkOnly = true;
    const auto before = m_ledger->figures(m_usd, store::demo::kUsd);
    const auto checked = store::spreadBudget(*m_ledger, store::demo::kManager, r);
    EXPECT_FALSE(checked.changedPeriods.empty());
    EXPECT_EQ(reopen()->figures(m_usd, store::demo::kUsd).measures, before.measures) << "a dry run writes nothing";

    r.checkOnly = false;
    const auto done = store::spreadBudget(*m_ledger, store::demo::kManager, r);
    EXPECT_EQ(sumOf(done.shares), 1000'01);
    EXPECT_EQ(done.shares[0].original, 60'00) << "6 % of 1000.01 is 60.0006";
    EXPECT_EQ(done.shares[11].original, 160'01) << "16 % is 160.0016, the largest remainder";
    const auto after = reopen()->figures(m_usd, store::demo::kUsd);
    for (int p = 1; p <= 12; ++p) {
        const auto& share = done.shares[static_cast<std::size_t>(p - 1)];
        EXPECT_EQ(share.local, std::llround(static_cast<long double>(share.original) * 7.1L)) << p;
        EXPECT_EQ(after.at(18, p), share) << p;
    }
}

// Periods covered: only they are written; the others keep their limits.
TEST_P(BudgetSpreadTest, OnlyThePeriodsCoveredAreWritten)
{
    auto r = office(Limit::SingMaxDebit, 3000'00);
    r.firstPeriod = 4;
    r.lastPeriod = 6;
    const auto before = m_ledger->figures(m_office, store::kLocalCurrency);
    const auto done = store::spreadBudget(*m_ledger, store::demo::kManager, r);
    ASSERT_EQ(done.shares.size(), 3u);
    const auto after = reopen()->figures(m_office, store::kLocalCurrency);
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(after.at(19, p).original, p >= 4 && p <= 6 ? 1000'00 : before.at(19, p).original) << p;
}

// A balance limit is the balance carried into the first period spread (this
// year's actual balance at its end less its own debits plus its credits; for
// period 1 last year's closing balance) plus the shares up to its period, so
// that the last period's is that balance plus the amount; the local twin
// follows at the rate. A part of the year starts from the actual balance at
// the end of the period before it.
TEST_P(BudgetSpreadTest, ABalanceLimitAddsTheSharesUpOntoTheCarriedBalance)
{
    const auto before = m_ledger->figures(m_usd, store::demo::kUsd);
    const Cents carried = before.at(4, 1).original - before.at(9, 1).original + before.at(10, 1).original;
    ASSERT_NE(carried, 0) << "the account has a balance to carry";
    store::SpreadRequest r;
    r.accountId = m_usd;
    r.currencyId = store::demo::kUsd;
    r.limit = Limit::Budget;
    r.amount = 12000'00;
    const auto done = store::spreadBudget(*m_ledger, store::demo::kManager, r);
    EXPECT_EQ(done.kind, budget::SpreadKind::RunningSum);
    EXPECT_EQ(done.carried, carried);
    const auto after = reopen()->figures(m_usd, store::demo::kUsd);
    for (int p = 1; p <= 12; ++p) {
        const Cents limit = carried + p * 1000'00;
        const store::Figure expected{limit, std::llround(static_cast<long double>(limit) * 7.1L)};
        EXPECT_EQ(done.shares[static_cast<std::size_t>(p - 1)], expected) << p;
        EXPECT_EQ(after.at(15, p), expected) << p;
    }
    EXPECT_EQ(after.at(15, 12).original, carried + r.amount) << "the year ends where the person meant";

    // The lowest balance over periods 10 to 12 starts from the balance at
    // the end of period 9.
    r.limit = Limit::MinBudget;
    r.firstPeriod = 10;
    r.amount = -30000'00;
    const auto part = store::spreadBudget(*m_ledger, store::demo::kManager, r);
    EXPECT_EQ(part.carried, before.at(4, 9).original);
    ASSERT_EQ(part.shares.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(part.shares[static_cast<std::size_t>(i)].original, before.at(4, 9).original - (i + 1) * 10000'00)
            << i;
}

// 0.00 is no limit: the periods a spread leaves at 0.00 are named; a spread
// that would leave every period so is refused unless it clears the limits,
// and clearing sets every period of the range to 0.00.
TEST_P(BudgetSpreadTest, PeriodsLeftWithoutALimitAreNamedAndClearingIsAskedFor)
{
    const auto before = m_ledger->figures(m_office, store::kLocalCurrency);
    ASSERT_NE(before.at(18, 5).original, 0) << "a credit limit to remove";
    const auto fewCents = store::spreadBudget(*m_ledger, store::demo::kManager, office(Limit::BudgetDebit, 5));
    EXPECT_EQ(fewCents.zeroPeriods, (std::vector<int>{6, 7, 8, 9, 10, 11, 12}));

    auto zero = office(Limit::BudgetCredit, 0);
    zero.firstPeriod = 4;
    zero.lastPeriod = 6;
    const std::string said = spreadRefusal(zero, store::ErrorKind::Invalid);
    EXPECT_NE(said.find("every period from 4 to 6 at 0.00, which is no limit"), std::string::npos) << said;
    EXPECT_EQ(reopen()->figures(m_office, store::kLocalCurrency).at(18, 5), before.at(18, 5)) << "nothing written";

    zero.clear = true;
    const auto cleared = store::spreadBudget(*m_ledger, store::demo::kManager, zero);
    EXPECT_EQ(cleared.zeroPeriods, (std::vector<int>{4, 5, 6}));
    const auto after = reopen()->figures(m_office, store::kLocalCurrency);
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(after.at(18, p), p >= 4 && p <= 6 ? store::Figure{} : before.at(18, p)) << p;
}

// What cannot be spread is refused with a sentence, and nothing is written.
TEST_P(BudgetSpreadTest, RefusalsSaySoAndWriteNothing)
{
    const auto before = m_ledger->figures(m_office, store::kLocalCurrency);
    struct Case {
        std::string what;
        store::SpreadRequest request;
        store::ErrorKind kind;
        std::string says;
        std::string_view user = store::demo::kManager;
    };
    auto unknownProfile = office(Limit::Budget, 100'00, store::SpreadBasis::Profile);
    unknownProfile.profile = "winter";
    auto badRange = office(Limit::Budget, 100'00);
    badRange.firstPeriod = 5;
    badRange.lastPeriod = 13;
    auto nothingLastYear = office(Limit::BudgetCredit, 100'00, store::SpreadBasis::LastYearActual);
    nothingLastYear.year = before.year + 5;
    const std::vector<Case> cases = {
        {"no figures last year", nothingLastYear, store::ErrorKind::Invalid, "all zero, so there is no proportion"},
        {"unknown profile", unknownProfile, store::ErrorKind::NotFound, "no profile named \"winter\""},
        {"periods outside the year", badRange, store::ErrorKind::Invalid, "outside the year's periods 1 to 12"},
        {"a negative debit limit", office(Limit::BudgetDebit, -120'00), store::ErrorKind::Invalid, "negative"},
        {"a lowest above its highest", office(Limit::MinBudget, 999999'00), store::ErrorKind::Invalid,
         "exceeds the highest"},
        {"without the right", office(Limit::Budget, 100'00), store::ErrorKind::AccessDenied, "",
         store::demo::kClerk},
    };
    for (const auto& c : cases) {
        const std::string said = spreadRefusal(c.request, c.kind, c.user);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    }
    EXPECT_EQ(reopen()->figures(m_office, store::kLocalCurrency).measures, before.measures);
}

TEST(SpreadMeasures, WordsAndColumnNamesNameTheirLimit)
{
    const std::vector<std::pair<std::string, std::optional<Limit>>> cases = {
        {"balance", Limit::Budget},          {"debit", Limit::BudgetDebit},       {"credit", Limit::BudgetCredit},
        {"FBudgetFor", Limit::Budget},       {"FMinBudget", Limit::MinBudget},    {"FSingMinCreditFor", Limit::SingMinCredit},
        {"Balance", std::nullopt},           {"FBudgetfor", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& [word, limit] : cases)
        EXPECT_EQ(store::limitByMeasure(word), limit) << word;
}

INSTANTIATE_ON_BOTH_STORES(BudgetSpreadTest);

}  // namespace
}  // namespace storetest
