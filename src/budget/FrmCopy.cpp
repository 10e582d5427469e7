#include "budget/FrmCopy.h"

#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {

namespace {

const forms::FontInfo CopyDialogFont{"宋体", 9, false, false, false, 134};

}  // namespace

FrmCopy::FrmCopy() : forms::Window("frmCopy")
{
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    onKeyDown.connect([](int& key, int& /*shift*/) {
        handler([&] { ShowHelpOnKey(static_cast<std::int16_t>(key), BudgetHelpTopic, "", 0, "", 0); });
    });
    btnOk->onClick.connect([this] { handler([this] { btnOkClick(); }); });
    btnCancel->onClick.connect([this] {
        setTag("CANCEL");
        hide();
    });
}

void FrmCopy::design()
{
    setCaption("复制其他预算");
    move(0, 0, DesignWidth, DesignHeight);
    setStartPosition(forms::StartPosition::CenterScreen);
    setBorderStyle(forms::WindowBorder::FixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setFont(CopyDialogFont);

    const auto place = [](forms::Control& c, int left, int top, int width, int height) {
        c.move(left, top, width, height);
        c.setFont(CopyDialogFont);
    };
    const auto label = [&](std::shared_ptr<forms::Label>& l, const char* name, const char* caption, int top) {
        l = add<forms::Label>(name);
        place(*l, 180, top + 45, 1650, 240);
        l->setCaption(caption);
    };
    label(lblKind, "lblKind", "复制来源：", 180);
    cboKind = add<forms::DropDownList>("cboKind");
    place(*cboKind, 1920, 180, 4500, 300);
    label(lblRow, "lblRow", "核算项目组合：", 630);
    cboRow = add<forms::DropDownList>("cboRow");
    place(*cboRow, 1920, 630, 4500, 300);
    label(lblYear, "lblYear", "年度：", 1080);
    txtYear = add<forms::TextBox>("txtYear");
    place(*txtYear, 1920, 1080, 1200, 300);
    label(lblAccount, "lblAccount", "科目代码：", 1530);
    txtAccount = add<forms::TextBox>("txtAccount");
    place(*txtAccount, 1920, 1530, 2000, 300);
    label(lblPer, "lblPer", "比例数：", 1980);
    txtPer = add<forms::TextBox>("txtPer");
    place(*txtPer, 1920, 1980, 1200, 300);
    txtPer->setText("100");

    btnOk = add<forms::CommandButton>("btnOk");
    place(*btnOk, 1920, 2610, 1005, 315);
    btnOk->setCaption("确定");
    btnOk->setDefault(true);
    btnCancel = add<forms::CommandButton>("btnCancel");
    place(*btnCancel, 3260, 2610, 1005, 315);
    btnCancel->setCaption("取消");
}

void FrmCopy::formLoad()
{
    setKeyPreview(true);
    step([this] { ApplyFormFont(automation::Variant(shared_from_this())); });
    step([this] { setCaption(GetLangText("复制其他预算")); });
    step([this] { lblKind->setCaption(GetLangText("复制来源：")); });
    step([this] { lblRow->setCaption(GetLangText("核算项目组合：")); });
    step([this] { lblYear->setCaption(GetLangText("年度：")); });
    step([this] { lblAccount->setCaption(GetLangText("科目代码：")); });
    step([this] { lblPer->setCaption(GetLangText("比例数：")); });
    step([this] { btnOk->setCaption(GetLangText("确定")); });
    step([this] { btnCancel->setCaption(GetLangText("取消")); });
}

void FrmCopy::btnOkClick()
{
    if (!readTypedNumber(txtPer->text())) {
        ShowMessage(GetLangText("比例数必须为数字。"));
        return;
    }
    setTag("OK");
    hide();
}

}  // namespace budget
