// Budget files from the editor's window: a budget file read in after a dry
// run that the person confirms, the grid written out as CSV and XLSX (read
// back by the ledger's CSV reader and by openpyxl), and what is refused.

#include "support/EditorFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/BudgetFiles.h"
#include "store/Csv.h"
#include "store/Import.h"
#include "support/BudgetColumns.h"
#include "support/EditorProbe.h"

namespace {

namespace fs = std::filesystem;
using budget::FrmBudget;
using forms::Answer;

// The demo ledger's year: the budget of 6602.03 has every period.
constexpr const char* Year = "2025";

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FilesTool : public EditorTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the budget files are registered with the host
        // after it, so every test here has them in place before a window opens.
        EditorTest::SetUp();
        host::registerBudgetFiles();
    }

    // The ledger's budgets as `export-budgets` writes them.
    static std::string exported()
    {
        std::ostringstream out;
        store::exportBudgets(*host::ledger(), out);
        return out.str();
    }

    // The export with edit applied to each line (its fields), written to
    // name in the test's folder.
    fs::path budgetFile(const std::string& name,
                        const std::function<void(std::vector<std::string>& fields, std::string& extra)>& edit)
    {
        std::istringstream in(exported());
        std::string line;
        std::string text;
        std::string extra;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string f; std::getline(parts, f, ',');)
                fields.push_back(f);
            // std::getline drops a final empty field: for "a,b,," it yields "a", "b" and "", so
            // the trailing comma adds the fourth, empty field and the rebuilt line keeps the same
            // number of commas.
            if (line.back() == ',')
                fields.emplace_back();
            // The heading line, whose first field is year, is copied unchanged.
            if (fields[0] != "year")
                edit(fields, extra);
            for (std::size_t i = 0; i < fields.size(); ++i)
                text += (i ? "," : "") + fields[i];
            text += "\n";
        }
        const fs::path file = m_directory / name;
        // Lines handed back through extra go after all exported lines.
        std::ofstream(file) << text << extra;
        return file;
    }

    // Period 1 of 6602.03's highest debit set to 99999 (original and local).
    fs::path oneFigureChanged()
    {
        // Fields 9 and 10 are set together, the original and local highest debit by the helper's
        // comment; 99999.00 is stored as 9999900 cents.
        return budgetFile("b.csv", [](std::vector<std::string>& f, std::string&) {
            if (f[0] == Year && f[1] == "1" && f[2] == "6602.03")
                f[9] = f[10] = "99999.00";
        });
    }

    static std::int64_t storedDebit(int period)
    {
        // The currency 1 budgets of 6602.03, keyed by period.
        const auto stored = storedBudgets("6602.03", 1);
        // Gives -1 when the period has no stored budget, so comparisons with 77700 or 9999900 fail
        // instead of throwing.
        return stored.count(period) ? stored.at(period).original[2] : -1;
    }
};

