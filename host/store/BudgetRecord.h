#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/Types.h"

namespace store {

// The texts of the eight limits of a period, indexed by Limit (or by its
// number).
struct LimitTexts : std::array<std::string, kLimitCount> {
    using std::array<std::string, kLimitCount>::operator[];
    std::string& operator[](Limit limit) { return (*this)[static_cast<std::size_t>(limit)]; }
    const std::string& operator[](Limit limit) const { return (*this)[static_cast<std::size_t>(limit)]; }
};

// The records that the budget editor sends, field for field. Figures are
// texts, exactly as the editor's cells give them; the store reads and checks
// them itself. A period record holds each limit in the original currency
// (the field "FBudgetFor", "FMinBudgetFor" ...) and in local currency
// ("FBudget", "FMinBudget" ...).
struct PeriodRecord {
    std::int32_t FPeriod = 0;
    LimitTexts original;
    LimitTexts local;
};

// A text field of a period record, with its name, so that a caller can fill
// a record from a dictionary by key.
struct PeriodField {
    std::string name;       // "FBudgetFor", "FBudget" ...
    std::size_t limit = 0;  // in the order of Limit
    bool original = false;  // the original currency's field, else the local one
    std::string& of(PeriodRecord& p) const { return (original ? p.original : p.local)[limit]; }
    const std::string& of(const PeriodRecord& p) const { return (original ? p.original : p.local)[limit]; }
};
// The sixteen text fields in record order: each limit in the original
// currency, then in local currency.
inline const std::array<PeriodField, 2 * kLimitCount> kPeriodFields = [] {
    std::array<PeriodField, 2 * kLimitCount> fields;
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        const std::string local(kLimitFieldNames[k]);
        fields[2 * k] = {local + std::string(budget::ledger::kOriginalSuffix), k, true};
        fields[2 * k + 1] = {local, k, false};
    }
    return fields;
}();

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
