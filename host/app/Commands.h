#pragma once

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "store/Types.h"

namespace store {
class Ledger;
struct ImportSummary;
}

namespace host {

// A mistake on the command line: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The item pairs an --items text names: "001=C01;002=D02", item class (number
// or name) = item number, as export-budgets writes them. A text of another
// shape is a UsageError; an unknown class or item a StoreError.
std::vector<store::ItemPair> itemsOf(store::Ledger& ledger, const std::string& text);

// The whole number of a command-line text; another text is a UsageError
// naming what (an option or argument).
int wholeNumber(const std::string& text, const char* what);

// Runs a command's work and answers its exit status: what the work answers,
// 2 after a UsageError, 1 after any other error, with the error's words on
// err.
template <class Fn>
int guardedCommand(std::ostream& err, Fn&& fn)
{
    try {
        return fn();
    } catch (const UsageError& e) {
        err << "budget-host: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "budget-host: " << e.what() << "\n";
        return 1;
    }
}

// The commands of budget-host that need no window. Each answers the process
// exit code and writes its output to out and its messages to err.
int runInit(const Settings& s, std::ostream& out, std::ostream& err);
int runDemo(const Settings& s, std::ostream& out, std::ostream& err);
int runImport(const Settings& s, std::ostream& out, std::ostream& err);
int runAccounts(const Settings& s, std::ostream& out, std::ostream& err);
int runExportBudgets(const Settings& s, std::ostream& out, std::ostream& err);
int runImportBudgets(const Settings& s, std::ostream& out, std::ostream& err);
int runCopyBudgets(const Settings& s, std::ostream& out, std::ostream& err);
// users password NAME reads the password from in: from a terminal twice without echo, else its first line.
int runUsers(const Settings& s, std::ostream& out, std::ostream& err, std::istream& in);
int runUsers(const Settings& s, std::ostream& out, std::ostream& err);
// On a PostgreSQL ledger the user is the role the server signed the connection on as: sets s.user to it,
// or refuses a user named otherwise (--user, BUDGET_USER) in one sentence (exit status 1). Says what
// opening the ledger did that its administrator must know. 0 when the command may go on.
int signOn(Settings& s, std::ostream& err);
// Spreads a year's amount over the periods of one budget and saves it.
int runSpread(const Settings& s, std::ostream& out, std::ostream& err);
// Lists the named spread profiles, or adds or removes one.
int runProfiles(const Settings& s, std::ostream& out, std::ostream& err);
// The history of an account's budgets as CSV: every period a save changed,
// old and new limits, who saved it when from which client.
int runHistory(const Settings& s, std::ostream& out, std::ostream& err);
// Checks a posting against its limits and records it; a posting that breaks
// a limit is refused (exit status 3) unless --on-exceed (or the budget's own
// setting) is warn or ignore. Recorded past a limit (warn): exit status 5;
// past the budget's warning share: 4 (postingStatus).
int runPost(const Settings& s, std::ostream& out, std::ostream& err);
// The exit status of postings checked against their limits, by post and
// import alike: 3 refused, 5 recorded past a limit (warn), 4 recorded past
// a warning share, 0 within every limit (or past one that is ignored).
int postingStatus(bool recorded, bool pastALimit, bool pastAShare);
// Tells on err the limits an import's postings broke and the warning shares
// they passed, each with its account, year, currency and items, and answers
// the exit status (postingStatus).
int tellImportedLimits(store::Ledger& ledger, const store::ImportSummary& summary, std::ostream& err);
// Shows the ledger's settings, or changes one: self-approval allow|forbid.
int runLedgerSettings(const Settings& s, std::ostream& out, std::ostream& err);
// The state of an account's budget (and with --all of the accounts below
// it): status, history, or an action of the approval.
int runApproval(const Settings& s, std::ostream& out, std::ostream& err);
// Shows or sets what an overrun of an account's budget does and its warning
// share.
int runControl(const Settings& s, std::ostream& out, std::ostream& err);
// Adds up the postings of every period again and compares each sum with its
// period balance: each difference on out and exit status 1, else 0.
int runCheck(const Settings& s, std::ostream& out, std::ostream& err);

}  // namespace host
