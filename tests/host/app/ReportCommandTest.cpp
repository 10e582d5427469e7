// budget-host report as a person runs it: CSV on standard output narrowed as
// asked, the XLSX and the PDF where -o says, the PDF's pages read back with
// pdftotext and its fonts with pdffonts, never over the ledger's own files,
// and every wrong argument a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "store/Csv.h"
#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using hosttest::HostRun;
using hosttest::readFile;

class ReportCommand : public ::testing::Test {
protected:
    // Each test works on its own copy of the demo ledger in the temporary folder, so what one test
    // adds, submits or approves never reaches another.
    void SetUp() override { storetest::copyDemoLedger(ledger()); }

    fs::path ledger() const { return m_dir.path() / "demo.sqlite"; }
    // Every command runs against that copy; the HostRun it returns carries the exit status and the
    // captured standard output and error.
    HostRun run(const std::vector<std::string>& args) { return hosttest::runHost(m_dir.path(), ledger(), args); }

    // The text of a PDF, one entry per page.
    std::vector<std::string> pdfPages(const fs::path& pdf)
    {
        // The text goes to a fixed pdf.txt in the test's folder, so a second call in the same test
        // overwrites the first one's text before it is read.
        const fs::path text = m_dir.path() / "pdf.txt";
        const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
        // EXPECT rather than ASSERT: a failing pdftotext is reported and the split below still
        // runs over whatever the file holds.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<std::string> pages;
        std::string all = readFile(text);
        // pdftotext ends each page with a form feed, so the text is cut at each '\f'. For "a\fb\f"
        // the pieces are "a" and "b"; when at reaches the end after the last form feed, the loop
        // stops without an empty third page.
        for (std::size_t at = 0, next = 0; at < all.size(); at = next + 1) {
            next = all.find('\f', at);
            if (next == std::string::npos)
                next = all.size();
            // A piece of only spaces and newlines has no other character, so find_first_not_of
            // answers npos, which is never below next, and the blank piece is not counted as a
            // page.
            if (all.find_first_not_of(" \n", at) < next)
                pages.push_back(all.substr(at, next - at));
        }
        return pages;
    }
    // Runs a poppler tool such as pdfinfo or pdffonts on the PDF through the shell, sends its
    // standard output to a file named after the tool and answers that text.
    std::string toolOutput(const std::string& tool, const fs::path& pdf)
    {
        const fs::path out = m_dir.path() / (tool + ".txt");
        const std::string cmd = tool + " '" + pdf.string() + "' > '" + out.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return readFile(out);
    }

    testsupport::TempDir m_dir{"report-command"};
};

// The first record is the CSV header and is dropped; an empty output yields no records and nothing
// is erased.
std::vector<store::CsvRecord> rowsOf(const HostRun& r)
{
    auto records = store::parseCsv(r.out);
    if (!records.empty())
        records.erase(records.begin());  // the header
    return records;
}

