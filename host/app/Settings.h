#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// What the user chose on the command line, with the settings of the
// environment filled in.
struct Settings {
    std::string command;            // "" = the account list window
    std::vector<std::string> args;  // the command's own arguments
    std::string db;                 // --db, else BUDGET_DB, else the per-user SQLite file; "" for none
    std::string user;               // --user, else BUDGET_USER, else the login name
    std::string lang;               // --lang; "" = the language service's answer
    bool force = false;             // --force: demo/init over an existing file
    bool ifMissing = false;         // --if-missing: demo/init keep an existing file and succeed
    std::string screenshot;         // --screenshot FILE: save a picture of the first window and close it
    int year = 0;                   // --year Y: init's current year, or the year of history and post
                                    // (0: this calendar year, every year, the current year)
    int periods = 0;                // --periods 12|13: init's periods of a year (0: 12)
    std::string periodRange;        // --periods A-B: report's range of periods ("" when a number was given)
    bool dryRun = false;            // --dry-run: import-budgets checks and writes nothing
    int fromYear = 0;               // --from YEAR: copy-budgets copies this year's budgets
    int toYear = 0;                 // --to YEAR: into this year; report: --to P, the periods 1 to P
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
    std::string format;             // --format csv|xlsx|pdf: report's file (default: from -o, else csv)
    std::string output;             // -o FILE: report writes there (default: CSV to standard output)
    std::string amount;             // --amount A: spread's amount of the year
    std::string profile;            // --profile NAME: spread by a named profile
    bool likeLastYear = false;      // --like-last-year: spread like last year's actual figures
};

// The per-user ledger file: $XDG_DATA_HOME/budget/ledger.sqlite, else
// ~/.local/share/budget/ledger.sqlite; nothing when neither is set (a shared
// temporary folder would let another local user plant the ledger).
std::optional<std::string> defaultLedgerPath();
// What budget-host says when no ledger is named and there is no default.
std::string noLedgerMessage();

// Parses argv; a bad option raises std::invalid_argument with the message to
// show.
Settings parseArguments(int argc, char** argv);

std::string usage();

}  // namespace host
