#pragma once

#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"
#include "store/Types.h"

namespace host {

// "Corvane.GLData": the ledger's master data, read from the open ledger at
// every call (nothing is cached, so a change of the ledger shows at once).
// Ids go in and come out as 32-bit integers; "nothing" is an empty object
// reference.
//
//   GetAccount(key)        key: an account number (text) or an account id
//                          (number); the account, or nothing for a key the
//                          ledger does not know. The account object reads
//                          AccountID, Number, Name, FullName, Detail (a detail
//                          account), DetailID (0 without item classes, else
//                          the account id), CurrencyID (0: all currencies),
//                          ParentID and ItemClassCount.
//   GetAccountFullName(id) the full name, parents first, joined by "_".
//   GetCurrency(id)        CurrencyID, Number, Name, Operator ("*" or "/")
//                          and ExchangeRate as the ledger keeps it: local =
//                          original * rate for "*", original / rate for "/".
//   GetItem(classId [, itemId] [, code])
//                          the item of the class with that code, or with
//                          that id when no code is given; nothing when there
//                          is none. Reads ItemID, ItemClassID, Number, Name,
//                          Detail (a detail item) and ParentID.
//   GetAccountItem(id)     a recordset of the account's item classes in the
//                          account's order: FITEMCLASSID, FNUMBER, FNAME.
//   GetItemClass(id)       ItemClassID, Number, Name.
//   ItemClassSet           an object whose Recordset lists every item class
//                          by id: FITEMCLASSID, FNumber, FName. The same
//                          recordset answers every read of that object, so
//                          callers walk a Clone of it.
//   SystemProfile          GLGetPeriodCount() and GLGetCurrentYear() of the
//                          ledger's fiscal set-up.
// An unknown account, currency or item class id raises kErrNotFound (items
// and account keys answer nothing instead, as a typed code may name nothing).
class GLData final : public automation::Dispatch<GLData> {
public:
    static constexpr std::string_view className = budget::service::kGLData;
    static void describe(automation::Members<GLData>& m);

    // The item object that GetItem answers, for the other ledger views.
    static automation::ObjectRef itemObject(store::Item item);
};

}  // namespace host
