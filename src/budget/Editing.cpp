// Editing the budget limits: empty cells become 0, an edit marks the budget
// as changed, and leaving a cell converts its amount into local currency and
// keeps each lowest limit at or below its highest limit.

#include "automation/Object.h"
#include "budget/FrmBudget.h"
#include "foundation/NumberConverter.h"
#include "lang/LangText.h"

namespace budget {

namespace {

// The highest and lowest columns of a pair, by its lowest original column.
struct LimitPair {
    int lowest;
    int highest;
};
constexpr LimitPair Pairs[] = {{31, 29}, {39, 37}, {43, 41}};

}  // namespace

double FrmBudget::cellNumber(int col, int row) const
{
    return foundation::toNumber(automation::Variant(vaSp1->value(col, row)));
}

void FrmBudget::vaSp1Change(int col, int row)
{
    if (TrimBlanks(vaSp1->text(col, row)).empty())
        vaSp1->setValue(col, row, 0.0);
}

void FrmBudget::vaSp1EditMode(int /*col*/, int /*row*/, int /*mode*/, bool changeMade)
{
    if (!changeMade)
        return;
    if (chkItem->value() == forms::CheckBox::Unchecked || vaSp2->maxRows() >= 1) {
        BudgetChanged = true;
        BtnSave->setEnabled(true);
    }
}

void FrmBudget::vaSp1LeaveCell(int col, int row, int /*newCol*/, int /*newRow*/, bool& /*cancel*/)
{
    LBMsg->setCaption("");
    if (col < 29 || col > 43 || col % 2 == 0)
        return;
    if (CyID > 1) {
        const double local = cellNumber(col, row) * CyRate;
        if (local == 0.0)
            return;
        vaSp1->setValue(col + 1, row, local);
    }
    for (const LimitPair& p : Pairs) {
        if (p.lowest != col)
            continue;
        const double highest = cellNumber(p.highest, row);
        const double lowest = cellNumber(p.lowest, row);
        if (highest < lowest) {
            vaSp1->setValue(p.lowest, row, highest);
            vaSp1->setValue(p.lowest + 1, row, cellNumber(p.highest + 1, row));
            LBMsg->setCaption(GetLangText("最低预算金额不能大于最高预算金额"));
        }
    }
}

}  // namespace budget
