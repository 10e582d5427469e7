#pragma once

// What the component and the host that keeps the ledger agree on: the rights
// the host grants a user and the range of a figure. The component asks for
// these rights and keeps its entries in this range; the host grants the
// rights and refuses figures outside the range. Both take them from here.

#include <cstdint>

namespace budget::ledger {

// The right that lets a user maintain account budgets.
inline constexpr std::int32_t kRightMaintainBudgets = 67108864;
// The right that lets a user manage the ledger's users and their rights
// (hexadecimal 8000000, the bit beside the budget right). The component never
// asks for it; the host's user commands do.
inline constexpr std::int32_t kRightManageUsers = 134217728;

// The run-time error number with which the host refuses to save a budget
// that another save changed after the editor read it (0x80040000 + 1008,
// among the host's application errors). The editor then asks the budget
// information service who saved it and offers to read it again.
inline constexpr std::int32_t kErrBudgetChanged = static_cast<std::int32_t>(0x80040000u + 1008u);

// The largest figure a budget may hold, in cents: 9999999999999.99. The
// smallest is its negative.
inline constexpr std::int64_t kMaxFigure = 999'999'999'999'999;

// The run-time error numbers the ledger's services raise, in the range set
// aside for application errors, that the component tells a person about in
// words of its own.
inline constexpr std::int32_t kErrorBase = static_cast<std::int32_t>(0x80040000u);
inline constexpr std::int32_t kErrNoLedger = kErrorBase + 1001;      // the host has no ledger open
inline constexpr std::int32_t kErrInvalidData = kErrorBase + 1002;   // a record breaks a rule of the ledger
inline constexpr std::int32_t kErrNotFound = kErrorBase + 1003;      // no such account, currency, item ...
inline constexpr std::int32_t kErrAccessDenied = kErrorBase + 1004;  // an unknown user, or one without the right
inline constexpr std::int32_t kErrDatabase = kErrorBase + 1005;      // the database failed
inline constexpr std::int32_t kErrBadRecord = kErrorBase + 1006;     // a key record of the wrong shape

}  // namespace budget::ledger
