#pragma once

// Spreading a year's amount over periods by weights, shared by the editor's
// spread tool and the host's spread command so that both round alike: every
// period gets its share in whole cents, and the shares add up to the amount
// exactly. The cents that the shares' whole parts leave over go one each to
// the periods with the largest remainders, the earliest period first where
// remainders are equal (largest remainder). A negative amount is spread as
// its positive amount and every share negated, so that -A spreads as the
// mirror of A.
//
// The shares then become the limits of the periods (spreadLimits): a debit,
// credit or single-entry limit is its period's share; a balance limit is the
// balance carried into the first period spread plus the shares up to its
// period, so that the last period's limit is that balance plus the amount.
// A limit of 0.00 is no limit, so the periods a spread leaves at 0.00 are
// named for the person to see.

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "contract/LedgerRules.h"

namespace budget {

// What a year's amount is spread in proportion to, in the editor's spread
// dialog and in the host's spread command alike.
enum class SpreadBasis {
    Equal,           // every period alike
    LastYearActual,  // last year's actual figure of the measure, period by period
    LastYearBudget,  // last year's budget of the limit, period by period (the editor's dialog)
    Profile,         // a named profile of the ledger
};

enum class SpreadRefusal {
    None,
    NoPeriods,    // nothing to spread over
    ZeroWeights,  // every weight is zero: there is no proportion to follow
    MixedSigns,   // some weights are positive and some negative
    PastRange,    // a balance limit would pass the range of a figure (ledger::kMaxFigure)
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

// How the shares of a spread become the limits of its periods.
enum class SpreadKind {
    Slices,      // a period's limit is its share: debit, credit and single-entry limits
    RunningSum,  // a balance limit: the balance carried into the first period spread plus the shares up to it
};

inline constexpr SpreadKind spreadKindOf(ledger::Limit limit)
{
    return limit == ledger::Limit::Budget || limit == ledger::Limit::MinBudget ? SpreadKind::RunningSum
                                                                               : SpreadKind::Slices;
}

// The balance carried into a period, from the figures of this year that the
// editor's columns and the ledger's figures hold for it: the actual balance
// at the period's end less its own debits plus its own credits. That is the
// actual balance at the end of the period before; for period 1 the balance
// carried into the year (last year's closing balance with this year's
// opening entries, period 0). A balance past 64 bits stops at their end,
// which no limit reaches.
inline long long carriedBalance(long long balanceAtEnd, long long debit, long long credit)
{
    __extension__ using Int128 = __int128;
    const Int128 carried = static_cast<Int128>(balanceAtEnd) - debit + credit;
    if (carried > std::numeric_limits<long long>::max())
        return std::numeric_limits<long long>::max();
    if (carried < std::numeric_limits<long long>::min())
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(carried);
}

struct SpreadLimits {
    SpreadRefusal refusal = SpreadRefusal::None;
    std::vector<long long> shares;  // the amount's share of each period, in their order
    std::vector<long long> limits;  // the limit each period gets
    std::vector<int> zeroPeriods;   // the periods whose limit is 0.00, which is no limit

    explicit operator bool() const { return refusal == SpreadRefusal::None; }
    bool everyPeriodZero() const { return !limits.empty() && zeroPeriods.size() == limits.size(); }
};

// amountCents spread by weights (spreadCents) over the periods firstPeriod,
// firstPeriod + 1 ..., one a weight, made into their limits by kind: a
// running sum starts at carried, the balance carried into firstPeriod. A
// limit past the range of a figure is refused (PastRange); the shares' own
// refusals are kept.
inline SpreadLimits spreadLimits(long long amountCents, const std::vector<long long>& weights, SpreadKind kind,
                                 long long carried, int firstPeriod)
{
    __extension__ using Int128 = __int128;
    SpreadLimits out;
    SpreadResult spread = spreadCents(amountCents, weights);
    if (!spread) {
        out.refusal = spread.refusal;
        return out;
    }
    out.shares = std::move(spread.cents);
    Int128 sum = kind == SpreadKind::RunningSum ? carried : 0;
    for (std::size_t i = 0; i < out.shares.size(); ++i) {
        const Int128 limit = kind == SpreadKind::RunningSum ? (sum += out.shares[i]) : out.shares[i];
        if (limit > ledger::kMaxFigure || limit < -ledger::kMaxFigure) {
            out = SpreadLimits{};
            out.refusal = SpreadRefusal::PastRange;
            return out;
        }
        out.limits.push_back(static_cast<long long>(limit));
        if (limit == 0)
            out.zeroPeriods.push_back(firstPeriod + static_cast<int>(i));
    }
    return out;
}

// Period numbers in ascending order as runs of consecutive periods, for a
// sentence that names them: {3, 4, 5, 7} is {{3, 5}, {7, 7}}.
inline std::vector<std::pair<int, int>> periodRuns(const std::vector<int>& periods)
{
    std::vector<std::pair<int, int>> runs;
    for (const int p : periods) {
        if (!runs.empty() && runs.back().second + 1 == p)
            runs.back().second = p;
        else
            runs.emplace_back(p, p);
    }
    return runs;
}

}  // namespace budget
