#include "automation/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "automation/Error.h"
#include "automation/NumberLocale.h"
#include "automation/Object.h"

namespace automation {

// Uses the platform's type names, so Int16 reads "Integer" and Int32 reads "Long". "?" is only
// reached for a value outside the enumerators the switch lists.
const char* typeName(VarType type) noexcept
{
    switch (type) {
    case VarType::Empty:
        return "Empty";
    case VarType::Missing:
        return "Missing";
    case VarType::Null:
        return "Null";
    case VarType::Int16:
        return "Integer";
    case VarType::Int32:
        return "Long";
    case VarType::Double:
        return "Double";
    case VarType::String:
        return "String";
    case VarType::Bool:
        return "Boolean";
    case VarType::Object:
        return "Object";
    }
    return "?";
}

namespace {

// Marked noreturn so that a switch case calling it needs no return after it. Example message:
// "Type mismatch: cannot convert Missing to String".
[[noreturn]] void mismatch(VarType from, const char* to)
{
    throw Error(err::TypeMismatch, std::string("Type mismatch: cannot convert ") + typeName(from) + " to " + to);
}

// The default member's value of an object (nothing raises 91).
Variant defaultValue(const ObjectRef& obj)
{
    if (!obj)
        throw Error(err::ObjectNotSet);
    // The empty member name asks get for the default member. A result that is itself an object is
    // refused, so every conversion that calls this one ends on a non-object value.
    Variant result = get(Variant(obj), "");
    if (result.isObject())
        throw Error(err::TypeMismatch, "Type mismatch: the default value of an object is an object");
    return result;
}

std::int32_t roundToInt(double v, double lo, double hi)
{
    // Round half to even, as the platform's integer conversions do.
    const double r = std::nearbyint(v);
    // The negated test also catches NaN, whose comparisons are all false, and infinities, so
    // neither reaches the cast; both raise Overflow.
    if (!(r >= lo && r <= hi))
        throw Error(err::Overflow);
    return static_cast<std::int32_t>(r);
}

}  // namespace

// Bool counts as numeric because it converts to -1 or 0.
bool Variant::isNumeric() const noexcept
{
    switch (type()) {
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Double:
    case VarType::Bool:
        return true;
    default:
        return false;
    }
}

std::string Variant::toString() const
{
    switch (type()) {
    case VarType::Empty:
        return {};
    case VarType::Null:
        throw Error(err::InvalidUseOfNull);
    case VarType::Missing:
        // mismatch throws, so this case never falls through into the Int16 case.
        mismatch(type(), "String");
    case VarType::Int16:
        return std::to_string(std::get<std::int16_t>(m_v));
    case VarType::Int32:
        return std::to_string(std::get<std::int32_t>(m_v));
    case VarType::Double:
        // Doubles use the general number format, so 1e15 gives "1E+15" and not std::to_string's
        // fixed six decimals.
        return formatGeneralNumber(std::get<double>(m_v));
    case VarType::String:
        return std::get<std::string>(m_v);
    case VarType::Bool:
        return std::get<bool>(m_v) ? "True" : "False";
    case VarType::Object:
        return defaultValue(std::get<ObjectRef>(m_v)).toString();
    }
    return {};
}

double Variant::toDouble() const
{
    switch (type()) {
    case VarType::Empty:
        return 0.0;
    case VarType::Null:
        throw Error(err::InvalidUseOfNull);
    case VarType::Missing:
        mismatch(type(), "Double");
    case VarType::Int16:
        return std::get<std::int16_t>(m_v);
    case VarType::Int32:
        return std::get<std::int32_t>(m_v);
    case VarType::Double:
        return std::get<double>(m_v);
    case VarType::String: {
        double d = 0;
        // The text is read with the locale's separators, so "1,234.5" gives 1234.5 where ","
        // separates thousands. Any other text raises a mismatch that quotes it.
        if (!parseNumber(std::get<std::string>(m_v), d))
            throw Error(err::TypeMismatch, "Type mismatch: \"" + std::get<std::string>(m_v) + "\" is not a number");
        return d;
    }
    case VarType::Bool:
        // True converts to -1, the platform's Boolean value, not to 1.
        return std::get<bool>(m_v) ? -1.0 : 0.0;
    case VarType::Object:
        return defaultValue(std::get<ObjectRef>(m_v)).toDouble();
    }
    return 0.0;
}

std::int32_t Variant::toInt32() const
{
    switch (type()) {
    case VarType::Int16:
        return std::get<std::int16_t>(m_v);
    case VarType::Int32:
        return std::get<std::int32_t>(m_v);
    default:
        return roundToInt(toDouble(), std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
    }
}

// Every type is checked against the 16-bit range: an Int32 of 40000 raises Overflow, and a Double
// of 1.5 gives 2.
std::int16_t Variant::toInt16() const
{
    return static_cast<std::int16_t>(
        roundToInt(type() == VarType::Int32 ? static_cast<double>(std::get<std::int32_t>(m_v)) : toDouble(),
                   std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// For a string, blanks (space and tab) are trimmed and True or False is matched in any case;
// otherwise the text must be a number. " true " gives true, "0.0" gives false and "yes" raises a
// mismatch.
bool Variant::toBool() const
{
    switch (type()) {
    case VarType::Empty:
        return false;
    case VarType::Null:
        throw Error(err::InvalidUseOfNull);
    case VarType::Missing:
        mismatch(type(), "Boolean");
    case VarType::Bool:
        return std::get<bool>(m_v);
    case VarType::String: {
        const std::string& s = std::get<std::string>(m_v);
        std::string_view t = s;
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
            t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
            t.remove_suffix(1);
        if (equalsNoCase(t, "True"))
            return true;
        if (equalsNoCase(t, "False"))
            return false;
        double d = 0;
        // The untrimmed text is passed on; parseNumber trims its own blanks, which also include CR
        // and LF.
        if (!parseNumber(s, d))
            throw Error(err::TypeMismatch, "Type mismatch: \"" + s + "\" is not a Boolean");
        return d != 0.0;
    }
    case VarType::Object:
        return defaultValue(std::get<ObjectRef>(m_v)).toBool();
    default:
        // Covers Int16, Int32 and Double: any nonzero value is true.
        return toDouble() != 0.0;
    }
}

ObjectRef Variant::toObject() const
{
    if (type() != VarType::Object)
        throw Error(err::ObjectRequired, std::string("Object required: the value is ") + typeName(type()));
    // A nothing value is still of type Object, so it returns a null ObjectRef without an error.
    return std::get<ObjectRef>(m_v);
}

const std::string& Variant::asString() const
{
    if (type() != VarType::String)
        mismatch(type(), "String");
    // The returned reference points into m_v and stays valid only while this Variant is unchanged.
    return std::get<std::string>(m_v);
}

bool Variant::operator==(const Variant& other) const noexcept
{
    // std::variant equality needs the same alternative, so Int16 1 and Int32 1 are unequal.
    // Objects compare by shared_ptr, meaning the same instance.
    return m_v == other.m_v;
}

std::string formatGeneralNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0)
        return "0";

    // 15 significant digits: d.dddddddddddddde[+-]x
    char buf[40];
    // %.14e gives 15 significant digits, for example 0.1 prints as "1.00000000000000e-01".
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // Next to the largest double, rounding to 15 digits passes it, and the
    // text would read back as an overflow: such a value keeps its first 15
    // digits cut instead of rounded.
    if (std::isinf(std::strtod(buf, nullptr))) {
        // %.16e gives 17 significant digits to cut from instead of rounding.
        std::snprintf(buf, sizeof buf, "%.16e", value);
        const std::string_view full(buf);
        const auto e = full.find('e');
        // Keeps the leading digit, the point and 14 decimals (15 digits), then appends the
        // exponent part.
        std::string cut(full.substr(0, full.find('.') + 15));
        cut += full.substr(e);
        // Copies the cut text back into buf so that the layout below reads a single buffer on both
        // paths.
        std::snprintf(buf, sizeof buf, "%s", cut.c_str());
    }
    std::string_view s(buf);
    const bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    const auto ePos = s.find('e');
    std::string digits;
    for (char c : s.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = std::atoi(std::string(s.substr(ePos + 1)).c_str());
    // Trailing zeros are dropped, but at least one digit is always kept.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    // 1e15 has exponent 15 and gives "1E+15". 1.5e-7 has digits "15" and exponent -7 and gives
    // "1.5E-07"; %02d pads the exponent to two digits.
    if (exponent >= 15 || exponent < -5) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits, 1);
        }
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += e;
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const int intDigits = exponent + 1;
        // 1200 has digits "12" and exponent 3, so intDigits is 4 and the output is "12" plus "00".
        // 12.5 has digits "125" and exponent 1 and gives "12.5".
        if (n <= intDigits) {
            out += digits;
            out.append(static_cast<std::size_t>(intDigits - n), '0');
        } else {
            out.append(digits, 0, static_cast<std::size_t>(intDigits));
            out += '.';
            out.append(digits, static_cast<std::size_t>(intDigits));
        }
    }
    return out;
}

// Copies accepted characters into clean as it scans. Any step that cannot go on, or any text left
// over, answers nullopt.
std::optional<std::string> plainNumber(std::string_view text)
{
    const NumberLocale& loc = numberLocale();
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    std::string clean;
    std::size_t i = 0;
    // One leading sign is kept, including '+', which parseNumber later skips.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        clean += text[i++];
    bool anyDigit = false;
    // Integer part; thousands separators only between digits.
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            anyDigit = true;
            ++i;
        } else if (anyDigit && !loc.thousands.empty() && text.substr(i).starts_with(loc.thousands) &&
                   i + loc.thousands.size() < text.size() && text[i + loc.thousands.size()] >= '0' &&
                   text[i + loc.thousands.size()] <= '9') {
            // A separator is skipped only after a digit and when a digit follows it. With "," as
            // the separator, "1,234" gives "1234", while ",1" and "1,,2" stop the scan and then
            // fail the end check.
            i += loc.thousands.size();
        } else {
            break;
        }
    }
    // The locale's decimal text becomes ".", and the digits after it are optional. "5." keeps
    // "5.", and ".5" passes because its fraction digit sets anyDigit.
    if (i < text.size() && text.substr(i).starts_with(loc.decimal)) {
        i += loc.decimal.size();
        clean += '.';
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            clean += text[i++];
            anyDigit = true;
        }
    }
    // A sign or a decimal point alone, such as "-" or ".", has no digit and fails.
    if (!anyDigit)
        return std::nullopt;
    // An exponent needs at least one digit, so "1e" and "1e+" fail.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        clean += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            clean += text[i++];
        bool expDigit = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            clean += text[i++];
            expDigit = true;
        }
        if (!expDigit)
            return std::nullopt;
    }
    // Trailing characters fail the whole text: "12abc" answers nullopt, not 12.
    if (i != text.size())
        return std::nullopt;
    return clean;
}

bool parseNumber(std::string_view text, double& out)
{
    const auto clean = plainNumber(text);
    if (!clean)
        return false;
    const char* first = clean->data();
    // std::from_chars does not accept a leading '+', so it is stepped over.
    if (*first == '+')
        ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, clean->data() + clean->size(), v);
    // Also fails on result_out_of_range, so "1e999" is not a number. out is left unchanged on
    // every failure.
    if (ec != std::errc() || ptr != clean->data() + clean->size())
        return false;
    out = v;
    return true;
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    // Only A to Z change; every other byte, including UTF-8 sequences, is copied as is.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept
{
    // Only ASCII letters are folded, so non-ASCII bytes must match exactly.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace automation
