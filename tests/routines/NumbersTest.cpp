/*
 * Tests reading numbers from text: leadingNumber reads a number at the start of a text and falls
 * back to 0. readTypedNumber parses a whole text and can refuse it, and percentOfCents applies a
 * percentage to an amount in cents.
 */
#include <gtest/gtest.h>

#include <optional>

#include "routines/Numbers.h"

namespace {

TEST(LeadingNumber, ReadsTheNumberAtTheStartOfAText)
{
    // Leading spaces are skipped, and a space between digits is dropped ("1 234.5" gives 1234.5).
    // A comma, a second point or a bare "e" ends the number: "1,234.5" gives 1, "1.2.3" gives 1.2
    // and "7e" gives 7.
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5}, {"  -3.25", -3.25}, {"1 234.5", 1234.5}, {"12.5abc", 12.5}, {"", 0},
        {"abc", 0},     {"1e3", 1000},      {"2.5E-1", 0.25},    {"7e", 7},         {"1,234.5", 1},
        {".5", 0.5},    {"-", 0},           {"+4", 4},           {"1.2.3", 1.2},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(budget::leadingNumber(text), value) << "[" << text << "]";
}

TEST(PercentOfCents, RoundsHalfAwayFromZeroAndRefusesWhatLiesOutsideTheRange)
{
    struct Case {
        long long cents;
        const char* percent;
        std::optional<long long> expected;
    };
    // Halves round away from zero: 3 × 50% = 1.5 gives 2, and -1 × 50% gives -1. 10 × 12.5% = 1.25
    // gives 1. 999999999999999 × 100% passes but 100.01% is refused. 0 × 1e300 gives 0.
    const Case cases[] = {
        {12345678900, "110", 13580246790},
        {1, "50", 1},
        {-1, "50", -1},
        {1, "49.99", 0},
        {3, "50", 2},
        {10, "12.5", 1},
        {10, "-12.5", -1},
        {10000, "1e-2", 1},
        {999999999999999, "100", 999999999999999},
        {999999999999999, "100.01", std::nullopt},
        {1, "1e30", std::nullopt},
        {5, "1e-40", 0},
        {0, "1e300", 0},
    };
    for (const auto& c : cases) {
        const auto percent = budget::readTypedNumber(c.percent);
        ASSERT_TRUE(percent) << c.percent;
        EXPECT_EQ(budget::percentOfCents(c.cents, *percent), c.expected) << c.cents << " x " << c.percent << " %";
    }
    // Unlike leadingNumber, readTypedNumber refuses a dangling exponent or a lone point.
    EXPECT_FALSE(budget::readTypedNumber("1e"));
    EXPECT_FALSE(budget::readTypedNumber("."));
}

}  // namespace
