#pragma once

#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// "Mirrow.SecurityInfo": whether the session's user may use a function.
//
//   AccessCheck(props, objectType, objectId, right [, raiseOnRefusal [, functionName]])
//     props: the session's properties string, whose "UserName" entry names
//     the user. objectType and objectId (16-bit; callers pass 0, 0) would
//     narrow the check to one object; this ledger grants rights for the whole
//     ledger only, so they do not change the answer. right: the 32-bit right
//     asked for (kRightMaintainBudgets: maintain account budgets). Answers true when the
//     user is a user of the ledger holding the right. Otherwise, with
//     raiseOnRefusal true (the default) it raises kErrAccessDenied naming the
//     user, the right and functionName (the refused function as the user
//     knows it, e.g. "科目预算设置"); with false it answers false.
class SecurityInfo final : public automation::Dispatch<SecurityInfo> {
public:
    static constexpr std::string_view className = budget::service::kSecurityInfo;
    static void describe(automation::Members<SecurityInfo>& m);
};

}  // namespace host
