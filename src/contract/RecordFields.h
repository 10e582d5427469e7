#pragma once

// The names of the fields of the records that the component and the host's
// services pass each other late-bound (KeyDicts, and the recordsets of the
// GL data service). Neither side's compiler sees the other read them, so
// both take every name from here: a name written twice would let a rename
// build and fail only when the other program runs. The limits of a period
// record are named in LedgerRules.h (kLimitFieldNames, kOriginalSuffix).

#include <string>
#include <string_view>

namespace budget::field {

// The key record: which budget the editor means. It goes to every budget
// service (read, save, revision, chart). Items maps the item class id as
// text to the item id.
inline constexpr std::string_view kAccountID = "FAccountID";
inline constexpr std::string_view kCurrencyID = "FCurrencyID";
inline constexpr std::string_view kDetailID = "FDetailID";
inline constexpr std::string_view kItems = "Items";
// The year read, when not the current one.
inline constexpr std::string_view kYear = "FYear";
// The revision of the budget the editor read; also in the balance
// dictionary and the revision record.
inline constexpr std::string_view kRevision = "FRevision";
// A save that replaces on purpose the revision another user saved.
inline constexpr std::string_view kOverwrite = "FOverwrite";
// The key record, without periods, of the budget a save moves away from.
inline constexpr std::string_view kMovedFrom = "FMovedFrom";
// The ObjectList of period records a save stores.
inline constexpr std::string_view kBudgetFor = "FBudgetFor";

// A period record: its period and the sixteen limits (LedgerRules.h).
inline constexpr std::string_view kPeriod = "FPeriod";

// The balance dictionary: measure i (1 .. 22) under "b" + i, a KeyDict of
// the periods' amounts, period j under "j" in the original currency and
// "j" + "b" in local currency; and kRevision.
inline constexpr std::string_view kMeasurePrefix = "b";
inline constexpr std::string_view kLocalPeriodSuffix = "b";

inline std::string measureKey(int measure)
{
    return std::string(kMeasurePrefix) + std::to_string(measure);
}

inline std::string periodKey(int period, bool local)
{
    return std::to_string(period) + std::string(local ? kLocalPeriodSuffix : std::string_view());
}

// An item record: one item of a combination (the budget information
// service's combinations, the item dialog's entries). kItemClassID,
// kNumber and kName also name the fields of the item class recordsets of
// the GL data service, which find a field without regard to case.
inline constexpr std::string_view kItemClassID = "FItemClassID";
inline constexpr std::string_view kItemClassNumber = "FItemClassNumber";
inline constexpr std::string_view kItemID = "FItemID";
inline constexpr std::string_view kNumber = "FNumber";
inline constexpr std::string_view kName = "FName";

// The revision record: who last saved a budget (and kRevision).
inline constexpr std::string_view kUserName = "FUserName";
inline constexpr std::string_view kSavedAt = "FSavedAt";
inline constexpr std::string_view kClient = "FClient";

// The control record: the state of an account's budget for a year (kYear)
// and what an overrun of it does.
inline constexpr std::string_view kState = "FState";
inline constexpr std::string_view kChangedBy = "FChangedBy";
inline constexpr std::string_view kChangedAt = "FChangedAt";
inline constexpr std::string_view kOnExceed = "FOnExceed";
inline constexpr std::string_view kWarnAt = "FWarnAt";

// A named spread profile: kName and the percentage of each period.
inline constexpr std::string_view kShares = "FShares";

// The summary of a budget file checked or imported: the rows of the file,
// the rows that differ from the ledger, the periods new, changed and
// removed among them, the budgets they belong to and the list of those
// budgets, each with its account, currency, items, year (kYear), periods
// and its own new, changed and removed.
inline constexpr std::string_view kRows = "FRows";
inline constexpr std::string_view kPeriods = "FPeriods";
inline constexpr std::string_view kNew = "FNew";
inline constexpr std::string_view kChanged = "FChanged";
inline constexpr std::string_view kRemoved = "FRemoved";
inline constexpr std::string_view kBudgets = "FBudgets";
inline constexpr std::string_view kList = "FList";
inline constexpr std::string_view kAccount = "FAccount";
inline constexpr std::string_view kCurrency = "FCurrency";
inline constexpr std::string_view kItemPairs = "FItems";
inline constexpr std::string_view kPeriodList = "FPeriodList";

// A table the files service writes: its sheet, title lines, headings, rows
// and totals line.
inline constexpr std::string_view kSheet = "Sheet";
inline constexpr std::string_view kTitle = "Title";
inline constexpr std::string_view kColumns = "Columns";
inline constexpr std::string_view kTableRows = "Rows";
inline constexpr std::string_view kTotals = "Totals";

}  // namespace budget::field