TEST_F(FilesTool, TheDryRunShowsWhatTheFileChangesAndConfirmingSavesItAsTheWindowThenShows)
{
    // One period changed, one removed (all its limits zero), one new (the
    // file adds period 4 of a budget of three periods).
    std::string newRow;
    // Period 1 is changed; period 2 gets every field from the sixth on set to zero, which the
    // import counts as a removal.
    const fs::path file = budgetFile("b.csv", [&](std::vector<std::string>& f, std::string& extra) {
        if (f[0] == Year && f[2] == "6602.03" && f[1] == "1")
            f[9] = f[10] = "99999.00";
        if (f[0] == Year && f[2] == "6602.03" && f[1] == "2")
            for (std::size_t i = 5; i < f.size(); ++i)
                f[i] = "0.00";
        // newRow.empty() limits the copy to the first matching line; that copy, renamed to period
        // 4 and appended through extra, is the one addition.
        if (f[0] == Year && f[2] == "1002.02" && f[1] == "3" && newRow.empty()) {
            std::vector<std::string> g = f;
            g[1] = "4";
            for (std::size_t i = 0; i < g.size(); ++i)
                newRow += (i ? "," : "") + g[i];
            extra = newRow + "\n";
        }
    });
    ASSERT_FALSE(newRow.empty());
    // The stored debit before the import, checked below to differ from the file's value so the
    // test sees a real change.
    const std::int64_t before = storedDebit(1);
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Both answers are queued before the click: the file to open, then the first button of the
        // dry-run dialog.
        tk.chooseNextFile(file.string());
        tk.chooseNext(0);  // Import
        ASSERT_TRUE(e.Bar->clickTool(budget::FileTools::FileBand, budget::FileTools::ImportTool));
        ASSERT_EQ(tk.fileRequests().size(), 1u);
        EXPECT_EQ(tk.fileRequests()[0].mode, forms::FileMode::Open);
        EXPECT_EQ(tk.fileRequests()[0].filters.front(), "CSV (*.csv)");
        ASSERT_EQ(tk.messages().size(), 1u);
        const auto& asked = tk.messages()[0];
        EXPECT_NE(asked.text.find(file.string()), std::string::npos) << asked.text;
        // Two budgets over three periods, with one period added, one modified and one removed as
        // built above; the details give one line per budget.
        EXPECT_NE(asked.text.find("预算个数：2\n期间个数：3  新增：1  修改：1  删除：1"), std::string::npos) << asked.text;
        EXPECT_EQ(asked.details, "1002.02  USD  2025  期间 4  新增：1\n"
                                 "6602.03  RMB  2025  期间 1-2  修改：1  删除：1");
        EXPECT_EQ(asked.buttons, (std::vector<std::string>{"导入", "取消"}));
        // Saved, and shown as saved.
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 1), 99999.0);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 2), 0.0);
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_EQ(e.LBMsg->caption(), "已导入预算个数：2  期间个数：3");
        w.closeBox();
    });
    EXPECT_NE(before, 9999900);
    // 99999.00 read back from the store in cents.
    EXPECT_EQ(storedDebit(1), 9999900);
    EXPECT_EQ(storedBudgets("6602.03", 1).count(2), 0u) << "a period of zeros goes";
    // Importing the same file again through the store reports no changed rows, so what was saved
    // matches the file.
    EXPECT_EQ(store::importBudgets(*host::ledger(), "manager", file.string(), true).changed, 0u)
        << "the ledger now holds what the file says";
}

// Whatever stops the import before its confirmation saves nothing: a file
// request cancelled, the dry run cancelled, a refused file (named by line
// and reason), a file that changes nothing.
TEST_F(FilesTool, NothingIsSavedUnlessTheDryRunIsConfirmed)
{
    // Each case queues its dialog answers in script; said, when set, must appear in the one
    // message the import shows.
    struct Case {
        const char* what;
        std::function<void()> script;
        const char* said;  // a part of the message shown; nullptr: none
    };
    const Case cases[] = {
        {"the file request cancelled", [this] { tk.cancelNextFile(); }, nullptr},
        {"the dry run cancelled",
         [this] {
             // Esc on the dry-run dialog returns -1 and cancels after the summary has been shown.
             tk.chooseNextFile(oneFigureChanged().string());
             tk.chooseNext(-1);  // Esc
         },
         "期间个数：1  修改：1"},
        {"an amount with a thousands separator",
         [this] {
             // Period 1 gets a valid change, so the file does change something, yet period 5's
             // amount with separators stops the whole file.
             tk.chooseNextFile(budgetFile("bad.csv", [](std::vector<std::string>& f, std::string&) {
                                      if (f[0] == Year && f[1] == "1" && f[2] == "6602.03")
                                          f[9] = "99999.00";
                                      if (f[0] == Year && f[1] == "5" && f[2] == "6602.03")
                                          f[9] = "1.234.50";
                                  }).string());
         },
         "文件未导入，没有保存任何预算。\n\n"},
        {"a lowest balance above the highest",
         [this] {
             // Again a valid change in period 1 next to an invalid period 7, where fields 7 and 8
             // are set far above any other limit; the message names the file.
             tk.chooseNextFile(budgetFile("bad.csv", [](std::vector<std::string>& f, std::string&) {
                                      if (f[0] == Year && f[1] == "1" && f[2] == "6602.03")
                                          f[9] = f[10] = "99999.00";
                                      if (f[0] == Year && f[1] == "7" && f[2] == "6602.03")
                                          f[7] = f[8] = "99999999.00";
                                  }).string());
         },
         "bad.csv:"},
        {"a file that is not there",
         [this] { tk.chooseNextFile((m_directory / "none.csv").string()); }, "none.csv"},
        {"a file that changes nothing",
         [this] { tk.chooseNextFile(budgetFile("same.csv", [](auto&, auto&) {}).string()); },
         "文件中的预算与账簿中的相同，没有需要导入的数据。"},
    };
    for (const auto& c : cases) {
        // Each case starts from the demo ledger again so an earlier case cannot leave changes
        // behind.
        freshLedger();
        // The export taken before the case must be exactly the same after it.
        const std::string before = exported();
        std::size_t shown = 0;
        open("6602.03", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            c.script();
            // Messages are counted after the script has run but before the import, so only the
            // import's own message is counted.
            shown = tk.messages().size();
            EXPECT_FALSE(e.ImportBudgetFile()) << c.what;
            // The grid still shows the stored figure, converted from cents.
            EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 1), storedDebit(1) / 100.0) << c.what;
            w.closeBox();
        });
        EXPECT_EQ(exported(), before) << c.what;
        const auto& messages = tk.messages();
        // A cancelled file request shows no message at all.
        if (!c.said) {
            EXPECT_EQ(messages.size(), shown) << c.what;
            continue;
        }
        ASSERT_EQ(messages.size(), shown + 1) << c.what;
        EXPECT_NE(messages.back().text.find(c.said), std::string::npos) << c.what << ": " << messages.back().text;
    }
}

