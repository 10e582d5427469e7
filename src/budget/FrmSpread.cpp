/*
 * Builds and runs the spread dialog, and parses its year's amount into whole cents. On load it
 * translates the captions and writes the rule line. It then widens the measure and basis lists to
 * their longest entries, growing and recentring the dialog when they no longer fit. A click on the
 * measure list or the first-period list rewrites the rule from addsUp and carried. OK accepts only
 * an amount that parses and a first period no later than the last.
 */
#include "budget/FrmSpread.h"

#include <algorithm>

#include "budget/ColumnMap.h"
#include "budget/DialogDesign.h"
#include "forms/Toolkit.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {


std::optional<long long> typedAmountCents(std::string_view text)
{
    const auto number = readTypedNumber(text);
    // Seventeen digits at most keep the integer within a long long. The value is the digits times
    // ten to the exponent, so shift is the power of ten that turns it into cents.
    if (!number || number->digits.size() > 17)
        return std::nullopt;
    long long cents = number->digits.empty() ? 0 : std::stoll(number->digits);
    int shift = number->exponent + 2;
    if (shift < 0) {
        // Only zeros may stand past the cents.
        for (; shift < 0; ++shift) {
            if (cents % 10 != 0)
                return std::nullopt;
            cents /= 10;
        }
    }
    // For example, digits 125 with exponent -1 give shift 1 and 1250 cents. The range is checked
    // before each multiplication and once more after.
    for (; shift > 0; --shift) {
        if (cents > ledger::kMaxFigure)
            return std::nullopt;
        cents *= 10;
    }
    if (cents > ledger::kMaxFigure)
        return std::nullopt;
    // The range check is on the magnitude, so the sign comes last and negative amounts have the
    // same limit.
    return number->negative ? -cents : cents;
}

FrmSpread::FrmSpread() : forms::Window("frmSpread")
{
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    // Both the measure and the first period decide the rule's wording and the balance it quotes.
    cboMeasure->onClick.connect([this] { handler([this] { showRule(); }); });
    cboFrom->onClick.connect([this] { handler([this] { showRule(); }); });
    helpOnF1(*this);
    btnOk->onClick.connect([this] { handler([this] { btnOkClick(); }); });
    btnCancel->onClick.connect([this] {
        setTag("CANCEL");
        hide();
    });
}

void FrmSpread::design()
{
    designDialog(*this, "分摊全年预算", DesignWidth, DesignHeight);

    lblMeasure = fieldLabel(*this, "lblMeasure", "预算项目：", 180);
    cboMeasure = add<forms::DropDownList>("cboMeasure");
    placeInDialog(*cboMeasure, 1920, 180, 4500, 300);

    lblAmount = fieldLabel(*this, "lblAmount", "全年金额：", 630);
    txtAmount = add<forms::TextBox>("txtAmount");
    placeInDialog(*txtAmount, 1920, 630, 2000, 300);
    txtAmount->setText("0");

    lblBasis = fieldLabel(*this, "lblBasis", "分摊依据：", 1080);
    cboBasis = add<forms::DropDownList>("cboBasis");
    placeInDialog(*cboBasis, 1920, 1080, 4500, 300);

    lblPeriods = fieldLabel(*this, "lblPeriods", "分摊期间：", 1530);
    cboFrom = add<forms::DropDownList>("cboFrom");
    placeInDialog(*cboFrom, 1920, 1530, 1100, 300);
    lblTo = add<forms::Label>("lblTo");
    placeInDialog(*lblTo, 3120, 1575, 400, 240);
    lblTo->setCaption("至");
    cboTo = add<forms::DropDownList>("cboTo");
    placeInDialog(*cboTo, 3560, 1530, 1100, 300);

    // Three lines: the English words of a balance limit need them.
    lblRule = add<forms::Label>("lblRule");
    placeInDialog(*lblRule, 180, 1980, 6240, 720);
    lblRule->setWordWrap(true);

    btnOk = add<forms::CommandButton>("btnOk");
    placeInDialog(*btnOk, 1920, 2880, 1005, 315);
    btnOk->setCaption("确定");
    btnOk->setDefault(true);

    btnCancel = add<forms::CommandButton>("btnCancel");
    placeInDialog(*btnCancel, 3260, 2880, 1005, 315);
    btnCancel->setCaption("取消");

    txtAmount->setAccessibleName("全年金额");
    cboMeasure->setAccessibleName("预算项目");
    cboBasis->setAccessibleName("分摊依据");
    cboFrom->setAccessibleName("起始期间");
    cboTo->setAccessibleName("截止期间");
}