TEST_F(ReportCommand, CsvGoesToStandardOutputNarrowedAsAsked)
{
    const HostRun all = run({"report", "--periods", "1-3"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out.rfind("account,name,level,kind,items,actual,", 0), 0u) << all.out;
    // The report writes one row per account, so any account a test adds changes this count.
    EXPECT_EQ(rowsOf(all).size(), 11u) << "one row per account of the demo ledger";

    // Over budget only: every row breaks a limit or stands above one that does.
    const HostRun over = run({"report", "--periods", "1-3", "--over", "--items"});
    ASSERT_EQ(over.status, 0) << over.err;
    const auto overRows = rowsOf(over);
    ASSERT_FALSE(overRows.empty());
    for (std::size_t i = 0; i < overRows.size(); ++i) {
        const auto& f = overRows[i].fields;
        // Field 2 is the level. A row stands above a broken one when the next row is one level
        // deeper, that is, its child comes next. Field 12 is set only on a row that breaks a
        // limit, so each row must either break one or lead into deeper rows.
        const bool below = i + 1 < overRows.size() && std::stoi(overRows[i + 1].fields[2]) > std::stoi(f[2]);
        EXPECT_TRUE(!f[12].empty() || below) << f[0] << " " << f[4];
    }

    // The wages: the office's budget against the office's wages, the other
    // departments' wages apart as unbudgeted.
    const HostRun wages = run({"report", "--account", "6602.01", "--items", "--to", "3"});
    ASSERT_EQ(wages.status, 0) << wages.err;
    EXPECT_EQ(wages.out.rfind("account,name,level,kind,items,actual,unbudgeted_actual,last_year,", 0), 0u);
    const auto wageRows = rowsOf(wages);
    // Six rows: the summary 6602, the detail 6602.01 itself, then its four department item rows.
    ASSERT_EQ(wageRows.size(), 6u);
    const auto& account = wageRows[1].fields;
    EXPECT_EQ(account[3], "detail");
    EXPECT_EQ(account[11], "91.40") << "the share the office's item row shows";
    EXPECT_EQ(account[12], "") << "not over budget";
    store::Cents unbudgeted = 0;
    // On each item row the unbudgeted actual (field 6) is zero for the office, whose items text
    // starts with "01 ", and equals the whole actual (field 5) for any other department. Their sum
    // must give the account's own unbudgeted figure.
    for (std::size_t i = 2; i < wageRows.size(); ++i) {
        const auto& f = wageRows[i].fields;
        const bool office = f[4].rfind("01 ", 0) == 0;
        EXPECT_EQ(f[6], office ? "0.00" : f[5]) << f[4];
        unbudgeted += *store::parseAmount(f[6]);
    }
    EXPECT_EQ(store::formatCents(unbudgeted), account[6]);

    // One account with its item rows; --to P is the range 1 to P.
    const HostRun travel = run({"report", "--account", "6602.02", "--items", "--to", "3", "--measure", "debit"});
    ASSERT_EQ(travel.status, 0) << travel.err;
    const auto travelRows = rowsOf(travel);
    ASSERT_GE(travelRows.size(), 4u);
    EXPECT_EQ(travelRows[0].fields[0], "6602") << "the summary account above stays";
    EXPECT_EQ(travelRows[1].fields[3], "detail");
    for (std::size_t i = 2; i < travelRows.size(); ++i) {
        EXPECT_EQ(travelRows[i].fields[0], "6602.02");
        EXPECT_EQ(travelRows[i].fields[3], "items");
    }
    // --to 3 and --periods 1-3 must give byte for byte the same CSV.
    EXPECT_EQ(run({"report", "--account", "6602.02", "--items", "--periods", "1-3", "--measure", "debit"}).out,
              travel.out);
}

// --title puts one comment line before the header that names the year, the
// periods and the options that narrowed the report, as given; the lines after
// it are the CSV written without it, on standard output and in a file alike.
// Without --title nothing stands before the header.
TEST_F(ReportCommand, TheTitleLineNamesWhatTheCsvWasWrittenWith)
{
    // Each case pairs a command line with its expected title line. A single period 4 is written
    // "4-4", no range at all is 1-12, and in the third case --measure comes before --items even
    // though it was typed after it.
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"report", "--periods", "1-3", "--over", "--account", "6602"},
         "# report 2025 periods 1-3, --over, --account 6602"},
        {{"report"}, "# report 2025 periods 1-12"},
        {{"report", "--to", "6", "--items", "--measure", "debit", "--year", "2024"},
         "# report 2024 periods 1-6, --measure debit, --items"},
        {{"report", "--periods", "4", "--currency", "USD"}, "# report 2025 periods 4-4, --currency USD"},
    };
    const fs::path file = m_dir.path() / "titled.csv";
    for (const auto& c : cases) {
        const HostRun plain = run(c.args);
        ASSERT_EQ(plain.status, 0) << c.line << ": " << plain.err;
        EXPECT_EQ(plain.out.rfind("account,name,", 0), 0u) << "plain CSV stays plain: " << c.line;
        auto args = c.args;
        args.push_back("--title");
        const HostRun titled = run(args);
        ASSERT_EQ(titled.status, 0) << c.line << ": " << titled.err;
        // The title adds exactly one line and one newline in front of the plain output; nothing
        // else in the CSV changes.
        EXPECT_EQ(titled.out, std::string(c.line) + "\n" + plain.out);
        const std::string rest = titled.out.substr(titled.out.find('\n') + 1);
        // Parsing what follows the title must give as many records as the plain CSV, so the title
        // cannot run into the header.
        EXPECT_EQ(store::parseCsv(rest).size(), store::parseCsv(plain.out).size()) << c.line;
        // The same file is written again for each case; it is read back before the next case
        // overwrites it.
        args.insert(args.end(), {"-o", file.string()});
        ASSERT_EQ(run(args).status, 0) << c.line;
        EXPECT_EQ(readFile(file), titled.out) << "the file written with -o: " << c.line;
    }
    // The title is refused for a spreadsheet with status 2, and the check below shows no file was
    // created.
    const HostRun xlsx = run({"report", "--title", "-o", (m_dir.path() / "x.xlsx").string()});
    EXPECT_EQ(xlsx.status, 2);
    EXPECT_NE(xlsx.err.find("--title is for the CSV"), std::string::npos) << xlsx.err;
    EXPECT_FALSE(fs::exists(m_dir.path() / "x.xlsx"));
}

