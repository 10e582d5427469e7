#pragma once

#include "store/Ledger.h"

#include <optional>
#include <string>
#include <string_view>

#include "session/Percent.h"

namespace store {

// What to copy: the budgets of one year into another, of every account or of
// one, each amount scaled to a percentage of itself.
struct BudgetCopyRequest {
    int fromYear = 0;
    int toYear = 0;
    std::string account;                           // an account number; empty: every account
    std::optional<budget::DecimalNumber> percent;  // nothing: the amounts as they are
    bool replace = false;  // the target year's budgets may be overwritten (and those not copied over, removed)
};

struct BudgetCopySummary {
    std::size_t copied = 0;   // periods copied
    std::size_t removed = 0;  // periods of the target year removed by a replacing copy
};

// The target year holds budgets of the accounts copied, and the copy was not
// asked to replace them.
class BudgetsExist final : public StoreError {
public:
    using StoreError::StoreError;
};

// Copies budgets in one transaction through Ledger::saveBudgets (the right and
// the checks of the editor's save). A scaled amount is rounded to cents, half
// away from zero, exactly as the editor's compile rounds. Refused (nothing
// written): the same year twice, nothing to copy, an unknown account, a
// target year that holds budgets already unless replace (BudgetsExist), and
// an amount scaled outside the range of a figure.
BudgetCopySummary copyBudgets(Ledger& ledger, std::string_view userName, const BudgetCopyRequest& request);

// A percentage written as a plain decimal number ("110", "-5", "2.5"):
// nothing for any other text.
std::optional<budget::DecimalNumber> readPercent(std::string_view text);

}  // namespace store