void FrmSpread::formLoad()
{
    setKeyPreview(true);
    step([this] { ApplyFormFont(automation::Variant(shared_from_this())); });
    step([this] { setCaption(GetLangText("分摊全年预算")); });
    step([this] { lblMeasure->setCaption(GetLangText("预算项目：")); });
    step([this] { lblAmount->setCaption(GetLangText("全年金额：")); });
    step([this] { lblBasis->setCaption(GetLangText("分摊依据：")); });
    step([this] { lblPeriods->setCaption(GetLangText("分摊期间：")); });
    step([this] { lblTo->setCaption(GetLangText("至")); });
    step([this] { btnOk->setCaption(GetLangText("确定")); });
    step([this] { btnCancel->setCaption(GetLangText("取消")); });
    step([this] { txtAmount->setAccessibleName(GetLangText("全年金额")); });
    step([this] { cboMeasure->setAccessibleName(GetLangText("预算项目")); });
    step([this] { cboBasis->setAccessibleName(GetLangText("分摊依据")); });
    step([this] { cboFrom->setAccessibleName(GetLangText("起始期间")); });
    step([this] { cboTo->setAccessibleName(GetLangText("截止期间")); });
    step([this] { showRule(); });
    // Runs after the captions are set and measures whatever entries the lists hold at load.
    fitLists();
}

void FrmSpread::fitLists()
{
    // A list as wide as its longest entry and its arrow; the dialog, the
    // rule under them and the buttons widen with it, so that no entry is
    // cut short in the box.
    constexpr int ArrowAndPadding = 480;
    constexpr int RightMargin = 300;
    int right = 0;
    for (forms::DropDownList* list : {cboMeasure.get(), cboBasis.get()}) {
        // A list never narrows below its designed width.
        int wanted = list->width();
        for (int i = 0; i < list->listCount(); ++i)
            wanted =
                std::max(wanted, forms::toolkit().measureText(list->font(), list->list(i), 0).width + ArrowAndPadding);
        list->setWidth(wanted);
        right = std::max(right, list->left() + wanted);
    }
    // scaleWidth is the inside width. A right edge of 6500 plus the 300 margin, against an inside
    // of 6600, gives 200 more.
    const int more = right + RightMargin - scaleWidth();
    if (more <= 0)
        return;
    const forms::Size screen = forms::toolkit().screenSize();
    // The dialog grows by the shortfall, but only up to nineteen twentieths of the screen width,
    // so a very long entry can still be cut off.
    const int newWidth = std::min(width() + more, screen.width * 19 / 20);
    lblRule->setWidth(lblRule->width() + newWidth - width());
    // Recentres the dialog horizontally and keeps its top, clamping the left edge at zero.
    move(std::max(0, (screen.width - newWidth) / 2), top(), newWidth, height());
}

void FrmSpread::showRule()
{
    const int measure = cboMeasure->listIndex();
    // An index outside addsUp, including -1 when nothing is chosen, counts as an ordinary limit.
    const bool balance =
        measure >= 0 && static_cast<std::size_t>(measure) < addsUp.size() && addsUp[static_cast<std::size_t>(measure)];
    if (!balance) {
        lblRule->setCaption(GetLangText("每期的限额为该期的分摊额。"));
        return;
    }
    // With no first period chosen, the first period's balance is quoted. A period beyond carried
    // quotes 0.00.
    const auto from = static_cast<std::size_t>(std::max(cboFrom->listIndex(), 0));
    lblRule->setCaption(
        GetLangText("余额限额为起始期间的期初余额加上截至该期的累计分摊额，末期限额即期初余额加全年金额。期初余额：") +
        (from < carried.size() ? carried[from] : std::string("0.00")));
}

std::optional<long long> FrmSpread::amountCents() const
{
    return typedAmountCents(txtAmount->text());
}

void FrmSpread::btnOkClick()
{
    if (!amountCents()) {
        ShowMessage(GetLangText("全年金额必须为数字，最多两位小数。"));
        return;
    }
    // This compares list positions, so both period lists must hold the periods in the same order.
    // A failed check keeps the dialog open with its tag unchanged.
    if (cboFrom->listIndex() > cboTo->listIndex()) {
        ShowMessage(GetLangText("起始期间不能晚于截止期间。"));
        return;
    }
    setTag("OK");
    hide();
}

}  // namespace budget
