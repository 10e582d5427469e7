#pragma once

#include "store/Ledger.h"

#include <string_view>

namespace store {

struct DemoOptions {
    int currentYear = 2025;
    int periodCount = 12;   // 12 or 13
    int postedPeriods = 8;  // periods of the current year that hold postings
    int postingsScale = 1;  // each posting of the pattern repeated this often
};

// What the demo ledger holds, for callers that open it by name.
namespace demo {
inline constexpr std::string_view kManager = "manager";    // maintains account budgets and manages users
inline constexpr std::string_view kClerk = "clerk";        // the bookkeeper: records postings
inline constexpr std::string_view kDirector = "director";  // approves budgets
inline constexpr int kUsd = 2;                           // operator "*", rate 7.1
inline constexpr int kJpy = 3;                           // operator "/", rate 20
}  // namespace demo

// Fills a new, empty ledger with the same demo data every time, in one
// transaction:
// - currencies: 1 人民币 (local), 2 美元 ("*" 7.1), 3 日元 ("/" 20);
// - accounts: 1001 库存现金 (local), 1002 银行存款 (summary) with a local, a
//   US dollar and a yen account, 1122 应收账款 (all currencies, customers),
//   6001 主营业务收入 (customers and departments), 6602 管理费用 (summary) with
//   6602.01 工资 (departments), 6602.02 差旅费 (departments, employees and
//   customers) and 6602.03 办公费 (no items);
// - items: customers and departments with summary groups, four employees;
// - postings: opening entries and every period of last year, the first
//   postedPeriods periods of this year, over several item combinations;
// - budgets: last year's for most accounts, some of this year's;
// - users: "manager" with the rights budgets and users, "clerk" with post,
//   "director" with approve (the second pair of eyes on a budget the
//   manager submits).
// Throws StoreError (Invalid) when the ledger already holds data.
void buildDemoLedger(Ledger& ledger, const DemoOptions& options = {});
// The same inside a transaction that is already open (createLedger).
void fillDemoLedger(Ledger& ledger, Writer& writer, const DemoOptions& options = {});

}  // namespace store
