// The number readers and writers: the automation runtime's reading and
// general format of numbers, the foundation's cell conversion, the editor's
// leading-number reader, typed percentages and their scaling of cents, and
// the store's exact amounts.
//
// Input: a byte that picks the user's number format, eight bytes of a whole
// number of cents, then a text.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "FuzzInput.h"
#include "automation/Error.h"
#include "automation/NumberLocale.h"
#include "automation/Variant.h"
#include "routines/Numbers.h"
#include "foundation/NumberConverter.h"
#include "store/Amount.h"

namespace {

using automation::Variant;

constexpr long long kMaxCents = 999'999'999'999'999;

// Decimal point and thousands separator of formats users have.
const automation::NumberLocale kLocales[] = {
    {".", ","},
    {",", "."},
    {",", "\xC2\xA0"},
    {".", "'"},
};

// The number formatGeneralNumber wrote, read without regard to the locale.
double readWritten(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

void checkGeneralFormat(double d)
{
    if (!std::isfinite(d))
        return;
    const std::string written = automation::formatGeneralNumber(d);
    const double back = readWritten(written);
    // Fifteen significant digits (cut, not rounded, next to the largest
    // double), and writing again changes nothing.
    const double digitError = std::fabs(d) > 1.797693134862e308 ? 1e-14 : 6e-15;
    FUZZ_CHECK(std::isfinite(back) && std::fabs(back - d) <= digitError * std::fabs(d));
    FUZZ_CHECK(automation::formatGeneralNumber(back) == written);
    // The editor reads figures in that format as they arrive.
    FUZZ_CHECK(budget::leadingNumber(written) == back);
}

void checkIntegerConversions(const Variant& v, double d)
{
    // Round half to even within the range, run-time error 6 outside it.
    const auto check = [&](auto convert, double lo, double hi) {
        const double r = std::nearbyint(d);
        try {
            const double got = static_cast<double>(convert());
            FUZZ_CHECK(r >= lo && r <= hi && got == r);
        } catch (const automation::Error& e) {
            FUZZ_CHECK(!(r >= lo && r <= hi));
        }
    };
    check([&] { return v.toInt32(); }, std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max());
    check([&] { return v.toInt16(); }, std::numeric_limits<std::int16_t>::min(),
          std::numeric_limits<std::int16_t>::max());
}

void checkPercent(long long cents, const budget::DecimalNumber& percent)
{
    const auto scaled = budget::percentOfCents(cents, percent);
    if (scaled)
        FUZZ_CHECK(*scaled >= -kMaxCents && *scaled <= kMaxCents);
    // Halves round away from zero, so the sign of the amount only mirrors.
    const auto mirrored = budget::percentOfCents(-cents, percent);
    FUZZ_CHECK(scaled.has_value() == mirrored.has_value());
    if (scaled)
        FUZZ_CHECK(*mirrored == -*scaled);
    // Close to the product computed in floating point, where that is exact
    // enough to compare.
    if (scaled && percent.digits.size() <= 15 && percent.exponent > -30 && percent.exponent < 30) {
        long double p = std::strtold(percent.digits.c_str(), nullptr) * std::pow(10.0L, percent.exponent);
        if (percent.negative)
            p = -p;
        const long double expected = static_cast<long double>(cents) * p / 100.0L;
        FUZZ_CHECK(std::fabs(static_cast<long double>(*scaled) - expected) <= 0.5L + 1e-12L * std::fabs(expected));
    }
}

void checkAmount(const std::string& text)
{
    const auto cents = store::parseAmount(text);
    if (!cents)
        return;
    FUZZ_CHECK(store::parseAmount(store::formatCents(*cents)) == cents);
    if (text.find('\0') == std::string::npos) {
        const long double read = std::strtold(text.c_str(), nullptr) * 100.0L;
        FUZZ_CHECK(std::fabs(static_cast<long double>(*cents) - read) <= 0.5L + 1e-12L * std::fabs(read));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t format = in.byte();
    automation::setNumberLocale(kLocales[format % std::size(kLocales)]);
    const auto raw = in.integral<std::int64_t>();
    const std::string text = in.rest();

    // The text as a number of the user's format.
    double d = 0;
    const bool number = automation::parseNumber(text, d);
    const auto plain = automation::plainNumber(text);
    const auto typed = budget::readTypedNumber(text);
    FUZZ_CHECK(typed.has_value() == plain.has_value());
    if (number) {
        FUZZ_CHECK(plain.has_value());
        checkGeneralFormat(d);
    }
    if (typed) {
        FUZZ_CHECK(typed->digits.find_first_not_of("0123456789") == std::string::npos);
        FUZZ_CHECK(typed->digits.empty() || typed->digits.front() != '0');
        // Its exact digits name the same double.
        if (number && !typed->digits.empty() && std::abs(typed->exponent) < 100000) {
            const std::string exact = typed->digits + "e" + std::to_string(typed->exponent);
            const double back = std::strtod(exact.c_str(), nullptr);
            FUZZ_CHECK((typed->negative ? -back : back) == d);
        }
        checkPercent(raw % (kMaxCents + 1), *typed);
    }
    checkPercent(raw % (kMaxCents + 1), budget::DecimalNumber{false, "1", 2});
    FUZZ_CHECK(budget::percentOfCents(raw % (kMaxCents + 1), budget::DecimalNumber{false, "1", 2}) ==
               raw % (kMaxCents + 1));

    // The conversions of a text variant.
    const Variant v(text);
    try {
        const double converted = v.toDouble();
        FUZZ_CHECK(number && converted == d);
        checkIntegerConversions(v, d);
    } catch (const automation::Error&) {
        FUZZ_CHECK(!number);
    }
    checkIntegerConversions(Variant(static_cast<double>(raw)), static_cast<double>(raw));
    double bits;
    std::memcpy(&bits, &raw, sizeof bits);
    checkIntegerConversions(Variant(bits), bits);
    checkGeneralFormat(bits);

    // The cell conversion ignores blanks anywhere and never fails on text;
    // late bound it answers the same.
    const double cell = foundation::toNumber(v);
    FUZZ_CHECK(foundation::toNumber(Variant(" " + text + "\t")) == cell || std::isnan(cell));
    const Variant bound =
        automation::call(Variant(foundation::numberConverter()), "ToNumber", v, Variant(std::int16_t{0}));
    FUZZ_CHECK(bound.toDouble() == cell || std::isnan(cell));

    // The editor's reader of arriving figures stops at the first character
    // that cannot continue a number.
    const double leading = budget::leadingNumber(text);
    FUZZ_CHECK(budget::leadingNumber(text + "x") == leading);

    // Exact amounts of the store.
    checkAmount(text);
    if (raw >= -999'999'999'999'999'999 && raw <= 999'999'999'999'999'999)
        FUZZ_CHECK(store::parseAmount(store::formatCents(raw)) == raw);
    return 0;
}
