#include "services/BudgetInfo.h"

#include "services/BudgetRecords.h"
#include "services/HostContext.h"

namespace host {

namespace {
constexpr std::string_view kSource = BudgetInfo::className;
}  // namespace

void BudgetInfo::describe(automation::Members<BudgetInfo>& m)
{
    using automation::Args;
    using automation::Variant;

    m.method("GetBudgetItem", 3, 3, [](BudgetInfo&, const Args& a) {
        const std::int32_t accountId = a.int32(1);
        const std::int32_t currencyId = a.int32(2);
        const auto combinations =
            onLedger(kSource, [&](store::Ledger& l) { return l.budgetCombinations(accountId, currencyId); });
        return Variant(combinationList(combinations));
    });

    m.method("GetBudgetBalance", 2, 2, [](BudgetInfo&, const Args& a) {
        const store::KeyRecord key = keyRecordOf(a[1], false, kSource);
        const store::Figures figures = onLedger(kSource, [&](store::Ledger& l) { return l.figures(key); });
        return Variant(balanceDictionary(figures));
    });
}

}  // namespace host
