// The budget a user saves: the key record the editor sends to the budget
// update service, read into the store's terms and checked by the ledger
// before one transaction writes it.
//
// Input: bytes that choose the account, the currency, the shape of the record
// and its items, then period records (a byte for the period's value and type,
// then sixteen figure lines). A record of the wrong shape must be refused
// with kErrBadRecord, a wrong one with a store error; what the ledger
// accepts must be stored exactly as typed, inside the range of a figure,
// with no lowest limit above its highest.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "automation/Error.h"
#include "contract/RecordFields.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "services/BudgetRecords.h"
#include "services/HostContext.h"
#include "store/Amount.h"
#include "store/DemoLedger.h"
#include "store/Ledger.h"
#include "store/StoreError.h"

namespace {

namespace fs = std::filesystem;
using automation::Variant;

// The demo ledger, made once per run in memory where the system offers it.
store::Ledger& ledger()
{
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path d = base / ("budget-fuzz-record-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dir, ec);
        });
        return d;
    }();
    static const std::unique_ptr<store::Ledger> open =
        store::createLedger("sqlite:" + (dir / "demo.sqlite").string(),
                            [](store::Ledger& l, store::Writer& w) { store::fillDemoLedger(l, w); });
    return *open;
}

// A whole number as the editor may send one: a 16- or 32-bit integer, a
// double, or a text (which the reader refuses).
Variant number(fuzz::Input& in, std::int32_t value)
{
    switch (in.byte() % 5) {
    case 0:
        return Variant(value);
    case 1:
        return Variant(static_cast<std::int16_t>(value));
    case 2:
        return Variant(static_cast<double>(value));
    case 3:
        return Variant(in.real());
    default:
        return Variant(std::to_string(value));
    }
}

std::int32_t pick(fuzz::Input& in, const std::vector<int>& ids)
{
    const std::uint8_t b = in.byte();
    if (ids.empty() || b == 0xFF)
        return in.integral<std::int32_t>();
    return ids[b % ids.size()];
}

void checkStored(const store::KeyRecord& record)
{
    std::vector<store::ItemPair> items;
    for (const auto& [classId, itemId] : record.Items)
        items.push_back({std::stoi(classId), itemId});
    std::sort(items.begin(), items.end());
    const int year = ledger().fiscal().currentYear;

    std::vector<store::StoredBudget> stored;
    for (auto b : ledger().budgets()) {
        std::sort(b.items.begin(), b.items.end());
        if (b.year == year && b.accountId == record.FAccountID && b.currencyId == record.FCurrencyID &&
            b.items == items)
            stored.push_back(b);
    }
    for (const auto& p : record.FBudgetFor) {
        store::Limits original{}, local{};
        bool allZero = true;
        for (std::size_t i = 0; i < store::kPeriodFields.size(); ++i) {
            const std::string& text = store::kPeriodFields[i].of(p);
            const bool blank = text.find_first_not_of(" \t") == std::string::npos;
            const auto cents = blank ? store::Cents{0} : store::parseAmount(text);
            FUZZ_CHECK(cents.has_value());
            (i % 2 == 0 ? original : local)[i / 2] = *cents;
            allZero = allZero && *cents == 0;
        }
        const auto it = std::find_if(stored.begin(), stored.end(),
                                     [&](const store::StoredBudget& b) { return b.period == p.FPeriod; });
        if (allZero) {
            FUZZ_CHECK(it == stored.end());
            continue;
        }
        FUZZ_CHECK(it != stored.end());
        FUZZ_CHECK(it->original == original && it->local == local);
        for (const store::Limits* limits : {&original, &local}) {
            for (const store::Cents v : *limits)
                FUZZ_CHECK(store::withinFigureRange(v));
            // highest and lowest balance, single debit, single credit
            FUZZ_CHECK((*limits)[1] <= (*limits)[0]);
            FUZZ_CHECK((*limits)[5] <= (*limits)[4]);
            FUZZ_CHECK((*limits)[7] <= (*limits)[6]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    store::Ledger& l = ledger();
    static const std::vector<store::Account> accounts = l.accounts();
    static const std::vector<int> currencies = [&] {
        std::vector<int> ids;
        for (const auto& c : l.currencies())
            ids.push_back(c.id);
        return ids;
    }();

    fuzz::Input in(data, size);
    const std::uint8_t shape = in.byte();
    const store::Account& account = accounts[in.byte() % accounts.size()];

    auto record = std::make_shared<foundation::KeyDict>();
    record->set(budget::field::kAccountID, shape & 1 ? number(in, account.id) : Variant(account.id));
    if (!(shape & 2))
        record->set(budget::field::kCurrencyID, number(in, pick(in, currencies)));
    if (shape & 4)
        record->set(budget::field::kDetailID, number(in, in.integral<std::int32_t>()));
    if (shape & 8) {
        // An item of each of the account's classes, or of any class.
        auto items = std::make_shared<foundation::KeyDict>();
        for (const int classId : account.itemClassIds) {
            std::vector<int> ids;
            for (const auto& item : l.items(classId))
                ids.push_back(item.id);
            items->set(std::to_string(classId), number(in, pick(in, ids)));
        }
        if (shape & 16)
            items->set(in.text(), number(in, in.integral<std::int32_t>()));
        record->set(budget::field::kItems, Variant(std::static_pointer_cast<automation::Object>(items)));
    }
    auto periods = std::make_shared<foundation::ObjectList>();
    for (int n = in.byte() % 14; n > 0 && !in.empty(); --n) {
        auto period = std::make_shared<foundation::KeyDict>();
        const std::uint8_t p = in.byte();
        period->set(budget::field::kPeriod, p < 0xF0 ? Variant(std::int32_t{p % 14}) : number(in, p - 0xF0));
        for (const auto& field : store::kPeriodFields)
            period->set(field.name, Variant(in.text()));
        periods->add(Variant(std::static_pointer_cast<automation::Object>(period)));
    }
    record->set(budget::field::kBudgetFor, Variant(std::static_pointer_cast<automation::Object>(periods)));

    store::KeyRecord key;
    try {
        key = host::keyRecordOf(Variant(std::static_pointer_cast<automation::Object>(record)), true, "fuzz");
    } catch (const automation::Error& e) {
        FUZZ_CHECK(e.number() == budget::ledger::kErrBadRecord);
        return 0;
    }
    try {
        l.saveBudget(store::demo::kManager, key);
    } catch (const store::StoreError& e) {
        FUZZ_CHECK(e.kind() == store::ErrorKind::Invalid || e.kind() == store::ErrorKind::NotFound);
        return 0;
    }
    checkStored(key);
    return 0;
}
