#include "BenchLedgers.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "store/DemoLedger.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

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

}  // namespace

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

}  // namespace bench
