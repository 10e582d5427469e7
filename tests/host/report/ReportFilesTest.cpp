// The report's files as other programs read them: the XLSX through openpyxl
// (numbers stored as numbers, the same as the CSV's, with the tree, the
// frozen headings and the red of broken limits), the CSV through the
// ledger's own reader with the formula guard undone.
#include "support/StoreFixture.h"

#include "report/ReportFiles.h"
#include "store/Csv.h"
#include "support/TempDir.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

// Declared here so the spawned reader inherits this test's environment.
extern char** environ;

namespace storetest {
namespace {

namespace fs = std::filesystem;

// Runs a program with arguments (no shell) and answers its standard output,
// or "" with a failure when it does not end with status 0.
std::string output(const std::vector<std::string>& args, const fs::path& into)
{
    // The file actions apply only in the child: they open the target file as descriptor 1,
    // truncated and with mode 0600, so the reader's standard output lands there while the test's
    // own output is untouched.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, into.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks up argv[0] on PATH when it has no slash, and reports a failure by
    // returning an error number rather than -1.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The actions are needed only by the spawn call, so they are released whether or not it
    // succeeded.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << args[0];
        return {};
    }
    int status = 0;
    // Waiting first means the child has closed the file before it is read back.
    waitpid(pid, &status, 0);
    std::ifstream in(into);
    std::stringstream text;
    text << in.rdbuf();
    // Only standard output was redirected, so the failure message shows what the reader printed
    // there, not its error stream.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << args[0] << " failed: " << text.str();
    return text.str();
}

// getline drops a final empty field, so a trailing separator adds it back: "a\tb\t" gives
// {"a","b",""}, and "a\t\tb" gives {"a","","b"}.
std::vector<std::string> split(const std::string& line, char by = '\t')
{
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, by))
        out.push_back(part);
    if (!line.empty() && line.back() == by)
        out.emplace_back();
    return out;
}

// The English texts of the files, enough to tell them from the Chinese.
std::string english(std::string_view chinese)
{
    // Only the title has an English text; any other heading comes back unchanged, which is why the
    // Unbudgeted heading is still expected in Chinese.
    static const std::map<std::string_view, std::string> texts = {{"预算执行情况表", "Budget report"}};
    const auto it = texts.find(chinese);
    return it == texts.end() ? std::string(chinese) : it->second;
}

using ReportFilesTest = StoreTest;

