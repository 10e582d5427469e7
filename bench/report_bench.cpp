// The whole-ledger budget report on a big ledger: 5,000 accounts (100
// summary accounts over 4,900 detail accounts, a quarter of these with a
// department item class) and 1 or 10 million postings over two years. What
// is timed: the figures of the whole tree (with and without item rows), the
// report window built and shown (offscreen), and the XLSX written. The peak
// memory of the process is reported as a counter; the ledgers are built in
// a child process, so that it is the report's alone. The figures are timed
// for the whole year (as the window opens) and for its first half.
//
// BUDGET_REPORT_POSTINGS lists the ledger sizes (default "1000000,10000000");
// the ledgers are kept under BUDGET_BENCH_DIR (default
// <temp>/budget-store-bench) and built on first use (the largest takes a few
// minutes).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "report/ReportFiles.h"
#include "report/qt/ReportWindow.h"
#include "store/Ledger.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSummaryAccounts = 100;
constexpr int kDetailPerSummary = 49;
constexpr int kDepartments = 12;
constexpr int kYear = 2025;
constexpr int kPostedPeriods = 8;

fs::path benchDir()
{
    if (const char* dir = std::getenv("BUDGET_BENCH_DIR"); dir && *dir)
        return dir;
    return fs::temp_directory_path() / "budget-store-bench";
}

std::vector<long long> sizes()
{
    std::vector<long long> out;
    const char* text = std::getenv("BUDGET_REPORT_POSTINGS");
    std::stringstream list(text && *text ? text : "1000000,10000000");
    for (std::string part; std::getline(list, part, ',');)
        out.push_back(std::stoll(part));
    return out;
}

class Sequence final {
public:
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<std::int64_t>((m_state >> 33) % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t m_state = 20250101;
};

void fill(store::Ledger& ledger, long long postings)
{
    ledger.write([&](store::Writer& w) {
        w.setFiscal({kYear, 12});
        w.addCurrency({store::kLocalCurrency, "RMB", "人民币", "*", 1.0});
        std::vector<int> departments;
        for (int d = 1; d <= kDepartments; ++d)
            departments.push_back(
                w.addItem({store::kClassDepartment, "D" + std::to_string(100 + d), "部门" + std::to_string(d), true, 0}));
        struct Detail {
            int id;
            bool items;
        };
        std::vector<Detail> details;
        for (int s = 0; s < kSummaryAccounts; ++s) {
            const std::string top = std::to_string(5000 + s);
            const int summary = w.addAccount({top, "汇总科目" + top, 0, false, store::kLocalCurrency, {}});
            for (int d = 0; d < kDetailPerSummary; ++d) {
                const bool items = (s * kDetailPerSummary + d) % 4 == 0 && details.size() < 5000;
                const std::string number = top + "." + std::to_string(100 + d);
                const int id = w.addAccount({number, "明细科目" + number, summary, true, store::kLocalCurrency,
                                             items ? std::vector<int>{store::kClassDepartment} : std::vector<int>{}});
                details.push_back({id, items});
            }
        }
        Sequence seq;
        const long long perPeriod = postings / (12 + kPostedPeriods);
        for (int year : {kYear - 1, kYear}) {
            for (int period = 1; period <= (year == kYear ? kPostedPeriods : 12); ++period)
                for (long long k = 0; k < perPeriod; ++k) {
                    const Detail& a = details[static_cast<std::size_t>(k % static_cast<long long>(details.size()))];
                    store::Posting p;
                    p.year = year;
                    p.period = period;
                    p.accountId = a.id;
                    p.side = k % 3 == 0 ? store::Side::Credit : store::Side::Debit;
                    p.amount = p.localAmount = seq.between(100, 500000);
                    if (a.items)
                        p.items = {{store::kClassDepartment,
                                    departments[static_cast<std::size_t>(seq.between(0, kDepartments - 1))]}};
                    w.addPosting(p);
                }
        }
        // Budgets for every detail account this year, per department for
        // the item accounts.
        for (const Detail& a : details)
            for (int period = 1; period <= 12; ++period) {
                store::StoredBudget b;
                b.year = kYear;
                b.period = period;
                b.accountId = a.id;
                const store::Cents base = seq.between(1000000, 60000000);
                b.original = b.local = {base * period, 0, base, base, 0, 0, 0, 0};
                if (a.items)
                    for (std::size_t d = 0; d < 3; ++d) {
                        b.items = {{store::kClassDepartment, departments[d]}};
                        w.putBudget(b);
                    }
                else
                    w.putBudget(b);
            }
    });
}

// The ledger of about that many postings, built once in a child process.
std::shared_ptr<store::Ledger> ledgerOf(long long postings)
{
    static std::map<long long, std::shared_ptr<store::Ledger>> open;
    if (auto it = open.find(postings); it != open.end())
        return it->second;
    fs::create_directories(benchDir());
    const fs::path file = benchDir() / ("report-5000-accounts-" + std::to_string(postings) + ".db");
    if (!fs::exists(file)) {
        const fs::path part = fs::path(file).concat(".part");
        fs::remove(part);
        std::cerr << "building " << file << " (" << postings << " postings) ...\n";
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                auto ledger = store::openLedger(part.string(), store::OpenMode::Create);
                fill(*ledger, postings);
            } catch (const std::exception& e) {
                std::cerr << "report_bench: " << e.what() << "\n";
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "report_bench: building the ledger failed\n";
            std::exit(1);
        }
        fs::rename(part, file);
    }
    return open[postings] = store::openLedger(file.string());
}

