/*
 * Exposes two automation methods that change account budgets, each taking the session props and
 * then its own arguments. Each method resolves the session user, checks the maintain-budgets right
 * on the ledger, and only then reads and validates its arguments before one ledger call that
 * writes. Save turns the editor's record into a key record, refuses negative posting limits, and
 * either saves that record alone or saves it together with the moved-from record that clears the
 * old items. SetBudgetControl builds a change holding only the settings the caller gave and
 * answers the control record that results.
 */
#include "services/BudgetUpdate.h"

#include "services/BudgetRecords.h"
#include "services/HostContext.h"
#include "store/Amount.h"

namespace host {

namespace {
constexpr std::string_view kSource = BudgetUpdate::className;
constexpr std::string_view kFunction = "saving account budgets";

// Debit, credit and single-entry limits are amounts that postings reach:
// none of them is below zero. Balance limits may be.
void refuseNegativeLimits(const store::KeyRecord& record)
{
    // Fields from this index to the end of kPeriodFields are checked; the fields before it are
    // never looked at here.
    constexpr std::size_t kFirstAmountField = 4;  // FBudgetDebitFor
    std::string problems;
    for (const store::PeriodRecord& p : record.FBudgetFor) {
        // A period that is none is the ledger's to name.
        if (p.FPeriod < 1)
            continue;
        for (std::size_t k = kFirstAmountField; k < store::kPeriodFields.size(); ++k) {
            const std::string& text = store::kPeriodFields[k].of(p);
            // Text that does not parse as an amount is not reported here, and the ledger sees it
            // in the save; only a parsed value below zero is collected.
            if (const auto value = store::parseAmount(text); value && *value < 0)
                problems += std::string(problems.empty() ? "" : "; ") + "period " + std::to_string(p.FPeriod) + ", " +
                            std::string(store::kPeriodFields[k].name) + ": " + text + " is below zero";
        }
    }
    // Every fault of every period goes into a single error, raised before anything reaches the
    // ledger.
    if (!problems.empty())
        throw automation::Error(budget::ledger::kErrInvalidData,
                                "debit, credit and single-entry limits cannot be negative: " + problems,
                                std::string(kSource));
}

}  // namespace

void BudgetUpdate::describe(automation::Members<BudgetUpdate>& m)
{
    namespace budget_update = budget::service::budget_update;
    using automation::Args;
    using automation::Variant;

    // Exactly two arguments: the session props and the key record with its periods.
    m.method(budget_update::kSave, 2, 2, [](BudgetUpdate&, const Args& a) {
        const std::string user = sessionUser(a.string(0), kSource);
        // The right first, so that a refused user learns nothing of the record.
        onLedger(kSource,
                 [&](store::Ledger& l) { requireRight(l, user, store::kRightMaintainBudgets, kFunction, kSource); });
        const store::KeyRecord record = keyRecordOf(a[1], true, kSource);
        refuseNegativeLimits(record);
        // The moved-from record is built from the raw argument and the parsed record, so it always
        // has the saved record's account, currency and periods.
        if (const auto moved = movedFromRecordOf(a[1], record, kSource)) {
            // The old combination's budget goes in the transaction that
            // stores the figures under the new one.
            const auto revisions = onLedger(kSource, [&](store::Ledger& l) {
                // The moved-from record comes first in the list and the new record last, so both
                // are handled by a single call.
                return l.saveBudgets(user, {store::BudgetSave{0, *moved}, store::BudgetSave{0, record}});
            });
            // The answer is the revision of the last save in the list, which is the record saved
            // under the new items.
            return Variant(static_cast<std::int32_t>(revisions.back()));
        }
        const std::int64_t revision = onLedger(kSource, [&](store::Ledger& l) { return l.saveBudget(user, record); });
        return Variant(static_cast<std::int32_t>(revision));
    });

    // Exactly four arguments: props, account id, overrun word and warning share.
    m.method(budget_update::kSetBudgetControl, 4, 4, [](BudgetUpdate&, const Args& a) {
        const std::string user = sessionUser(a.string(0), kSource);
        onLedger(kSource,
                 [&](store::Ledger& l) { requireRight(l, user, store::kRightMaintainBudgets, kFunction, kSource); });
        const std::int32_t accountId = a.int32(1);
        store::ControlChange change;
        // An empty word leaves onExceed unset, so the overrun setting stays as it is.
        if (const std::string word = a.string(2); !word.empty()) {
            change.onExceed = store::onExceedOfWord(word);
            if (!change.onExceed)
                throw automation::Error(budget::ledger::kErrBadRecord,
                                        "an overrun stops, warns or is ignored, not \"" + word + "\"",
                                        std::string(kSource));
        }
        // -1 leaves warnAt unset; any other value, including 0, is passed on to the ledger as
        // given.
        if (const std::int32_t warnAt = a.int32(3); warnAt != -1)
            change.warnAt = warnAt;
        const auto control =
            onLedger(kSource, [&](store::Ledger& l) { return l.setBudgetControl(user, accountId, 0, change); });
        return Variant(controlRecord(control));
    });
}

}  // namespace host
