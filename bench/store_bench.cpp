// The cost of reading a budget's figures and of saving a budget through the
// host's services, on demo-shaped SQLite ledgers of growing size. Both work
// on per-period balances and budget rows, never on the postings, so the
// times should stay flat from ten thousand to ten million postings.
//
//   build/ci/bin/store_bench [--benchmark_min_time=0.5]
//
// BUDGET_BENCH_SIZES lists the ledger sizes in postings (default
// "10000,1000000,10000000"); BUDGET_BENCH_DIR is where the ledgers are kept
// (default <temp>/budget-store-bench). A ledger is built once, on first use,
// and reused by later runs; the largest takes a few minutes to build.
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
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "store/DemoLedger.h"

namespace {

using automation::ByRef;
using automation::Variant;
using foundation::KeyDict;
using foundation::ObjectList;

namespace fs = std::filesystem;

constexpr const char* kProps = "Language=CHS;UserName=manager";

// How many postings the demo writes: a fixed opening plus a pattern per
// repetition, measured on small ledgers so that it follows the demo.
struct DemoShape {
    long long fixed = 0;
    long long perScale = 0;
};

long long countPostings(int scale)
{
    const fs::path file = fs::temp_directory_path() / ("budget-bench-shape-" + std::to_string(::getpid()) + ".db");
    fs::remove(file);
    long long count = 0;
    {
        auto ledger = store::openLedger(file.string(), store::OpenMode::Create);
        store::DemoOptions options;
        options.postingsScale = scale;
        store::buildDemoLedger(*ledger, options);
        count = static_cast<long long>(ledger->postings().size());
    }
    fs::remove(file);
    return count;
}

const DemoShape& demoShape()
{
    static const DemoShape shape = [] {
        const long long one = countPostings(1);
        const long long two = countPostings(2);
        return DemoShape{2 * one - two, two - one};
    }();
    return shape;
}

fs::path benchDir()
{
    if (const char* dir = std::getenv("BUDGET_BENCH_DIR"); dir && *dir)
        return dir;
    return fs::temp_directory_path() / "budget-store-bench";
}

struct OpenLedger {
    std::shared_ptr<store::Ledger> ledger;
    long long postings = 0;
};

// The demo ledger of about target postings: reused when a run built it
// before, built under a temporary name and renamed when complete otherwise,
// so that an interrupted build is never taken for a ledger.
OpenLedger& ledgerOf(long long target)
{
    static std::map<long long, OpenLedger> open;
    if (auto it = open.find(target); it != open.end())
        return it->second;
    const DemoShape& shape = demoShape();
    const int scale = static_cast<int>(
        std::max<long long>(1, std::llround(static_cast<double>(target - shape.fixed) / shape.perScale)));
    fs::create_directories(benchDir());
    const fs::path file = benchDir() / ("demo-scale-" + std::to_string(scale) + ".db");
    if (!fs::exists(file)) {
        const fs::path part = fs::path(file).concat(".part");
        fs::remove(part);
        const auto start = std::chrono::steady_clock::now();
        {
            auto ledger = store::openLedger(part.string(), store::OpenMode::Create);
            store::DemoOptions options;
            options.postingsScale = scale;
            store::buildDemoLedger(*ledger, options);
        }
        fs::rename(part, file);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "built %s (%lld postings) in %.1f s\n", file.c_str(), shape.fixed + scale * shape.perScale,
                     seconds);
    }
    OpenLedger& entry = open[target];
    entry.ledger = store::openLedger(file.string());
    entry.postings = shape.fixed + scale * shape.perScale;
    return entry;
}

int accountId(store::Ledger& ledger, const char* number)
{
    return ledger.accountByNumber(number).value().id;
}

int itemId(store::Ledger& ledger, int classId, const char* number)
{
    return ledger.itemByNumber(classId, number).value().id;
}

std::shared_ptr<KeyDict> keyRecord(int account, int currency, const std::vector<store::ItemPair>& items)
{
    auto key = std::make_shared<KeyDict>();
    key->set("FAccountID", Variant(static_cast<std::int32_t>(account)));
    key->set("FCurrencyID", Variant(static_cast<std::int32_t>(currency)));
    if (!items.empty()) {
        auto dict = std::make_shared<KeyDict>();
        for (const auto& p : items)
            dict->set(std::to_string(p.classId), Variant(static_cast<std::int32_t>(p.itemId)));
        key->set("Items", Variant(dict));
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
    return {};
}

void getBudgetBalance(benchmark::State& state, long long size, View view)
{
    OpenLedger& open = ledgerOf(size);
    host::setLedger(open.ledger);
    const Variant info(automation::createObject("Teskel.BudgetInfo"));
    Variant record(viewRecord(*open.ledger, view));
    for (auto _ : state) {
        Variant answer = automation::call(info, "GetBudgetBalance", kProps, ByRef(record));
        benchmark::DoNotOptimize(answer);
    }
    state.counters["postings"] = static_cast<double>(open.postings);
    host::setLedger(nullptr);
}

// Twelve periods of the dollar account's limits, as the editor sends them;
// the figures change every round so that every save writes.
std::shared_ptr<KeyDict> saveRecord(store::Ledger& ledger, long round)
{
    auto key = keyRecord(accountId(ledger, "1002.02"), store::demo::kUsd, {});
    key->set("FDetailID", Variant(std::int16_t{0}));
    auto periods = std::make_shared<ObjectList>();
    for (std::int32_t p = 1; p <= 12; ++p) {
        auto period = std::make_shared<KeyDict>();
        period->set("FPeriod", Variant(p));
        for (std::size_t k = 0; k < store::kPeriodFields.size(); ++k)
            period->set(store::kPeriodFields[k].name,
                        Variant(std::to_string(100000 + 1000 * p + 10 * static_cast<long>(k) + round % 7) + ".25"));
        periods->add(Variant(period));
    }
    key->set("FBudgetFor", Variant(periods));
    return key;
}

void save(benchmark::State& state, long long size)
{
    OpenLedger& open = ledgerOf(size);
    host::setLedger(open.ledger);
    const Variant update(automation::createObject("Teskel.BudgetUpdate"));
    std::vector<Variant> records;
    for (long round = 0; round < 7; ++round)
        records.emplace_back(saveRecord(*open.ledger, round));
    std::size_t round = 0;
    for (auto _ : state)
        automation::call(update, "Save", kProps, ByRef(records[round++ % records.size()]));
    state.counters["postings"] = static_cast<double>(open.postings);
    host::setLedger(nullptr);
}

std::vector<long long> sizes()
{
    const char* text = std::getenv("BUDGET_BENCH_SIZES");
    std::istringstream in(text && *text ? text : "10000,1000000,10000000");
    std::vector<long long> out;
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            out.push_back(std::stoll(item));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    host::registerHostServices();
    for (const long long size : sizes()) {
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
