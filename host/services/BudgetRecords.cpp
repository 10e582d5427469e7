/*
 * Converts between the automation values that clients send and receive and the store's budget
 * records. keyRecordOf reads a KeyDict key record into a store::KeyRecord, and a Reader gathers
 * every fault so that one kErrBadRecord error lists them all. movedFromRecordOf builds on
 * keyRecordOf to read the optional record that a save moves its budget away from. The builder
 * functions go the other way, turning combinations, figures, revisions and control states into new
 * KeyDict and ObjectList trees keyed by budget::field names.
 */
#include "services/BudgetRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "contract/RecordFields.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "services/HostContext.h"
#include "store/Amount.h"

namespace host {

namespace {

using automation::Variant;
using automation::VarType;
using foundation::KeyDict;
using foundation::ObjectList;

// Accepts Int16, Int32, and a Double only when it is integral and within int32 range. 3.0 gives 3,
// while 3.5, 3e10 and NaN (whose trunc never equals itself) give nothing; text, booleans and other
// types give nothing as well.
std::optional<std::int32_t> wholeNumber(const Variant& v)
{
    switch (v.type()) {
    case VarType::Int16:
    case VarType::Int32:
        return v.toInt32();
    case VarType::Double: {
        const double d = v.toDouble();
        if (std::trunc(d) != d || d < std::numeric_limits<std::int32_t>::min() ||
            d > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(d);
    }
    default:
        return std::nullopt;
    }
}

// What a value is, for a message: its type, and its text when it has one.
std::string shown(const Variant& v)
{
    // Text and numbers add their value after the type name so that a message shows what was sent;
    // other values show only the type name.
    std::string text = automation::typeName(v.type());
    if (v.type() == VarType::String)
        text += " \"" + v.asString() + "\"";
    else if (v.isNumeric())
        text += " " + v.toString();
    return text;
}

// A field's name as a message shows it: "FRevision".
std::string quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

std::shared_ptr<KeyDict> asKeyDict(const Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<KeyDict>(v.toObject()) : nullptr;
}

// Collects the faults of one record, so that the caller hears of all at once.
class Reader final {
public:
    // A missing field is a fault only when it is required, while a present field that is not a
    // whole number is always a fault. Either way the result is empty; callers put 0 in its place,
    // and the record is raised on before it is returned.
    std::optional<std::int32_t> whole(const KeyDict& d, std::string_view key, std::string_view where, bool required)
    {
        const Variant* v = d.find(key);
        if (!v) {
            if (required)
                fault(std::string(where) + "\"" + std::string(key) + "\" is missing");
            return std::nullopt;
        }
        const auto n = wholeNumber(*v);
        if (!n)
            fault(std::string(where) + "\"" + std::string(key) + "\" must be a whole number, not " + shown(*v));
        return n;
    }

    void fault(std::string text) { m_faults.push_back(std::move(text)); }
    bool ok() const { return m_faults.empty(); }

    // Joins the first eight faults with "; " and counts the rest, so with 11 faults the text ends
    // "; and 3 more".
    [[noreturn]] void raise(std::string_view source) const
    {
        constexpr std::size_t kShown = 8;
        std::string text = "the key record is not usable: ";
        for (std::size_t i = 0; i < m_faults.size() && i < kShown; ++i)
            text += (i ? "; " : "") + m_faults[i];
        if (m_faults.size() > kShown)
            text += "; and " + std::to_string(m_faults.size() - kShown) + " more";
        raiseError(budget::ledger::kErrBadRecord, text, source);
    }

private:
    std::vector<std::string> m_faults;
};

void readPeriods(const Variant& value, store::KeyRecord& out, Reader& r)
{
    // A value that is not an ObjectList is a single fault, and no periods are read.
    const auto list = value.isObject() ? std::dynamic_pointer_cast<ObjectList>(value.toObject()) : nullptr;
    if (!list) {
        r.fault(quoted(budget::field::kBudgetFor) + " must be an ObjectList of period records, not " + shown(value));
        return;
    }
    // Positions count from 1 over every element, skipped ones included, so the third element is
    // "period record 3" even when an earlier one was not a KeyDict.
    std::int32_t position = 0;
    for (const Variant& element : *list) {
        ++position;
        const std::string where = "period record " + std::to_string(position) + ": ";
        const auto period = asKeyDict(element);
        if (!period) {
            r.fault(where + "must be a KeyDict, not " + shown(element));
            continue;
        }
        store::PeriodRecord p;
        p.FPeriod = r.whole(*period, budget::field::kPeriod, where, true).value_or(0);
        // Every field of kPeriodFields must be present and be text; a wrong one is a fault and
        // leaves that field of p as it was built.
        for (const auto& field : store::kPeriodFields) {
            const Variant* v = period->find(field.name);
            if (!v)
                r.fault(where + "\"" + std::string(field.name) + "\" is missing");
            else if (!v->isString())
                r.fault(where + "\"" + std::string(field.name) + "\" must be text, not " + shown(*v));
            else
                field.of(p) = v->asString();
        }
        // A period with faults is still added; those faults make keyRecordOf raise before the
        // record is returned.
        out.FBudgetFor.push_back(std::move(p));
    }
}

}  // namespace

store::KeyRecord keyRecordOf(const Variant& record, bool withPeriods, std::string_view source)
{
    Reader r;
    const auto dict = asKeyDict(record);
    // Without a KeyDict nothing else can be read, so this fault is raised at once instead of being
    // collected.
    if (!dict) {
        r.fault("it must be a KeyDict, not " + shown(record));
        r.raise(source);
    }
    store::KeyRecord out;
    out.FAccountID = r.whole(*dict, budget::field::kAccountID, "", true).value_or(0);
    out.FCurrencyID = r.whole(*dict, budget::field::kCurrencyID, "", true).value_or(0);
    // FDetailID is optional but must fit 16 bits: 40000 is a fault, while -5 is kept.
    if (const auto detail = r.whole(*dict, budget::field::kDetailID, "", false)) {
        if (*detail < std::numeric_limits<std::int16_t>::min() || *detail > std::numeric_limits<std::int16_t>::max())
            r.fault(quoted(budget::field::kDetailID) + " " + std::to_string(*detail) +
                    " does not fit a 16-bit integer");
        else
            out.FDetailID = static_cast<std::int16_t>(*detail);
    }
    if (const Variant* items = dict->find(budget::field::kItems)) {
        if (const auto itemDict = asKeyDict(*items)) {
            // Each entry maps an item class id, kept as its text key, to a whole item id; entries
            // enter Items in the dictionary's iteration order.
            for (const auto& entry : *itemDict) {
                const auto itemId = wholeNumber(entry.value);
                if (!itemId)
                    r.fault(quoted(budget::field::kItems) + " entry \"" + entry.key +
                            "\" must be a whole item id, not " + shown(entry.value));
                else
                    out.Items.emplace_back(entry.key, *itemId);
            }
        } else {
            r.fault(quoted(budget::field::kItems) + " must be a KeyDict of item class id -> item id, not " +
                    shown(*items));
        }
    }
    // The revision the caller read; a record without it saves as before,
    // over whatever is stored.
    if (const Variant* revision = dict->find(budget::field::kRevision)) {
        // A negative or non-whole revision is a fault; 0 is accepted.
        if (const auto n = wholeNumber(*revision); n && *n >= 0)
            out.FRevision = *n;
        else
            r.fault(quoted(budget::field::kRevision) + " must be a whole number of 0 or more, not " + shown(*revision));
    }
    // A save over another user's save names the revision it replaces.
    if (const Variant* overwrite = dict->find(budget::field::kOverwrite)) {
        // Only a Bool is accepted; true also needs FRevision to be present in the record, whether
        // or not that revision was itself valid.
        if (overwrite->type() != automation::VarType::Bool)
            r.fault(quoted(budget::field::kOverwrite) + " must be true or false, not " + shown(*overwrite));
        else if (overwrite->toBool() && !dict->find(budget::field::kRevision))
            r.fault(quoted(budget::field::kOverwrite) + " needs " + quoted(budget::field::kRevision) +
                    ", the revision the save replaces");
        else
            out.FOverwrite = overwrite->toBool();
    }
    // Period records are read, and required, only when the caller asks for them.
    if (withPeriods) {
        if (const Variant* periods = dict->find(budget::field::kBudgetFor))
            readPeriods(*periods, out, r);
        else
            r.fault(quoted(budget::field::kBudgetFor) + ", the list of period records, is missing");
    }
    if (!r.ok())
        r.raise(source);
    return out;
}

std::optional<store::KeyRecord> movedFromRecordOf(const Variant& record, const store::KeyRecord& saved,
                                                  std::string_view source)
{
    const auto dict = asKeyDict(record);
    const Variant* from = dict ? dict->find(budget::field::kMovedFrom) : nullptr;
    if (!from)
        return std::nullopt;
    // The moved-from record goes through the same checks, without periods, and raises on its own
    // faults; its FRevision and FOverwrite are carried into the result.
    store::KeyRecord old = keyRecordOf(*from, false, source);
    // Only the item combination may differ, so a different account or currency is refused.
    if (old.FAccountID != saved.FAccountID || old.FCurrencyID != saved.FCurrencyID) {
        Reader r;
        r.fault(quoted(budget::field::kMovedFrom) + " must name the account and currency saved (" +
                std::to_string(saved.FAccountID) + ", " + std::to_string(saved.FCurrencyID) + "), not " +
                std::to_string(old.FAccountID) + ", " + std::to_string(old.FCurrencyID));
        r.raise(source);
    }
    // Items are compared as sets of pairs by sorting copies, so {"3",17},{"5",2} equals
    // {"5",2},{"3",17}; equal items mean there is nothing to move.
    auto sorted = [](std::vector<std::pair<std::string, std::int32_t>> items) {
        std::sort(items.begin(), items.end());
        return items;
    };
    if (sorted(old.Items) == sorted(saved.Items))
        return std::nullopt;
    // The result gets one period record for each period of the saved record, with the same period
    // number and every field set to the text "0".
    for (const store::PeriodRecord& p : saved.FBudgetFor) {
        store::PeriodRecord zero;
        zero.FPeriod = p.FPeriod;
        for (const auto& field : store::kPeriodFields)
            field.of(zero) = "0";
        old.FBudgetFor.push_back(std::move(zero));
    }
    return old;
}

// One ObjectList per combination, each holding one KeyDict per item, in the order given; no
// combinations give an empty list.
automation::ObjectRef combinationList(const std::vector<store::Combination>& combinations)
{
    auto list = std::make_shared<ObjectList>();
    for (const store::Combination& combination : combinations) {
        auto entries = std::make_shared<ObjectList>();
        for (const store::ComboItem& item : combination) {
            auto record = std::make_shared<KeyDict>();
            record->set(budget::field::kItemClassID, Variant(static_cast<std::int32_t>(item.classId)));
            record->set(budget::field::kItemClassNumber, Variant(item.classNumber));
            record->set(budget::field::kItemID, Variant(static_cast<std::int32_t>(item.itemId)));
            record->set(budget::field::kNumber, Variant(item.number));
            record->set(budget::field::kName, Variant(item.name));
            entries->add(std::move(record));
        }
        list->add(std::move(entries));
    }
    return list;
}

// Every measure from 1 to kMeasureCount gets a KeyDict with two entries per period, the original
// and the local amount, with cents made into doubles; with 12 periods, each measure holds 24
// entries. The figures' revision sits at the top level beside the measures.
automation::ObjectRef balanceDictionary(const store::Figures& figures)
{
    auto answer = std::make_shared<KeyDict>();
    for (int i = 1; i <= store::kMeasureCount; ++i) {
        auto periods = std::make_shared<KeyDict>();
        for (int j = 1; j <= figures.periodCount; ++j) {
            const store::Figure& f = figures.at(i, j);
            periods->set(budget::field::periodKey(j, false), Variant(store::centsToDouble(f.original)));
            periods->set(budget::field::periodKey(j, true), Variant(store::centsToDouble(f.local)));
        }
        answer->set(budget::field::measureKey(i), std::move(periods));
    }
    answer->set(budget::field::kRevision, Variant(static_cast<std::int32_t>(figures.revision)));
    return answer;
}

}  // namespace host

namespace host {

automation::ObjectRef revisionRecord(const store::BudgetRevision& revision)
{
    auto record = std::make_shared<KeyDict>();
    record->set(budget::field::kRevision, Variant(static_cast<std::int32_t>(revision.revision)));
    record->set(budget::field::kUserName, Variant(revision.savedBy));
    record->set(budget::field::kSavedAt, Variant(revision.savedAt));
    record->set(budget::field::kClient, Variant(revision.client));
    return record;
}

// The state and the overrun action are written as the words that store::stateWord and
// store::onExceedWord give for them.
automation::ObjectRef controlRecord(const store::BudgetControl& control)
{
    auto record = std::make_shared<KeyDict>();
    record->set(budget::field::kYear, Variant(static_cast<std::int32_t>(control.year)));
    record->set(budget::field::kState, Variant(std::string(store::stateWord(control.state))));
    record->set(budget::field::kChangedBy, Variant(control.changedBy));
    record->set(budget::field::kChangedAt, Variant(control.changedAt));
    record->set(budget::field::kOnExceed, Variant(std::string(store::onExceedWord(control.onExceed))));
    record->set(budget::field::kWarnAt, Variant(static_cast<std::int32_t>(control.warnAt)));
    return record;
}

}  // namespace host
