// The account budget editor without a screen, on demo-shaped ledgers of
// growing size: LoadBudget until the grid is filled, a currency switch, an
// automatic compile and a save, each through the path a person's action
// takes. The editor reads per-period balances and budget rows only, so the
// times should stay flat from ten thousand to ten million postings.
//
//   build/ci/bin/editor_bench [--benchmark_min_time=0.5]
//
// The ledgers: BenchLedgers.h.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchLedgers.h"
#include "automation/Object.h"
#include "budget/BudgetSet.h"
#include "budget/FrmAuto.h"
#include "budget/FrmBudget.h"
#include "forms/HeadlessToolkit.h"
#include "lang/LangText.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "services/SharedProperties.h"
#include "session/HostObjects.h"

namespace {

constexpr const char* kAccount = "1002.02";  // US dollars, with last year's figures

// Opens the editor on the ledger of size postings and runs body while it is
// open; closes it without saving afterwards.
template <class Body>
void withEditor(benchmark::State& state, long long size, Body body)
{
    bench::OpenLedger& open = bench::ledgerOf(size);
    host::setLedger(open.ledger);
    forms::HeadlessToolkit tk;
    const forms::ScopedToolkit use(tk);
    tk.setProblemHandler([&state](const std::string& problem) { state.SkipWithError(problem.c_str()); });
    tk.whenShown("frmBudget", [&](forms::Window& w) {
        auto& editor = dynamic_cast<budget::FrmBudget&>(w);
        body(tk, editor);
        if (editor.budgetChanged())
            tk.answerNextQuestion(false);  // closes without saving, as a person who answers No
        w.closeBox();
    });
    automation::call(automation::Variant(std::make_shared<budget::BudgetSet>()), "LoadBudget", kAccount);
    state.counters["postings"] = static_cast<double>(open.postings);
    host::setLedger(nullptr);
}

void open(benchmark::State& state, long long size)
{
    bench::OpenLedger& ledger = bench::ledgerOf(size);
    host::setLedger(ledger.ledger);
    forms::HeadlessToolkit tk;
    const forms::ScopedToolkit use(tk);
    const automation::Variant budgetSet(std::make_shared<budget::BudgetSet>());
    int rows = 0;
    for (auto _ : state) {
        tk.whenShown("frmBudget", [&rows](forms::Window& w) {
            rows = dynamic_cast<budget::FrmBudget&>(w).vaSp1->maxRows();
            w.closeBox();
        });
        automation::call(budgetSet, "LoadBudget", kAccount);
    }
    if (rows == 0)
        state.SkipWithError("the editor showed no figures");
    state.counters["postings"] = static_cast<double>(ledger.postings);
    host::setLedger(nullptr);
}

void switchCurrency(benchmark::State& state, long long size)
{
    withEditor(state, size, [&state](forms::HeadlessToolkit&, budget::FrmBudget& e) {
        int entry = 0;
        for (auto _ : state)
            e.Combcy->choose(entry ^= 1);  // the comprehensive view and back
    });
}

void compile(benchmark::State& state, long long size)
{
    withEditor(state, size, [&state](forms::HeadlessToolkit& tk, budget::FrmBudget& e) {
        for (auto _ : state) {
            tk.whenShown("frmAuto", [](forms::Window& d) {
                auto& dialog = dynamic_cast<budget::FrmAuto&>(d);
                dialog.OptB2->click();
                dialog.txtPer->enterText("110");
                dialog.btnOk->click();
            });
            e.cmdAb->click();
        }
    });
}

void save(benchmark::State& state, long long size)
{
    withEditor(state, size, [&state](forms::HeadlessToolkit&, budget::FrmBudget& e) {
        int figure = 100;
        for (auto _ : state) {
            // A figure typed and confirmed, so that every save writes.
            e.vaSp1->typeIntoCell(33, 1, std::to_string(++figure), forms::Confirm::Enter);
            e.BtnSave->click();
            if (e.budgetChanged()) {
                state.SkipWithError("the save failed");
                break;
            }
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("BUDGET_RESOURCES"))
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
    // The bench's editors keep no window places among the user's settings.
    ::setenv("BUDGET_SETTINGS", (std::filesystem::temp_directory_path() / "budget-bench-windows.ini").c_str(), 1);
    host::registerHostServices();
    host::SharedProperties::instance().set(::getpid(), "PropsString", "UserName=manager;Language=CHS");
    for (const long long size : bench::sizes()) {
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("Editor/open/" + n).c_str(), open, size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Editor/switch currency/" + n).c_str(), switchCurrency, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Editor/compile/" + n).c_str(), compile, size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Editor/save/" + n).c_str(), save, size)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    budget::ReleaseLangObjects();
    budget::ReleaseHostObjects();
    return 0;
}