TEST_F(ReportCommand, ThePdfRepeatsItsHeadingsAndNumbersItsPagesInEitherLanguage)
{
    // Enough accounts for several pages.
    {
        // The ledger is opened in its own scope so that it is closed again before the host process
        // opens it.
        auto l = store::openLedger(ledger().string());
        l->write([](store::Writer& w) {
            // Ninety accounts numbered 7100 to 7189 are added to the 11 of the demo, which
            // explains the "101 rows" the command must report.
            for (int i = 0; i < 90; ++i)
                w.addAccount({"7" + std::to_string(100 + i), "Account " + std::to_string(i), 0, true,
                              store::kLocalCurrency, {}});
        });
    }
    const struct {
        const char* lang;
        std::vector<const char*> headings;
        const char* title;
        const char* written;
    } languages[] = {{"EN", {"Highest limit", "Unbudgeted actual"}, "Budget report", "101 rows"},
                     {"CHS", {"最高限额", "无预算实际"}, "预算执行情况表", "101 行"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        const fs::path pdf = m_dir.path() / (std::string("report-") + l.lang + ".pdf");
        const HostRun r = run({"report", "--format", "pdf", "-o", pdf.string(), "--lang", l.lang});
        ASSERT_EQ(r.status, 0) << r.err;
        // The command reports the number of rows it wrote in the chosen language, "101 rows" or
        // "101 行".
        EXPECT_NE(r.out.find(l.written), std::string::npos) << r.out;
        const auto pages = pdfPages(pdf);
        ASSERT_GE(pages.size(), 3u);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            for (const char* heading : l.headings)
                EXPECT_NE(pages[p].find(heading), std::string::npos) << heading << " on page " << p + 1;
            EXPECT_NE(pages[p].find(l.title), std::string::npos) << "page " << p + 1;
            std::string packed = pages[p];
            packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
            // Spaces are removed so that a laid-out "1 / 3" reads "1/3". The newline after it
            // makes the page total match whole, so "1/3" is not found inside "1/30".
            EXPECT_NE(packed.find(std::to_string(p + 1) + "/" + std::to_string(pages.size()) + "\n"), std::string::npos)
                << "page " << p + 1 << " numbered";
        }
        EXPECT_NE(pages[0].find("2025"), std::string::npos) << "the year in the title block";
        EXPECT_NE(pages[0].find(ledger().string()), std::string::npos) << "the ledger in the title block";
        EXPECT_NE(pages[0].find("6602.02"), std::string::npos);
        // 7189 is the highest number added above, so it must reach the last page.
        EXPECT_NE(pages.back().find("7189"), std::string::npos) << "the last account on the last page";

        const std::string info = toolOutput("pdfinfo", pdf);
        // pdfinfo gives the page size in points, width first; 842 by 595 means A4 lying on its
        // side.
        EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << "A4 landscape: " << info;
        // Both fonts embedded (the column "emb" says yes).
        const std::string fonts = toolOutput("pdffonts", pdf);
        for (const char* family : {"DejaVuSans", "WenQuanYi"}) {
            const auto at = fonts.find(family);
            ASSERT_NE(at, std::string::npos) << fonts;
            // Only the part of the line from the family name to its end is searched for the " yes
            // " of pdffonts.
            const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
            EXPECT_NE(line.find(" yes "), std::string::npos) << line;
        }
    }
}

