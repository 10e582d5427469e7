/*
 * Runs the report command: it checks the options, builds the budget-against-actual report from the
 * ledger, narrows it by the filter and writes it as CSV to the output stream or as CSV, XLSX or
 * PDF to the -o file. Every usage check runs before the ledger is opened. The format is settled
 * once and drives both the checks and the choice of writer.
 */
#include "app/ReportCommand.h"

#include <QString>

#include <fstream>

#include "app/Commands.h"
#include "report/ReportFiles.h"
#include "report/qt/ReportPdf.h"
#include "services/ClientTexts.h"
#include "services/SharedProperties.h"
#include "store/Ledger.h"

namespace host {

namespace {

// Lower-cased ending after the last dot, or "" when there is none or the dot lies in a folder
// name: "out/Report.PDF" gives "pdf", "v1.2/report" gives "" because a '/' follows the dot, and
// "report." gives "", which the format check then refuses.
std::string endingOf(const std::string& file)
{
    const auto dot = file.rfind('.');
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos)
        return {};
    std::string ending = file.substr(dot + 1);
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ending;
}

}  // namespace

std::string reportTitleLine(const Settings& s, const report::Report& shown)
{
    // Year and periods come from the built report, not the options, so the line names what is
    // shown even when --year or --periods was left out.
    std::string line = "# report " + std::to_string(shown.year) + " periods " + std::to_string(shown.firstPeriod) +
                       "-" + std::to_string(shown.lastPeriod);
    if (!s.measure.empty())
        line += ", --measure " + s.measure;
    if (!s.currency.empty())
        line += ", --currency " + s.currency;
    if (s.itemRows)
        line += ", --items";
    if (s.over)
        line += ", --over";
    if (!s.account.empty())
        line += ", --account " + s.account;
    // The prefix is the person's own text: a line break in it would end the
    // comment and start a row.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line + "\n";
}

int runReport(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (!s.args.empty())
            throw UsageError("report takes no account number (--account PREFIX narrows it)");
        report::Options options;
        // 0 is passed when --year was not given.
        options.year = s.year.value_or(0);
        if (s.periodRange) {
            options.firstPeriod = s.periodRange->first;
            options.lastPeriod = s.periodRange->last;
        }
        const auto measure = report::measureNamed(s.measure.empty() ? "balance" : s.measure);
        if (!measure)
            throw UsageError("--measure is balance, debit or credit, not " + s.measure);
        options.measure = *measure;
        options.items = s.itemRows;
        // --format wins, then the ending of -o, then CSV: "-o out.xlsx" alone gives xlsx, while
        // "-o out" gives "" and the next check refuses it with the hint about -o.
        const std::string format = !s.format.empty() ? s.format : (s.output.empty() ? "csv" : endingOf(s.output));
        if (format != "csv" && format != "xlsx" && format != "pdf")
            throw UsageError("--format is csv, xlsx or pdf" +
                             (s.format.empty() ? std::string(" (or -o names a file ending in one)") : ", not " + format));
        if (s.title && format != "csv")
            throw UsageError("--title is for the CSV; the " + format + " file has a title block of its own");
        if (format != "csv" && s.output.empty())
            throw UsageError("report --format " + format + " needs -o FILE, the file to write");

        auto ledger = store::openLedger(s.db);
        if (!s.currency.empty()) {
            // -1 marks not found; when several currencies share the number, the loop keeps the
            // last match.
            options.currencyId = -1;
            for (const auto& c : ledger->currencies())
                if (c.number == s.currency)
                    options.currencyId = c.id;
            if (options.currencyId < 0)
                throw store::StoreError(store::ErrorKind::NotFound,
                                        "there is no currency " + s.currency + " in the ledger");
        }
        report::Filter filter;
        filter.overOnly = s.over;
        filter.accountPrefix = s.account;
        // Built for the whole ledger first, then narrowed by --over and --account.
        const report::Report shown = report::filtered(report::buildReport(*ledger, options), filter);

        const ClientTexts texts(s.lang.empty() ? LangInfo::currentLanguage() : s.lang, "report");
        // The translator holds texts by reference, so it is used only inside this body, while
        // texts is alive.
        const report::Translate tr = [&texts](std::string_view chinese) { return texts(chinese); };
        const std::string printed = report::printTime();
        // CSV without -o goes straight to the stream and skips the temporary-file step.
        if (format == "csv" && s.output.empty()) {
            if (s.title)
                out << reportTitleLine(s, shown);
            report::writeCsv(shown, out);
            return 0;
        }
        // The writers fill the temporary path that writeOutsideLedger hands them, never s.output
        // itself.
        report::writeOutsideLedger(*ledger, s.output, [&](const std::string& temporary) {
            if (format == "xlsx") {
                report::writeXlsx(shown, tr, temporary, printed);
            } else if (format == "pdf") {
                if (!report::writePdf(shown, tr, printed, QString::fromStdString(temporary)))
                    throw report::FileError("cannot write " + s.output);
            } else {
                std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
                if (s.title)
                    file << reportTitleLine(s, shown);
                report::writeCsv(shown, file);
                // Closing before the check catches a write that fails only when the buffer is
                // flushed.
                file.close();
                if (!file)
                    throw report::FileError("cannot write " + s.output + ": the disk refused the data");
            }
        });
        // The count is of the filtered rows.
        out << "wrote the budget report of " << shown.rows.size() << " rows to " << s.output << "\n";
        return 0;
    });
}

}  // namespace host
