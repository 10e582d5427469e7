// budget-host's commands read periods and years as a person runs them: one
// meaning for --periods N, --to and --year in every command, and a value
// that means nothing refused with exit status 2 and a sentence, with nothing
// written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostRun.h"
#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using hosttest::HostRun;

// Each test gets its own temporary directory holding a fresh copy of the demo ledger, so what one
// test writes never reaches another.
class HostArguments : public ::testing::Test {
protected:
    void SetUp() override { storetest::copyDemoLedger(ledger()); }

    fs::path ledger() const { return m_dir.path() / "demo.sqlite"; }
    // Runs budget-host on the copied ledger from the temporary directory with these arguments; the
    // HostRun it returns carries the exit status and the text written to out and err.
    HostRun run(const std::vector<std::string>& args) { return hosttest::runHost(m_dir.path(), ledger(), args); }

    testsupport::TempDir m_dir{"host-arguments"};
};

TEST_F(HostArguments, ABadPeriodYearOrEmptyValueIsRefusedAndWritesNothing)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"report", "--to", "0"}, "--to needs a period, a whole number from 1 on, not \"0\""},
        {{"report", "--year", "0"}, "--year needs a year from 1000 to 9999, not \"0\""},
        {{"report", "--periods", "0"}, "--periods needs a period"},
        {{"post", "--year", "0", "1002.02", "9", "D", "5"}, "--year needs a year from 1000 to 9999, not \"0\""},
        {{"post", "--year", "20250", "1002.02", "9", "D", "5"}, "--year needs a year from 1000 to 9999"},
        {{"post", "--on-exceed", "", "1002.02", "9", "D", "5"}, "--on-exceed needs a value, not an empty word"},
        {{"spread", "6602.03", "--measure", "debit", "--amount", "100", "--year", "0"}, "--year needs a year"},
        {{"spread", "6602.03", "--measure", "debit", "--amount", "100", "--periods", "5-3"},
         "the first period comes after the last"},
        {{"spread", "6602.03", "--measure", "debit", "--amount", "0"}, "to remove the limits, write --clear"},
        {{"control", "6602.03", "--warn-at", ""}, "--warn-at needs a value, not an empty word"},
        {{"control", "6602.03", "--on-exceed", ""}, "--on-exceed needs a value, not an empty word"},
        {{"control", "6602.03", "--year", "0", "--on-exceed", "warn"}, "--year needs a year"},
        {{"copy-budgets", "--from", "2025", "--to", "0"}, "--to needs a year from 1000 to 9999, not \"0\""},
    };
    // Counts postings and budgets in a freshly opened ledger, so the check after the loop sees
    // what the refused runs left on disk and not what one open connection holds.
    const auto before = [&] {
        auto l = store::openLedger(ledger().string());
        return std::pair(l->postings().size(), l->budgets().size());
    };
    const auto stored = before();
    // Every case must end with status 2 and its own sentence in err; a case that wrote anything
    // before refusing would change the counts compared after the loop.
    for (const auto& c : cases) {
        const HostRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(before(), stored) << "nothing refused is written";
}

// --periods N is period N alone for report as for spread; --to P is periods
// 1 to P.
TEST_F(HostArguments, PeriodsNIsPeriodNAlone)
{
    const HostRun third = run({"report", "--periods", "3", "--measure", "debit"});
    ASSERT_EQ(third.status, 0) << third.err;
    // --periods 3 must match the range 3-3 and differ from the whole year, which tells it apart
    // from a reading of N as periods 1 to N.
    EXPECT_EQ(third.out, run({"report", "--periods", "3-3", "--measure", "debit"}).out);
    EXPECT_NE(third.out, run({"report", "--measure", "debit"}).out) << "not the whole year";
    // --to 3 and the range 1-3 must give the same report.
    EXPECT_EQ(run({"report", "--to", "3", "--measure", "debit"}).out,
              run({"report", "--periods", "1-3", "--measure", "debit"}).out);

    // With one period named, spread puts the whole 100 on period 5 alone: one row, with 100.00 in
    // both the original-currency and local-currency column.
    const HostRun fifth = run({"spread", "6602.03", "--measure", "debit", "--amount", "100", "--periods", "5"});
    ASSERT_EQ(fifth.status, 0) << fifth.err;
    EXPECT_EQ(fifth.out, "period,FBudgetDebitFor,FBudgetDebit\n5,100.00,100.00\n");
}

}  // namespace
