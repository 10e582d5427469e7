#pragma once

#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// "Teskel.BudgetInfo": the figures the budget editor shows.
//
//   GetBudgetItem(props, accountId, currencyId)
//     The item combinations that hold a budget of the current year for the
//     account in the currency (0: in any currency): an ObjectList of
//     combinations, each an ObjectList of KeyDict item records
//     ("FItemClassID", "FItemClassNumber", "FItemID", "FNumber", "FName") in
//     the account's class order; empty when there are none.
//   GetBudgetBalance(props, keyRecord)
//     The 22 measures of every period of the current year for the key
//     record's "FAccountID", "FCurrencyID" and optional "Items" (postings and
//     budgets of every combination holding all the class -> item pairs
//     given; with "FYear", of that year and the year before it): a KeyDict
//     "b1" .. "b22", each a KeyDict with "j" (original
//     currency; local for currency 0) and "jb" (local currency) for every
//     period j, as doubles of exact cents. A summary account adds its detail
//     accounts. The record is left as it was.
//   GetBudgetRevision(props, keyRecord)
//     Who last saved the budget of exactly the record's account, currency and
//     items this year: a KeyDict "FRevision" (0: never saved), "FUserName",
//     "FSavedAt" (UTC) and "FClient".
//   CheckPosting(props, postingRecord)
//     Checks a posting against the limits of its period, and the balance
//     limits of the later periods of its year, without writing it.
//     postingRecord: "FAccountID", "FCurrencyID", optional "Items" (as in the
//     key record), optional "FYear" (default: the current year), "FPeriod",
//     "FSide" ("D" or "C") and "FAmount" (in the posting's currency, a
//     number or its text). Answers a KeyDict: "FLocalAmount" (double) and
//     "Breaks", an ObjectList with a KeyDict per broken limit: "FLimit" (the
//     period record's field, "FSingMaxDebitFor" for the original currency),
//     "FScope" ("combination" or "account"), "FPeriod" (the period whose
//     limit breaks: the posting's, or a later one whose balance it moves),
//     "FLimitValue", "FActual" (doubles) and "FText" (what is broken, in
//     words).
//   GetProfiles(props)
//     The named spread profiles of the ledger, by name: an ObjectList of
//     KeyDict "FName" and "FShares", an ObjectList of the percentage of each
//     period of the year (doubles, adding up to 100 within 0.01).
//   GetBudgetControl(props, accountId)
//     The state of the account's budget for the current year and what an
//     overrun of it does: a KeyDict "FYear", "FState" ("draft", "submitted"
//     or "approved"), "FChangedBy" and "FChangedAt" (who moved it into that
//     state and when, UTC; empty for a draft never moved), "FOnExceed"
//     ("stop", "warn" or "ignore") and "FWarnAt" (the warning share in
//     percent, 0 for none). Only a draft can be changed.
// props is the session's properties string; reading needs no right.
class BudgetInfo final : public automation::Dispatch<BudgetInfo> {
public:
    static constexpr std::string_view className = budget::service::kBudgetInfo;
    static void describe(automation::Members<BudgetInfo>& m);
};

}  // namespace host
