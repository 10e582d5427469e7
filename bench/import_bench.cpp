// The import of generated CSV folders of 1 and 10 million postings (more or
// fewer with BUDGET_IMPORT_SIZES="1000000,10000000"): the time of the import
// and the peak resident memory of the process that runs it; Import/budgeted
// the same postings into accounts that all hold budgets, checked against
// their limits.
//
// Each import runs in a child process into a new SQLite ledger, so that its
// peak memory (getrusage of the child) is the import's alone. The folders are
// generated once under BUDGET_BENCH_DIR (default <temp>/budget-store-bench)
// and reused; a ledger is removed after its run.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/Import.h"
#include "store/Ledger.h"

namespace {

namespace fs = std::filesystem;

fs::path benchDir()
{
    if (const char* dir = std::getenv("BUDGET_BENCH_DIR"); dir && *dir)
        return dir;
    return fs::temp_directory_path() / "budget-store-bench";
}

std::vector<long long> importSizes()
{
    std::vector<long long> sizes;
    const char* text = std::getenv("BUDGET_IMPORT_SIZES");
    std::stringstream in(text && *text ? text : "1000000,10000000");
    for (std::string part; std::getline(in, part, ',');)
        sizes.push_back(std::stoll(part));
    return sizes;
}

// A folder shaped like a small company's books: two currencies, 40 detail
// accounts (every fourth carrying customers and departments), 50 customers
// and 5 departments, and postings spread over the periods of two years (some
// 60 thousand balances, each of about 16 postings per million).
fs::path generatedFolder(long long postings)
{
    const fs::path dir = benchDir() / ("books-" + std::to_string(postings));
    const fs::path done = dir / ".complete";
    if (fs::exists(done))
        return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "currencies.csv") << "number,name,operator,rate\nRMB,人民币,*,1\nUSD,美元,*,7.1\n";
    {
        std::ofstream a(dir / "accounts.csv");
        a << "number,name,parent,kind,currency,item_classes\n1000,资产,,summary,*,\n";
        for (int k = 0; k < 40; ++k)
            a << "1000." << 10 + k << ",账户" << k << ",1000,detail," << (k % 5 == 4 ? "USD" : "RMB") << ','
              << (k % 4 == 0 ? "001;002" : "") << '\n';
    }
    {
        std::ofstream i(dir / "items.csv");
        i << "class,number,name,kind,parent\n";
        for (int k = 0; k < 50; ++k)
            i << "001,C" << 1000 + k << ",客户" << k << ",detail,\n";
        for (int k = 0; k < 5; ++k)
            i << "002,D" << 10 + k << ",部门" << k << ",detail,\n";
    }
    {
        std::ofstream p(dir / "postings.csv");
        std::vector<char> buffer(1 << 20);
        p.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        p << "year,period,account,currency,side,amount,local_amount,items\n";
        unsigned long long seed = 42;
        char line[160];
        for (long long n = 0; n < postings; ++n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const unsigned r = static_cast<unsigned>(seed >> 33);
            const int k = static_cast<int>(r % 40);
            const long long cents = 100 + static_cast<long long>(r % 9999900);
            const bool usd = k % 5 == 4;
            const long long local = usd ? cents * 71 / 10 : cents;
            char items[40] = "";
            if (k % 4 == 0)
                std::snprintf(items, sizeof items, "001=C%d;002=D%d", 1000 + static_cast<int>((r >> 8) % 50),
                              10 + static_cast<int>((r >> 16) % 5));
            const int written = std::snprintf(line, sizeof line, "%d,%d,1000.%d,%s,%c,%lld.%02lld,%lld.%02lld,%s\n",
                                              2025 + static_cast<int>(n % 2), 1 + static_cast<int>((r >> 4) % 12),
                                              10 + k, usd ? "USD" : "RMB", (r >> 3) % 2 ? 'D' : 'C', cents / 100,
                                              cents % 100, local / 100, local % 100, items);
            p.write(line, written);
        }
    }
    std::ofstream(done) << "complete\n";
    return dir;
}

struct ChildRun {
    double seconds = 0;     // the import, on the clock
    double cpuSeconds = 0;  // the child's processor time, user and system (the creation of the ledger too)
    double peakMegabytes = 0;
};