TEST_F(FilesTool, ARefusedRowIsNamedByItsLineAndReason)
{
    // The amount is quoted so it rebuilds as one field containing a comma; the import must refuse
    // it and quote it back.
    const fs::path file = budgetFile("bad.csv", [](std::vector<std::string>& f, std::string&) {
        if (f[0] == Year && f[1] == "5" && f[2] == "6602.03")
            f[9] = "\"1,234.50\"";
    });
    // The line of that row in the file.
    std::size_t line = 0;
    {
        std::istringstream in(read(file));
        std::string l;
        for (std::size_t n = 1; std::getline(in, l); ++n)
            if (l.rfind(std::string(Year) + ",5,6602.03,", 0) == 0)
                line = n;
    }
    ASSERT_GT(line, 0u);
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        tk.chooseNextFile(file.string());
        EXPECT_FALSE(e.ImportBudgetFile());
        w.closeBox();
    });
    ASSERT_EQ(tk.messages().size(), 1u);
    const std::string& said = tk.messages()[0].text;
    // The message names the file and line as file:line: before the reason.
    EXPECT_NE(said.find("bad.csv:" + std::to_string(line) + ":"), std::string::npos) << said;
    EXPECT_NE(said.find("1,234.50"), std::string::npos) << said;
}

// The ledger's reason for refusing a row reaches the person in the session's
// language; the file and line, and the value named, stay as they are.
TEST_F(FilesTool, TheReasonForARefusedRowIsInTheSessionsLanguage)
{
    // Account 9999 is not in the ledger, so period 5's row is refused with the ledger's own
    // reason.
    const fs::path file = budgetFile("unknown.csv", [](std::vector<std::string>& f, std::string&) {
        if (f[0] == Year && f[1] == "5" && f[2] == "6602.03")
            f[2] = "9999";
    });
    std::size_t line = 0;
    {
        std::istringstream in(read(file));
        std::string l;
        for (std::size_t n = 1; std::getline(in, l); ++n)
            if (l.rfind(std::string(Year) + ",5,9999,", 0) == 0)
                line = n;
    }
    ASSERT_GT(line, 0u);
    const struct {
        const char* language;
        const char* reason;
        const char* notSaid;
    } cases[] = {
        {"CHS", ": 科目 9999 不存在", "does not exist"},
        {"EN", ": account 9999 does not exist", "不存在"},
    };
    for (const auto& c : cases) {
        // Signing on again switches the session language before each open.
        signOn(c.language);
        const std::size_t shown = tk.messages().size();
        open("6602.03", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            tk.chooseNextFile(file.string());
            EXPECT_FALSE(e.ImportBudgetFile()) << c.language;
            w.closeBox();
        });
        ASSERT_EQ(tk.messages().size(), shown + 1) << c.language;
        const std::string& said = tk.messages().back().text;
        EXPECT_NE(said.find("unknown.csv:" + std::to_string(line) + c.reason), std::string::npos)
            << c.language << ": " << said;
        // The other language's wording must not appear.
        EXPECT_EQ(said.find(c.notSaid), std::string::npos) << c.language << ": " << said;
    }
}

