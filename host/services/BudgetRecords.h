#pragma once

// The records the budget services exchange with the editor, turned into the
// store's terms and back.

#include <string_view>
#include <vector>

#include "automation/Object.h"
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
// A record of another shape (not a KeyDict, a key missing, a value of the
// wrong type) raises err::BadRecord naming every fault found. Whether the
// ids and figures make sense is the ledger's to check.
store::KeyRecord keyRecordOf(const automation::Variant& record, bool withPeriods, std::string_view source);

// An ObjectList of combinations, each an ObjectList of KeyDict item records
// ("FItemClassID", "FItemClassNumber", "FItemID", "FNumber", "FName").
automation::ObjectRef combinationList(const std::vector<store::Combination>& combinations);

// The balance dictionary: "b1" .. "b22", each a KeyDict of the periods'
// amounts as doubles, "j" in the original currency and "jb" in local
// currency, for every period j of the year.
automation::ObjectRef balanceDictionary(const store::Figures& figures);

}  // namespace host
