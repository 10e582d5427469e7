#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// Periods first to last of a year, both counted from 1.
struct PeriodRange {
    int first = 1;
    int last = 1;
    bool operator==(const PeriodRange&) const = default;
};

// What the user chose on the command line, with the settings of the
// environment filled in.
struct Settings {
    std::string command;            // "" = the account list window
    std::vector<std::string> args;  // the command's own arguments
    std::string db;                 // --db, else BUDGET_DB, else the per-user SQLite file; "" for none
    std::string user;               // --user, else BUDGET_USER, else the login name
    // Who named the user: "--user", "BUDGET_USER", or "" for the login name. On a server the user is the
    // connection's role, and a user named otherwise is refused.
    std::string userNamedBy;
    std::string lang;               // --lang; "" = the language service's answer
    bool force = false;             // --force: demo/init over an existing file
    bool ifMissing = false;         // --if-missing: demo/init keep an existing file and succeed
    std::string screenshot;         // --screenshot FILE: save a picture of the first window and close it
    // --year Y, 1000 to 9999: init's current year, the year of report, spread, post, approval, control and
    // history; nothing when not given (init: this calendar year; history: every year; the others: the
    // ledger's current year).
    std::optional<int> year;
    int periods = 0;  // init's --periods 12|13: the periods of a year (0: 12)
    // The range of report and spread: --periods A-B, --periods N (period N alone) or --to P (periods 1 to
    // P); nothing: the whole year.
    std::optional<PeriodRange> periodRange;
    bool dryRun = false;            // --dry-run: import-budgets checks and writes nothing
    std::optional<int> fromYear;    // --from YEAR: copy-budgets copies this year's budgets
    std::optional<int> toYear;      // copy-budgets' --to YEAR: into this year (elsewhere --to is a period)
    std::string account;            // --account NUM: copy-budgets copies this account only; report: the
                                    // accounts whose number starts with it
    std::string percent;            // --percent P: copy-budgets scales every amount to P percent
    bool replace = false;           // --replace: copy-budgets overwrites the target year's budgets
    std::string items;              // --items class=item;...: history and post
    bool itemRows = false;          // --items: report shows a row per item combination
    std::string currency;           // --currency NUMBER: post and chart (default: the account's currency)
    std::string onExceed;           // --on-exceed stop|warn|ignore: post ("" = as the budget is set) and control
    std::string warnAt;             // --warn-at PCT|none: control's warning share
    bool all = false;               // --all: approval acts on the account and every account below it
    std::string png;                // --png FILE: chart writes its picture there
    std::string measure;            // --measure NAME: chart's and report's measure (balance, debit, credit)
    bool over = false;              // --over: report keeps the rows that break a limit
    bool title = false;             // --title: report's CSV starts with a comment line naming its filters
    std::string format;             // --format csv|xlsx|pdf: report's file (default: from -o, else csv)
    std::string output;             // -o FILE: report writes there (default: CSV to standard output)
    std::string amount;             // --amount A: spread's amount of the year
    std::string profile;            // --profile NAME: spread by a named profile
    bool likeLastYear = false;      // --like-last-year: spread like last year's actual figures
    bool clear = false;             // --clear: spread removes the limits of its periods (0.00, no limit)
};

// The per-user ledger file: $XDG_DATA_HOME/budget/ledger.sqlite, else
// ~/.local/share/budget/ledger.sqlite; nothing when neither is set (a shared
// temporary folder would let another local user plant the ledger).
std::optional<std::string> defaultLedgerPath();
// What budget-host says when no ledger is named and there is no default.
std::string noLedgerMessage();

// Parses argv; a bad option raises std::invalid_argument with the message to
// show. Every command reads periods and years by the same rules: a year is
// 1000 to 9999, a period 1 or more (the ledger's commands check its last),
// --periods N is period N alone (init's --periods is its number of periods
// a year), --to is a year for copy-budgets and a period elsewhere, and no
// option takes an empty value.
Settings parseArguments(int argc, char** argv);

std::string usage();

}  // namespace host