void peak(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

std::string same(std::string_view chinese)
{
    return std::string(chinese);
}

void BM_ReportFigures(benchmark::State& state)
{
    auto ledger = ledgerOf(state.range(0));
    report::Options o;
    o.items = state.range(1) != 0;
    o.lastPeriod = static_cast<int>(state.range(2));  // 0: the whole year
    std::size_t rows = 0;
    for (auto _ : state) {
        const report::Report r = report::buildReport(*ledger, o);
        rows = r.rows.size();
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    peak(state);
}

void BM_ReportWindowShown(benchmark::State& state)
{
    auto ledger = ledgerOf(state.range(0));
    for (auto _ : state) {
        report::ReportWindow window(*ledger, "bench", same, {});
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.tree()->topLevelItemCount());
        window.hide();
    }
    peak(state);
}

void BM_ReportXlsx(benchmark::State& state)
{
    auto ledger = ledgerOf(state.range(0));
    report::Options o;
    o.items = true;
    const report::Report r = report::buildReport(*ledger, o);
    const fs::path file = benchDir() / "report-bench.xlsx";
    for (auto _ : state)
        report::writeXlsx(r, same, file.string(), "2025-12-31 00:00");
    state.counters["rows"] = static_cast<double>(r.rows.size());
    state.counters["file_KB"] = static_cast<double>(fs::file_size(file)) / 1024.0;
    fs::remove(file);
    peak(state);
}

void sized(benchmark::internal::Benchmark* b, bool withItems)
{
    for (const long long n : sizes()) {
        if (withItems) {
            // The whole year without and with item rows, and the first half
            // of it, which reads period balances.
            b->Args({n, 0, 0});
            b->Args({n, 1, 0});
            b->Args({n, 0, 6});
        } else {
            b->Args({n});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReportFigures)->Apply([](auto* b) { sized(b, true); });
BENCHMARK(BM_ReportWindowShown)->Apply([](auto* b) { sized(b, false); });
BENCHMARK(BM_ReportXlsx)->Apply([](auto* b) { sized(b, false); });

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings of the window go to a folder of the bench's own.
    qputenv("XDG_CONFIG_HOME", (benchDir() / "config").string().c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
