// A person's words for the failures of the ledger's services.

#include "automation/Error.h"
#include "contract/LedgerRules.h"
#include "lang/LangText.h"

namespace budget {

// Every number, including 51 from reportInternalError, goes through GetLangText on each call, so
// the sentence follows the session language; invalid data and a bad record share one sentence, and
// any number not listed falls to the default.
std::string ErrorSentence(std::int32_t number)
{
    switch (number) {
    case ledger::kErrNoLedger:
        return GetLangText("没有打开的账套，请重新登录后再试。");
    case ledger::kErrInvalidData:
    case ledger::kErrBadRecord:
        return GetLangText("账套不接受这些数据，数据没有保存。");
    case ledger::kErrNotFound:
        return GetLangText("账套中找不到所需的记录，可能已被他人删除。");
    case ledger::kErrAccessDenied:
        return GetLangText("您没有执行此操作的权限。");
    case ledger::kErrDatabase:
        return GetLangText("账套数据库出错，请稍后再试；问题仍在时请联系系统管理员。");
    case automation::err::CannotCreateObject:
        return GetLangText("找不到所需的账套服务，请联系系统管理员。");
    default:
        return GetLangText("操作未能完成，请联系系统管理员。");
    }
}

}  // namespace budget
