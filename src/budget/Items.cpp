// Accounting-item mode: one budget per combination of items. The item grid
// lists the stored combinations (element k of FVDetail in row k), the budget
// grid shows and saves the figures of the active row's combination, and the
// row tools add a row or delete one together with its budget.

#include <algorithm>

#include "automation/Object.h"
#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "entry/FrmEntry.h"
#include "forms/Keys.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {

namespace {

using automation::ByRef;
using automation::Variant;

// The row-number column of the item grid, in column units: room for the
// row numbers, the rest of the grid's width goes to the class columns.
constexpr double ItemRowNumberWidth = 3.0;

}  // namespace

void FrmBudget::LoadItemClasses()
{
    forms::Grid& g = *vaSp2;
    Variant classes;
    int n = 0;
    if (automation::get(Account, service::gl_data::kDetail).toBool()) {
        Variant id(AccountID);
        classes = automation::call(GetGLData(), service::gl_data::kGetAccountItem, ByRef(id));
        n = automation::get(classes, "RecordCount").toInt32();
    }

    g.setRedraw(false);
    struct RedrawOn {
        forms::Grid& grid;
        ~RedrawOn() { grid.setRedraw(true); }
    } redrawOn{g};

    g.setRowHeight(-1, 11);
    g.setCellType(forms::Cells::all(), forms::CellType::text());
    g.setLocked(forms::Cells::all(), true);
    g.setMaxCols(2 * n);
    g.setColWidth(0, ItemRowNumberWidth);
    const double W = forms::Grid::twipsToColWidth(g.width()) - ItemRowNumberWidth;
    if (n > 0) {
        automation::call(classes, "MoveFirst");
        for (int k = 1; k <= n && !automation::get(classes, "EOF").toBool(); ++k) {
            const Variant classId = automation::call(classes, "Collect", field::kItemClassID);
            g.setText(k, 0,
                      automation::get(automation::call(GetGLData(), service::gl_data::kGetItemClass, classId),
                                      service::gl_data::kName)
                          .toString());
            g.setColWidth(k, W / n - 0.1);
            g.setColWidth(n + k, 0);
            g.setText(n + k, 0, classId.toString());
            automation::call(classes, "MoveNext");
        }
    }
    // The last column is an id column; without classes it is the row-number
    // column, and the empty grid shows nothing at all.
    g.setColWidth(2 * n, 0);

    const int rows = FVDetail ? static_cast<int>(FVDetail->count()) : 0;
    g.setMaxRows(rows);
    for (int k = 1; k <= rows; ++k)
        if (const auto combination = std::dynamic_pointer_cast<foundation::ObjectList>(FVDetail->item(k).toObject()))
            fillItemRow(k, *combination);
}

void FrmBudget::fillItemRow(int k, const foundation::ObjectList& combination)
{
    forms::Grid& g = *vaSp2;
    const int n = g.maxCols() / 2;
    for (int i = 1; i <= n; ++i) {
        const auto c = static_cast<std::int32_t>(leadingNumber(g.text(n + i, 0)));
        g.setText(i, k, "");
        g.setText(n + i, k, "");
        for (const Variant& v : combination) {
            const auto entry = std::dynamic_pointer_cast<foundation::KeyDict>(v.toObject());
            if (!entry || entry->getOr(field::kItemClassID, 0).toInt32() != c)
                continue;
            g.setText(i, k, entry->getOr(field::kName, "").toString());
            g.setText(n + i, k, entry->getOr(field::kItemID, "").toString());
            break;
        }
    }
}

void FrmBudget::keepLoadedCombination(const std::shared_ptr<foundation::KeyDict>& items)
{
    m_loadedItems = items;
    m_loadedCombination.reset();
    const int row = itemRow();
    m_loadedRow = row;
    if (!items || row == 0 || !FVDetail || static_cast<int>(FVDetail->count()) < row)
        return;
    if (const auto combination = std::dynamic_pointer_cast<foundation::ObjectList>(FVDetail->item(row).toObject()))
        m_loadedCombination = copyOfCombination(*combination);
}

