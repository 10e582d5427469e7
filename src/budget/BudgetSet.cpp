/*
 * Serves the host's LoadBudget call. The method copies the account key and passes it to
 * ShowEditor. ShowEditor publishes a new FrmBudget through setFrmBudget, shows it modally and
 * withdraws it once it is closed. describe registers LoadBudget for automation.
 */
#include "budget/BudgetSet.h"

#include "budget/FrmBudget.h"
#include "contract/Services.h"

namespace budget {

void ShowEditor(const automation::Variant& accountKey)
{
    auto editor = std::make_shared<FrmBudget>();
    setFrmBudget(editor);
    editor->AccountKey = accountKey;
    editor->showModal();
    editor.reset();
    setFrmBudget(nullptr);
}

void BudgetSet::LoadBudget(const automation::Variant& accountKey)
{
    const automation::Variant key = accountKey;
    ShowEditor(key);
}

void BudgetSet::describe(automation::Members<BudgetSet>& m)
{
    m.method(service::budget_set::kLoadBudget, 1, 1, [](BudgetSet& self, const automation::Args& a) {
        self.LoadBudget(a[0]);
        return automation::Variant();
    });
}

}  // namespace budget
