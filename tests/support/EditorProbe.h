#pragma once

// Puts the editor into states that only a host's answers reach: a currency
// laid out without reading its figures, a rate of 0, edits made before the
// case begins, or edits dropped before a case closes the window.

#include "budget/FrmBudget.h"

namespace budget {

struct EditorProbe {
    static void setCurrency(FrmBudget& e, std::int32_t cyId) { e.CyID = cyId; }
    static void setRate(FrmBudget& e, double rate) { e.CyRate = rate; }
    static void setEditable(FrmBudget& e, bool editable) { e.BudgetEditable = editable; }
    static void setChanged(FrmBudget& e, bool changed) { e.BudgetChanged = changed; }
};

}  // namespace budget
