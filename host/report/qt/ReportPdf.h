#pragma once

#include <QString>

#include <string_view>

#include "report/ReportFigures.h"
#include "report/ReportFiles.h"

class QPagedPaintDevice;

namespace report {

// Lays the report out on pages in landscape: the title block on the first
// page, a short title, the column headings and the page number ("3 / 7") on
// every page, summary rows bold, broken figures red. Chinese and Latin texts
// are drawn in fonts that the PDF embeds. Needs a QGuiApplication, not a
// display. False when the device cannot be painted on (a file that cannot
// be written).
bool paintReport(const Report& report, const Translate& tr, std::string_view printedAt, QPagedPaintDevice& device);

// The report as a PDF file; false when the file cannot be written.
bool writePdf(const Report& report, const Translate& tr, std::string_view printedAt, const QString& file);

// A table (ReportFiles.h) on pages in landscape, in the report's fonts: the
// title block, the headings on a grey band and the page number on every
// page, the totals line bold under a rule. Columns that do not fit one page
// go on to further pages, each repeating the label column. False when the
// device cannot be painted on.
bool paintTable(const Table& table, QPagedPaintDevice& device);
// The table as a PDF file; false when the file cannot be written.
bool writeTablePdf(const Table& table, const QString& file);

}  // namespace report
