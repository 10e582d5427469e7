/*
 * Converts decimal amounts between text and integer cents. parseAmount accepts a signed decimal
 * with an optional exponent and rounds half up to cents, refusing any result of more than 18
 * digits. readAmount is a stricter front end for typed input: it allows at most two decimals and
 * no comma, and explains each refusal. formatCents writes cents back with exactly two decimals,
 * and centsToDouble goes through that text.
 */
#include "store/Amount.h"

#include <cctype>
#include <cstdlib>

namespace store {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<Cents> parseAmount(std::string_view text)
{
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    // Empty or all-blank text is no amount.
    if (i == end)
        return std::nullopt;

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }

    // The significant digits without leading zeros, and how many of the digits
    // read stood after the decimal point.
    std::string digits;
    int fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            anyDigit = true;
            // Leading zeros are not kept, so "000.50" keeps digits "50", but zeros after the point
            // still count toward fractionDigits (here 2).
            if (!(digits.empty() && c == '0'))
                digits.push_back(c);
            if (point)
                ++fractionDigits;
            // More than 60 significant digits are refused at once, which bounds the string before
            // the exponent is known.
            if (digits.size() > 60)
                return std::nullopt;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point, such as "-.", has no digit and is refused.
    if (!anyDigit)
        return std::nullopt;

    long exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == end || !isDigit(text[i]))
            return std::nullopt;
        for (; i < end && isDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            // Exponents above 1000 are refused while being read, so the later shift stays small.
            if (exponent > 1000)
                return std::nullopt;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Anything left after the number or its exponent, as in "12abc", refuses the text.
    if (i != end)
        return std::nullopt;
    // All the digits were zeros, so the value is 0 whatever the exponent; "-0" gives 0 too.
    if (digits.empty())
        return Cents{0};

    // value = digits * 10^(exponent - fractionDigits); in cents two places more.
    const long shift = exponent - fractionDigits + 2;
    bool roundUp = false;
    if (shift >= 0) {
        if (static_cast<long>(digits.size()) + shift > 18)
            return std::nullopt;
        digits.append(static_cast<std::size_t>(shift), '0');
    } else {
        const long drop = -shift;
        // Dropping more digits than exist leaves 0 with no rounding: "0.0001" gives digits "1" and
        // shift -2.
        if (drop > static_cast<long>(digits.size())) {
            digits.clear();
        } else {
            const std::size_t keep = digits.size() - static_cast<std::size_t>(drop);
            // Rounding is half up on the magnitude, judged by the first dropped digit alone:
            // "0.005" gives 1 cent and "-0.005" gives -1.
            roundUp = digits[keep] >= '5';
            digits.resize(keep);
        }
    }
    // The 18-digit limit keeps the accumulated value below 10^18.
    if (digits.size() > 18)
        return std::nullopt;
    Cents value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    if (roundUp)
        ++value;
    // Rounding up may carry into a nineteenth digit, which no reader takes.
    if (value > 999'999'999'999'999'999)
        return std::nullopt;
    return negative ? -value : value;
}

AmountReading readAmount(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    const auto refused = [](std::string problem) { return AmountReading{std::nullopt, std::move(problem)}; };
    // Commas are refused outright, so neither "1,5" nor "1,000" is misread.
    if (text.find(',') != std::string_view::npos)
        return refused("holds a comma (a decimal comma or a thousands separator)");
    // Only a leading minus is allowed here; parseAmount would also take a plus sign or an
    // exponent.
    std::size_t k = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digitsStart = k;
    while (k < text.size() && isDigit(text[k]))
        ++k;
    bool wellFormed = k > digitsStart;
    std::size_t decimals = 0;
    if (wellFormed && k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && isDigit(text[k])) {
            ++k;
            ++decimals;
        }
        // A point needs at least one digit after it: "5." is refused and "5.0" accepted; ".5"
        // fails earlier, since no digit precedes the point.
        wellFormed = decimals > 0;
    }
    if (!wellFormed || k != text.size())
        return refused("is not an amount");
    // "1.234" is refused here instead of being rounded, since it may be 1234 written with a
    // thousands separator.
    if (decimals > 2)
        return refused("has more than two decimals (is \".\" a thousands separator?)");
    const auto value = parseAmount(text);
    // The form is already checked, so the only failure left to parseAmount here is size.
    if (!value)
        return refused("is too large for any amount");
    return {value, {}};
}

std::string formatCents(Cents value)
{
    // Work on the magnitude as unsigned so that the smallest value has one too.
    const bool negative = value < 0;
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text = std::to_string(magnitude / 100);
    const auto cents = magnitude % 100;
    text.push_back('.');
    text.push_back(static_cast<char>('0' + cents / 10));
    text.push_back(static_cast<char>('0' + cents % 10));
    // For example, -5 cents gives magnitude 5, text "0.05", and then "-0.05".
    return negative ? "-" + text : text;
}

double centsToDouble(Cents value) noexcept
{
    // Through the decimal text, so that 0.07 comes out as the double nearest to
    // 0.07 and not as 7 * 0.01.
    return std::strtod(formatCents(value).c_str(), nullptr);
}

}  // namespace store
