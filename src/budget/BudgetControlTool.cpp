// Budget control in the editor: the state of the account's budget for the
// year (a submitted or approved budget is shown read-only with a note naming
// the state, who and when), and the dialog of what an overrun does and the
// warning share.

#include <charconv>
#include <string>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/BudgetControlTool.h"

#include "budget/FrmControl.h"
#include "forms/Toolbar.h"
#include "budget/DialogDesign.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "foundation/KeyDict.h"
#include "forms/Text.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

using automation::Variant;

namespace {

// The texts of the list's choices, in the order of OnExceedWords.
constexpr const char* OnExceedTexts[] = {"停止过账", "警告后过账", "不控制"};

// These texts are shown as given by addTools and serve as the keys that translateTools passes to
// GetLangText.
constexpr const char* ControlBandCaption = "控制";
constexpr const char* ControlToolCaption = "预算控制";
constexpr const char* ControlToolTip = "超支控制与预警比例";

}  // namespace

// ---- the tool ------------------------------------------------------------------

void BudgetControlTool::addTools(forms::Toolbar& bar)
{
    bar.addTool(std::string(ControlTool), ControlToolCaption, ControlToolTip);
    // The tool is registered with the bar first; the band then takes it by name, as its only tool.
    bar.addBand(std::string(ControlBand), ControlBandCaption, forms::BandKind::Normal).addTool(ControlTool);
}

void BudgetControlTool::translateTools(forms::Toolbar& bar)
{
    forms::Band* control = bar.band(ControlBand);
    step([control] { control->setCaption(GetLangText(ControlBandCaption)); });
    // Index 0 is the one tool that addTools puts into this band.
    step([control] { control->tool(0).setCaption(GetLangText(ControlToolCaption)); });
    step([control] { control->tool(0).setToolTip(GetLangText(ControlToolTip)); });
}

bool BudgetControlTool::toolClicked(std::string_view name)
{
    // Any other name answers false, so the caller can offer the click to other tools.
    if (name != ControlTool)
        return false;
    showControlDialog();
    return true;
}

// ---- the state of the budget -------------------------------------------------

void BudgetControlTool::readBudgetControl()
{
    Variant& info = m_editor.budgetInfoService();
    // The service is made on first use and stored back through the editor's reference, so later
    // calls share it. Both Empty and nothing count as not made yet.
    if (info.isEmpty() || info.isNothing())
        info = Variant(automation::createObject(service::kBudgetInfo));
    const Variant control =
        automation::call(info, service::budget_info::kGetBudgetControl, GetPropsString(), m_editor.accountId());
    // Each field is read from the answer's "Value". The share goes through toInt32, so a text or
    // Double share is rounded, and one out of 32-bit range raises Overflow.
    m_budgetState = automation::get(control, "Value", field::kState).toString();
    m_stateBy = automation::get(control, "Value", field::kChangedBy).toString();
    m_stateAt = automation::get(control, "Value", field::kChangedAt).toString();
    m_onExceed = automation::get(control, "Value", field::kOnExceed).toString();
    m_warnAt = automation::get(control, "Value", field::kWarnAt).toInt32();
    if (!budgetLocked())
        return;
    // As for a user without the right: no row to add or delete.
    m_editor.lockRowTools();
}

bool BudgetControlTool::budgetLocked() const
{
    // Only these two states lock; "draft" and any other text leave the budget editable.
    return m_budgetState == "submitted" || m_budgetState == "approved";
}

std::string BudgetControlTool::lockedNote() const
{
    // FillIn puts who into {1} and the local time converted from m_stateAt into {2}.
    const std::string when = localTimeOf(m_stateAt);
    if (m_budgetState == "approved")
        return FillIn(GetLangText("此预算已由 {1} 于 {2} 审批，不能修改；重新打开后才能修改。"), {m_stateBy, when});
    return FillIn(GetLangText("此预算已由 {1} 于 {2} 提交审批，不能修改；撤回或退回后才能修改。"), {m_stateBy, when});
}

// ---- the dialog ----------------------------------------------------------------

void BudgetControlTool::showControlDialog()
{
    // Ends the cell edit first, so a pending cell change is finished before the modal dialog
    // opens.
    m_editor.EndCellEdit();
    // A user without the right, or a locked budget, gets the dialog read-only, and then even OK
    // saves nothing.
    const bool editable = m_editor.mayChange() && !budgetLocked();
    auto dialog = std::make_shared<FrmControl>();
    dialog->showSetting(m_onExceed, m_warnAt, editable);
    // Clearing the tag means that closing the window any way other than OK leaves no "OK" tag.
    dialog->setTag("");
    dialog->showModal();
    // Everything is read before unload. Saving needs the window still loaded, the "OK" tag and an
    // editable dialog.
    const bool chosen = dialog->isLoaded() && dialog->tag() == "OK" && editable;
    const std::string onExceed = dialog->onExceed();
    // btnOkClick sets "OK" only after warnAt has checked out, so the fallback 0 only applies to a
    // dialog that is not saved.
    const int share = dialog->warnAt().value_or(0);
    if (dialog->isLoaded())
        dialog->unload();
    if (!chosen)
        return;
    const Variant update(automation::createObject(service::kBudgetUpdate));
    const Variant control = automation::call(update, service::budget_update::kSetBudgetControl, GetPropsString(),
                                             m_editor.accountId(), onExceed, static_cast<std::int32_t>(share));
    // The answer's own values replace the members, so they hold what the update service stored
    // rather than what was typed.
    m_onExceed = automation::get(control, "Value", field::kOnExceed).toString();
    m_warnAt = automation::get(control, "Value", field::kWarnAt).toInt32();
    m_editor.showStatus(GetLangText("预算控制已保存。"));
}

