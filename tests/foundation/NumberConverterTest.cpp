/*
 * Checks the process-wide NumberConverter, whose ToNumber turns text or numbers into a Double
 * under the user's number format. The text cases set the decimal and thousands separators through
 * the WithLocale fixture, which saves the format when it is constructed and restores it in
 * TearDown, so a test may change it freely. Each text row is checked both through the late-bound
 * call and through foundation::toNumber. Text that is not one whole number gives 0 rather than an
 * error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "automation/NumberLocale.h"
#include "automation/Object.h"
#include "foundation/NumberConverter.h"
#include "foundation/Recordset.h"
#include "support/ErrorExpect.h"
#include "support/RowNames.h"

namespace {

using automation::NumberLocale;
using automation::Variant;
using automation::VarType;
using foundation::numberConverter;
using testsupport::expectError;

// Sets the user's number format for one test and puts the previous one back.
class WithLocale : public ::testing::Test {
protected:
    // Runs after every test of the fixture, including failed ones, so the next test sees the
    // format that was active before.
    void TearDown() override { automation::setNumberLocale(m_saved); }
    static void use(NumberLocale l) { automation::setNumberLocale(std::move(l)); }

private:
    // Initialised when gtest constructs the fixture, which happens before the test body can call
    // use.
    NumberLocale m_saved = automation::numberLocale();
};

// The component's call: the text and the 16-bit integer 0.
Variant convert(const Variant& value)
{
    // Each call fetches the shared object afresh; IsOneProcessWideObject checks that every call
    // returns the same instance.
    return automation::call(Variant(numberConverter()), "ToNumber", value, std::int16_t{0});
}

struct TextCase {
    const char* decimal;
    const char* thousands;
    const char* text;
    double expected;
};

// A separator by name, so that the row names tell the locales apart.
const char* separatorName(std::string_view s)
{
    if (s == ".")
        return "point";
    if (s == ",")
        return "comma";
    if (s == "'")
        return "apostrophe";
    if (s == "\u00A0")
        return "no-break space";
    // Any separator not listed here prints as other, so two such locales would print alike.
    return "other";
}

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << "\"" << c.text << "\" with decimal " << separatorName(c.decimal) << " thousands "
        << separatorName(c.thousands);
}

class TextToNumber : public WithLocale, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextToNumber, ReadsOrGivesZero)
{
    const auto& c = GetParam();
    // The format is set before converting, because the separators decide how the text is read.
    use({c.decimal, c.thousands});
    const Variant result = convert(c.text);
    // The result is a Double even for whole numbers and for the 0 that an unreadable text gives.
    EXPECT_EQ(result.type(), VarType::Double);
    EXPECT_DOUBLE_EQ(result.toDouble(), c.expected);
    // The C++ entry point must give the same number as the late-bound call for every row.
    EXPECT_DOUBLE_EQ(foundation::toNumber(Variant(c.text)), c.expected);
}

// Spaces and tabs are ignored anywhere, even inside a number or around the exponent, and the
// thousands comma may stand between digits. Each of these gives 0: a lone separator at either end,
// a second decimal point, a doubled sign, an exponent with no digits, an overflow such as 1e999,
// nan, inf, hex, and full-width digits.
INSTANTIATE_TEST_SUITE_P(
    English, TextToNumber,
    ::testing::Values(TextCase{".", ",", "1234.5", 1234.5}, TextCase{".", ",", "0", 0.0},
                      TextCase{".", ",", "  12  ", 12.0}, TextCase{".", ",", "1 234 567", 1234567.0},
                      TextCase{".", ",", "12 . 5", 12.5}, TextCase{".", ",", "\t7\t", 7.0},
                      TextCase{".", ",", "1,234.50", 1234.5}, TextCase{".", ",", "1,234,567", 1234567.0},
                      TextCase{".", ",", "-1,234", -1234.0}, TextCase{".", ",", "+7", 7.0},
                      TextCase{".", ",", "- 5", -5.0}, TextCase{".", ",", "-0.25", -0.25},
                      TextCase{".", ",", ".5", 0.5}, TextCase{".", ",", "5.", 5.0}, TextCase{".", ",", "1.5E3", 1500.0},
                      TextCase{".", ",", "2e-2", 0.02}, TextCase{".", ",", "1 e 3", 1000.0},
                      TextCase{".", ",", "9999999999999.99", 9999999999999.99},
                      // no number: 0, never an error
                      TextCase{".", ",", "", 0.0}, TextCase{".", ",", "   ", 0.0}, TextCase{".", ",", "abc", 0.0},
                      TextCase{".", ",", "12abc", 0.0}, TextCase{".", ",", "1.2.3", 0.0}, TextCase{".", ",", ",", 0.0},
                      TextCase{".", ",", ",5", 0.0}, TextCase{".", ",", "5,", 0.0}, TextCase{".", ",", "1e", 0.0},
                      TextCase{".", ",", "--1", 0.0}, TextCase{".", ",", "-", 0.0}, TextCase{".", ",", "1e999", 0.0},
                      TextCase{".", ",", "nan", 0.0}, TextCase{".", ",", "inf", 0.0}, TextCase{".", ",", "0x10", 0.0},
                      TextCase{".", ",", "１２", 0.0}),
    testsupport::RowNames());

// With comma as the decimal, "1.5" reads as 15 because the point is only a thousands separator.
// "1,234.5", with a point after the decimal comma, gives 0. Under the no-break-space format a
// plain space is accepted as well.
INSTANTIATE_TEST_SUITE_P(Continental, TextToNumber,
                         ::testing::Values(TextCase{",", ".", "1.234,5", 1234.5}, TextCase{",", ".", "1,5", 1.5},
                                           TextCase{",", ".", "-1.234.567,25", -1234567.25},
                                           TextCase{",", ".", "1,234.5", 0.0}, TextCase{",", ".", "1.5", 15.0},
                                           TextCase{",", "\u00A0", "1\u00A0234,5", 1234.5},
                                           TextCase{",", "\u00A0", "1 234,5", 1234.5},
                                           TextCase{",", "'", "1'234'567,5", 1234567.5}),
                         testsupport::RowNames());

struct PassCase {
    Variant value;
    double expected;
};

void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << automation::typeName(c.value.type());
}

class NumberPassesThrough : public ::testing::TestWithParam<PassCase> {};

TEST_P(NumberPassesThrough, AsDouble)
{
    // Non-text values do not depend on the locale, so this suite uses no fixture.
    const Variant result = convert(GetParam().value);
    EXPECT_EQ(result.type(), VarType::Double);
    // The comparison is exact rather than DOUBLE_EQ, because numbers are passed through, not
    // parsed: 0.1 + 0.2 must come back bit for bit. True converts to -1, and Empty and Null
    // convert to 0.
    EXPECT_EQ(result.toDouble(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, NumberPassesThrough,
                         ::testing::Values(PassCase{Variant(std::int16_t{0}), 0.0},
                                           PassCase{Variant(std::int16_t{-7}), -7.0},
                                           PassCase{Variant(123456), 123456.0}, PassCase{Variant(0.1 + 0.2), 0.1 + 0.2},
                                           PassCase{Variant(-1e300), -1e300}, PassCase{Variant(true), -1.0},
                                           PassCase{Variant(false), 0.0}, PassCase{Variant(), 0.0},
                                           PassCase{Variant::null(), 0.0}),
                         testsupport::RowNames());

TEST_F(WithLocale, AnObjectConvertsThroughItsDefaultValue)
{
    // The field's text uses a comma and a point, so it reads as 1234.5 only under this
    // point-decimal format.
    use({".", ","});
    auto rs = std::make_shared<foundation::Recordset>(std::vector<std::string>{"FAmount"},
                                                      std::vector<foundation::Recordset::Row>{{"1,234.5"}});
    // Fields("FAmount") is an object, which the converter reads through its default value, the
    // text of the first record.
    const Variant field = automation::get(Variant(rs), "Fields", "FAmount");
    EXPECT_EQ(convert(field), Variant(1234.5));
    // Nothing has no default value to read, so converting it raises instead of giving 0.
    expectError(91, [] { convert(Variant::nothing()); });
}

TEST(NumberConverter, IsOneProcessWideObject)
{
    const auto a = numberConverter();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, numberConverter());
    EXPECT_EQ(a->typeName(), "NumberConverter");
    // Member names match in any case, and the flags argument is optional.
    EXPECT_EQ(automation::call(Variant(a), "tonumber", "3"), Variant(3.0)) << "flags may be omitted";
    // Without the text argument the call raises; a call to ToText raises a different number,
    // because ToText is not a member.
    expectError(450, [&] { automation::call(Variant(a), "ToNumber"); });
    expectError(438, [&] { automation::call(Variant(a), "ToText", 1); });
}

}  // namespace
