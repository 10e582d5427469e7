#pragma once

// The editor's number rules: how figures arrive from the budget service, how
// a typed percentage is read, and how the compile scales an amount.

#include <optional>
#include <string>
#include <string_view>

namespace budget {

// Reads the leading decimal number of a text as the figures arrive: blanks
// anywhere are skipped, "." is the decimal point, and a text that does not
// begin with a number gives 0.
double leadingNumber(std::string_view text);

// A decimal number: (negative ? -1 : 1) x digits x 10^exponent, exactly as
// typed.
struct DecimalNumber {
    bool negative = false;
    std::string digits;  // decimal digits, no leading zeros ("" is zero)
    int exponent = 0;
};

// Reads a number typed in the user's number format (blanks around it,
// thousands separators, the locale's decimal point, an exponent); nothing
// when the text is no number.
std::optional<DecimalNumber> readTypedNumber(std::string_view text);

// percent % of the amount held in cents, rounded to cents half away from
// zero; nothing when the result lies outside the range of a figure.
std::optional<long long> percentOfCents(long long cents, const DecimalNumber& percent);

}  // namespace budget