// Each column of the PDF is as wide as its texts where the page has room:
// the state of a submitted or approved budget stands whole beside an empty
// items column, in either language, and nothing is cut short.
TEST_F(ReportCommand, ThePdfCutsNoTextThePageHasRoomFor)
{
    // 6602 and every account under it are submitted, then 1002.02 alone, which the director then
    // approves. This leaves four lines ending in the submitted state and one in the approved
    // state.
    ASSERT_EQ(run({"approval", "6602", "submit", "--all"}).status, 0);
    ASSERT_EQ(run({"approval", "1002.02", "submit"}).status, 0);
    const HostRun approved = run({"--user", "director", "approval", "1002.02", "approve"});
    ASSERT_EQ(approved.status, 0) << approved.err;
    const struct {
        const char* lang;
        const char* submitted;
        const char* approved;
    } languages[] = {{"EN", "submitted", "approved"}, {"CHS", "已提交", "已审批"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        const fs::path pdf = m_dir.path() / (std::string("states-") + l.lang + ".pdf");
        const HostRun r = run({"report", "-o", pdf.string(), "--lang", l.lang});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u);
        std::istringstream lines(pages[0]);
        int submitted = 0;
        int approvedLines = 0;
        for (std::string line; std::getline(lines, line);) {
            // Trailing spaces of the layout are cut before comparing the end of the line. A line
            // of only spaces becomes empty and matches no word.
            const auto words = line.find_last_not_of(' ');
            const std::string trimmed = line.substr(0, words == std::string::npos ? 0 : words + 1);
            const auto ends = [&](const std::string& word) {
                return trimmed.size() >= word.size() &&
                       trimmed.compare(trimmed.size() - word.size(), word.size(), word) == 0;
            };
            // Each line whose last word is the state counts once; bool adds as 0 or 1.
            submitted += ends(l.submitted);
            approvedLines += ends(l.approved);
        }
        EXPECT_EQ(submitted, 4) << "6602 and the three under it:\n" << pages[0];
        EXPECT_EQ(approvedLines, 1) << pages[0];
        // An ellipsis anywhere on the page would mean some text was shortened to fit.
        EXPECT_EQ(pages[0].find("\u2026"), std::string::npos) << "nothing cut short:\n" << pages[0];
    }
}

