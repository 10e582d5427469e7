#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

// The records that the budget editor sends, field for field. Figures are
// texts, exactly as the editor's cells give them; the store reads and checks
// them itself.
struct PeriodRecord {
    std::int32_t FPeriod = 0;
    std::string FBudgetFor;
    std::string FBudget;
    std::string FMinBudgetFor;
    std::string FMinBudget;
    std::string FBudgetDebitFor;
    std::string FBudgetDebit;
    std::string FBudgetCreditFor;
    std::string FBudgetCredit;
    std::string FSingMaxDebitFor;
    std::string FSingMaxDebit;
    std::string FSingMinDebitFor;
    std::string FSingMinDebit;
    std::string FSingMaxCreditFor;
    std::string FSingMaxCredit;
    std::string FSingMinCreditFor;
    std::string FSingMinCredit;
};

// The text fields of a period record in record order, with their names, so
// that a caller can fill a record from a dictionary by key.
struct PeriodField {
    std::string_view name;
    std::string PeriodRecord::*member;
};
inline constexpr std::array<PeriodField, 16> kPeriodFields = {{
    {"FBudgetFor", &PeriodRecord::FBudgetFor},
    {"FBudget", &PeriodRecord::FBudget},
    {"FMinBudgetFor", &PeriodRecord::FMinBudgetFor},
    {"FMinBudget", &PeriodRecord::FMinBudget},
    {"FBudgetDebitFor", &PeriodRecord::FBudgetDebitFor},
    {"FBudgetDebit", &PeriodRecord::FBudgetDebit},
    {"FBudgetCreditFor", &PeriodRecord::FBudgetCreditFor},
    {"FBudgetCredit", &PeriodRecord::FBudgetCredit},
    {"FSingMaxDebitFor", &PeriodRecord::FSingMaxDebitFor},
    {"FSingMaxDebit", &PeriodRecord::FSingMaxDebit},
    {"FSingMinDebitFor", &PeriodRecord::FSingMinDebitFor},
    {"FSingMinDebit", &PeriodRecord::FSingMinDebit},
    {"FSingMaxCreditFor", &PeriodRecord::FSingMaxCreditFor},
    {"FSingMaxCredit", &PeriodRecord::FSingMaxCredit},
    {"FSingMinCreditFor", &PeriodRecord::FSingMinCreditFor},
    {"FSingMinCredit", &PeriodRecord::FSingMinCredit},
}};

// The key record: which account, currency and item combination, and for a save
// the period list. "Items" maps the item class id as text to the item id; no
// entries means the account as a whole (reading) or an account without item
// classes (saving). FRevision is the revision of the budget that the caller
// read before editing it: a save is refused when the budget holds another
// one since. Without it the save replaces whatever is stored.
struct KeyRecord {
    std::int32_t FAccountID = 0;
    std::int32_t FCurrencyID = 0;
    std::int16_t FDetailID = 0;
    std::vector<std::pair<std::string, std::int32_t>> Items;
    std::vector<PeriodRecord> FBudgetFor;
    std::optional<std::int64_t> FRevision;
    // With FRevision: the saver was told that another user saved FRevision
    // after the budget was read, and chose to replace it; the history
    // records the save as an overwrite of that revision.
    bool FOverwrite = false;
};

}  // namespace store
