// A table as a window shows it, written by the report's writers: the CSV as
// text, the XLSX read back by openpyxl, and every file written whole or not
// at all (a temporary file renamed over the target), never over one of the
// ledger's own files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/ReportFiles.h"
#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

report::Table sampleTable()
{
    report::Table t;
    t.sheet = "科目预算";
    t.titleLines = {"科目预算 : 差旅费 - 6602.03", "币别：人民币"};
    t.columns = {"期间", "本期最高预算借方发生额", "=SUM(A1)"};
    t.rows = {{"1", {12345, -5}, false}, {"2", {std::nullopt, 0}, false}, {"合计", {12345, std::nullopt}, true}};
    return t;
}

std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files of a folder, by name.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TableFiles, TheCsvHoldsTheHeadingsTheRowsAndTheTotalsLinePlain)
{
    std::ostringstream out;
    report::writeTableCsv(sampleTable(), out);
    EXPECT_EQ(out.str(),
              "期间,本期最高预算借方发生额,'=SUM(A1)\n"
              "1,123.45,-0.05\n"
              "2,,0.00\n"
              "合计,123.45,\n");
}

TEST(TableFiles, TheWorkbookHoldsTheAmountsAsNumbersUnderFrozenHeadings)
{
    testsupport::TempDir dir("table-files");
    const fs::path book = dir / "t.xlsx";
    report::writeTableXlsx(sampleTable(), book.string());
    const fs::path text = dir / "t.txt";
    const std::string cmd = std::string(BUDGET_PYTHON) + " " + BUDGET_TABLE_READER + " '" + book.string() + "' > '" +
                            text.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(text);
    EXPECT_EQ(read(text),
              "sheet\t科目预算\n"
              "freeze\tB5\n"
              "title\t科目预算 : 差旅费 - 6602.03\n"
              "title\t币别：人民币\n"
              "head\t期间\t本期最高预算借方发生额\t=SUM(A1)\n"
              "row\t0\t#,##0.00;-#,##0.00\ts:1\tn:123.45\tn:-0.05\n"
              "row\t0\tGeneral\ts:2\te:\tn:0\n"
              "row\t1\t#,##0.00;-#,##0.00\ts:合计\tn:123.45\te:\n");
}

// Whatever goes wrong, the target keeps what it held and no temporary file
// stays beside it; what goes right replaces it whole.
TEST(TableFiles, AFileIsWrittenWholeOrNotAtAll)
{
    testsupport::TempDir dir("table-replace");
    const fs::path target = dir / "b.csv";
    std::ofstream(target) << "old\n";
    const auto writeNew = [](const std::string& temporary) { std::ofstream(temporary) << "new\n"; };
    struct Case {
        const char* what;
        fs::path path;
        std::function<void(const std::string&)> write;
        const char* refusal;  // a part of the refusal; nullptr: written
    };
    const Case cases[] = {
        {"a folder that is not there", dir / "none" / "b.csv", writeNew, "none/b.csv: there is no folder "},
        {"a file in place of the folder", target / "c.csv", writeNew, "b.csv is not a folder"},
        {"a folder in place of a file", dir.path(), writeNew, "it is a folder"},
        {"a writer that fails half-way", target,
         [](const std::string& temporary) {
             std::ofstream(temporary) << "half";
             throw report::FileError("the disk is full");
         },
         "the disk is full"},
        {"a writer that names the file it was handed", target,
         [](const std::string& temporary) { throw report::FileError("cannot write " + temporary + ": disk full"); },
         "b.csv: disk full"},
        {"a writer that fails otherwise", target, [](const std::string&) { throw std::runtime_error("out of memory"); },
         "b.csv: out of memory"},
    };
    for (const auto& c : cases) {
        try {
            report::writeReplacing(c.path.string(), c.write);
            ADD_FAILURE() << c.what << ": written";
        } catch (const report::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(read(target), "old\n") << c.what;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"b.csv"}) << c.what;
    }
    const mode_t mask = ::umask(022);
    report::writeReplacing(target.string(), writeNew);
    ::umask(mask);
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"b.csv"});
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // A folder the user may not write into.
    if (::geteuid() != 0) {
        const fs::path locked = dir / "locked";
        fs::create_directory(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(report::writeReplacing((locked / "b.csv").string(), writeNew), report::FileError);
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(locked));
    }
}

// The one way every writer writes: one of the ledger's own files is refused
// before anything is written (the writer is never called, no temporary file
// is made), with a sentence naming the path as it was given; any other path
// is written as writeReplacing writes it.
TEST(TableFiles, TheLedgersOwnFilesAreRefusedBeforeAnythingIsWritten)
{
    testsupport::TempDir dir("table-ledger");
    const fs::path own = dir / "ledger.sqlite";
    storetest::copyDemoLedger(own);
    const auto ledger = store::openLedger(own.string());
    const std::string before = read(own);
    int calls = 0;
    const auto writeNew = [&](const std::string& temporary) {
        ++calls;
        std::ofstream(temporary) << "new\n";
    };
    for (const std::string& path : {own.string(), own.string() + "-wal", own.string() + "-journal"}) {
        try {
            report::writeOutsideLedger(*ledger, path, writeNew);
            ADD_FAILURE() << path << " was written";
        } catch (const report::FileError& e) {
            EXPECT_EQ(std::string(e.what()), path + " is the ledger's own file; name another file");
        }
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(read(own), before);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"ledger.sqlite", "ledger.sqlite-shm", "ledger.sqlite-wal"}));
    report::writeOutsideLedger(*ledger, (dir / "b.csv").string(), writeNew);
    EXPECT_EQ(read(dir / "b.csv"), "new\n");
    EXPECT_EQ(ledger->fiscal().currentYear, 2025);
}

}  // namespace
