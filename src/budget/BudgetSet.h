#pragma once

#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace budget {

// Opens the editor modally for the account key and returns when the user has
// closed it. The key goes to the GL data service unchanged.
void ShowEditor(const automation::Variant& accountKey);

// The component's public class, "Budget.BudgetSet": LoadBudget(AccountKey).
class BudgetSet final : public automation::Dispatch<BudgetSet> {
public:
    static constexpr std::string_view className = service::kBudgetSet;
    static void describe(automation::Members<BudgetSet>& m);

    void LoadBudget(const automation::Variant& accountKey);
};

}  // namespace budget
