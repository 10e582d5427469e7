#include "budget/FrmAuto.h"

#include <algorithm>
#include <functional>

#include "automation/NumberLocale.h"
#include "budget/Steps.h"
#include "forms/Text.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {

namespace {

const forms::FontInfo DialogFont{"宋体", 9, false, false, false, 134};

std::shared_ptr<FrmAuto>& dialogSlot()
{
    static std::shared_ptr<FrmAuto> dialog;
    return dialog;
}

void handler(const std::function<void()>& body)
{
    try {
        body();
    } catch (const automation::Error& e) {
        ReportError(e);
    }
}

}  // namespace

std::shared_ptr<FrmAuto> frmAuto()
{
    auto& slot = dialogSlot();
    if (!slot || !slot->isLoaded())
        slot = std::make_shared<FrmAuto>();
    return slot;
}

void unloadFrmAuto()
{
    auto dialog = std::move(dialogSlot());
    dialogSlot().reset();
    if (dialog && dialog->isLoaded())
        dialog->unload();
}

FrmAuto::FrmAuto() : forms::Window("frmAuto")
{
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    onKeyDown.connect([](int& key, int& /*shift*/) {
        handler([&] { ShowHelpOnKey(static_cast<std::int16_t>(key), BudgetHelpTopic, "", 0, "", 0); });
    });
    btnOk->onClick.connect([this] { handler([this] { btnOkClick(); }); });
    btnCancel->onClick.connect([this] { handler([this] { btnCancelClick(); }); });
}

void FrmAuto::design()
{
    setCaption("自动编制预算");
    move(0, 0, DesignWidth, DesignHeight);
    setStartPosition(forms::StartPosition::CenterScreen);
    setBorderStyle(forms::WindowBorder::FixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setFont(DialogFont);

    const auto place = [](forms::Control& c, int left, int top, int width, int height) {
        c.move(left, top, width, height);
        c.setFont(DialogFont);
    };

    Frame1 = add<forms::Frame>("Frame1");
    place(*Frame1, 135, 60, 3285, 1365);
    Frame1->setCaption("数据来源");

    // The option buttons sit in the frame; their places are the dialog's,
    // less the frame's.
    OptB1 = add<forms::OptionButton>("OptB1", Frame1.get());
    place(*OptB1, 660 - 135, 360 - 60, 1965, 345);
    OptB1->setCaption("上年实际数");
    OptB1->setValue(true);

    OptB2 = add<forms::OptionButton>("OptB2", Frame1.get());
    place(*OptB2, 660 - 135, 840 - 60, 1935, 345);
    OptB2->setCaption("上年预算数");

    Label1 = add<forms::Label>("Label1");
    place(*Label1, 225, 1680, 720, 180);
    Label1->setCaption("比例数：");
    Label1->setAutoSize(true);

    txtPer = add<forms::TextBox>("txtPer");
    place(*txtPer, 1050, 1650, 1215, 300);
    txtPer->setText("0");

    Label2 = add<forms::Label>("Label2");
    place(*Label2, 2340, 1680, 270, 180);
    Label2->setCaption("(%)");
    Label2->setAutoSize(true);

    btnOk = add<forms::CommandButton>("btnOk");
    place(*btnOk, 390, 2100, 1005, 300);
    btnOk->setCaption("确定");
    btnOk->setDefault(true);

    btnCancel = add<forms::CommandButton>("btnCancel");
    place(*btnCancel, 1800, 2100, 1005, 300);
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
}

void FrmAuto::btnOkClick()
{
    const std::string& text = txtPer->text();
    if (!readTypedNumber(text)) {
        ShowMessage(GetLangText("比例数必须为数字。"));
        return;
    }
    if (forms::text::length(TrimBlanks(text)) > MaxPercentageLength) {
        ShowMessage(GetLangText("比例数超出范围。"));
        return;
    }
    setTag("OK");
    hide();
}

void FrmAuto::btnCancelClick()
{
    setTag("CANCEL");
    hide();
}

std::optional<DecimalNumber> readTypedNumber(std::string_view text)
{
    const auto plain = automation::plainNumber(text);
    if (!plain)
        return std::nullopt;
    DecimalNumber n;
    std::string_view s = *plain;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        n.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long exponent = 0;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (afterPoint)
            --exponent;
        if (!n.digits.empty() || s[i] != '0')
            n.digits += s[i];
    }
    if (i < s.size()) {
        // The exponent: clipped far beyond any amount, so that it cannot overflow.
        long e = 0;
        bool negative = false;
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            negative = s[j++] == '-';
        for (; j < s.size(); ++j)
            e = std::min(e * 10 + (s[j] - '0'), 100000L);
        exponent += negative ? -e : e;
    }
    n.exponent = static_cast<int>(std::clamp(exponent, -100000L, 100000L));
    if (n.digits.empty())
        n = DecimalNumber{};
    return n;
}

std::optional<long long> percentOfCents(long long cents, const DecimalNumber& percent)
{
    __extension__ using Int128 = __int128;
    constexpr long long MaxCents = 999'999'999'999'999;  // 9,999,999,999,999.99

    // Eighteen digits of the percentage keep the product within 128 bits;
    // a percentage typed with more is read to that precision.
    std::string digits = percent.digits;
    int exponent = percent.exponent;
    if (digits.size() > 18) {
        exponent += static_cast<int>(digits.size() - 18);
        digits.resize(18);
    }
    if (cents == 0 || digits.empty())
        return 0;
    Int128 n = cents;
    n *= std::stoll(digits);
    if (percent.negative)
        n = -n;
    // cents x percent / 100: shift by the exponent less the two places of
    // the percentage.
    int shift = exponent - 2;
    const Int128 limit = MaxCents;
    if (shift >= 0) {
        for (; shift > 0; --shift) {
            if (n > limit || n < -limit)
                return std::nullopt;
            n *= 10;
        }
    } else {
        if (shift < -36)
            return 0;
        Int128 divisor = 1;
        for (; shift < 0; ++shift)
            divisor *= 10;
        Int128 q = n / divisor;
        const Int128 r = n % divisor;
        if (2 * (r < 0 ? -r : r) >= divisor)
            q += n < 0 ? -1 : 1;
        n = q;
    }
    if (n > limit || n < -limit)
        return std::nullopt;
    return static_cast<long long>(n);
}

}  // namespace budget
