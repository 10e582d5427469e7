// Spreading a year's amount over its periods: the shares are whole cents and
// add up to the amount exactly, left-over cents go to the largest remainders
// and, among equal ones, to the earliest period.

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "contract/Spread.h"

namespace {

using budget::SpreadRefusal;
using Cents = std::vector<long long>;

std::vector<long long> equal(int periods) { return std::vector<long long>(static_cast<std::size_t>(periods), 1); }

TEST(Spread, SharesAddUpToTheAmountByLargestRemainder)
{
    struct Case {
        std::string what;
        long long amount;
        std::vector<long long> weights;
        Cents expected;
    };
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
    for (const auto& c : cases) {
        const auto result = budget::spreadCents(120000'00, c.weights);
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(result.refusal, c.expected) << c.what;
        EXPECT_TRUE(result.cents.empty()) << c.what;
    }
}

}  // namespace
