// The budget-against-actual chart: the host draws it in a window of its own
// through its chart service; the editor tells the service what it shows.

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/FrmBudget.h"
#include "contract/Services.h"
#include "routines/Steps.h"
#include "foundation/KeyDict.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

using automation::ByRef;
using automation::Variant;

void FrmBudget::ShowChart()
{
    const auto key = BalanceKey();
    if (!key) {
        LBMsg->setCaption(GetLangText("本行还没有核算项目，没有可以对比的数据"));
        return;
    }
    if (ChartSvc.isEmpty() || ChartSvc.isNothing()) {
        try {
            ChartSvc = Variant(automation::createObject(service::kBudgetChart));
        } catch (const automation::Error&) {
            // A host without a chart window: the editor works on without it.
            LBMsg->setCaption(GetLangText("本系统没有预算执行图"));
            return;
        }
    }
    Variant record(key);
    const Variant year = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear);
    automation::call(ChartSvc, service::budget_chart::kShowChart, GetPropsString(), ByRef(record), year);
}

void FrmBudget::FollowChart()
{
    if (ChartSvc.isEmpty() || ChartSvc.isNothing())
        return;
    const auto key = BalanceKey();
    if (!key)
        return;
    Variant record(key);
    const Variant year = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear);
    automation::call(ChartSvc, service::budget_chart::kFollowChart, GetPropsString(), ByRef(record), year);
}

}  // namespace budget
