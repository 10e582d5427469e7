// The cost of reading a budget's figures and of saving a budget through the
// host's services, on demo-shaped SQLite ledgers of growing size. Both work
// on per-period balances and budget rows, never on the postings, so the
// times should stay flat from ten thousand to ten million postings.
//
//   build/ci/bin/store_bench [--benchmark_min_time=0.5]
//
// The ledgers: BenchLedgers.h.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "BenchLedgers.h"
#include "store/DemoLedger.h"

namespace {

using automation::ByRef;
using automation::Variant;
using foundation::KeyDict;
using foundation::ObjectList;

// The property text that every service call below passes along with its record.
constexpr const char* kProps = "Language=CHS;UserName=manager";

// The demo account must exist: value() throws when the lookup finds none, which stops the
// benchmark rather than timing a record with a bad id.
int accountId(store::Ledger& ledger, const char* number)
{
    return ledger.accountByNumber(number).value().id;
}

int itemId(store::Ledger& ledger, int classId, const char* number)
{
    return ledger.itemByNumber(classId, number).value().id;
}

// Account and currency go in as 32-bit Variants; each item goes into a nested dict keyed by its
// class id as decimal text, so class 3 with item 17 becomes "3" → 17.
std::shared_ptr<KeyDict> keyRecord(int account, int currency, const std::vector<store::ItemPair>& items)
{
    auto key = std::make_shared<KeyDict>();
    key->set(budget::field::kAccountID, Variant(static_cast<std::int32_t>(account)));
    key->set(budget::field::kCurrencyID, Variant(static_cast<std::int32_t>(currency)));
    // With no items the record has no kItems field at all, not an empty dict.
    if (!items.empty()) {
        auto dict = std::make_shared<KeyDict>();
        for (const auto& p : items)
            dict->set(std::to_string(p.classId), Variant(static_cast<std::int32_t>(p.itemId)));
        key->set(budget::field::kItems, Variant(dict));
    }
    return key;
}

enum class View { AllCurrencyAccount, SummaryAccount, ItemCombination };

std::shared_ptr<KeyDict> viewRecord(store::Ledger& ledger, View view)
{
    switch (view) {
    case View::AllCurrencyAccount:
        return keyRecord(accountId(ledger, "1122"), store::kAllCurrencies, {});
    case View::SummaryAccount:
        return keyRecord(accountId(ledger, "1002"), store::kAllCurrencies, {});
    case View::ItemCombination:
        return keyRecord(accountId(ledger, "6602.02"), store::kLocalCurrency,
                         {{store::kClassDepartment, itemId(ledger, store::kClassDepartment, "03.01")},
                          {store::kClassEmployee, itemId(ledger, store::kClassEmployee, "001")},
                          {store::kClassCustomer, itemId(ledger, store::kClassCustomer, "01.001")}});
    }
    // Reached only for a View outside the three named ones, and gives a null record.
    return {};
}

// The ledger of this size is opened once and cached by bench::ledgerOf; the service object and the
// record are built before the timed loop, so each iteration measures only the GetBudgetBalance
// call.
void getBudgetBalance(benchmark::State& state, long long size, View view)
{
    bench::OpenLedger& open = bench::ledgerOf(size);
    host::setLedger(open.ledger);
    const Variant info(automation::createObject(budget::service::kBudgetInfo));
    Variant record(viewRecord(*open.ledger, view));
    for (auto _ : state) {
        Variant answer = automation::call(info, budget::service::budget_info::kGetBudgetBalance, kProps, ByRef(record));
        // Keeps the answer alive so the call cannot be dropped as unused.
        benchmark::DoNotOptimize(answer);
    }
    state.counters["postings"] = static_cast<double>(open.postings);
    // Clears the host's ledger so the next benchmark starts from none and sets its own.
    host::setLedger(nullptr);
}

// Twelve periods of the dollar account's limits, as the editor sends them;
// the figures change every round so that every save writes.
std::shared_ptr<KeyDict> saveRecord(store::Ledger& ledger, long round)
{
    // DetailID is sent as a 16-bit 0. Field k of period p gets 100000 + 1000·p − 10·k + round % 7
    // followed by ".25"; for p 3, k 2 and round 5 that is 102985, sent as "102985.25".
    auto key = keyRecord(accountId(ledger, "1002.02"), store::demo::kUsd, {});
    key->set(budget::field::kDetailID, Variant(std::int16_t{0}));
    auto periods = std::make_shared<ObjectList>();
    for (std::int32_t p = 1; p <= 12; ++p) {
        auto period = std::make_shared<KeyDict>();
        period->set(budget::field::kPeriod, Variant(p));
        for (std::size_t k = 0; k < store::kPeriodFields.size(); ++k)
            period->set(store::kPeriodFields[k].name,
                        Variant(std::to_string(100000 + 1000 * p - 10 * static_cast<long>(k) + round % 7) + ".25"));
        periods->add(Variant(period));
    }
    key->set(budget::field::kBudgetFor, Variant(periods));
    return key;
}

void save(benchmark::State& state, long long size)
{
    bench::OpenLedger& open = bench::ledgerOf(size);
    host::setLedger(open.ledger);
    const Variant update(automation::createObject(budget::service::kBudgetUpdate));
    std::vector<Variant> records;
    // Seven records that differ in round % 7; cycling through them in order makes each save's
    // figures differ from the ones the previous save stored.
    for (long round = 0; round < 7; ++round)
        records.emplace_back(saveRecord(*open.ledger, round));
    // Cycles 0..6 through the prepared records, so the timed loop builds nothing.
    std::size_t round = 0;
    for (auto _ : state)
        automation::call(update, budget::service::budget_update::kSave, kProps,
                         ByRef(records[round++ % records.size()]));
    state.counters["postings"] = static_cast<double>(open.postings);
    host::setLedger(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    // The services must be registered before any benchmark creates a service object.
    host::registerHostServices();
    // Four benchmarks per ledger size, each named with its size so that the results for one view
    // or for saving line up across sizes.
    for (const long long size : bench::sizes()) {
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("GetBudgetBalance/all-currency account/" + n).c_str(), getBudgetBalance, size,
                                     View::AllCurrencyAccount)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("GetBudgetBalance/summary account/" + n).c_str(), getBudgetBalance, size,
                                     View::SummaryAccount)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("GetBudgetBalance/item combination/" + n).c_str(), getBudgetBalance, size,
                                     View::ItemCombination)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Save/12 periods/" + n).c_str(), save, size)->Unit(benchmark::kMicrosecond);
    }
    // Registration comes first; Initialize then takes the --benchmark_ flags out of argv, and any
    // argument left over ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