bool FrmBudget::combinationMoved() const
{
    const int row = itemRow();
    // Another row than the one read (the delete tool acts on the selected
    // row) holds its own combination, not one moved.
    if (!m_loadedItems || chkItem->value() == forms::CheckBox::Unchecked || row == 0 || row != m_loadedRow ||
        !FVDetail || static_cast<int>(FVDetail->count()) < row)
        return false;
    const auto items = itemsOfRow(row);
    if (items->count() != m_loadedItems->count())
        return true;
    for (const auto& entry : *items) {
        const Variant* loaded = m_loadedItems->find(entry.key);
        if (!loaded || loaded->toInt32() != entry.value.toInt32())
            return true;
    }
    return false;
}

void FrmBudget::restoreCombination()
{
    const int row = itemRow();
    if (!m_loadedCombination || row == 0 || !FVDetail || static_cast<int>(FVDetail->count()) < row)
        return;
    const auto combination = copyOfCombination(*m_loadedCombination);
    FVDetail->replace(row, Variant(combination));
    fillItemRow(row, *combination);
}

void FrmBudget::chkItemClick()
{
    if (m_restoringItemMode)
        return;
    const bool ticked = chkItem->value() == forms::CheckBox::Checked;
    // The edits are the figures of the active row's combination: saved,
    // they go there, before the account as a whole replaces them.
    if (!ticked && !settleEditsBeforeLeaving(true)) {
        m_restoringItemMode = true;
        step([this] { chkItem->setValue(forms::CheckBox::Checked); });
        m_restoringItemMode = false;
        return;
    }
    vaSp2->setVisible(ticked);
    BtnItemAdd->setVisible(vaSp2->visible());
    BtnItemDel->setVisible(vaSp2->visible());
    if (ticked) {
        BudgetEditable = true;
        LoadBudgetItems();
    } else {
        BudgetEditable = false;
    }
    InitGrid();
    LoadBalance();
    showStatusNote();
}

bool FrmBudget::settleEditsBeforeLeaving()
{
    return settleEditsBeforeLeaving(chkItem->value() != forms::CheckBox::Unchecked);
}

