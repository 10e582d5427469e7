#pragma once

// What the component and the host that keeps the ledger agree on: the rights
// the host grants a user, the range of a figure, the run-time error numbers
// of the ledger's services and the eight budget limits of a period with the
// names of their fields. The component asks for these rights, keeps its
// entries in this range, names the limits' fields in the records it sends and
// reads the errors it gets back; the host grants the rights, refuses figures
// outside the range and raises these errors. Both take them from here and
// from nowhere else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace budget::ledger {

// The right that lets a user maintain account budgets.
inline constexpr std::int32_t kRightMaintainBudgets = 67108864;
// The right that lets a user manage the ledger's users and their rights
// (hexadecimal 8000000, the bit beside the budget right). The component never
// asks for it; the host's user commands do.
inline constexpr std::int32_t kRightManageUsers = 134217728;
// The right that lets a user approve budgets: send a submitted budget back,
// approve it, and reopen an approved one (hexadecimal 10000000). The
// component never asks for it; the host's approval commands do.
inline constexpr std::int32_t kRightApproveBudgets = 268435456;
// The right that lets a user record postings, one by one or by an import of
// postings (hexadecimal 20000000). The component never asks for it; the
// host's posting commands do.
inline constexpr std::int32_t kRightPost = 536870912;

// The largest figure a budget may hold, in cents: 9999999999999.99. The
// smallest is its negative.
inline constexpr std::int64_t kMaxFigure = 999'999'999'999'999;

// The run-time error numbers the ledger's services raise, in the range that
// automation sets aside for application errors (0x80040000 + n). The
// component tells a person about them in words of its own.
inline constexpr std::int32_t kErrorBase = static_cast<std::int32_t>(0x80040000u);
inline constexpr std::int32_t kErrNoLedger = kErrorBase + 1001;      // the host has no ledger open
inline constexpr std::int32_t kErrInvalidData = kErrorBase + 1002;   // a record breaks a rule of the ledger
inline constexpr std::int32_t kErrNotFound = kErrorBase + 1003;      // no such account, currency, item ...
inline constexpr std::int32_t kErrAccessDenied = kErrorBase + 1004;  // an unknown user, or one without the right
inline constexpr std::int32_t kErrDatabase = kErrorBase + 1005;      // the database failed
inline constexpr std::int32_t kErrBadRecord = kErrorBase + 1006;     // a key record of the wrong shape
inline constexpr std::int32_t kErrImportFailed = kErrorBase + 1007;  // a file read into the ledger was refused
// A save of a budget that another save changed after the editor read it:
// the description names who saved it and when, and nothing was written. The
// editor then asks the budget information service who saved it and offers
// to read it again.
inline constexpr std::int32_t kErrBudgetChanged = kErrorBase + 1008;
// A file the host was asked to write could not be written; the description
// names it and why, and nothing of it was left behind.
inline constexpr std::int32_t kErrFileNotWritten = kErrorBase + 1009;
inline constexpr std::int32_t kErrUnexpected = kErrorBase + 1099;  // any other failure of the store

// The eight budget limits of a period, in the order of the period record.
enum class Limit {
    Budget,         // highest budgeted balance
    MinBudget,      // lowest budgeted balance
    BudgetDebit,    // highest budgeted debit amount of the period
    BudgetCredit,   // highest budgeted credit amount of the period
    SingMaxDebit,   // highest single-entry debit
    SingMinDebit,   // lowest single-entry debit
    SingMaxCredit,  // highest single-entry credit
    SingMinCredit,  // lowest single-entry credit
};
inline constexpr std::size_t kLimitCount = 8;

// The local-currency field name of each limit in the records of a budget;
// the original-currency field adds kOriginalSuffix ("FBudget",
// "FBudgetFor").
inline constexpr std::array<std::string_view, kLimitCount> kLimitFieldNames = {
    "FBudget",       "FMinBudget",    "FBudgetDebit",   "FBudgetCredit",
    "FSingMaxDebit", "FSingMinDebit", "FSingMaxCredit", "FSingMinCredit",
};
inline constexpr std::string_view kOriginalSuffix = "For";

}  // namespace budget::ledger
