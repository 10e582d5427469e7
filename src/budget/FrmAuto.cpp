/*
 * Builds the automatic compile dialog and hands back the person's choice through the window's tag.
 * design places the controls with their Chinese design texts, and formLoad puts the same texts
 * into the session language once the window loads. OK checks the percentage before it sets the tag
 * to "OK" and hides the window; Cancel sets "CANCEL" and hides it. The caller then reads the tag
 * and the entries. frmAuto and unloadFrmAuto reach the one instance through DialogHolder.
 */
#include "budget/FrmAuto.h"

#include <algorithm>
#include <functional>

#include "budget/DialogDesign.h"
#include "forms/DialogHolder.h"
#include "forms/Text.h"
#include "lang/LangText.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {

std::shared_ptr<FrmAuto> frmAuto()
{
    return forms::DialogHolder<FrmAuto>::current();
}

void unloadFrmAuto()
{
    forms::DialogHolder<FrmAuto>::release();
}

// design runs before the handlers are connected, because each handler refers to a control that
// design creates.
FrmAuto::FrmAuto() : forms::Window("frmAuto")
{
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    helpOnF1(*this);
    btnOk->onClick.connect([this] { handler([this] { btnOkClick(); }); });
    btnCancel->onClick.connect([this] { handler([this] { btnCancelClick(); }); });
}

void FrmAuto::design()
{
    designDialog(*this, "自动编制预算", DesignWidth, DesignHeight);

    Frame1 = add<forms::Frame>("Frame1");
    placeInDialog(*Frame1, 135, 60, 3285, 1365);
    Frame1->setCaption("数据来源");

    // The option buttons sit in the frame; their places are the dialog's,
    // less the frame's.
    OptB1 = add<forms::OptionButton>("OptB1", Frame1.get());
    // The dialog's left of 660, less the frame's 135, puts OptB1 525 twips into the frame; the top
    // works the same way, 360 less 60.
    placeInDialog(*OptB1, 660 - 135, 360 - 60, 1965, 345);
    OptB1->setCaption("上年实际数");
    // Last year's actual figures are the source chosen when the dialog first loads.
    OptB1->setValue(true);

    OptB2 = add<forms::OptionButton>("OptB2", Frame1.get());
    placeInDialog(*OptB2, 660 - 135, 840 - 60, 1935, 345);
    OptB2->setCaption("上年预算数");

    Label1 = add<forms::Label>("Label1");
    placeInDialog(*Label1, 225, 1680, 720, 180);
    Label1->setCaption("比例数：");
    Label1->setAutoSize(true);

    txtPer = add<forms::TextBox>("txtPer");
    placeInDialog(*txtPer, 1050, 1650, 1215, 300);
    txtPer->setText("0");
    txtPer->setAccessibleName("比例数");

    Label2 = add<forms::Label>("Label2");
    placeInDialog(*Label2, 2340, 1680, 270, 180);
    Label2->setCaption("(%)");
    Label2->setAutoSize(true);

    btnOk = add<forms::CommandButton>("btnOk");
    placeInDialog(*btnOk, 390, 2100, 1005, 300);
    btnOk->setCaption("确定");
    btnOk->setDefault(true);

    btnCancel = add<forms::CommandButton>("btnCancel");
    placeInDialog(*btnCancel, 1800, 2100, 1005, 300);
    btnCancel->setCaption("取消");
}

void FrmAuto::formLoad()
{
    setKeyPreview(true);
    step([this] { ApplyFormFont(automation::Variant(shared_from_this())); });
    step([this] { setCaption(GetLangText("自动编制预算")); });
    step([this] { btnCancel->setCaption(GetLangText("取消")); });
    step([this] { btnOk->setCaption(GetLangText("确定")); });
    step([this] { Frame1->setCaption(GetLangText("数据来源")); });
    step([this] { OptB2->setCaption(GetLangText("上年预算数")); });
    step([this] { OptB1->setCaption(GetLangText("上年实际数")); });
    step([this] { Label2->setCaption(GetLangText("(%)")); });
    step([this] { Label1->setCaption(GetLangText("比例数：")); });
    step([this] { txtPer->setAccessibleName(GetLangText("比例数")); });
}

void FrmAuto::btnOkClick()
{
    const std::string& text = txtPer->text();
    // The number check comes first, so the length rule below only ever sees a number.
    if (!readTypedNumber(text)) {
        ShowMessage(GetLangText("比例数必须为数字。"));
        return;
    }
    // Length is counted after trimming blanks: " 12.5 " counts 4 and passes, while "1234567890"
    // counts 10 and is refused.
    if (forms::text::length(TrimBlanks(text)) > MaxPercentageLength) {
        ShowMessage(GetLangText("比例数超出范围。"));
        return;
    }
    // hide rather than unload keeps the window and its entries for the next compile.
    setTag("OK");
    hide();
}

void FrmAuto::btnCancelClick()
{
    setTag("CANCEL");
    hide();
}

}  // namespace budget