bool FrmBudget::settleEditsBeforeLeaving(bool itemMode)
{
    EndCellEdit();
    if (!BudgetChanged)
        return true;
    switch (AskSaveDiscardCancel(GetLangText("是否要保存已修改的数据？"))) {
    case SaveChoice::Save:
        return saveBudget(itemMode);
    case SaveChoice::Discard:
        // The edits go with the figures they were made on, so no later
        // question offers to save what is no longer shown; a combination
        // changed on the row goes back to the one the figures belong to.
        if (combinationMoved())
            restoreCombination();
        BudgetChanged = false;
        BtnSave->setEnabled(false);
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void FrmBudget::vaSp2LeaveCell(int /*col*/, int row, int /*newCol*/, int newRow, bool& cancel)
{
    // Another row shows another combination's figures: edits of the row left
    // are saved for that row, or dropped when the user says so.
    if (newRow != row && chkItem->value() == forms::CheckBox::Checked && !settleEditsBeforeLeaving())
        cancel = true;
}

void FrmBudget::vaSp2Click(int /*col*/, int row)
{
    if (row <= 0)
        return;
    // Unsaved edits here are the figures of this very row (a move to another
    // row has settled them): a reload would throw them away.
    if (BudgetChanged)
        return;
    LoadBalance();
}

void FrmBudget::vaSp2KeyDown(int& keyCode, int& /*shift*/)
{
    if (keyCode == forms::key::Up || keyCode == forms::key::Down)
        vaSp2Click(vaSp2->activeCol(), vaSp2->activeRow());
}

void FrmBudget::vaSp2DblClick(int /*col*/, int row)
{
    if (row <= 0)
        return;
    const std::shared_ptr<FrmEntry> dialog = frmEntry();
    dialog->workFor(*this);
    dialog->showModal();
    dialog->RefreshItems();
    // The figures shown now stand for the row's new combination: a change
    // to save, which moves them there.
    if (combinationMoved()) {
        markChanged();
        LBMsg->setCaption(GetLangText("保存后，这些预算将移到新的核算项目组合下。"));
        m_keepMessage = true;
    }
}

void FrmBudget::vaSp2RightClick(int kind, int col, int row)
{
    if (kind != 0)
        return;
    ActivateItemCell(row, col);
    Bar->popupBand(PopRow, -1, -1);
}

void FrmBudget::ActivateItemCell(int row, int column)
{
    vaSp2->setActiveCell(column, row);
    vaSp2->setFocus();
    vaSp2->setEditMode(true);
}

void FrmBudget::barToolClick(const forms::Tool& tool)
{
    try {
        if (tool.name() == "newrow")
            newRow();
        else if (tool.name() == "delrow")
            deleteItemRow();
        // Any other tool is a tool's own: the one that knows the name runs it.
        else if (m_chart.toolClicked(tool.name()) || m_planning.toolClicked(tool.name()) ||
                 m_control.toolClicked(tool.name()) || m_files.toolClicked(tool.name()))
            return;
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    }
}

void FrmBudget::newRow()
{
    const int stored = FVDetail ? static_cast<int>(FVDetail->count()) : 0;
    if (stored != vaSp2->maxRows())
        return;
    // The new row becomes the active row: the figures shown so far go, as
    // on a move to any other row.
    if (vaSp2->maxRows() > 0 && !settleEditsBeforeLeaving())
        return;
    vaSp2->setMaxRows(vaSp2->maxRows() + 1);
    vaSp2->setActiveCell(std::max(vaSp2->activeCol(), 1), vaSp2->maxRows());
    LoadBalance();
    applyEditable();
}

void FrmBudget::deleteItemRow()
{
    forms::Grid& g = *vaSp2;
    if (g.selBlockRow() != g.selBlockRow2())
        return;
    const int r = g.selBlockRow();
    if (r > g.maxRows() || r <= 0)
        return;
    // The selected row is the row acted on: it becomes the active row, so
    // that the combination saved is the one of the row removed.
    if (g.activeRow() != r)
        g.setActiveCell(g.activeCol(), r);
    EndCellEdit();
    const int stored = FVDetail ? static_cast<int>(FVDetail->count()) : 0;
    if (r <= stored) {
        // The row's budget goes for good: asked first, No the default.
        if (!AskYesNo(GetLangText("是否删除此核算项目组合的预算？"), true))
            return;
        for (int row = 1; row <= vaSp1->maxRows(); ++row)
            for (int col = FirstBudgetColumn; col <= LastBudgetColumn; ++col)
                vaSp1->setText(col, row, "0");
        // A zero budget that could not be saved is still stored: the row
        // stays, as the failure was reported, and so do its figures, read
        // back in place of the zeros.
        if (!SaveBudget()) {
            LoadBalance();
            BudgetChanged = false;
            BtnSave->setEnabled(false);
            return;
        }
        FVDetail->remove(r);
    } else {
        // A new row's figures go with it.
        BudgetChanged = false;
        BtnSave->setEnabled(false);
    }
    DeleteRow(g, r);
    // The active row now names another combination (or none): its figures
    // replace the zeros, so that an edit made next is saved where it shows.
    LoadBalance();
    applyEditable();
}

void FrmBudget::btnItemAddClick()
{
    if (forms::Tool* t = Bar->tool("newrow"))
        barToolClick(*t);
}

void FrmBudget::btnItemDelClick()
{
    if (vaSp2->maxRows() < 1)
        return;
    if (forms::Tool* t = Bar->tool("delrow"))
        barToolClick(*t);
}

void FrmBudget::DeleteRow(forms::Grid& vaSp, std::int32_t Row)
{
    if (Row <= 0)
        return;
    vaSp.deleteRows(Row, 1);
}

}  // namespace budget
