#pragma once

#include <ostream>
#include <string>

#include "app/Settings.h"
#include "report/ReportFigures.h"

namespace host {

// budget-host report: budget against actual for every account of the
// ledger as CSV (to standard output or -o FILE), XLSX or PDF. Needs a
// QGuiApplication for the PDF only.
int runReport(const Settings& s, std::ostream& out, std::ostream& err);

// With --title, the line before the CSV's header: a comment ("# ") naming the
// year and the periods shown and the options that narrowed or changed the
// report as they were given ("# report 2025 periods 1-3, --over, --account
// 6602").
std::string reportTitleLine(const Settings& s, const report::Report& shown);

}  // namespace host