FrmControl::FrmControl() : forms::Window("frmControl")
{
    // The controls must exist before their events are connected below.
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    btnOk->onClick.connect([this] { handler([this] { btnOkClick(); }); });
    btnCancel->onClick.connect([this] { handler([this] { btnCancelClick(); }); });
}

void FrmControl::design()
{
    designDialog(*this, "预算控制", DesignWidth, DesignHeight);

    lbExceed = add<forms::Label>("lbExceed");
    placeInDialog(*lbExceed, 225, 300, 1080, 180);
    lbExceed->setCaption("超支时：");
    lbExceed->setAutoSize(true);

    cboExceed = add<forms::DropDownList>("cboExceed");
    placeInDialog(*cboExceed, 1380, 240, 2280, 300);
    // Items are added in the order of OnExceedTexts, so a list index means the same entry of
    // OnExceedWords in showSetting and onExceed.
    for (const char* text : OnExceedTexts)
        cboExceed->addItem(text);
    // Index 0 stays selected when showSetting finds no matching word.
    cboExceed->setListIndex(0);
    cboExceed->setAccessibleName("超支时");

    lbWarn = add<forms::Label>("lbWarn");
    placeInDialog(*lbWarn, 225, 840, 1080, 180);
    lbWarn->setCaption("预警比例：");
    lbWarn->setAutoSize(true);

    txtWarn = add<forms::TextBox>("txtWarn");
    placeInDialog(*txtWarn, 1380, 780, 1215, 300);
    txtWarn->setAccessibleName("预警比例");

    lbPercent = add<forms::Label>("lbPercent");
    placeInDialog(*lbPercent, 2670, 840, 270, 180);
    lbPercent->setCaption("(%)");
    lbPercent->setAutoSize(true);

    btnOk = add<forms::CommandButton>("btnOk");
    placeInDialog(*btnOk, 600, 1440, 1005, 300);
    btnOk->setCaption("确定");
    btnOk->setDefault(true);

    btnCancel = add<forms::CommandButton>("btnCancel");
    placeInDialog(*btnCancel, 2160, 1440, 1005, 300);
    btnCancel->setCaption("取消");
}

void FrmControl::formLoad()
{
    // shared_from_this needs the form to be owned by a shared_ptr, as showControlDialog's
    // make_shared does.
    step([this] { ApplyFormFont(automation::Variant(shared_from_this())); });
    step([this] { setCaption(GetLangText("预算控制")); });
    step([this] { lbExceed->setCaption(GetLangText("超支时：")); });
    step([this] { lbWarn->setCaption(GetLangText("预警比例：")); });
    step([this] { lbPercent->setCaption(GetLangText("(%)")); });
    step([this] { btnOk->setCaption(GetLangText("确定")); });
    step([this] { btnCancel->setCaption(GetLangText("取消")); });
    step([this] { cboExceed->setAccessibleName(GetLangText("超支时")); });
    step([this] { txtWarn->setAccessibleName(GetLangText("预警比例")); });
    for (int i = 0; i < cboExceed->listCount(); ++i)
        step([this, i] { cboExceed->setList(i, GetLangText(OnExceedTexts[i])); });
}

void FrmControl::showSetting(std::string_view onExceed, int warnAt, bool editable)
{
    // An unknown onExceed leaves the list at the index 0 set in design.
    for (int i = 0; i < static_cast<int>(std::size(OnExceedWords)); ++i)
        if (OnExceedWords[static_cast<std::size_t>(i)] == onExceed)
            cboExceed->setListIndex(i);
    // A share of 0 or less shows an empty box, which warnAt reads back as 0.
    txtWarn->setText(warnAt > 0 ? std::to_string(warnAt) : std::string());
    cboExceed->setEnabled(editable);
    txtWarn->setLocked(!editable);
}

std::string FrmControl::onExceed() const
{
    // An index outside the list, such as -1 with nothing selected, answers the first word.
    const int i = cboExceed->listIndex();
    return i >= 0 && i < static_cast<int>(std::size(OnExceedWords))
               ? std::string(OnExceedWords[static_cast<std::size_t>(i)])
               : std::string(OnExceedWords[0]);
}

std::optional<int> FrmControl::warnAt() const
{
    // Empty gives 0 and whole digits from 0 to 100 give their value. "50%", "+5", "-1" and "101"
    // give nullopt.
    const std::string text = TrimBlanks(txtWarn->text());
    if (text.empty())
        return 0;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

void FrmControl::btnOkClick()
{
    // An invalid share keeps the dialog open with its tag still empty.
    if (!warnAt()) {
        ShowMessage(GetLangText("预警比例必须是 0 到 100 之间的整数（0 或空白表示不预警）。"));
        return;
    }
    // The tag is set before hiding, since showControlDialog checks it once the modal show ends.
    setTag("OK");
    hide();
}

void FrmControl::btnCancelClick()
{
    // Any tag other than "OK" counts as not chosen.
    setTag("CANCEL");
    hide();
}

}  // namespace budget