// Gives every account of the folder's chart a budget in both years, with
// limits no posting reaches, so that the import checks the postings of
// every account against them: every period of an account without items,
// the last period of each combination of customer and department.
void budgetEverything(store::Ledger& ledger)
{
    std::vector<int> customers, departments;
    for (const auto& i : ledger.items(store::kClassCustomer))
        customers.push_back(i.id);
    for (const auto& i : ledger.items(store::kClassDepartment))
        departments.push_back(i.id);
    ledger.write([&](store::Writer& w) {
        for (const auto& a : ledger.accounts()) {
            if (!a.detail)
                continue;
            for (const int year : {2025, 2026}) {
                store::StoredBudget b;
                b.accountId = a.id;
                b.currencyId = a.currencyId;
                b.year = year;
                b.original[static_cast<std::size_t>(store::Limit::Budget)] = store::kMaxFigure;
                b.original[static_cast<std::size_t>(store::Limit::BudgetDebit)] = store::kMaxFigure;
                b.local = b.original;
                if (a.itemClassIds.empty()) {
                    for (b.period = 1; b.period <= 12; ++b.period)
                        w.putBudget(b);
                    continue;
                }
                b.period = 12;
                for (const int c : customers)
                    for (const int d : departments) {
                        b.items = {{store::kClassCustomer, c}, {store::kClassDepartment, d}};
                        w.putBudget(b);
                    }
            }
        }
    });
}

// Imports the folder into a new ledger in a child process; budgeted: the
// chart first and budgets on every account (budgetEverything), then the
// postings alone are timed.
ChildRun importInChild(const fs::path& folder, bool budgeted)
{
    const fs::path ledgerFile = benchDir() / ("import-" + std::to_string(::getpid()) + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(ledgerFile.string() + suffix);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        double seconds = -1;
        try {
            auto ledger = store::createLedger(ledgerFile.string(), [](store::Ledger&, store::Writer& w) {
                w.setFiscal({2026, 12});
                const int user = w.addUser("importer");
                w.grantRight(user, store::kRightManageUsers);
                w.grantRight(user, store::kRightPost);
            });
            store::ImportFiles files{(folder / "currencies.csv").string(), (folder / "accounts.csv").string(),
                                     (folder / "items.csv").string(), (folder / "postings.csv").string()};
            if (budgeted) {
                store::importLedger(*ledger, "importer", {files.currencies, files.accounts, files.items, {}});
                budgetEverything(*ledger);
                files = {{}, {}, {}, files.postings};
            }
            const auto start = std::chrono::steady_clock::now();
            if (!store::importLedger(*ledger, "importer", files).recorded)
                throw std::runtime_error("a limit stopped the import");
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "import failed: %s\n", e.what());
        }
        [[maybe_unused]] const auto n = ::write(pipeEnds[1], &seconds, sizeof seconds);
        ::_exit(seconds < 0 ? 1 : 0);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    if (::read(pipeEnds[0], &run.seconds, sizeof run.seconds) != sizeof run.seconds)
        run.seconds = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(ledgerFile.string() + suffix);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.seconds < 0)
        throw std::runtime_error("the import failed");
    return run;
}

void import(benchmark::State& state, long long postings, bool budgeted)
{
    const fs::path folder = generatedFolder(postings);
    ChildRun last;
    for (auto _ : state) {
        try {
            last = importInChild(folder, budgeted);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["postings"] = static_cast<double>(postings);
    state.counters["s_per_million"] = last.seconds * 1e6 / static_cast<double>(postings);
    state.counters["cpu_s_per_million"] = last.cpuSeconds * 1e6 / static_cast<double>(postings);
    state.counters["peak_MB"] = last.peakMegabytes;
    state.counters["rows_per_s"] = static_cast<double>(postings) / last.seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // Import/budgeted: the same postings into a ledger whose every account
    // holds a budget, each checked against its limits.
    for (const bool budgeted : {false, true})
        for (const long long size : importSizes())
            benchmark::RegisterBenchmark(
                ((budgeted ? "Import/budgeted/" : "Import/postings/") + std::to_string(size)).c_str(), import, size,
                budgeted)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
