#pragma once

// Demo-shaped SQLite ledgers of growing size for the benchmarks.
//
// BUDGET_BENCH_SIZES lists the ledger sizes in postings (default
// "10000,1000000,10000000"); BUDGET_BENCH_DIR is where the ledgers are kept
// (default <temp>/budget-store-bench). A ledger is built once, on first use,
// and reused by later runs; the largest takes a few minutes to build.

#include <memory>
#include <vector>

#include "store/Ledger.h"

namespace bench {

struct OpenLedger {
    std::shared_ptr<store::Ledger> ledger;
    long long postings = 0;
};

// The demo ledger of about target postings, open.
OpenLedger& ledgerOf(long long target);

// The sizes to measure, from BUDGET_BENCH_SIZES.
std::vector<long long> sizes();

}  // namespace bench
