#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace report {
struct Table;
}

namespace host {

// "Teskel.BudgetFiles": budget files read and written for the editor's
// windows, in the ways `import-budgets` and the report do it.
//
//   CheckBudgetFile(props, path)
//     Runs every check of `import-budgets --dry-run` on the file, as the
//     session's user, and answers what a save would change (see below);
//     writes nothing. A refused file raises kErrImportFailed (or
//     kErrAccessDenied) with the importer's words, which name the file and
//     line.
//   ImportBudgetFile(props, path)
//     Saves the file as `import-budgets` does (the right, every check, one
//     revision per budget that changes, the history, all in one
//     transaction) and answers what it changed.
//   WriteTable(props, path, format, table)
//     Writes table as "csv", "xlsx" or "pdf" (the report's writers) through
//     a temporary file in the same folder that replaces path once whole.
//     table is a dictionary: "Sheet" (text), "Title" (a list of lines),
//     "Columns" (the headings, the label column's first), "Rows" (a list of
//     lists: the label, then one amount per further heading, a number or
//     empty) and "Totals" (one such list, the totals line). A path that
//     cannot be written, or one of the ledger's own files
//     (report::writeOutsideLedger), raises kErrFileNotWritten naming it and
//     why, and nothing is written.
//
// What a save would change, or changed: "FRows" (rows of the file),
// "FPeriods" (rows that differ from the ledger), "FNew", "FChanged" and
// "FRemoved" (of those: periods new to the ledger, periods whose limits
// change, periods whose limits all become zero and go), "FBudgets" (the
// budgets they belong to) and "FList", one dictionary per budget:
// "FAccount", "FCurrency" (numbers), "FItems" ("001=C01;002=D1" or empty),
// "FYear", "FPeriodList" ("1-3, 5"), "FNew", "FChanged", "FRemoved".
class BudgetFiles final : public automation::Dispatch<BudgetFiles> {
public:
    static constexpr std::string_view className = budget::service::kBudgetFiles;
    static void describe(automation::Members<BudgetFiles>& m);
};

// Draws a table as a PDF file: false when the file cannot be written.
using TablePdfWriter = std::function<bool(const report::Table& table, const std::string& file)>;

// Registers "Teskel.BudgetFiles" in the process's class registry; pdf draws
// its PDF files (a client without one refuses the format with a sentence).
void registerBudgetFiles(TablePdfWriter pdf = {});

}  // namespace host
