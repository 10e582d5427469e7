// Editing the budget limits: empty cells become 0, an edit marks the budget
// as changed, leaving a cell converts its amount into local currency and
// keeps each lowest limit at or below its highest limit, and an entry or a
// figure the grid refuses is reported instead of vanishing.

#include "automation/Object.h"
#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "routines/Numbers.h"
#include "lang/LangText.h"

namespace budget {

double FrmBudget::cellNumber(int col, int row) const
{
    // The grid's number itself: its text would have to be read back through
    // the user's number format.
    return vaSp1->number(col, row).value_or(0.0);
}

void FrmBudget::markChanged()
{
    if (chkItem->value() == forms::CheckBox::Unchecked || vaSp2->maxRows() >= 1) {
        BudgetChanged = true;
        BtnSave->setEnabled(true);
    }
}

void FrmBudget::vaSp1Change(int col, int row)
{
    if (TrimBlanks(vaSp1->text(col, row)).empty())
        vaSp1->setValue(col, row, 0.0);
}

void FrmBudget::vaSp1EditMode(int /*col*/, int /*row*/, int mode, bool changeMade)
{
    if (mode == forms::Grid::EditEnter)
        m_keepMessage = false;
    if (!changeMade)
        return;
    m_leavePending = true;
    markChanged();
}

void FrmBudget::vaSp1EntryRefused(int col, int row, const std::string& text)
{
    const auto typed = readTypedNumber(text);
    const bool negative = col >= FirstAmountLimitColumn && typed && typed->negative && !typed->digits.empty();
    LBMsg->setCaption(FillIn(GetLangText(negative ? "第{1}期“{2}”：“{3}”是负数，此限额不能为负数，单元格保留原值。"
                                                  : "第{1}期“{2}”：“{3}”不是有效的金额，单元格保留原值。"),
                             {std::to_string(row), vaSp1->text(col, 0), text}));
    m_keepMessage = true;
}

void FrmBudget::vaSp1PasteRefused(int kind, int col, int row, const std::string& text)
{
    std::string message;
    if (kind == forms::Grid::PasteNotTaken)
        message = FillIn(GetLangText("第{1}期“{2}”：粘贴的“{3}”不是有效的金额，未粘贴任何数据。"),
                         {std::to_string(row), vaSp1->text(col, 0), text});
    else if (kind == forms::Grid::PasteDoesNotFit)
        message = FillIn(GetLangText("从第{1}期“{2}”起放不下粘贴的数据，未粘贴任何数据。"),
                         {std::to_string(row), vaSp1->text(col, 0)});
    else
        message = GetLangText("选中的单元格不能输入预算，未粘贴任何数据。");
    LBMsg->setCaption(message);
}

void FrmBudget::vaSp1UndoRedo(bool redo, bool activeCellRestored)
{
    LBMsg->setCaption(m_statusNote);
    m_keepMessage = false;
    // A redone figure in the active cell is as if just typed there: leaving
    // the cell runs its reactions. An undone one is back as it was left.
    m_leavePending = redo && activeCellRestored;
    markChanged();
}

void FrmBudget::vaSp1LeaveCell(int col, int row, int /*newCol*/, int /*newRow*/, bool& /*cancel*/)
{
    m_leavePending = false;
    cellLeft(col, row);
}

void FrmBudget::cellLeft(int col, int row)
{
    if (m_keepMessage)
        m_keepMessage = false;
    else
        LBMsg->setCaption(m_statusNote);
    if (!isBudgetOriginalColumn(col))
        return;
    // A rate of 0 is a rate nobody knows: the local amount stays as typed.
    if (CyID > 1 && CyRate != 0.0)
        putFigure(col + 1, row, cellNumber(col, row) * CyRate);
    checkPair(col, row);
}

void FrmBudget::checkPair(int col, int row)
{
    const LimitPair* p = limitPairOf(col);
    if (!p)
        return;
    const double highest = cellNumber(p->highest, row);
    if (highest < cellNumber(p->lowest, row)) {
        putFigure(p->lowest, row, highest);
        putFigure(p->lowest + 1, row, cellNumber(p->highest + 1, row));
        LBMsg->setCaption(GetLangText("最低预算金额不能大于最高预算金额"));
    } else if (CyID > 1 && cellNumber(p->highest + 1, row) < cellNumber(p->lowest + 1, row)) {
        // The local twins keep the same rule.
        putFigure(p->lowest + 1, row, cellNumber(p->highest + 1, row));
        LBMsg->setCaption(GetLangText("最低预算金额不能大于最高预算金额"));
    }
}

bool FrmBudget::putFigure(int col, int row, double value)
{
    if (vaSp1->setValue(col, row, value))
        return true;
    reportOutOfRange(col, row, value);
    return false;
}

void FrmBudget::reportOutOfRange(int col, int row, double value, int others)
{
    std::string text = FillIn(GetLangText("第{1}期“{2}”：数值 {3} 超出金额范围，未写入。"),
                              {std::to_string(row), vaSp1->text(col, 0), automation::formatGeneralNumber(value)});
    if (others > 0)
        text += " " + FillIn(GetLangText("另有 {1} 个数值超出范围。"), {std::to_string(others)});
    LBMsg->setCaption(text);
}

void FrmBudget::EndCellEdit()
{
    if (vaSp1->isEditing())
        vaSp1->setEditMode(false);
    if (m_leavePending) {
        m_leavePending = false;
        cellLeft(vaSp1->activeCol(), vaSp1->activeRow());
    }
}

}  // namespace budget
