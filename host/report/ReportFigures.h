#pragma once

// The figures of the whole-ledger budget report: budget against actual for
// every account of a year's range of periods, worked out without any display
// so that the window, the files and the command line show the same numbers.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/BudgetControl.h"
#include "store/Types.h"

namespace store {
class Ledger;
}

namespace report {

// What a row compares: the balance at the end of the range, or the debit or
// credit amount over the range.
enum class Measure { Balance = 0, Debit = 1, Credit = 2 };

// "balance", "debit" or "credit" (any case).
std::optional<Measure> measureNamed(std::string_view name);
std::string_view measureKey(Measure measure);

struct Options {
    int year = 0;         // 0: the ledger's current year
    int firstPeriod = 1;  // the range of periods
    int lastPeriod = 0;   // 0: the last period of the year
    Measure measure = Measure::Balance;
    // store::kAllCurrencies: every currency in local amounts; else that
    // currency's own amounts only.
    int currencyId = store::kAllCurrencies;
    // A row per stored item combination below each account with item classes.
    bool items = false;
};

// A share in hundredths of a per cent, exact: 12.98 % is 1298.
struct Percentage {
    __extension__ typedef __int128 Hundredths;
    Hundredths hundredths = 0;

    // part / whole in per cent (whole not 0), to the hundredth, halves away
    // from zero as amounts are rounded: worked out in whole numbers from
    // the cents, so that 12.975 % is 12.98 and -7.055 % is -7.06.
    static Percentage of(store::Cents part, store::Cents whole);
    // "12.98", "-7.06", "0.00".
    std::string text() const;
    // 0.1298: the share as a fraction, the nearest double, for a cell with
    // a per-cent format.
    double fraction() const;
    auto operator<=>(const Percentage&) const = default;
};

// One line of the report: an account (a summary account with every account
// below it) or one item combination of an account. A limit of 0 is no limit,
// as in the check of a posting.
struct Row {
    int accountId = 0;
    std::string number;
    std::string name;
    std::string fullName;
    int level = 0;    // depth in the account tree; an item row one below its account
    int parent = -1;  // the index of the row above it in the tree; -1 at the top
    bool summary = false;
    bool itemRow = false;
    store::Combination items;  // of an item row, in the account's class order

    store::Cents actual = 0;
    // The part of actual in currencies and item combinations without a
    // stored budget of the year: no limit counts it.
    store::Cents unbudgeted = 0;
    store::Cents lastYear = 0;  // the same range of the year before
    store::Cents highest = 0;
    store::Cents lowest = 0;  // only the balance has a lowest limit
    // What the highest and lowest limits are compared with: the actual of
    // an account or item row less its unbudgeted part (the actual of its
    // currencies and combinations with a budget); of a summary account,
    // that of the accounts under it that hold such a limit, so that an
    // account or combination without a budget neither uses nor breaks the
    // limits of the others.
    store::Cents actualUnderHighest = 0;
    store::Cents actualUnderLowest = 0;
    bool aboveHighest = false;
    bool belowLowest = false;
    bool hasBudget = false;  // the year holds a stored budget here, in any period
    // The state of the account's budget for the year (an item row: its
    // account's), and its warning share in percent (0: none).
    store::BudgetState state = store::BudgetState::Draft;
    int warnAt = 0;
    // Within the highest limit, but the actual under it past the warning
    // share of it.
    bool pastWarning = false;

    bool broken() const { return aboveHighest || belowLowest; }
    // highest − the actual under it, where a highest limit is set.
    std::optional<store::Cents> remains() const;
    // The actual under the highest limit / highest in per cent, where a
    // highest limit is set.
    std::optional<Percentage> share() const;
    // The items as "number name; number name".
    std::string itemsText() const;
};

struct Report {
    std::string ledger;  // the ledger's address, fit to be shown
    int year = 0;
    int firstPeriod = 1;
    int lastPeriod = 1;
    int periodCount = 12;
    Measure measure = Measure::Balance;
    int currencyId = store::kAllCurrencies;
    std::string currencyNumber;  // of the one currency shown; else of the local currency
    std::string currencyName;
    std::vector<Row> rows;  // in tree order: each account before the accounts below it, siblings by number

    bool hasLowest() const { return measure == Measure::Balance; }
};

// An account's place in the account tree: each account below its summary
// account, siblings by number.
struct TreePlace {
    const store::Account* account = nullptr;
    int level = 0;
    int parent = -1;  // the place of the account above it; -1 at the top
};
// The accounts (as the ledger answers them, by number) in tree order; an
// account whose parent is missing stands at the top.
std::vector<TreePlace> treeOrder(const std::vector<store::Account>& accounts);

// The report of the ledger for the options. Bad options (a year or range the
// ledger cannot have, an unknown currency): store::StoreError.
Report buildReport(store::Ledger& ledger, const Options& options);

// The postings behind a row's figure: those of its account (and the accounts
// below it) or of its item combination, in the report's currency, over the
// range's periods, only the side of a debit or credit measure; at most
// limit of them, the first written.
std::vector<store::Posting> postingsBehind(store::Ledger& ledger, const Report& report, const Row& row,
                                           std::size_t limit = 10000);

// What a reader narrows the report to. A row stays when it matches every
// choice made, and so does every row above a row that stays, so that the
// tree keeps its shape.
struct Filter {
    bool overOnly = false;      // rows that break a limit
    bool withBudget = false;    // rows with a stored budget this year
    std::string accountPrefix;  // accounts whose number starts with it
    std::string find;           // as the account list's find box: see accountMatches
};
std::vector<bool> keptRows(const Report& report, const Filter& filter);
// The report with only the rows the filter keeps (their parents re-pointed).
Report filtered(const Report& report, const Filter& filter);

// Whether an account matches a find text: its number starts with it, or its
// name or full name holds it (letters A to Z in any case); an empty text
// matches every account.
bool accountMatches(std::string_view find, std::string_view number, std::string_view name, std::string_view fullName);

// The texts a file or window shows, from their Chinese source texts: a
// translation, or the text itself.
using Translate = std::function<std::string(std::string_view chinese)>;

// The lines of the title block: the report's name, the ledger, the year and
// range with the measure and currency, and the time of printing.
std::vector<std::string> titleLines(const Report& report, const Translate& tr, std::string_view printedAt);
// An amount as a reader sees it: "-1,234,567.89".
std::string groupedAmount(store::Cents value);
// A share as "85.30%"; "" without one.
std::string shareText(const std::optional<Percentage>& share);

// The current local time as "2026-03-04 05:06".
std::string printTime();

}  // namespace report
