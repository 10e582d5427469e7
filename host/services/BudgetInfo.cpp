/*
 * Registers the budget calls of the automation class. Each call takes its arguments by position
 * and checks the key or posting record through keyRecordOf. It then runs one ledger query inside
 * onLedger and turns the answer into KeyDict and ObjectList values through the builders of
 * BudgetRecords. Position 0 of the arguments is never read here; the ids and records start at
 * position 1. A record that is not usable ends the call with kErrBadRecord before the ledger query
 * runs.
 */
#include "services/BudgetInfo.h"

#include <cstdlib>

#include "contract/RecordFields.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "services/BudgetRecords.h"
#include "services/HostContext.h"

namespace host {

namespace {
// The class name, passed as the source of every onLedger call and every error raised here.
constexpr std::string_view kSource = BudgetInfo::className;
}  // namespace

void BudgetInfo::describe(automation::Members<BudgetInfo>& m)
{
    namespace budget_info = budget::service::budget_info;
    using automation::Args;
    using automation::Variant;

    // The two counts are the fewest and most arguments the call takes: exactly three here, the
    // properties string, the account id and the currency id.
    m.method(budget_info::kGetBudgetItem, 3, 3, [](BudgetInfo&, const Args& a) {
        const std::int32_t accountId = a.int32(1);
        const std::int32_t currencyId = a.int32(2);
        const auto combinations =
            onLedger(kSource, [&](store::Ledger& l) { return l.budgetCombinations(accountId, currencyId); });
        return Variant(combinationList(combinations));
    });

    m.method(budget_info::kGetBudgetBalance, 2, 2, [](BudgetInfo&, const Args& a) {
        // keyRecordOf raises for anything but a usable KeyDict, so record is never null below;
        // only the account, currency and items of the key reach the year path.
        const store::KeyRecord key = keyRecordOf(a[1], false, kSource);
        const auto record = std::dynamic_pointer_cast<foundation::KeyDict>(a[1].toObject());
        const Variant* year = record ? record->find(budget::field::kYear) : nullptr;
        const store::Figures figures = onLedger(kSource, [&](store::Ledger& l) {
            // Without FYear the ledger picks the year itself; with it, each item entry turns from
            // class-id text into a number, so "3" -> 17 becomes the pair {3, 17}.
            if (!year)
                return l.figures(key);
            std::vector<store::ItemPair> items;
            for (const auto& [classText, itemId] : key.Items)
                items.push_back({std::atoi(classText.c_str()), itemId});
            return l.figuresOfYear(key.FAccountID, key.FCurrencyID, items, year->toInt32());
        });
        return Variant(balanceDictionary(figures));
    });

    m.method(budget_info::kGetProfiles, 1, 1, [](BudgetInfo&, const Args&) {
        const auto profiles = onLedger(kSource, [](store::Ledger& l) { return l.profiles(); });
        auto list = std::make_shared<foundation::ObjectList>();
        for (const auto& p : profiles) {
            auto shares = std::make_shared<foundation::ObjectList>();
            // Each stored share is divided by 10000, so a share of 2500 reaches the client as
            // 0.25.
            for (const auto share : p.shares)
                shares->add(Variant(static_cast<double>(share) / 10000.0));
            auto entry = std::make_shared<foundation::KeyDict>();
            entry->set(budget::field::kName, Variant(p.name));
            entry->set(budget::field::kShares, Variant(shares));
            list->add(Variant(entry));
        }
        return Variant(list);
    });

    m.method(budget_info::kGetBudgetRevision, 2, 2, [](BudgetInfo&, const Args& a) {
        const store::KeyRecord key = keyRecordOf(a[1], false, kSource);
        const auto revision = onLedger(kSource, [&](store::Ledger& l) { return l.budgetRevision(key); });
        return Variant(revisionRecord(revision));
    });

    m.method(budget_info::kGetBudgetControl, 2, 2, [](BudgetInfo&, const Args& a) {
        const std::int32_t accountId = a.int32(1);
        const auto control = onLedger(kSource, [&](store::Ledger& l) { return l.budgetControl(accountId, 0); });
        return Variant(controlRecord(control));
    });

    m.method("CheckPosting", 2, 2, [](BudgetInfo&, const Args& a) {
        const store::KeyRecord key = keyRecordOf(a[1], false, kSource);
        const auto record = std::dynamic_pointer_cast<foundation::KeyDict>(a[1].toObject());
        // Looks up a field the posting needs and raises kErrBadRecord naming it when it is absent;
        // record is non-null because keyRecordOf already accepted the same value.
        const auto field = [&](std::string_view name) -> const Variant& {
            const Variant* v = record->find(name);
            if (!v)
                raiseError(budget::ledger::kErrBadRecord,
                           "the posting record is not usable: \"" + std::string(name) + "\" is missing", kSource);
            return *v;
        };
        store::Posting p;
        p.accountId = key.FAccountID;
        p.currencyId = key.FCurrencyID;
        for (const auto& [classText, itemId] : key.Items)
            p.items.push_back({std::atoi(classText.c_str()), itemId});
        p.period = field(budget::field::kPeriod).toInt32();
        // Only the exact texts "D" and "C" pass, so "d" or "Debit" is refused.
        const std::string side = field("FSide").toString();
        if (side != "D" && side != "C")
            raiseError(budget::ledger::kErrBadRecord,
                       "the posting record is not usable: \"FSide\" is \"D\" or \"C\", not \"" + side + "\"", kSource);
        p.side = side == "D" ? store::Side::Debit : store::Side::Credit;
        // The amount always goes through its text form, so a number and a numeric string are read
        // alike; an empty result from parseAmount means the text is not an amount.
        const auto amount = store::parseAmount(field("FAmount").toString());
        if (!amount)
            raiseError(budget::ledger::kErrBadRecord,
                       "the posting record is not usable: \"FAmount\" " + field("FAmount").toString() +
                           " is not a number",
                       kSource);
        p.amount = *amount;
        // The year is filled in inside the ledger call because its default, the fiscal current
        // year, can only be read from the ledger.
        const auto check = onLedger(kSource, [&](store::Ledger& l) {
            p.year = record->find(budget::field::kYear) ? record->find(budget::field::kYear)->toInt32()
                                                        : l.fiscal().currentYear;
            return l.checkPosting(p);
        });
        auto breaks = std::make_shared<foundation::ObjectList>();
        // Each limit break becomes one entry. The limit's name comes from kLimitFieldNames at the
        // limit's index, with kOriginalSuffix added when the limit is not in local currency, and
        // cent amounts are turned into doubles.
        for (const store::LimitBreak& b : check.breaks) {
            auto entry = std::make_shared<foundation::KeyDict>();
            std::string limit(store::kLimitFieldNames[static_cast<std::size_t>(b.limit)]);
            if (!b.local)
                limit += budget::ledger::kOriginalSuffix;
            entry->set("FLimit", Variant(limit));
            entry->set("FScope", Variant(b.scope == store::LimitScope::ItemCombination ? "combination" : "account"));
            entry->set("FLimitValue", Variant(store::centsToDouble(b.limitValue)));
            entry->set("FActual", Variant(store::centsToDouble(b.actual)));
            entry->set(budget::field::kPeriod, Variant(static_cast<std::int32_t>(b.period)));
            entry->set("FText", Variant(store::describe(b)));
            breaks->add(Variant(entry));
        }
        auto answer = std::make_shared<foundation::KeyDict>();
        answer->set("FLocalAmount", Variant(store::centsToDouble(check.localAmount)));
        answer->set("Breaks", Variant(breaks));
        return Variant(answer);
    });
}

}  // namespace host
