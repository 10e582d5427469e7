#pragma once

// Spreading a year's amount over periods by weights, shared by the editor's
// spread tool and the host's spread command so that both round alike: every
// period gets its share in whole cents, and the shares add up to the amount
// exactly. The cents that the shares' whole parts leave over go one each to
// the periods with the largest remainders, the earliest period first where
// remainders are equal (largest remainder). A negative amount is spread as
// its positive amount and every share negated, so that -A spreads as the
// mirror of A.

#include <cstddef>
#include <vector>

namespace budget {

enum class SpreadRefusal {
    None,
    NoPeriods,      // nothing to spread over
    ZeroWeights,    // every weight is zero: there is no proportion to follow
    MixedSigns,     // some weights are positive and some negative
};

struct SpreadResult {
    SpreadRefusal refusal = SpreadRefusal::None;
    std::vector<long long> cents;  // one share per weight, in their order

    explicit operator bool() const { return refusal == SpreadRefusal::None; }
};

// amountCents spread over weights.size() periods in proportion to the weights
// (any scale: cents of last year's figures, ten-thousandths of a percent).
// Weights that are all zero or negative are read by their size; weights of
// both signs are refused, and so are weights that are all zero.
inline SpreadResult spreadCents(long long amountCents, const std::vector<long long>& weights)
{
    __extension__ using Int128 = __int128;
    SpreadResult result;
    if (weights.empty()) {
        result.refusal = SpreadRefusal::NoPeriods;
        return result;
    }
    bool positive = false;
    bool negative = false;
    Int128 total = 0;
    for (long long w : weights) {
        positive = positive || w > 0;
        negative = negative || w < 0;
        total += w < 0 ? -static_cast<Int128>(w) : static_cast<Int128>(w);
    }
    if (positive && negative) {
        result.refusal = SpreadRefusal::MixedSigns;
        return result;
    }
    if (total == 0) {
        result.refusal = SpreadRefusal::ZeroWeights;
        return result;
    }

    const bool negate = amountCents < 0;
    const Int128 amount = negate ? -static_cast<Int128>(amountCents) : static_cast<Int128>(amountCents);
    const std::size_t n = weights.size();
    std::vector<Int128> remainders(n);
    result.cents.resize(n);
    Int128 given = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Int128 w = weights[i] < 0 ? -static_cast<Int128>(weights[i]) : static_cast<Int128>(weights[i]);
        const Int128 product = amount * w;
        const Int128 whole = product / total;
        remainders[i] = product % total;
        result.cents[i] = static_cast<long long>(whole);
        given += whole;
    }
    // Fewer cents are left over than there are periods with a remainder, so
    // each left-over cent goes to a different period.
    for (Int128 left = amount - given; left > 0; --left) {
        std::size_t best = n;
        for (std::size_t i = 0; i < n; ++i)
            if (remainders[i] > 0 && (best == n || remainders[i] > remainders[best]))
                best = i;
        if (best == n)
            break;
        ++result.cents[best];
        remainders[best] = 0;
    }
    if (negate)
        for (long long& c : result.cents)
            c = -c;
    return result;
}

}  // namespace budget
