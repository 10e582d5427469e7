#pragma once

// The report as files: CSV for other programs, XLSX for a spreadsheet. The
// PDF is drawn by the Qt side (report/qt/ReportPdf.h).

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportColumns.h"
#include "report/ReportFigures.h"

namespace store {
class Ledger;
}

namespace report {

// A file that cannot be written, saying which and why.
class FileError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line per row under a header line of the fields' keys (fields()):
//   account,name,level,kind,items,actual,unbudgeted_actual,last_year,highest,lowest,remains,share,broken,
//   state,warn_at
// kind is summary, detail or items; amounts are plain ("-1234.50");
// unbudgeted_actual is the part of actual without a budget (Row::unbudgeted);
// share is per cent to two decimals; remains and share are empty without a highest
// limit; broken names the limit broken (highest, lowest) or is empty; state
// is the budget's (draft, submitted, approved; empty for an item row); warn_at
// is the warning share in per cent where the row is past it, else empty.
// Texts go through the export's formula guard.
void writeCsv(const Report& report, std::ostream& out);

// The report as a workbook of one sheet: the title block (report, ledger,
// year, range, measure and currency, printedAt), then the header row, frozen,
// and one row per report row. Amounts are numbers with a number format, the
// share a fraction with a per-cent format; the tree shows as indentation and
// outline levels (a summary row above the rows it folds over); summary rows
// are bold, broken figures red. The share is the CSV's to the hundredth.
void writeXlsx(const Report& report, const Translate& tr, const std::string& file, std::string_view printedAt);

// The first sheet row of the report rows in the workbook (0-based), below
// the title block and the header row.
inline constexpr int kXlsxHeaderRow = 5;

// A table of amounts as a window shows it (the editor's budget grid): a
// label column, a column of amounts for each heading after the first, and
// a totals line, written in the look of the report.
struct Table {
    std::string sheet;                    // the sheet's name in a workbook
    std::vector<std::string> titleLines;  // the title block; the first is the title
    std::vector<std::string> columns;     // the headings, the label column's first
    struct Row {
        std::string label;
        std::vector<std::optional<store::Cents>> amounts;  // one per heading after the first; nothing: empty
        bool total = false;                                // a totals line: bold, set apart
    };
    std::vector<Row> rows;
};

// The headings as the header line, then one line per row: the label, then
// the amounts plain ("-1234.50"), empty where a row has none. Texts go
// through the export's formula guard. No title block: the file is for other
// programs.
void writeTableCsv(const Table& table, std::ostream& out);
// A workbook of one sheet: the title block, the header row (frozen), the
// rows with amounts as numbers in the report's number format, totals bold.
void writeTableXlsx(const Table& table, const std::string& file);

// Writes path through write(temporary), which writes a new file in the same
// folder, then renames it to path, so that a reader never meets a file half
// written and a failure leaves path as it was. A folder that cannot be
// written, or a failing write, throws FileError naming path and why, and
// leaves no temporary file behind.
void writeReplacing(const std::string& path, const std::function<void(const std::string& temporary)>& write);

// The way every file that Budget writes is written (the report in each
// form, the chart's picture, the editor's export and print, the report
// window's export and print to a file): refuses path when it is one of the
// ledger's own files (store::Ledger::holdsFile: the ledger, its log, the
// log's index or its journal, under any name or link, or a name SQLite would
// take for one of them), with FileError "PATH is the ledger's own file; name
// another file" and nothing written; else writes it through writeReplacing.
// A PostgreSQL ledger holds no files and refuses none.
void writeOutsideLedger(const store::Ledger& ledger, const std::string& path,
                        const std::function<void(const std::string& temporary)>& write);

}  // namespace report
