// Spreading a year's amount over its periods: the shares are whole cents and
// add up to the amount exactly, left-over cents go to the largest remainders
// and, among equal ones, to the earliest period. A balance limit adds the
// shares up onto the balance carried into the first period; the periods a
// spread leaves at 0.00 (no limit) are named.

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "contract/Spread.h"

namespace {

using budget::SpreadKind;
using budget::SpreadRefusal;
using Cents = std::vector<long long>;

// Weights of 1 for the given number of periods, so every period weighs the same; equal(3) is {1,
// 1, 1}.
std::vector<long long> equal(int periods) { return std::vector<long long>(static_cast<std::size_t>(periods), 1); }

TEST(Spread, SharesAddUpToTheAmountByLargestRemainder)
{
    struct Case {
        std::string what;
        long long amount;
        std::vector<long long> weights;
        Cents expected;
    };
    // Worked case: 10 cents over weights {5, 1, 1} (total 7) are exactly 7.14, 1.43 and 1.43. The
    // floors 7, 1 and 1 leave one cent. It goes to the larger remainder 0.43, and of the two equal
    // ones to period 2, giving {7, 2, 1}. Likewise 100.00 over 12 is 833.33 each, and the 4 cents
    // the floors leave go to the first four periods.
    const std::vector<Case> cases = {
        {"divides evenly", 120000'00, equal(12), Cents(12, 10000'00)},
        {"one cent over three: the earliest takes it", 100, equal(3), {34, 33, 33}},
        {"two cents over three: the two earliest", 200, equal(3), {67, 67, 66}},
        {"negative: the mirror of the positive", -200, equal(3), {-67, -67, -66}},
        {"a cent over twelve periods", 1, equal(12), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"100.00 over 12 periods", 100'00,
         equal(12), {834, 834, 834, 834, 833, 833, 833, 833, 833, 833, 833, 833}},
        {"100.00 over 13 periods", 100'00, equal(13),
         {770, 770, 770, 769, 769, 769, 769, 769, 769, 769, 769, 769, 769}},
        {"the largest remainder wins over the earlier period", 10, {5, 1, 1}, {7, 2, 1}},
        {"weights of last year's figures", 1000'00, {215'00, 230'00, 0, 245'00}, {31160, 33333, 0, 35507}},
        {"zero weights get nothing", 7, {0, 1, 0, 1}, {0, 4, 0, 3}},
        {"negative weights are read by their size", 10'00, {-1, -3}, {2'50, 7'50}},
        {"zero amount", 0, equal(4), Cents(4, 0)},
        {"the largest figure over 13 periods", 999999999999999, equal(13),
         {76923076923077, 76923076923077, 76923076923077, 76923076923077, 76923076923077, 76923076923077,
          76923076923077, 76923076923077, 76923076923077, 76923076923077, 76923076923077, 76923076923076,
          76923076923076}},
    };
    for (const auto& c : cases) {
        // In the last-year case, 1000.00 over {215.00, 230.00, 0, 245.00} (total 690.00) is
        // exactly 31159.42, 33333.33, 0 and 35507.25 cents. The floors add up to 99999, and the
        // cent left goes to period 1, which has the largest remainder. In the 13-period case the
        // floors add up to 999999999999988, so the first eleven periods take one cent more.
        const auto result = budget::spreadCents(c.amount, c.weights);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result.cents, c.expected) << c.what;
        EXPECT_EQ(std::accumulate(result.cents.begin(), result.cents.end(), 0LL), c.amount) << c.what;
    }
}

