/*
 * Reads numbers and converts ledger times. leadingNumber keeps the longest numeric prefix of a
 * text, skipping whitespace anywhere, and hands it to strtod. readTypedNumber takes the canonical
 * form from automation::plainNumber and splits it into a sign, significant digits and a
 * power-of-ten exponent. localTimeOf reads a UTC stamp and writes it as local time to the minute.
 */
#include "routines/Numbers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "automation/Variant.h"

namespace budget {

double leadingNumber(std::string_view text)
{
    std::string digits;
    bool seenDigit = false, seenPoint = false, inExponent = false, exponentDigit = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        // A sign is kept only first or right after the exponent mark, and a "D" exponent counts as
        // "e": "- 1 2.5D3x" reads as -12.5e3.
        if ((c == '+' || c == '-') && (digits.empty() || (inExponent && digits.back() == 'e'))) {
            digits += c;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            (inExponent ? exponentDigit : seenDigit) = true;
        } else if (c == '.' && !seenPoint && !inExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && seenDigit && !inExponent) {
            digits += 'e';
            inExponent = true;
        } else {
            break;
        }
    }
    // No digit before the exponent, as in "-." or "abc", gives 0.
    if (!seenDigit)
        return 0.0;
    if (inExponent && !exponentDigit)
        digits.erase(digits.find('e'));  // "12e" reads as 12
    return std::strtod(digits.c_str(), nullptr);
}

std::optional<DecimalNumber> readTypedNumber(std::string_view text)
{
    const auto plain = automation::plainNumber(text);
    if (!plain)
        return std::nullopt;
    DecimalNumber n;
    std::string_view s = *plain;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        n.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long exponent = 0;
    bool afterPoint = false;
    std::size_t i = 0;
    // Leading zeros are dropped, and each digit after the point lowers the exponent: "0012.50"
    // gives digits "1250", exponent -2, and "0.05" gives "5", exponent -2.
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (afterPoint)
            --exponent;
        if (!n.digits.empty() || s[i] != '0')
            n.digits += s[i];
    }
    if (i < s.size()) {
        // The exponent: clipped far beyond any amount, so that it cannot overflow.
        long e = 0;
        bool negative = false;
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negative = s[j++] == '-';
        for (; j < s.size(); ++j)
            e = std::min(e * 10 + (s[j] - '0'), 100000L);
        exponent += negative ? -e : e;
    }
    n.exponent = static_cast<int>(std::clamp(exponent, -100000L, 100000L));
    // Only zeros, as in "-0.00", give the default number, so the sign of a zero is lost.
    if (n.digits.empty())
        n = DecimalNumber{};
    return n;
}

std::string localTimeOf(const std::string& utc)
{
    std::tm t{};
    // The text needs at least 19 characters and a "T" at index 10; fractions of a second and any
    // zone suffix are ignored, and timegm takes the fields as UTC.
    if (utc.size() < 19 || utc[10] != 'T' ||
        std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6)
        return utc;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const std::time_t when = ::timegm(&t);
    std::tm local{};
    // If either conversion fails, the stamp is shown as it came.
    if (when == -1 || !::localtime_r(&when, &local))
        return utc;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace budget
