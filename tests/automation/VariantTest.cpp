/*
 * Exercises Variant conversions and the number text behind them: general-format output,
 * parseNumber with locale separators, formatted doubles reading back, integer width being kept,
 * numeric and boolean conversions, and the error number for each failing conversion. The
 * EnglishNumbers fixture sets the shared number locale to decimal "." and group "," before each
 * test, because parsing and formatting both read that setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "automation/Error.h"
#include "automation/NumberLocale.h"
#include "automation/Variant.h"
#include "support/RowNames.h"

using automation::Error;
using automation::Variant;
using automation::VarType;

namespace {

class EnglishNumbers : public ::testing::Test {
protected:
    void SetUp() override { automation::setNumberLocale({".", ","}); }
};

struct TextCase {
    Variant value;
    const char* text;
};

// Lets gtest print a row as its expected text instead of as the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "\"" << c.text << "\"";
}

class ToText : public EnglishNumbers, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ToText, GivesGeneralFormat)
{
    EXPECT_EQ(GetParam().value.toString(), GetParam().text);
}

// General format keeps 15 significant digits (1/3 gives 0.333333333333333, 0.1+0.2 gives 0.3) and
// switches to E notation from 1e15 upward and for 0.0000015, while 0.00001 stays fixed.
INSTANTIATE_TEST_SUITE_P(
    Values, ToText,
    ::testing::Values(TextCase{Variant(), ""}, TextCase{Variant(std::int16_t{0}), "0"}, TextCase{Variant(-42), "-42"},
                      TextCase{Variant(true), "True"}, TextCase{Variant(false), "False"},
                      TextCase{Variant("预算"), "预算"}, TextCase{Variant(0.0), "0"},
                      TextCase{Variant(1234.5), "1234.5"}, TextCase{Variant(0.1 + 0.2), "0.3"},
                      TextCase{Variant(8.27), "8.27"}, TextCase{Variant(-0.5), "-0.5"}, TextCase{Variant(100.0), "100"},
                      TextCase{Variant(1.0 / 3.0), "0.333333333333333"},
                      TextCase{Variant(2.0 / 3.0), "0.666666666666667"},
                      TextCase{Variant(123456789012345.0), "123456789012345"}, TextCase{Variant(1e15), "1E+15"},
                      TextCase{Variant(1234567890123456789.0), "1.23456789012346E+18"},
                      TextCase{Variant(9999999999999.99), "9999999999999.99"}, TextCase{Variant(0.00001), "0.00001"},
                      TextCase{Variant(0.0000015), "1.5E-06"}, TextCase{Variant(-2.5e-10), "-2.5E-10"}),
    testsupport::RowNames());

struct NumberCase {
    const char* text;
    bool ok;
    double value;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << "\"" << c.text << "\"";
}

class ParseNumber : public EnglishNumbers, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ParseNumber, ReadsTextAsTheConversionDoes)
{
    double v = -999;
    EXPECT_EQ(automation::parseNumber(GetParam().text, v), GetParam().ok) << GetParam().text;
    if (GetParam().ok) {
        EXPECT_DOUBLE_EQ(v, GetParam().value);
    }
}

// Blanks are accepted only around the number. A group separator must stand between digits, so ",5"
// and "1," fail, while a bare leading or trailing decimal point is accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumber,
    ::testing::Values(NumberCase{"0", true, 0}, NumberCase{" 12.5 ", true, 12.5}, NumberCase{"-3", true, -3},
                      NumberCase{"+7", true, 7}, NumberCase{"1,234.50", true, 1234.5},
                      NumberCase{"1,234,567", true, 1234567}, NumberCase{".5", true, 0.5}, NumberCase{"5.", true, 5},
                      NumberCase{"1E3", true, 1000}, NumberCase{"2.5e-2", true, 0.025}, NumberCase{"", false, 0},
                      NumberCase{"   ", false, 0}, NumberCase{"abc", false, 0}, NumberCase{"12abc", false, 0},
                      NumberCase{",5", false, 0}, NumberCase{"1,", false, 0}, NumberCase{"1e", false, 0},
                      NumberCase{"-", false, 0}, NumberCase{"1 2", false, 0}),
    testsupport::RowNames());

TEST_F(EnglishNumbers, AnotherLocaleSwapsTheSeparators)
{
    automation::setNumberLocale({",", "."});
    double v = 0;
    ASSERT_TRUE(automation::parseNumber("1.234,5", v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    // The locale is shared state, so it is reset here, not left to the next fixture's SetUp.
    automation::setNumberLocale({".", ","});
}

TEST_F(EnglishNumbers, FormattedDoublesReadBackToTheSameValue)
{
    // The largest doubles round past the range at 15 digits unless cut.
    const double largest = std::numeric_limits<double>::max();
    for (double d : {0.1, 1234.56, 8.27, 1.0 / 7.0, 12345678.9, 1e-7, 9999999999999.99, -0.07, largest, -largest,
                     std::nextafter(largest, 0.0), std::numeric_limits<double>::denorm_min()}) {
        double back = 0;
        ASSERT_TRUE(automation::parseNumber(automation::formatGeneralNumber(d), back)) << d;
        // The tolerance scales with the value. For denorm_min the product underflows to 0, so that
        // value must read back exactly.
        EXPECT_NEAR(back, d, std::abs(d) * 1e-14) << d;
    }
}

TEST_F(EnglishNumbers, IntegerWidthIsKept)
{
    const Variant small(std::int16_t{0});
    const Variant copy = small;
    EXPECT_EQ(copy.type(), VarType::Int16);
    EXPECT_EQ(Variant(0).type(), VarType::Int32);
    // Copying keeps Int16, and an int literal gives Int32. Equality also compares the type, so 0
    // as Int16 and 0 as Int32 differ.
    EXPECT_NE(Variant(std::int16_t{0}), Variant(0)) << "equality compares the type as well";
    EXPECT_EQ(Variant(std::int16_t{5}).toInt32(), 5);
}

TEST_F(EnglishNumbers, NumericConversions)
{
    EXPECT_DOUBLE_EQ(Variant("1,234.5").toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(Variant().toDouble(), 0.0);
    // True converts to -1.
    EXPECT_DOUBLE_EQ(Variant(true).toDouble(), -1.0);
    // Conversion to an integer rounds half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and
    // text "41.6" gives 42.
    EXPECT_EQ(Variant(2.5).toInt32(), 2) << "half rounds to even";
    EXPECT_EQ(Variant(3.5).toInt32(), 4);
    EXPECT_EQ(Variant(-2.5).toInt32(), -2);
    EXPECT_EQ(Variant("41.6").toInt16(), 42);
}

TEST_F(EnglishNumbers, BooleanConversions)
{
    // Text is matched without regard to case or surrounding blanks, and numeric text is true when
    // nonzero.
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant(" FALSE ").toBool());
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
    EXPECT_TRUE(Variant(std::int16_t{3}).toBool());
    EXPECT_FALSE(Variant().toBool());
}

struct ErrorCase {
    const char* what;
    std::function<void()> run;
    std::int32_t number;
};

TEST_F(EnglishNumbers, BadConversionsRaiseTheirErrors)
{
    const ErrorCase cases[] = {
        {"text to number", [] { (void)Variant("abc").toDouble(); }, automation::err::TypeMismatch},
        {"empty text to number", [] { (void)Variant("").toDouble(); }, automation::err::TypeMismatch},
        {"text to boolean", [] { (void)Variant("maybe").toBool(); }, automation::err::TypeMismatch},
        {"null to text", [] { (void)Variant::null().toString(); }, automation::err::InvalidUseOfNull},
        {"missing to text", [] { (void)Variant::missing().toString(); }, automation::err::TypeMismatch},
        {"too large for 16 bits", [] { (void)Variant(40000).toInt16(); }, automation::err::Overflow},
        {"too large for 32 bits", [] { (void)Variant(1e12).toInt32(); }, automation::err::Overflow},
        {"number as object", [] { (void)Variant(1).toObject(); }, automation::err::ObjectRequired},
        {"nothing's value", [] { (void)Variant::nothing().toString(); }, automation::err::ObjectNotSet},
        {"string access on a number", [] { (void)Variant(1).asString(); }, automation::err::TypeMismatch},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.what << ": " << e.description();
            // Beyond the number, every error must also carry a description.
            EXPECT_FALSE(e.description().empty()) << c.what;
        }
    }
}

TEST(VariantKinds, SpecialValues)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_TRUE(Variant::nothing().isNothing());
    EXPECT_TRUE(Variant::nothing().isObject());
    EXPECT_FALSE(Variant().isNothing());
    // Nothing counts as an object whose toObject() is nullptr, while the empty value is not
    // nothing.
    EXPECT_EQ(Variant::nothing().toObject(), nullptr);
}

}  // namespace
