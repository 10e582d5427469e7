#include "services/BudgetUpdate.h"

#include "services/BudgetRecords.h"
#include "services/HostContext.h"

namespace host {

namespace {
constexpr std::string_view kSource = BudgetUpdate::className;
constexpr std::string_view kFunction = "saving account budgets";
}  // namespace

void BudgetUpdate::describe(automation::Members<BudgetUpdate>& m)
{
    using automation::Args;
    using automation::Variant;

    m.method("Save", 2, 2, [](BudgetUpdate&, const Args& a) {
        const std::string user = sessionUser(a.string(0), kSource);
        // The right first, so that a refused user learns nothing of the record.
        onLedger(kSource,
                 [&](store::Ledger& l) { requireRight(l, user, store::kRightMaintainBudgets, kFunction, kSource); });
        const store::KeyRecord record = keyRecordOf(a[1], true, kSource);
        const std::int64_t revision = onLedger(kSource, [&](store::Ledger& l) { return l.saveBudget(user, record); });
        return Variant(static_cast<std::int32_t>(revision));
    });
}

}  // namespace host
