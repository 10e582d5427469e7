#pragma once

// The records the budget services exchange with the editor, turned into the
// store's terms and back.

#include <optional>
#include <string_view>
#include <vector>

#include "automation/Object.h"
#include "store/BudgetControl.h"
#include "store/BudgetHistory.h"
#include "store/BudgetRecord.h"
#include "store/Types.h"

namespace host {

// Reads a key record (a KeyDict): "FAccountID" and "FCurrencyID" whole
// numbers, "FDetailID" a whole number when present, "Items" when present a
// KeyDict of item class id (text) -> item id (whole number). withPeriods
// also reads the period list under "FBudgetFor": an ObjectList of KeyDicts,
// each with a whole "FPeriod" and the sixteen figure fields as texts. A whole
// number is a 16- or 32-bit integer or a double without fraction. Keys the
// record does not need are ignored.
//
// "FRevision", when present, is the revision of the budget the caller read
// (a whole number of 0 or more).
//
// A record of another shape (not a KeyDict, a key missing, a value of the
// wrong type) raises kErrBadRecord naming every fault found. Whether the
// ids and figures make sense is the ledger's to check.
store::KeyRecord keyRecordOf(const automation::Variant& record, bool withPeriods, std::string_view source);

// The record of the budget that a save moves away from ("FMovedFrom" of
// record, a key record without periods): the same account and currency as
// saved, other items, and a period record of zeros for each period of saved,
// so that saving it removes that budget. Nothing when record moves nothing
// (no "FMovedFrom", or the same items). Another account or currency, or a
// record of the wrong shape, raises kErrBadRecord.
std::optional<store::KeyRecord> movedFromRecordOf(const automation::Variant& record, const store::KeyRecord& saved,
                                                  std::string_view source);

// An ObjectList of combinations, each an ObjectList of KeyDict item records
// ("FItemClassID", "FItemClassNumber", "FItemID", "FNumber", "FName").
automation::ObjectRef combinationList(const std::vector<store::Combination>& combinations);

// The balance dictionary: "b1" .. "b22", each a KeyDict of the periods'
// amounts as doubles, "j" in the original currency and "jb" in local
// currency, for every period j of the year; and "FRevision", the revision of
// the budget of exactly the account, currency and items asked for (0: never
// saved), which a save sends back to show what it replaces.
automation::ObjectRef balanceDictionary(const store::Figures& figures);

// A KeyDict of who last saved a budget: "FRevision" (0: never saved),
// "FUserName", "FSavedAt" (UTC, "2025-03-04T05:06:07.089Z") and "FClient".
automation::ObjectRef revisionRecord(const store::BudgetRevision& revision);

// A KeyDict of the state and overrun setting of an account's budget for a
// year: "FYear", "FState", "FChangedBy", "FChangedAt", "FOnExceed" and
// "FWarnAt" (0: no warning share).
automation::ObjectRef controlRecord(const store::BudgetControl& control);

}  // namespace host
