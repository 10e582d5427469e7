#pragma once

#include <ostream>

#include "app/Settings.h"

namespace host {

// budget-host report: budget against actual for every account of the
// ledger as CSV (to standard output or -o FILE), XLSX or PDF. Needs a
// QGuiApplication for the PDF only.
int runReport(const Settings& s, std::ostream& out, std::ostream& err);

}  // namespace host