TEST(Spread, ProfilesWithoutProportionAreRefused)
{
    struct Case {
        std::string what;
        std::vector<long long> weights;
        SpreadRefusal expected;
    };
    const std::vector<Case> cases = {
        {"all zero (no figures last year)", Cents(12, 0), SpreadRefusal::ZeroWeights},
        {"no periods", {}, SpreadRefusal::NoPeriods},
        {"both signs", {5, -5, 1}, SpreadRefusal::MixedSigns},
    };
    // A refused spread converts to false, names its reason in refusal and leaves cents empty.
    // All-zero weights, an empty list and weights of both signs each have their own reason.
    for (const auto& c : cases) {
        const auto result = budget::spreadCents(120000'00, c.weights);
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(result.refusal, c.expected) << c.what;
        EXPECT_TRUE(result.cents.empty()) << c.what;
    }
}

// In RunningSum each limit is the carried balance plus the shares up to its period; in Slices each
// limit is its period's share, whatever the carried balance. Period numbers in zeroPeriods start
// at first: from period 10, shares {5000, 0, 5000} name period 11.
TEST(Spread, LimitsAreSlicesOrARunningSumOntoTheCarriedBalance)
{
    constexpr auto Slices = SpreadKind::Slices;
    constexpr auto RunningSum = SpreadKind::RunningSum;
    struct Case {
        std::string what;
        SpreadKind kind;
        long long carried;
        long long amount;
        std::vector<long long> weights;
        int first;
        Cents limits;
        std::vector<int> zeroPeriods;
    };
    // Worked running sum: -500.00 plus 100.00 a period passes -400, -300, -200 and -100 and
    // reaches 0 at period 5, the only zero period. 3570.00 plus twelve shares of 1000.00 ends at
    // 15570.00.
    const std::vector<Case> cases = {
        {"a balance ends at the carried balance plus the amount", RunningSum, 3570'00, 12000'00, equal(12), 1,
         {4570'00, 5570'00, 6570'00, 7570'00, 8570'00, 9570'00, 10570'00, 11570'00, 12570'00, 13570'00, 14570'00,
          15570'00},
         {}},
        {"a balance like last year: the shares' left-over cents add up too", RunningSum, 100'00, 1000'00,
         {215'00, 230'00, 0, 245'00}, 1, {100'00 + 31160, 100'00 + 31160 + 33333, 100'00 + 31160 + 33333,
                                         100'00 + 1000'00},
         {}},
        {"a debit limit is its period's share, whatever the balance", Slices, 3570'00, 100, equal(3), 1,
         {34, 33, 33}, {}},
        {"a balance that passes through zero leaves that period without a limit", RunningSum, -500'00, 1200'00,
         equal(12), 1,
         {-400'00, -300'00, -200'00, -100'00, 0, 100'00, 200'00, 300'00, 400'00, 500'00, 600'00, 700'00}, {5}},
        {"a falling balance", RunningSum, 300'00, -300'00, equal(3), 1, {200'00, 100'00, 0}, {3}},
        {"an amount of fewer cents than periods", Slices, 0, 5, equal(12), 1, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
         {6, 7, 8, 9, 10, 11, 12}},
        {"a profile with a period of 0 %, periods 10 to 12", Slices, 0, 100'00, {50'0000, 0, 50'0000}, 10,
         {50'00, 0, 50'00}, {11}},
        {"an amount of 0 over a debit leaves every period without a limit", Slices, 0, 0, equal(3), 4, {0, 0, 0},
         {4, 5, 6}},
        {"an amount of 0 over a balance keeps the carried balance", RunningSum, 120'00, 0, equal(3), 1,
         {120'00, 120'00, 120'00}, {}},
        {"the largest balance limit", RunningSum, budget::ledger::kMaxFigure - 12, 12, equal(12), 1,
         {budget::ledger::kMaxFigure - 11, budget::ledger::kMaxFigure - 10, budget::ledger::kMaxFigure - 9,
          budget::ledger::kMaxFigure - 8, budget::ledger::kMaxFigure - 7, budget::ledger::kMaxFigure - 6,
          budget::ledger::kMaxFigure - 5, budget::ledger::kMaxFigure - 4, budget::ledger::kMaxFigure - 3,
          budget::ledger::kMaxFigure - 2, budget::ledger::kMaxFigure - 1, budget::ledger::kMaxFigure},
         {}},
    };
    for (const auto& c : cases) {
        const auto result = budget::spreadLimits(c.amount, c.weights, c.kind, c.carried, c.first);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result.limits, c.limits) << c.what;
        EXPECT_EQ(result.zeroPeriods, c.zeroPeriods) << c.what;
        // everyPeriodZero holds exactly when every limit is zero. An amount of 0 spread as slices
        // from period 4 names periods 4, 5 and 6.
        EXPECT_EQ(result.everyPeriodZero(), c.zeroPeriods.size() == c.limits.size()) << c.what;
        // The shares are the amount's, exact to the cent, whatever the kind.
        EXPECT_EQ(result.shares, budget::spreadCents(c.amount, c.weights).cents) << c.what;
        EXPECT_EQ(std::accumulate(result.shares.begin(), result.shares.end(), 0LL), c.amount) << c.what;
    }
}

// The carried balance plus the amount must stay within the range, and so must the carried balance
// alone. kMaxFigure plus one cent passes the top, and a balance at the 64-bit maximum is refused
// even with an amount of 0. A refused limit spread gives no limits and no zero periods.
TEST(Spread, LimitsPastTheRangeOfAFigureAreRefused)
{
    struct Case {
        std::string what;
        long long carried;
        long long amount;
        SpreadRefusal expected;
    };
    const std::vector<Case> cases = {
        {"the carried balance plus the amount passes the largest figure", budget::ledger::kMaxFigure, 1,
         SpreadRefusal::PastRange},
        {"... or the smallest", -budget::ledger::kMaxFigure, -1, SpreadRefusal::PastRange},
        {"a carried balance past the range itself", std::numeric_limits<long long>::max(), 0,
         SpreadRefusal::PastRange},
    };
    for (const auto& c : cases) {
        const auto result = budget::spreadLimits(c.amount, equal(12), SpreadKind::RunningSum, c.carried, 1);
        EXPECT_EQ(result.refusal, c.expected) << c.what;
        EXPECT_TRUE(result.limits.empty() && result.zeroPeriods.empty()) << c.what;
    }
    // The shares' own refusals come through.
    EXPECT_EQ(budget::spreadLimits(100, Cents(3, 0), SpreadKind::RunningSum, 0, 1).refusal, SpreadRefusal::ZeroWeights);
}

// The balance carried into a period, from the figures of the year that the
// editor's columns and the ledger's figures hold: the balance at its end
// less its own debits plus its own credits.
TEST(Spread, TheCarriedBalanceIsTheBalanceBeforeThePeriodsOwnPostings)
{
    struct Case {
        std::string what;
        long long balanceAtEnd, debit, credit, carried;
    };
    // Worked: 3806.50 less the debit 236.50, with no credit, is 3570.00, and 1000.00 - 300.00 +
    // 120.00 is 820.00. In the last case the maximum less a debit of -1 would pass 64 bits, so the
    // result stays at the maximum instead of wrapping.
    const std::vector<Case> cases = {
        {"last year's 3570.00 carried on", 3806'50, 236'50, 0, 3570'00},
        {"debits and credits of the period", 1000'00, 300'00, 120'00, 820'00},
        {"a credit balance", -50'00, 0, 25'00, -25'00},
        {"past 64 bits stops at their end", std::numeric_limits<long long>::max(), -1, 0,
         std::numeric_limits<long long>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(budget::carriedBalance(c.balanceAtEnd, c.debit, c.credit), c.carried) << c.what;
}

TEST(Spread, BalanceLimitsAddUpAndTheOthersAreSlices)
{
    using budget::ledger::Limit;
    // Budget and MinBudget add the shares up onto the carried balance; the other six limits listed
    // take each period's share alone.
    for (const Limit l : {Limit::Budget, Limit::MinBudget})
        EXPECT_EQ(budget::spreadKindOf(l), SpreadKind::RunningSum);
    for (const Limit l : {Limit::BudgetDebit, Limit::BudgetCredit, Limit::SingMaxDebit, Limit::SingMinDebit,
                          Limit::SingMaxCredit, Limit::SingMinCredit})
        EXPECT_EQ(budget::spreadKindOf(l), SpreadKind::Slices);
}

// periodRuns groups ascending period numbers into inclusive first-last pairs of consecutive
// numbers, so {3, 4, 5, 7, 9, 10} gives 3-5, 7-7 and 9-10. A single period is a run from itself to
// itself, and no periods give no runs.
TEST(Spread, PeriodsAreNamedInRuns)
{
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(budget::periodRuns({3, 4, 5, 7, 9, 10}), (Runs{{3, 5}, {7, 7}, {9, 10}}));
    EXPECT_EQ(budget::periodRuns({12}), (Runs{{12, 12}}));
    EXPECT_EQ(budget::periodRuns({}), Runs{});
}

}  // namespace