// Unsaved edits are settled before a file is chosen, as before a switch of
// budget: Cancel keeps them and asks for no file, Discard drops them, Save
// saves them first.
TEST_F(FilesTool, UnsavedEditsAreAskedAboutBeforeAFileIsChosen)
{
    struct Case {
        Answer answer;
        bool fileAsked;
        bool editKept;   // the typed figure is still in the grid
        bool editSaved;  // and in the ledger
    };
    // Cancel stops before the file request and keeps the edit, No drops the edit and asks for a
    // file, and Yes saves and then asks.
    const Case cases[] = {
        {Answer::Cancel, false, true, false},
        {Answer::No, true, false, false},
        {Answer::Yes, true, true, true},
    };
    for (const auto& c : cases) {
        freshLedger();
        const std::size_t requests = tk.fileRequests().size();
        open("6602.03", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            // 777 typed into period 3's highest debit; stored, it would be 77700 cents.
            e.vaSp1->typeIntoCell(col::HighestDebit.original, 3, "777", forms::Confirm::Enter);
            ASSERT_TRUE(e.budgetChanged());
            tk.answerNextQuestion(c.answer);
            // The file request, when it comes, is cancelled so no import follows the answer.
            if (c.fileAsked)
                tk.cancelNextFile();
            e.Bar->clickTool(budget::FileTools::FileBand, budget::FileTools::ImportTool);
            EXPECT_EQ(tk.messages().back().text, "是否要保存已修改的数据？");
            EXPECT_EQ(tk.fileRequests().size(), requests + (c.fileAsked ? 1 : 0));
            EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 3) == 777.0, c.editKept);
            // Only Cancel leaves the changed flag set.
            EXPECT_EQ(e.budgetChanged(), c.answer == Answer::Cancel);
            // Cleared so closing the window asks no further question.
            budget::EditorProbe::setChanged(e, false);
            w.closeBox();
        });
        // Checked against the store after the window has closed.
        EXPECT_EQ(storedDebit(3) == 77700, c.editSaved);
    }
}

TEST_F(FilesTool, AUserWhoMayNotChangeBudgetsImportsNoFileButExportsTheGrid)
{
    signOn("CHS", "clerk");
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The file band's tools by position: the first is off for this user, and the other two
        // stay on.
        const forms::Band* files = e.Bar->band(budget::FileTools::FileBand);
        ASSERT_NE(files, nullptr);
        EXPECT_FALSE(files->tool(0).enabled());
        EXPECT_TRUE(files->tool(1).enabled());
        EXPECT_TRUE(files->tool(2).enabled());
        w.closeBox();
    });
}

