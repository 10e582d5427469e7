#pragma once

#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// "Teskel.BudgetUpdate": stores the budget the editor sends.
//
//   Save(props, keyRecord)
//     keyRecord: "FAccountID", "FCurrencyID", "FDetailID", optional "Items"
//     (item class id as text -> item id) and "FBudgetFor", the ObjectList of
//     period records ("FPeriod" and the sixteen limits as texts). Replaces the
//     current year's limits of those periods for the account, currency and
//     item combination in one transaction; a period whose limits are all zero
//     holds no budget afterwards. Answers the budget's new revision. With
//     "FRevision" (the revision the caller read, "FRevision" of the balance
//     dictionary) a budget saved by someone else since is not replaced:
//     kErrBudgetChanged is raised and nothing is written. The same
//     transaction writes the history of every period the save changes.
//     "FOverwrite" true, with "FRevision" set to the revision another user
//     saved after the caller read the budget, replaces that revision on
//     purpose: the history marks the save as an overwrite of it.
//     With "FMovedFrom", a key record without periods naming the same
//     account and currency and the items the figures were read for (and
//     "FRevision", the revision read), the figures move: the same
//     transaction removes the budget of those items for every period of the
//     record, and history shows both.
//   SetBudgetControl(props, accountId, onExceed, warnAt)
//     Sets what an overrun of the account's budget for the current year does
//     (onExceed "stop", "warn" or "ignore"; "" leaves it) and its warning
//     share (warnAt, 0 to 100 percent, 0 for none; -1 leaves it). Only a
//     draft is changed: a submitted or approved budget is refused, saying
//     by whom and when it was moved. Answers the record GetBudgetControl of
//     "Teskel.BudgetInfo" answers.
//
// The session's user ("UserName" in props) must hold the right to maintain
// account budgets; the ledger checks it again inside the save. A refused
// user, a record of the wrong shape, or one the ledger finds wrong (account,
// currency, items, periods, figures) raises a run-time error that says what
// is wrong, and nothing is written.
class BudgetUpdate final : public automation::Dispatch<BudgetUpdate> {
public:
    static constexpr std::string_view className = budget::service::kBudgetUpdate;
    static void describe(automation::Members<BudgetUpdate>& m);
};

}  // namespace host