// A file in a folder that is not there: each form says so in our words,
// exit status 1, and no library's own account of it reaches the person.
TEST_F(ReportCommand, AMissingFolderIsSaidInOurWords)
{
    // Two folder levels are missing, and the same message must come for CSV, XLSX and PDF alike.
    const fs::path folder = m_dir.path() / "no" / "such";
    for (const char* format : {"csv", "xlsx", "pdf"}) {
        const std::string file = (folder / (std::string("r.") + format)).string();
        const HostRun r = run({"report", "-o", file});
        EXPECT_EQ(r.status, 1) << format;
        std::istringstream lines(r.err);
        std::vector<std::string> told;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("QStandardPaths:", 0) != 0)  // the platform's note on a machine without a session
                told.push_back(line);
        EXPECT_EQ(told, (std::vector<std::string>{"budget-host: cannot write " + file + ": there is no folder " +
                                                  folder.string()}))
            << r.err;
        // The failed write must not create the missing folder as a side effect.
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST_F(ReportCommand, TheSpreadsheetIsWrittenWhereTheFileNameSays)
{
    // The upper-case extension still selects the spreadsheet form; the "PK" at the start is the
    // zip signature an XLSX file begins with.
    const fs::path xlsx = m_dir.path() / "r.XLSX";
    const HostRun r = run({"report", "-o", xlsx.string(), "--items"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(xlsx).rfind("PK", 0), 0u) << "a zip file, as XLSX is";
    const fs::path csv = m_dir.path() / "r.csv";
    ASSERT_EQ(run({"report", "-o", csv.string()}).status, 0);
    // A CSV written with -o holds exactly what the plain report prints on standard output.
    EXPECT_EQ(readFile(csv), run({"report"}).out);
}

TEST_F(ReportCommand, AWrongArgumentIsAMessageAndWritesNothing)
{
    // Several cases name this PDF; after each one it must still not exist, so no refused command
    // leaves a partial file.
    const std::string out = (m_dir.path() / "x.pdf").string();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"report", "--format", "pdf"}, 2, "needs -o FILE"},
        {{"report", "--format", "ods", "-o", out}, 2, "csv, xlsx or pdf"},
        {{"report", "-o", (m_dir.path() / "x.txt").string()}, 2, "csv, xlsx or pdf"},
        {{"report", "--measure", "profit"}, 2, "balance, debit or credit"},
        {{"report", "--periods", "a-3"}, 2, "must be a whole number"},
        {{"report", "--periods", "1-3", "--to", "5"}, 2, "not both"},
        {{"report", "1001"}, 2, "no account number"},
        {{"report", "--periods", "5-3", "-o", out}, 2, "the first period comes after the last"},
        {{"report", "--to", "13", "-o", out}, 1, "no range within 1 .. 12"},
        {{"report", "--currency", "XYZ", "-o", out}, 1, "there is no currency XYZ"},
        {{"report", "-o", (m_dir.path() / "no" / "such" / "x.pdf").string()}, 1, "cannot write"},
        {{"init", "--periods", "1-3"}, 2, "not a range"},
    };
    for (const auto& c : cases) {
        const HostRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.says;
    }
}

// No form of the report writes over the ledger's own files, whatever the
// name or link that leads to them: each is refused with a sentence naming
// it, exit status 1, and the ledger is left as it was, opens and adds up.
TEST_F(ReportCommand, NoFormWritesOverTheLedgersOwnFiles)
{
    const fs::path dir = m_dir.path();
    fs::create_directory(dir / "sub");
    // The hard link and the symbolic link give the ledger names that end like a report, so only
    // their target can show they are the ledger.
    fs::create_hard_link(ledger(), dir / "hard.xlsx");
    fs::create_symlink(ledger(), dir / "soft.pdf");
    // The ledger's bytes are kept before any case runs, so each refusal can be checked to leave it
    // untouched.
    const std::string before = readFile(ledger());
    const std::string own = ledger().string();
    const struct {
        std::string format;
        std::string file;
    } cases[] = {
        {"csv", own},
        {"xlsx", own},
        {"pdf", own},
        {"csv", (dir / "sub" / ".." / "demo.sqlite").string()},
        {"csv", own + "-wal"},
        {"xlsx", own + "-shm"},
        {"pdf", own + "-journal"},
        {"xlsx", (dir / "hard.xlsx").string()},
        {"pdf", (dir / "soft.pdf").string()},
    };
    for (const auto& c : cases) {
        const HostRun r = run({"report", "--format", c.format, "-o", c.file});
        EXPECT_EQ(r.status, 1) << c.format << " " << c.file << ": " << r.err;
        EXPECT_NE(r.err.find("budget-host: " + c.file + " is the ledger's own file; name another file"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(ledger()), before) << c.format << " " << c.file;
        // A refused run must not leave behind a log or journal created by opening the ledger.
        for (const char* log : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(own + log)) << c.file << ": " << log << " stays behind";
    }
    EXPECT_TRUE(fs::is_symlink(dir / "soft.pdf"));
    // A count still at 2 shows hard.xlsx was neither replaced nor unlinked.
    EXPECT_EQ(fs::hard_link_count(ledger()), 2u);
    // The check command must still succeed on the ledger once all the refusals are done.
    const HostRun check = run({"check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // An ordinary file beside the links is written, and it holds the same bytes as standard
    // output.
    EXPECT_EQ(run({"report", "--format", "csv", "-o", (dir / "sub" / "r.csv").string()}).status, 0);
    EXPECT_EQ(readFile(dir / "sub" / "r.csv"), run({"report"}).out);
}

}  // namespace
