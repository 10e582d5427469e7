#pragma once

#include "contract/LedgerRules.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// Money is kept exactly, as a whole number of cents (hundredths of the
// currency unit). Figures leave the store in cents and are turned into doubles
// only where a caller shows them.
using Cents = std::int64_t;

// The largest figure a budget may hold: 9999999999999.99.
using budget::ledger::kMaxFigure;

// The largest sum of figures (balances, totals) the ledger holds exactly:
// 92233720368547758.07. A sum past it is refused, never wrapped.
inline constexpr Cents kMaxSum = std::numeric_limits<Cents>::max();

// Reads a decimal number ("12", "-3.5", "1234.567", "1.5E+3", blanks around it
// allowed) exactly and rounds it to cents, halves away from zero. Answers
// nothing for text that is not a number or does not fit 18 digits of cents.
std::optional<Cents> parseAmount(std::string_view text);

// The amount rule of every command and file a person writes amounts in:
// digits with "." before at most two decimals and a leading "-" for a negative
// amount; blanks around it are dropped. No exponent, no thousands separator,
// no decimal comma: such text is refused rather than read as another amount,
// and a third decimal is refused rather than rounded.
struct AmountReading {
    std::optional<Cents> cents;  // nothing when the text breaks the rule
    std::string problem;         // why, in words that follow the quoted text
};
AmountReading readAmount(std::string_view text);
// What readAmount's problems end with: how to write an amount.
inline constexpr std::string_view kAmountRule =
    "write amounts with \".\" as the decimal point, at most two decimals, no exponent and no thousands separators";

// "-1234.50": the fixed form with two decimals, no thousands separators.
std::string formatCents(Cents value);

double centsToDouble(Cents value) noexcept;

// a + b and a - b, or nothing where the result passes what 64 bits of cents
// hold: sums of money are checked, never wrapped.
inline std::optional<Cents> addCents(Cents a, Cents b) noexcept
{
    Cents out = 0;
    return __builtin_add_overflow(a, b, &out) ? std::nullopt : std::optional<Cents>(out);
}
inline std::optional<Cents> subtractCents(Cents a, Cents b) noexcept
{
    Cents out = 0;
    return __builtin_sub_overflow(a, b, &out) ? std::nullopt : std::optional<Cents>(out);
}

// True when |value| <= kMaxFigure.
constexpr bool withinFigureRange(Cents value) noexcept
{
    return value >= -kMaxFigure && value <= kMaxFigure;
}

}  // namespace store
