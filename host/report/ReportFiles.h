#pragma once

// The report as files: CSV for other programs, XLSX for a spreadsheet. The
// PDF is drawn by the Qt side (report/qt/ReportPdf.h).

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/ReportFigures.h"

namespace report {

// A file that cannot be written, saying which and why.
class FileError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line per row under a header line:
//   account,name,level,kind,items,actual,last_year,highest,lowest,remains,share,broken,state,warn_at
// kind is summary, detail or items; amounts are plain ("-1234.50"); share is
// per cent to two decimals; remains and share are empty without a highest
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
// are bold, broken figures red.
void writeXlsx(const Report& report, const Translate& tr, const std::string& file, std::string_view printedAt);

// The first sheet row of the report rows in the workbook (0-based), below
// the title block and the header row.
inline constexpr int kXlsxHeaderRow = 5;

}  // namespace report
