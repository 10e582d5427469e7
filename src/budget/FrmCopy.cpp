/*
 * Builds and runs the copy dialog. It lays out the source list, the row list, the year, account
 * and percentage fields, and translates their captions on load. It keeps the year field and the
 * enabled fields in step with the chosen source. setYearShown resets the remembered year and
 * refreshes the fields, and each later click on the kind list does the same refresh through
 * kindChosen. OK checks only the percentage before leaving "OK" in the tag; Cancel leaves
 * "CANCEL".
 */
#include "budget/FrmCopy.h"

#include <string>

#include "budget/DialogDesign.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {


FrmCopy::FrmCopy() : forms::Window("frmCopy")
{
    design();
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    helpOnF1(*this);
    btnOk->onClick.connect([this] { handler([this] { btnOkClick(); }); });
    cboKind->onClick.connect([this] { handler([this] { kindChosen(); }); });
    btnCancel->onClick.connect([this] {
        setTag("CANCEL");
        hide();
    });
}

void FrmCopy::design()
{
    designDialog(*this, "复制其他预算", DesignWidth, DesignHeight);

    lblKind = fieldLabel(*this, "lblKind", "复制来源：", 180);
    cboKind = add<forms::DropDownList>("cboKind");
    placeInDialog(*cboKind, 1920, 180, 4500, 300);
    lblRow = fieldLabel(*this, "lblRow", "核算项目组合：", 630);
    cboRow = add<forms::DropDownList>("cboRow");
    placeInDialog(*cboRow, 1920, 630, 4500, 300);
    lblYear = fieldLabel(*this, "lblYear", "年度：", 1080);
    txtYear = add<forms::TextBox>("txtYear");
    placeInDialog(*txtYear, 1920, 1080, 1200, 300);
    lblAccount = fieldLabel(*this, "lblAccount", "科目代码：", 1530);
    txtAccount = add<forms::TextBox>("txtAccount");
    placeInDialog(*txtAccount, 1920, 1530, 2000, 300);
    lblPer = fieldLabel(*this, "lblPer", "比例数：", 1980);
    txtPer = add<forms::TextBox>("txtPer");
    placeInDialog(*txtPer, 1920, 1980, 1200, 300);
    txtPer->setText("100");

    btnOk = add<forms::CommandButton>("btnOk");
    placeInDialog(*btnOk, 1920, 2610, 1005, 315);
    btnOk->setCaption("确定");
    btnOk->setDefault(true);
    btnCancel = add<forms::CommandButton>("btnCancel");
    placeInDialog(*btnCancel, 3260, 2610, 1005, 315);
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

void FrmCopy::setYearShown(int year)
{
    m_yearShown = year;
    // Forgetting the old source and the typed year makes kindChosen offer the new year instead of
    // carrying a year typed for the previous one.
    m_kindShown.reset();
    m_typedYear.clear();
    kindChosen();
}

std::optional<CopySource> FrmCopy::chosenKind() const
{
    if (cboKind->listIndex() < 0)
        return std::nullopt;
    // The entry's datum, not its position, names the source, so the list may hold the sources in
    // any order. A datum that matches none gives nothing.
    const int datum = cboKind->itemData(cboKind->listIndex());
    for (CopySource source : {CopySource::Row, CopySource::Year, CopySource::Account})
        if (copySourceDatum(source) == datum)
            return source;
    return std::nullopt;
}

int FrmCopy::yearOffered(CopySource kind) const
{
    // With 2024 shown, this account's other year offers 2023, and the other sources offer 2024.
    return kind == CopySource::Year ? m_yearShown - 1 : m_yearShown;
}

void FrmCopy::kindChosen()
{
    const std::optional<CopySource> chosen = chosenKind();
    if (!chosen)
        return;
    const CopySource kind = *chosen;
    // A year the person typed for a source that takes one stays for the
    // next such source; another combination is always one of the year shown.
    if (m_kindShown && *m_kindShown != CopySource::Row)
        m_typedYear = TrimBlanks(txtYear->text()) == std::to_string(yearOffered(*m_kindShown)) ? std::string()
                                                                                             : txtYear->text();
    // Until a year is given, the field is left as it is. Row always shows the year shown, while a
    // typed year stays stored for the next source that takes one.
    if (m_yearShown > 0)
        txtYear->setText(kind != CopySource::Row && !m_typedYear.empty() ? m_typedYear
                                                                     : std::to_string(yearOffered(kind)));
    m_kindShown = kind;
    // An empty row list leaves nothing to pick, so the row field stays disabled even for the Row
    // source.
    const bool row = kind == CopySource::Row && cboRow->listCount() > 0;
    cboRow->setEnabled(row);
    lblRow->setEnabled(row);
    txtYear->setEnabled(kind != CopySource::Row);
    lblYear->setEnabled(kind != CopySource::Row);
    txtAccount->setEnabled(kind == CopySource::Account);
    lblAccount->setEnabled(kind == CopySource::Account);
}

void FrmCopy::btnOkClick()
{
    // Only the percentage is checked. On a failure the dialog stays open and the tag keeps its
    // value.
    if (!readTypedNumber(txtPer->text())) {
        ShowMessage(GetLangText("比例数必须为数字。"));
        return;
    }
    setTag("OK");
    hide();
}

}  // namespace budget
