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
    std::string png;                // --png FILE: chart writes its picture there
    std::string measure;            // --measure NAME: chart's measure (balance, debit, credit)
    std::string currency;           // --currency CODE: chart's currency; "" = the account's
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