// The grid as shown, with its totals line, as CSV and as XLSX; a name
// without an extension takes the kind chosen.
TEST_F(FilesTool, TheGridIsExportedAsShownWithItsTotalsLine)
{
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> shown;
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        const auto& g = *e.vaSp1;
        // Headings are built from the grid as shown: a period heading, then each visible column's
        // header text.
        headings.push_back("会计期间");
        for (int c = 1; c <= g.maxCols(); ++c)
            if (!g.columnHidden(c))
                headings.push_back(g.text(c, 0));
        // Cells are formatted as the exports are expected to write them, rounded to cents, with
        // blank cells as empty strings.
        const auto amount = [](std::optional<double> v) {
            return v ? store::formatCents(std::llround(*v * 100)) : std::string();
        };
        for (int r = 1; r <= g.maxRows(); ++r) {
            shown.push_back({std::to_string(r)});
            for (int c = 1; c <= g.maxCols(); ++c)
                if (!g.columnHidden(c))
                    shown.back().push_back(amount(g.number(c, r)));
        }
        // The totals line comes last, holding each visible column's total.
        shown.push_back({"合计/年末"});
        for (int c = 1; c <= g.maxCols(); ++c)
            if (!g.columnHidden(c))
                shown.back().push_back(amount(g.total(c)));

        // The first export goes through the toolbar to a .csv name; the file dialog offers Excel
        // first and suggests account-year.xlsx.
        tk.chooseNextFile((m_directory / "grid.csv").string());
        ASSERT_TRUE(e.Bar->clickTool(budget::FileTools::FileBand, budget::FileTools::ExportTool));
        EXPECT_EQ(tk.fileRequests().back().suggested, "6602.03-2025.xlsx");
        EXPECT_EQ(tk.fileRequests().back().filters, (std::vector<std::string>{"Excel (*.xlsx)", "CSV (*.csv)"}));
        EXPECT_EQ(e.LBMsg->caption(), "已导出到：" + (m_directory / "grid.csv").string());
        // The second names a file without an extension and picks filter 0, so the file written is
        // grid.xlsx.
        tk.chooseNextFile((m_directory / "grid").string(), 0);  // Excel
        ASSERT_TRUE(e.ExportGrid(false));
        w.closeBox();
    });
    // front() is only evaluated when the expectation fails, and then there is a message.
    EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
    ASSERT_EQ(headings.size(), 23u) << "the period and the 22 columns of the local currency";
    ASSERT_EQ(shown.size(), 13u);

    const auto csv = store::parseCsv(read(m_directory / "grid.csv"));
    // 14 lines: the headings, twelve periods and the totals line.
    ASSERT_EQ(csv.size(), 14u);
    EXPECT_EQ(csv[0].fields, headings);
    for (std::size_t r = 0; r < shown.size(); ++r)
        EXPECT_EQ(csv[r + 1].fields, shown[r]) << "row " << r + 1;

    const fs::path text = m_directory / "grid.txt";
    // BUDGET_PYTHON and BUDGET_TABLE_READER come from the build; the reader prints the workbook as
    // tab-separated lines whose first field tags each line.
    const std::string cmd = std::string(BUDGET_PYTHON) + " " + BUDGET_TABLE_READER + " '" +
                            (m_directory / "grid.xlsx").string() + "' > '" + text.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(text);
    std::istringstream lines(read(text));
    std::vector<std::vector<std::string>> sheet;
    for (std::string l; std::getline(lines, l);) {
        std::vector<std::string> f;
        std::istringstream parts(l);
        for (std::string p; std::getline(parts, p, '\t');)
            f.push_back(p);
        sheet.push_back(f);
    }
    // At least 18 lines, so that index 2 and size() − 14 are in range.
    ASSERT_GE(sheet.size(), 4u + 1 + 13);
    EXPECT_EQ(sheet[0], (std::vector<std::string>{"sheet", "科目预算"}));
    // The heading line is the 14th from the end, followed by the thirteen shown rows.
    const std::size_t head = sheet.size() - 14;
    EXPECT_EQ(sheet[2], (std::vector<std::string>{"title", "科目预算 : 管理费用_办公费 - 6602.03 - 2025年"}));
    std::vector<std::string> wantHead{"head"};
    wantHead.insert(wantHead.end(), headings.begin(), headings.end());
    EXPECT_EQ(sheet[head], wantHead);
    for (std::size_t r = 0; r < shown.size(); ++r) {
        const auto& row = sheet[head + 1 + r];
        // Each data line has three leading fields, the second a bold flag, then one typed value
        // per shown field: s: for text, n: for a number, e: for empty.
        ASSERT_EQ(row.size(), 3 + shown[r].size()) << r;
        EXPECT_EQ(row[1], r + 1 == shown.size() ? "1" : "0") << "the totals line is bold";
        EXPECT_EQ(row[3], "s:" + shown[r][0]);
        for (std::size_t c = 1; c < shown[r].size(); ++c) {
            if (shown[r][c].empty()) {
                EXPECT_EQ(row[3 + c], "e:") << r << "," << c;
                continue;
            }
            ASSERT_EQ(row[3 + c].substr(0, 2), "n:") << r << "," << c;
            // Numbers are compared as rounded cents, so the way the reader prints decimals does
            // not matter.
            EXPECT_EQ(std::llround(std::stod(row[3 + c].substr(2)) * 100),
                      std::llround(std::stod(shown[r][c]) * 100))
                << r << "," << c;
        }
    }
}

