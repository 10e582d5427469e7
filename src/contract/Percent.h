#pragma once

// The scaling of an amount by a percentage, shared by the editor's compile and
// the host's copying of budgets so that both round alike.

#include <optional>
#include <string>

#include "contract/LedgerRules.h"

namespace budget {

// A decimal number: (negative ? -1 : 1) x digits x 10^exponent, exactly as
// typed.
struct DecimalNumber {
    bool negative = false;
    std::string digits;  // decimal digits, no leading zeros ("" is zero)
    int exponent = 0;
};

// percent % of the amount held in cents, rounded to cents half away from
// zero; nothing when the result lies outside the range of a figure.
inline std::optional<long long> percentOfCents(long long cents, const DecimalNumber& percent)
{
    __extension__ using Int128 = __int128;
    constexpr long long MaxCents = ledger::kMaxFigure;

    // Eighteen digits of the percentage keep the product within 128 bits;
    // a percentage typed with more is read to that precision.
    std::string digits = percent.digits;
    int exponent = percent.exponent;
    if (digits.size() > 18) {
        exponent += static_cast<int>(digits.size() - 18);
        digits.resize(18);
    }
    if (cents == 0 || digits.empty())
        return 0;
    Int128 n = cents;
    n *= std::stoll(digits);
    if (percent.negative)
        n = -n;
    // cents x percent / 100: shift by the exponent less the two places of
    // the percentage.
    int shift = exponent - 2;
    const Int128 limit = MaxCents;
    if (shift >= 0) {
        for (; shift > 0; --shift) {
            if (n > limit || n < -limit)
                return std::nullopt;
            n *= 10;
        }
    } else {
        if (shift < -36)
            return 0;
        Int128 divisor = 1;
        for (; shift < 0; ++shift)
            divisor *= 10;
        Int128 q = n / divisor;
        const Int128 r = n % divisor;
        if (2 * (r < 0 ? -r : r) >= divisor)
            q += n < 0 ? -1 : 1;
        n = q;
    }
    if (n > limit || n < -limit)
        return std::nullopt;
    return static_cast<long long>(n);
}

}  // namespace budget
