// budget-host check as a user runs it: a sound ledger passes, a balance that
// differs from its postings, and a year's sum, are named with both sums and
// exit status 1.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sstream>

#include "app/Commands.h"
#include "store/Ledger.h"
#include "support/TempDir.h"

namespace {

TEST(CheckCommand, ReportsEachBalanceThatDiffersFromItsPostings)
{
    testsupport::TempDir dir{"check-command"};
    host::Settings settings;
    settings.db = (dir.path() / "ledger.sqlite").string();
    std::ostringstream out, err;
    // runDemo writes the demo ledger into the test's own folder; every later check reads that same
    // file.
    ASSERT_EQ(host::runDemo(settings, out, err), 0) << err.str();
    const auto ledger = store::openLedger(settings.db);
    const int office = ledger->accountByNumber("6602.03")->id;
    const int year = ledger->fiscal().currentYear;

    out.str("");
    EXPECT_EQ(host::runCheck(settings, out, err), 0) << err.str();
    // The postings are counted through the ledger, so the sound ledger's line has to name exactly
    // as many postings as the ledger holds.
    const auto postings = ledger->postings().size();
    EXPECT_NE(out.str().find(" against " + std::to_string(postings) +
                             " postings: every balance and year sum equals the sum of its postings\n"),
              std::string::npos)
        << out.str();

    // The balance rows are changed through SQLite directly, past the ledger's own rules, so the
    // postings stay as they were while period 4's credit gains 1 and the year's debit gains 2.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(settings.db.c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE balances SET credit = credit + 1 WHERE account_id = " + std::to_string(office) +
                            " AND year = " + std::to_string(year) + " AND period = 4; " +
                            "UPDATE year_balances SET debit = debit + 2 WHERE account_id = " + std::to_string(office) +
                            " AND year = " + std::to_string(year);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    out.str("");
    EXPECT_EQ(host::runCheck(settings, out, err), 1);
    const std::string line = out.str();
    EXPECT_EQ(line.rfind("6602.03 RMB " + std::to_string(year) + "/4: the balance holds debit ", 0), 0u) << line;
    // The 1 written into the credit column reads as 0.01 in the report.
    EXPECT_NE(line.find(", credit 0.01 (local "), std::string::npos) << line;
    EXPECT_NE(line.find("; its postings add up to debit "), std::string::npos) << line;
    EXPECT_NE(line.find("\n6602.03 RMB " + std::to_string(year) + ": the sum of the year holds debit "),
              std::string::npos)
        << line;
    // One changed period row and one changed year row make the two sums named; any difference
    // makes the exit status 1.
    EXPECT_NE(err.str().find("2 sums differ from the sum of their postings"), std::string::npos) << err.str();

    settings.args = {"extra"};
    // check takes no arguments, so an extra word is a usage error with status 2.
    EXPECT_EQ(host::runCheck(settings, out, err), 2);
}

}  // namespace
