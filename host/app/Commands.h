#pragma once

#include <iosfwd>

#include "app/Settings.h"

namespace host {

// The commands of budget-host that need no window. Each answers the process
// exit code and writes its output to out and its messages to err.
int runInit(const Settings& s, std::ostream& out, std::ostream& err);
int runDemo(const Settings& s, std::ostream& out, std::ostream& err);
int runImport(const Settings& s, std::ostream& out, std::ostream& err);
int runAccounts(const Settings& s, std::ostream& out, std::ostream& err);
int runExportBudgets(const Settings& s, std::ostream& out, std::ostream& err);
int runImportBudgets(const Settings& s, std::ostream& out, std::ostream& err);
int runCopyBudgets(const Settings& s, std::ostream& out, std::ostream& err);
int runUsers(const Settings& s, std::ostream& out, std::ostream& err);
// The history of an account's budgets as CSV: every period a save changed,
// old and new limits, who saved it when from which client.
int runHistory(const Settings& s, std::ostream& out, std::ostream& err);
// Checks a posting against its limits and records it; a posting that breaks
// a limit is refused (exit status 3) unless --on-exceed warn.
int runPost(const Settings& s, std::ostream& out, std::ostream& err);

}  // namespace host
