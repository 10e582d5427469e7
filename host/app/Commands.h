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

}  // namespace host
