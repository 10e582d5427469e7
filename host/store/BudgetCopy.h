#pragma once

#include "store/Ledger.h"

#include <optional>
#include <string>
#include <string_view>

#include "contract/Percent.h"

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

// What a copy did, in periods of budgets of the target year.
struct BudgetCopySummary {
    std::size_t copied = 0;     // written with the scaled limits of the source
    std::size_t removed = 0;    // removed by a replacing copy (the source has none, or scaled to zero)
    std::size_t unchanged = 0;  // holding the very limits the copy gives them already: not written
    std::size_t zero = 0;       // scaled to zero where the target holds no budget: nothing to write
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
// an amount scaled outside the range of a figure, a percentage of 0 or
// less (percentRefusal). Periods whose limits the copy leaves as they are
// are not written: a copy that changes nothing writes no revision and no
// history.
BudgetCopySummary copyBudgets(Ledger& ledger, std::string_view userName, const BudgetCopyRequest& request);

// A percentage written as a plain decimal number ("110", "-5", "2.5"):
// nothing for any other text.
std::optional<budget::DecimalNumber> readPercent(std::string_view text);
// Why a copy cannot scale by a percentage, in one sentence: 0 and negative
// percentages are refused. Empty when it can.
std::string percentRefusal(const budget::DecimalNumber& percent);

}  // namespace store
