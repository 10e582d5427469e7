#pragma once

#include <QString>

#include <string_view>

#include "report/ReportFigures.h"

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

}  // namespace report