TEST_F(FilesTool, AFileThatCannotBeWrittenIsRefusedWithASentenceAndLeavesNothing)
{
    // The folder none does not exist, so the file cannot be created.
    const fs::path missing = m_directory / "none" / "grid.xlsx";
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        tk.chooseNextFile(missing.string());
        EXPECT_FALSE(e.ExportGrid(false));
        EXPECT_EQ(e.LBMsg->caption(),
                  "cannot write " + missing.string() + ": there is no folder " + (m_directory / "none").string())
            << "the status line says why";
        // A client that draws no PDF says so in the same way.
        tk.chooseNextFile((m_directory / "grid.pdf").string());
        // The default registration draws no PDF, so a .pdf export fails with a message naming the
        // file.
        EXPECT_FALSE(e.ExportGrid(true));
        // A cancelled file request gives false and no message, which is why only two messages are
        // counted.
        tk.cancelNextFile();
        EXPECT_FALSE(e.ExportGrid(false));
        w.closeBox();
    });
    ASSERT_EQ(tk.messages().size(), 2u);
    EXPECT_EQ(tk.messages()[0].text.rfind("文件无法写入：" + missing.string() + "\n\n", 0), 0u)
        << tk.messages()[0].text;
    EXPECT_NE(tk.messages()[0].text.find("there is no folder " + (m_directory / "none").string()), std::string::npos);
    EXPECT_NE(tk.messages()[1].text.find("grid.pdf"), std::string::npos);
    // Neither the folder nor the PDF file is created by the failed attempts.
    EXPECT_FALSE(fs::exists(m_directory / "none"));
    EXPECT_FALSE(fs::exists(m_directory / "grid.pdf"));
}

// Export… and Print… never write over the ledger's own files: a hard or a
// symbolic link to the ledger, or a link to its journal that is not there
// yet, is refused with a sentence naming it, and the ledger is left as it
// was and adds up.
TEST_F(FilesTool, TheLedgersOwnFilesAreNoFilesToExportOrPrintTo)
{
    // This client draws its PDF files as text: the refusal comes first.
    host::registerBudgetFiles([](const report::Table&, const std::string& file) {
        // Writes a fixed marker so the last check can see that this registration produced the
        // file.
        std::ofstream(file) << "%PDF-";
        return true;
    });
    const fs::path ledger = m_directory / "ledger.sqlite";
    // grid.csv shares the ledger's file, grid.xlsx points at it, and grid.pdf points at the
    // journal path, which does not exist yet.
    fs::create_hard_link(ledger, m_directory / "grid.csv");
    fs::create_symlink(ledger, m_directory / "grid.xlsx");
    fs::create_symlink(ledger.string() + "-journal", m_directory / "grid.pdf");
    // The ledger's bytes before the attempts, compared after all refusals.
    const std::string before = read(ledger);
    // Each name paired with whether it is exported as a PDF.
    const std::vector<std::pair<fs::path, bool>> files = {
        {m_directory / "grid.csv", false}, {m_directory / "grid.xlsx", false}, {m_directory / "grid.pdf", true}};
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        for (const auto& [file, pdf] : files) {
            tk.chooseNextFile(file.string());
            EXPECT_FALSE(e.ExportGrid(pdf)) << file;
        }
        w.closeBox();
    });
    ASSERT_EQ(tk.messages().size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = files[i].first.string();
        // Every refusal has the same shape: the write-failure prefix, the path, a blank line and
        // the reason.
        EXPECT_EQ(tk.messages()[i].text,
                  "文件无法写入：" + path + "\n\n" + path + " is the ledger's own file; name another file");
    }
    EXPECT_EQ(read(ledger), before);
    // The links are refused, not replaced.
    EXPECT_TRUE(fs::is_symlink(m_directory / "grid.xlsx"));
    EXPECT_TRUE(fs::is_symlink(m_directory / "grid.pdf"));
    // The dangling link did not lead to the journal being created.
    EXPECT_FALSE(fs::exists(ledger.string() + "-journal"));
    // Two names for the ledger: its own and grid.csv.
    EXPECT_EQ(fs::hard_link_count(ledger), 2u);
    EXPECT_TRUE(host::ledger()->checkBalances().differences.empty());

    // Any other name is written.
    open("6602.03", [&](forms::Window& w) {
        // A name not linked to the ledger goes through the registered PDF writer.
        tk.chooseNextFile((m_directory / "other.pdf").string());
        EXPECT_TRUE(editorOf(w).ExportGrid(true));
        w.closeBox();
    });
    EXPECT_EQ(read(m_directory / "other.pdf"), "%PDF-");
}

}  // namespace