// The added account posts 50000 in period 1 against a budget of 40000, so its row breaks a limit,
// and its name would run as a formula in a spreadsheet.
TEST_P(ReportFilesTest, TheSpreadsheetHoldsTheNumbersOfTheCsvAsNumbers)
{
    auto ledger = demoLedger();
    // A name a spreadsheet would run as a formula, on a row that breaks a limit.
    ledger->write([&](store::Writer& w) {
        const int id = w.addAccount({"9999", "=1+2", 0, true, store::kLocalCurrency, {}});
        w.addPosting({2025, 1, id, store::kLocalCurrency, store::Side::Debit, 50000, 50000, {}});
        store::StoredBudget b;
        b.year = 2025;
        b.period = 3;
        b.accountId = id;
        b.original = b.local = {40000, 0, 0, 0, 0, 0, 0, 0};
        w.putBudget(b);
    });
    report::Options o;
    // Periods 1 to 3 are reported, which is why the third title line must contain "1-3".
    o.lastPeriod = 3;
    o.items = true;
    const report::Report r = report::buildReport(*ledger, o);

    std::ostringstream csvText;
    report::writeCsv(r, csvText);
    const auto csv = store::parseCsv(csvText.str());
    // One header record, then one record per report row, in the same order as the workbook rows
    // compared below.
    ASSERT_EQ(csv.size(), r.rows.size() + 1);
    EXPECT_EQ(csv[0].fields,
              (std::vector<std::string>{"account", "name", "level", "kind", "items", "actual", "unbudgeted_actual",
                                        "last_year", "highest", "lowest", "remains", "share", "broken", "state",
                                        "warn_at"}));

    const fs::path xlsx = m_place->directory() / "report.xlsx";
    report::writeXlsx(r, english, xlsx.string(), "2026-01-02 03:04");
    // The reader gets the headings' row plus one; the frozen cell is expected one row further
    // down, so the headings stay in view.
    const std::string read = output(
        {BUDGET_PYTHON, BUDGET_XLSX_READER, xlsx.string(), std::to_string(report::kXlsxHeaderRow + 1)},
        m_place->directory() / "read.txt");
    std::istringstream lines(read);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> titles;
    std::vector<std::string> headings;
    // The reader's lines are tab-separated and tagged by their first field; a tag other than these
    // four is ignored.
    while (std::getline(lines, line)) {
        auto f = split(line);
        if (f[0] == "head")
            headings.assign(f.begin() + 1, f.end());
        else if (f[0] == "freeze")
            EXPECT_EQ(f[1], "A" + std::to_string(report::kXlsxHeaderRow + 2)) << "the rows down to the headings stay";
        else if (f[0] == "title")
            titles.push_back(f[1]);
        else if (f[0] == "row")
            rows.emplace_back(f.begin() + 1, f.end());
    }
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], "Budget report");
    EXPECT_NE(titles[1].find(ledger->displayUrl()), std::string::npos);
    EXPECT_NE(titles[2].find("2025"), std::string::npos);
    EXPECT_NE(titles[2].find("1-3"), std::string::npos);
    EXPECT_NE(titles[3].find("2026-01-02 03:04"), std::string::npos);
    ASSERT_EQ(rows.size(), r.rows.size());
    EXPECT_EQ(headings, report::columnTitles(english));
    ASSERT_EQ(headings.size(), static_cast<std::size_t>(report::ColumnCount));
    EXPECT_EQ(headings[report::Unbudgeted], "无预算实际");

    // Cells: outline, indent, bold, colour, number format, then the columns.
    constexpr std::size_t cellsAt = 5;
    int brokenRows = 0;
    int unbudgetedRows = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& x = rows[i];
        const auto& c = csv[i + 1].fields;
        SCOPED_TRACE(c[0] + " " + c[4]);
        ASSERT_EQ(x.size(), cellsAt + report::ColumnCount);
        // The cell fields come first: x[0] outline, x[1] indent, x[2] bold, x[3] colour, x[4]
        // number format.
        EXPECT_EQ(x[0], c[2]) << "outline level = tree level";
        EXPECT_EQ(x[1], c[2]) << "indent = tree level";
        EXPECT_EQ(x[2], c[3] == "summary" ? "1" : "0") << "summary rows bold";
        // The workbook holds text cells ("s:") without the apostrophe guard, so the CSV value is
        // compared after plainText removes it.
        EXPECT_EQ(x[cellsAt + report::Number], "s:" + store::plainText(c[0]));
        EXPECT_EQ(x[cellsAt + report::Name], "s:" + store::plainText(c[1]));
        // Every amount a number equal to the CSV's; the share a fraction.
        const std::pair<int, int> amounts[] = {{report::Actual, 5},  {report::Unbudgeted, 6}, {report::LastYear, 7},
                                               {report::Highest, 8}, {report::Lowest, 9},     {report::Remains, 10}};
        // An empty CSV field must be an empty cell ("e:"). Any other value must be a numeric cell
        // ("n:"), and both sides go through parseAmount, so "500" and "500.00" compare equal.
        for (const auto& [column, field] : amounts) {
            const std::string& cell = x[cellsAt + static_cast<std::size_t>(column)];
            if (c[static_cast<std::size_t>(field)].empty()) {
                EXPECT_EQ(cell, "e:");
                continue;
            }
            ASSERT_EQ(cell.substr(0, 2), "n:") << "column " << column << " holds " << cell;
            EXPECT_EQ(store::parseAmount(cell.substr(2)), store::parseAmount(c[static_cast<std::size_t>(field)]))
                << "column " << column;
        }
        // Counts the rows whose CSV unbudgeted figure is not written as "0.00".
        unbudgetedRows += c[6] != "0.00";
        // The share the CSV's to the hundredth of a per cent, exactly.
        const std::string& share = x[cellsAt + report::Share];
        if (c[11].empty()) {
            EXPECT_EQ(share, "e:");
        } else {
            ASSERT_EQ(share.substr(0, 2), "n:");
            // The CSV share is a per cent and the cell holds a fraction. For example, "12.34"
            // gives 1234, and 0.1234 × 10000 also gives 1234; llround absorbs the floating error.
            EXPECT_EQ(std::llround(std::stod(share.substr(2)) * 10000), std::llround(std::stod(c[11]) * 100))
                << share << " against " << c[11];
            EXPECT_EQ(c[11] + "%", report::shareText(r.rows[i].share())) << "the window's and the PDF's";
        }
        // A result of 0 means the format starts with "#,##0.00".
        EXPECT_EQ(x[4].find("#,##0.00"), 0u) << "amounts carry a number format";
        const bool broken = !c[12].empty();
        brokenRows += broken;
        // The red fill (ARGB FFFF0000) is expected exactly on the rows whose CSV broken field is
        // non-empty.
        EXPECT_EQ(x[3] == "FFFF0000", broken) << "broken figures red";
    }
    EXPECT_GE(brokenRows, 2);
    EXPECT_GE(unbudgetedRows, 5);
    // The CSV reader keeps the apostrophe that the writer put before "=", so the guard shows here.
    const auto guarded =
        std::find_if(csv.begin(), csv.end(), [](const store::CsvRecord& rec) { return rec.fields[0] == "9999"; });
    ASSERT_NE(guarded, csv.end());
    EXPECT_EQ(guarded->fields[1], "'=1+2") << "the CSV guards a formula";
    // 50000 against the 40000 budget breaks the highest limit.
    EXPECT_EQ(guarded->fields[12], "highest");
}

// The folder "none" does not exist, so writing must fail with FileError rather than create the
// folder.
TEST_P(ReportFilesTest, AFileThatCannotBeWrittenIsAnError)
{
    auto ledger = demoLedger();
    const report::Report r = report::buildReport(*ledger, {});
    EXPECT_THROW(report::writeXlsx(r, english, (m_place->directory() / "none" / "r.xlsx").string(), ""),
                 report::FileError);
}

// Every test of the fixture runs once for each store the macro instantiates.
INSTANTIATE_ON_BOTH_STORES(ReportFilesTest);

}  // namespace
}  // namespace storetest
