#pragma once

#include "store/Amount.h"

#include "contract/LedgerRules.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// The rights of a ledger's users: maintain account budgets, manage users
// and their rights, approve budgets, record postings.
using budget::ledger::kRightApproveBudgets;
using budget::ledger::kRightMaintainBudgets;
using budget::ledger::kRightManageUsers;
using budget::ledger::kRightPost;

// A right by the word a person uses for it ("budgets", "users", "approve",
// "post")
// and what it allows.
struct RightName {
    std::int32_t right;
    std::string_view word;
    std::string_view allows;
};
inline constexpr std::array<RightName, 4> kRightNames = {{
    {kRightMaintainBudgets, "budgets", "maintain account budgets"},
    {kRightManageUsers, "users", "manage the users and their rights, the chart of accounts and the ledger's settings"},
    {kRightApproveBudgets, "approve", "approve budgets, send them back and reopen them"},
    {kRightPost, "post", "record postings (post and import)"},
}};

// Currency id 1 is the local (bookkeeping) currency; an account's currency id
// 0 means that it is kept in every currency, and a figure request with
// currency 0 adds all currencies in local currency.
inline constexpr int kLocalCurrency = 1;
inline constexpr int kAllCurrencies = 0;

// The fixed item classes of every ledger.
inline constexpr int kClassCustomer = 1;
inline constexpr int kClassDepartment = 2;
inline constexpr int kClassEmployee = 3;

struct Fiscal {
    int currentYear = 0;
    int periodCount = 12;  // 12 or 13
};

// A named spread profile: the share of the year's amount each period takes,
// in ten-thousandths of a percent (8.3333 % is 83333), one per period of the
// year, adding up to 100 % within 0.01 %.
struct SpreadProfile {
    std::string name;
    std::vector<std::int64_t> shares;
    bool operator==(const SpreadProfile&) const = default;
};
// 100 % in the units of a share, and how far the shares may add up beside it.
inline constexpr std::int64_t kWholeShare = 1000000;
inline constexpr std::int64_t kShareTolerance = 100;

struct Currency {
    int id = 0;
    std::string number;  // short code, e.g. "USD"
    std::string name;
    std::string op = "*";  // "*": local = original * rate; "/": local = original / rate
    double rate = 1.0;
};

struct ItemClass {
    int id = 0;
    std::string number;
    std::string name;
};

struct Item {
    int id = 0;
    int classId = 0;
    std::string number;
    std::string name;
    bool detail = true;
    int parentId = 0;  // 0: top level
};

struct NewItem {
    int classId = 0;
    std::string number;
    std::string name;
    bool detail = true;
    int parentId = 0;
};

struct Account {
    int id = 0;
    std::string number;
    std::string name;
    std::string fullName;  // the names from the top account down, joined by "_"
    int parentId = 0;      // 0: top level
    bool detail = true;
    int currencyId = kLocalCurrency;
    std::vector<int> itemClassIds;  // in the account's own order
};

struct NewAccount {
    std::string number;
    std::string name;
    int parentId = 0;
    bool detail = true;
    int currencyId = kLocalCurrency;
    std::vector<int> itemClassIds;
};

// One class -> item choice of an item combination.
struct ItemPair {
    int classId = 0;
    int itemId = 0;
    auto operator<=>(const ItemPair&) const = default;
};

enum class Side { Debit, Credit };

// A posting of period 0 is an opening entry: balances run from the first
// posting of the ledger on, and period 0 comes before period 1 of its year.
struct Posting {
    int year = 0;
    int period = 1;
    int accountId = 0;
    int currencyId = kLocalCurrency;
    Side side = Side::Debit;
    Cents amount = 0;       // in the posting's currency
    Cents localAmount = 0;  // in the local currency
    std::vector<ItemPair> items;
};

// The eight budget limits of a period, in the order of the period record,
// and the local-currency field name of each.
using budget::ledger::kLimitCount;
using budget::ledger::kLimitFieldNames;
using budget::ledger::Limit;
using Limits = std::array<Cents, kLimitCount>;

struct StoredBudget {
    int year = 0;
    int period = 1;
    int accountId = 0;
    int currencyId = kLocalCurrency;
    std::vector<ItemPair> items;
    Limits original{};
    Limits local{};
};

// An item of a stored combination, with what a list of combinations shows.
struct ComboItem {
    int classId = 0;
    int itemId = 0;
    std::string classNumber;
    std::string number;
    std::string name;
    bool operator==(const ComboItem&) const = default;
};
using Combination = std::vector<ComboItem>;  // in the account's class order

struct Figure {
    Cents original = 0;  // in the currency asked for (local for currency 0)
    Cents local = 0;     // in local currency
    bool operator==(const Figure&) const = default;
};

inline constexpr int kMeasureCount = 22;

// The 22 measures of every period of the current year, measure i as the
// budget grid numbers it:
//   1 last year's balance at the end of the period
//   2, 3 last year's highest and lowest budgeted balance
//   4 this year's balance at the end of the period
//   5, 6 last year's debit and credit of the period
//   7, 8 last year's highest budgeted debit and credit of the period
//   9, 10 this year's debit and credit of the period
//   11-14 last year's single-entry budgets (highest debit, lowest debit,
//         highest credit, lowest credit)
//   15-22 this year's eight stored limits in the order of Limit
// A balance is debits minus credits.
struct Figures {
    int year = 0;
    int periodCount = 0;
    // The revision of the budget stored for exactly the account, currency and
    // combination asked for (0: none saved), read with the figures.
    std::int64_t revision = 0;
    std::array<std::vector<Figure>, kMeasureCount> measures;  // [i - 1][j - 1]

    // measure 1..22, period 1..periodCount; throws std::out_of_range outside.
    const Figure& at(int measure, int period) const;
    Figure& at(int measure, int period);
};

}  // namespace store
