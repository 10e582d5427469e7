#pragma once

// What the component and the host that keeps the ledger agree on: the rights
// the host grants a user and the range of a figure. The component asks for
// these rights and keeps its entries in this range; the host grants the
// rights and refuses figures outside the range. Both take them from here.

#include <cstdint>

namespace budget::ledger {

// The right that lets a user maintain account budgets.
inline constexpr std::int32_t kRightMaintainBudgets = 67108864;

// The largest figure a budget may hold, in cents: 9999999999999.99. The
// smallest is its negative.
inline constexpr std::int64_t kMaxFigure = 999'999'999'999'999;

}  // namespace budget::ledger
