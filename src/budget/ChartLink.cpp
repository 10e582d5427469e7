// The budget-against-actual chart: the host draws it in a window of its own
// through its chart service; the editor tells the service what it shows.

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/ChartLink.h"

#include "forms/Toolbar.h"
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

namespace {

constexpr const char* ChartCaption = "预算执行图";
constexpr const char* ChartToolTip = "预算与实际对比图 (F11)";

}  // namespace

// Adds the tool with its untranslated caption and tooltip; translateTools later swaps in the
// session-language texts, finding the tool by ChartTool.
void ChartLink::addTools(forms::Toolbar& bar)
{
    bar.addTool(std::string(ChartTool), ChartCaption, ChartToolTip);
}

void ChartLink::addToBand(forms::Band& band)
{
    band.addTool(ChartTool);
}

void ChartLink::translateTools(forms::Band& band)
{
    step([&] { band.findTool(ChartTool)->setCaption(GetLangText(ChartCaption)); });
    step([&] { band.findTool(ChartTool)->setToolTip(GetLangText(ChartToolTip)); });
}

bool ChartLink::toolClicked(std::string_view name)
{
    // Another tool's click is left to the caller.
    if (name != ChartTool)
        return false;
    ShowChart();
    return true;
}

bool ChartLink::keyPressed(int& keyCode, int shift)
{
    // A shifted F11 is not taken and keeps its key code.
    if (keyCode != ChartKey || shift != 0)
        return false;
    keyCode = 0;
    ShowChart();
    return true;
}

void ChartLink::ShowChart()
{
    // A row without a key only gets the status note; no service is created for it.
    const auto key = m_editor.BalanceKey();
    if (!key) {
        m_editor.showStatus(GetLangText("本行还没有核算项目，没有可以对比的数据"));
        return;
    }
    // Empty and Nothing both mean the service is not made yet; when creation throws, it stays so
    // and the next ShowChart tries again.
    if (m_service.isEmpty() || m_service.isNothing()) {
        try {
            m_service = Variant(automation::createObject(service::kBudgetChart));
        } catch (const automation::Error&) {
            // A host without a chart window: the editor works on without it.
            m_editor.showStatus(GetLangText("本系统没有预算执行图"));
            return;
        }
    }
    Variant record(key);
    // The chart gets the session's property string, the key by reference and the current year from
    // the system profile.
    const Variant year = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear);
    automation::call(m_service, service::budget_chart::kShowChart, GetPropsString(), ByRef(record), year);
}

void ChartLink::FollowChart()
{
    // FollowChart never creates the service, so until ShowChart has made it, switching rows costs
    // no host call; a row without a key leaves the chart as it was.
    if (m_service.isEmpty() || m_service.isNothing())
        return;
    const auto key = m_editor.BalanceKey();
    if (!key)
        return;
    Variant record(key);
    const Variant year = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear);
    automation::call(m_service, service::budget_chart::kFollowChart, GetPropsString(), ByRef(record), year);
}

}  // namespace budget
