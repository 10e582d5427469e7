/*
 * Calls the command functions of budget-host directly, with settings filled in by hand and with
 * string streams in place of standard output and standard error, against a ledger file in a
 * temporary folder. Each test makes its ledger first with runDemo or runInit and then runs one
 * command after another on it, checking the exit status, the text written and the ledger as
 * reopened from disk. The exit statuses seen here are 0 for success, 1 for a refusal by the ledger
 * or a failure, 2 for a wrong argument, and 3, 4 and 5 for the budget limits met by an import. The
 * Arguments tests parse command lines with no ledger at all.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "store/Ledger.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// SetUp creates no ledger; it only names the file and signs on as manager. out and err are shared
// by all the calls in a test, so a test clears them with str("") before it reads what one call
// wrote.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.db = (m_dir / "ledger.sqlite").string();
        settings.user = "manager";
    }

    // Writes or overwrites a file in the temporary folder; import reads its CSV files from that
    // folder.
    void write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }

    testsupport::TempDir m_dir{"host-commands"};
    host::Settings settings;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(Commands, DemoThenAccountsListsEveryAccountTabSeparated)
{
    ASSERT_EQ(host::runDemo(settings, out, err), 0) << err.str();
    out.str("");
    ASSERT_EQ(host::runAccounts(settings, out, err), 0) << err.str();
    const std::string text = out.str();
    // Each line holds number, name, currency, kind and item classes, separated by tabs; a summary
    // account shows "*" as its currency, and item classes are joined by ";" or left empty.
    EXPECT_NE(text.find("1002.02\t银行存款_中国银行美元户\tUSD\tdetail\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1002\t银行存款\t*\tsummary\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("6602.02\t管理费用_差旅费\tRMB\tdetail\t部门;职员;客户\n"), std::string::npos) << text;
}

TEST_F(Commands, AnExistingLedgerIsKeptUnlessForced)
{
    ASSERT_EQ(host::runDemo(settings, out, err), 0);
    // A second demo without options refuses to replace the ledger it finds and returns 1.
    EXPECT_EQ(host::runDemo(settings, out, err), 1);
    EXPECT_NE(err.str().find("exists already"), std::string::npos) << err.str();
    settings.ifMissing = true;
    EXPECT_EQ(host::runDemo(settings, out, err), 0) << "--if-missing keeps it and succeeds";
    settings.ifMissing = false;
    settings.force = true;
    // force lets init replace the demo with a new, empty ledger, which is why the account list
    // below is empty.
    EXPECT_EQ(host::runInit(settings, out, err), 0) << err.str();
    out.str("");
    ASSERT_EQ(host::runAccounts(settings, out, err), 0);
    EXPECT_EQ(out.str(), "") << "init made an empty ledger";
}

// A ledger whose creation was cut short (tables without fiscal set-up or
// users) is no ledger that --if-missing may take over.
TEST_F(Commands, IfMissingRefusesAnIncompleteLedger)
{
    // Create makes the tables only, with no fiscal set-up or users, just as a creation cut short
    // would leave them.
    store::openLedger(settings.db, store::OpenMode::Create);
    settings.ifMissing = true;
    EXPECT_EQ(host::runDemo(settings, out, err), 1);
    EXPECT_NE(err.str().find("exists but holds no complete ledger (it has no fiscal set-up); use --force"),
              std::string::npos)
        << err.str();
    // A current year of 0 shows that the refused demo did not write a fiscal set-up into the file.
    EXPECT_EQ(store::openLedger(settings.db)->fiscal().currentYear, 0) << "the file is left as it was";

    settings.force = true;
    EXPECT_EQ(host::runDemo(settings, out, err), 0) << err.str();
    settings.force = false;
    out.str("");
    // ifMissing is still set, so with a complete ledger now in place the demo keeps it, reports
    // that it is using it, and succeeds.
    EXPECT_EQ(host::runDemo(settings, out, err), 0);
    EXPECT_NE(out.str().find("using the ledger in"), std::string::npos) << out.str();
}

TEST_F(Commands, ExportWritesAHeaderLineAndTheStoredBudgets)
{
    ASSERT_EQ(host::runDemo(settings, out, err), 0);
    out.str("");
    ASSERT_EQ(host::runExportBudgets(settings, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string header;
    std::getline(lines, header);
    // rfind with a start of 0 only matches at the beginning, so this checks that the header starts
    // with these columns, whatever budget fields follow.
    EXPECT_EQ(header.rfind("year,period,account,currency,items,FBudgetFor,FBudget,", 0), 0u) << header;
    std::string first;
    EXPECT_TRUE(std::getline(lines, first) && !first.empty());
}

TEST_F(Commands, ImportReportsTheBadRowAndKeepsNothing)
{
    ASSERT_EQ(host::runInit(settings, out, err), 0);
    write("currencies.csv", "number,name,operator,rate\nRMB,人民币,*,1\n");
    write("accounts.csv", "number,name,parent,kind,currency,item_classes\n1001,库存现金,,detail,RMB,\n"
                          "1002,银行存款,,detail,XXX,\n");
    settings.args = {m_dir.path().string()};
    EXPECT_EQ(host::runImport(settings, out, err), 1);
    EXPECT_NE(err.str().find("accounts.csv"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("3"), std::string::npos) << "the line of the bad row: " << err.str();
    out.str("");
    ASSERT_EQ(host::runAccounts(settings, out, err), 0);
    // The currency from the first line of currencies.csv is not kept either: the import keeps all
    // of its rows or none of them.
    EXPECT_EQ(out.str(), "") << "nothing of the failed import is kept";

    write("accounts.csv", "number,name,parent,kind,currency,item_classes\n1001,库存现金,,detail,RMB,\n");
    err.str("");
    // With the bad row gone, the same folder imports 1 currency and 1 account.
    EXPECT_EQ(host::runImport(settings, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("imported 1 currencies, 1 accounts"), std::string::npos) << out.str();
}

// import as post does it: the chart of accounts takes the right users, the
// postings the right post (and a user of the ledger); postings past a limit
// that stops record nothing (3), past one that warns are recorded (5), past
// a warning share too (4), and within every limit answer 0. Each broken
// limit is named once, with its account, year and currency.
TEST_F(Commands, ImportMeetsTheRightsAndLimitsOfPost)
{
    ASSERT_EQ(host::runDemo(settings, out, err), 0);
    // Reopens the ledger on each call, so the count is what is on disk after a command has run.
    const auto postings = [&] { return store::openLedger(settings.db)->postings().size(); };
    const auto before = postings();
    // Every run sets the user, the onExceed choice and the folder, and clears both streams, so
    // each check reads only this run's output.
    const auto run = [&](const std::string& user, const std::string& onExceed = "") {
        settings.user = user;
        settings.onExceed = onExceed;
        settings.args = {m_dir.path().string()};
        out.str("");
        err.str("");
        return host::runImport(settings, out, err);
    };
    // Period 9 of 6602.03 gets 999999.00 and 1.00; with the period's other debits the sum is
    // 1000000.00, past its highest debit of 19200.00.
    write("postings.csv", "year,period,account,currency,side,amount,local_amount,items\n"
                          "2025,9,6602.03,RMB,D,999999.00,999999.00,\n"
                          "2025,9,6602.03,RMB,D,1.00,1.00,\n");
    // A name that is no user is refused before the postings are looked at.
    EXPECT_EQ(run("nobody"), 1);
    EXPECT_NE(err.str().find("user \"nobody\" is not a user of this ledger"), std::string::npos) << err.str();
    EXPECT_EQ(run("manager"), 1);
    EXPECT_NE(err.str().find("user \"manager\" may not record postings (that takes the right post)"), std::string::npos)
        << err.str();

    // With no onExceed given, a limit stops the import: status 3, nothing on out, every broken
    // limit on err.
    EXPECT_EQ(run("clerk"), 3);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("budget-host: refused: account 6602.03 2025 RMB: FBudgetDebit of period 9: the highest "
                             "debit of the period 19200.00 (local currency) of the account is exceeded: the "
                             "period's debits with the import is 1000000.00\n"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("the largest posting of the import is 999999.00"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("the smallest posting of the import is 1.00"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("budget-host: the postings break 7 limits of their budgets; nothing of the import "
                             "was recorded\n"),
              std::string::npos)
        << err.str();
    // Unchanged count: a stopped import records none of its rows.
    EXPECT_EQ(postings(), before);

    // With warn the same overruns are told as exceeded limits, but both postings are recorded and
    // the status is 5.
    EXPECT_EQ(run("clerk", "warn"), 5) << err.str();
    EXPECT_NE(err.str().find("budget-host: limit exceeded: account 6602.03 2025 RMB: FBudgetDebit of period 9"),
              std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("imported 0 currencies, 0 accounts, 0 items and 2 postings"), std::string::npos);
    EXPECT_EQ(postings(), before + 2);
    EXPECT_EQ(run("clerk", "ignore"), 0) << err.str();
    EXPECT_EQ(err.str(), "") << "an ignored overrun is not told";
    // An onExceed word other than the ones accepted is an argument error, 2.
    EXPECT_EQ(run("clerk", "sometimes"), 2);

    // A warning share: period 12 holds no postings yet.
    settings.user = "manager";
    settings.onExceed = "stop";
    settings.warnAt = "50";
    settings.args = {"6602.03"};
    // control sets a warning at 50 % for 6602.03, with a limit that stops; warnAt is cleared
    // afterwards so later runs do not repeat it.
    ASSERT_EQ(host::runControl(settings, out, err), 0) << err.str();
    settings.warnAt.clear();
    // Credits of 6000.00 and 5000.00 make 11000.00 in period 12, about 55 % of its highest credit
    // of 20100.00: past the warning share but within the limit, so the import is recorded with
    // status 4.
    write("postings.csv", "year,period,account,currency,side,amount,local_amount,items\n"
                          "2025,12,6602.03,RMB,C,6000.00,6000.00,\n"
                          "2025,12,6602.03,RMB,C,5000.00,5000.00,\n");
    EXPECT_EQ(run("clerk"), 4) << err.str();
    EXPECT_NE(err.str().find("budget-host: warning: account 6602.03 2025 RMB: FBudgetCredit of period 12: the "
                             "period's credits with the import, 11000.00, is past 50 % of the highest credit of the "
                             "period 20100.00"),
              std::string::npos)
        << err.str();

    // The chart of accounts takes the right users.
    write("postings.csv", "year,period,account,currency,side,amount,local_amount,items\n");
    // A postings file holding only its header is still a postings file; the new currency is part
    // of the chart of accounts, which clerk lacks the right to change.
    write("currencies.csv", "number,name,operator,rate\nEUR,欧元,*,7.8\n");
    EXPECT_EQ(run("clerk"), 1);
    EXPECT_NE(err.str().find("user \"clerk\" may not import currencies, accounts or items (the chart of accounts) "
                             "(that takes the right users)"),
              std::string::npos)
        << err.str();
    // manager holds users but not post, and postings.csv, though empty, still needs post.
    EXPECT_EQ(run("manager"), 1) << "nor may a user without post import postings, even none";
    fs::remove(m_dir / "postings.csv");
    // With postings.csv removed, only the currency is imported, which manager may do.
    EXPECT_EQ(run("manager"), 0) << err.str();
}

TEST_F(Commands, BadLedgersAreClearErrors)
{
    // SetUp only named the file, so the ledger does not exist yet.
    EXPECT_EQ(host::runAccounts(settings, out, err), 1);
    EXPECT_NE(err.str().find("does not exist"), std::string::npos) << err.str();

    // Text that is no SQLite database must fail with a message on err, not crash.
    write("damaged.sqlite", "this is no database at all, just some text that fills the header page");
    settings.db = (m_dir / "damaged.sqlite").string();
    err.str("");
    EXPECT_EQ(host::runAccounts(settings, out, err), 1);
    EXPECT_FALSE(err.str().empty());

    // import's argument must be a folder; a path that does not exist is refused with 1.
    settings.args = {(m_dir / "nowhere").string()};
    err.str("");
    EXPECT_EQ(host::runImport(settings, out, err), 1);
    EXPECT_NE(err.str().find("is no folder"), std::string::npos) << err.str();
}

// A libpq key=value string names a PostgreSQL database, never a file to
// create, and its password stays hidden.
TEST_F(Commands, AKeyValueAddressIsNoFileName)
{
    // A string of key=value words is read as a PostgreSQL address, so no file by this name may be
    // created.
    settings.db = "host=127.0.0.1 port=1 dbname=ledger password=Geheim-789 connect_timeout=5";
    // init, demo and accounts each fail to connect with status 1; the message shows the address
    // with the password replaced by "***", and the password itself never appears.
    for (const auto run : {host::runInit, host::runDemo, host::runAccounts}) {
        err.str("");
        EXPECT_EQ(run(settings, out, err), 1);
        EXPECT_NE(err.str().find("the PostgreSQL ledger at host=127.0.0.1 port=1 dbname=ledger password=***"),
                  std::string::npos)
            << err.str();
        EXPECT_EQ(err.str().find("Geheim-789"), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(settings.db));
    }
}

TEST_F(Commands, InitTakesTheYearAndPeriodsAndNamesTheNextSteps)
{
    settings.year = 2031;
    settings.periods = 13;
    ASSERT_EQ(host::runInit(settings, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("the year 2031 has 13 periods"), std::string::npos) << out.str();
    // init prints the next steps as whole commands that start with the ledger path it was given,
    // so they can be run as printed.
    for (const char* step :
         {" import DIR", " users add NAME", " users grant NAME budgets", " --user NAME open ACCOUNT"})
        EXPECT_NE(out.str().find("budget-host --db " + settings.db + step), std::string::npos) << out.str();
    // The year and period count are read back from the file, not taken from the printed line.
    const auto fiscal = store::openLedger(settings.db)->fiscal();
    EXPECT_EQ(fiscal.currentYear, 2031);
    EXPECT_EQ(fiscal.periodCount, 13);

    settings.force = true;
    settings.periods = 14;
    err.str("");
    EXPECT_EQ(host::runInit(settings, out, err), 1);
    // Even with force, 14 periods is refused: a year has 12 or 13.
    EXPECT_NE(err.str().find("12 or 13 periods, not 14"), std::string::npos) << err.str();
}

// A fresh ledger gets its users from the command line, from the user who
// created it on: the next steps that init prints work as printed, and the
// right granted is the one the budget editor's save asks for.
TEST_F(Commands, UsersAreAddedGrantedRevokedAndRemoved)
{
    settings.user = "owner";
    // The user who runs init becomes its first user and holds all four rights.
    ASSERT_EQ(host::runInit(settings, out, err), 0);
    EXPECT_NE(out.str().find("the user owner holds every right: budgets, users, approve and post"), std::string::npos)
        << out.str();
    const auto run = [&](std::vector<std::string> args) {
        settings.args = std::move(args);
        out.str("");
        err.str("");
        return host::runUsers(settings, out, err);
    };
    // With no arguments, users lists each user with their rights, joined by commas, on one
    // tab-separated line.
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(out.str(), "owner\tbudgets,users,approve,post\n") << "rights by name";

    EXPECT_EQ(run({"add", "anna"}), 0) << err.str();
    EXPECT_EQ(run({"add", "bo"}), 0) << err.str();
    EXPECT_EQ(run({"grant", "anna", "budgets"}), 0) << err.str();
    EXPECT_EQ(out.str(), "anna may now maintain account budgets\n");
    EXPECT_EQ(run({"grant", "bo", "users"}), 0) << err.str();
    EXPECT_EQ(out.str(), "bo may now manage the users and their rights, the chart of accounts and the ledger's "
                         "settings\n");
    EXPECT_EQ(run({"grant", "bo", "budgets"}), 0) << err.str();
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(out.str(), "anna\tbudgets\nbo\tbudgets,users\nowner\tbudgets,users,approve,post\n");
    // Granting "budgets" stores kRightMaintainBudgets, the right the budget editor's save checks.
    EXPECT_TRUE(store::openLedger(settings.db)->hasRight("anna", store::kRightMaintainBudgets));

    settings.user = "anna";
    // anna holds budgets only, so she may not grant herself users.
    EXPECT_EQ(run({"grant", "anna", "users"}), 1);
    EXPECT_NE(err.str().find("user \"anna\" may not manage the users of this ledger"), std::string::npos)
        << err.str();
    settings.user = "owner";
    EXPECT_EQ(run({"revoke", "anna", "budgets"}), 0) << err.str();
    EXPECT_FALSE(store::openLedger(settings.db)->hasRight("anna", store::kRightMaintainBudgets));
    EXPECT_EQ(run({"remove", "bo"}), 0) << err.str();
    EXPECT_EQ(run({}), 0);
    // A user with no rights left still has a line, with nothing after the tab.
    EXPECT_EQ(out.str(), "anna\t\nowner\tbudgets,users,approve,post\n");

    struct Refusal {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 1 is a refusal by the ledger, 2 a wrong argument; each message is found on err.
    const Refusal refusals[] = {
        {{"add", "anna"}, 1, "user \"anna\" already exists"},
        {{"add", "a;b"}, 1, "holds \";\" or \"=\""},
        {{"add", "role=admin"}, 1, "holds \";\" or \"=\""},
        {{"add", ""}, 1, "a user needs a name"},
        {{"add", " anna"}, 1, "starts or ends with a blank"},
        {{"add", "\xFF"}, 1, "is not valid UTF-8 text"},
        {{"revoke", "owner", "users"}, 1, "user \"owner\" is the last who may manage users"},
        {{"remove", "owner"}, 1, "user \"owner\" is the last who may manage users"},
        {{"grant", "nobody", "budgets"}, 1, "\"nobody\" is not a user of this ledger"},
        {{"remove", "nobody"}, 1, "\"nobody\" is not a user of this ledger"},
        {{"grant", "anna", "everything"},
         2,
         "unknown right \"everything\"; the rights are: budgets (maintain account budgets), users (manage the users "
         "and their rights, the chart of accounts and the ledger's settings), approve (approve budgets, send them "
         "back and reopen them), post (record postings (post and import))"},
        {{"grant", "anna"}, 2, "users takes no arguments, or one of"},
        {{"delete", "anna"}, 2, "users takes no arguments, or one of"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(run(r.args), r.status) << r.message;
        EXPECT_NE(err.str().find(r.message), std::string::npos) << err.str();
    }
    // The list is the same as before the refusals, so none of them changed a user or a right.
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(out.str(), "anna\t\nowner\tbudgets,users,approve,post\n") << "no refusal changed the users";
}

TEST_F(Commands, BudgetsGoInAndAreCopied)
{
    ASSERT_EQ(host::runDemo(settings, out, err), 0);
    out.str("");
    ASSERT_EQ(host::runExportBudgets(settings, out, err), 0);
    const std::string before = out.str();
    // The exported budgets are written back as the file to import, so importing them should change
    // nothing.
    write("budgets.csv", before);

    settings.args = {(m_dir / "budgets.csv").string()};
    settings.dryRun = true;
    out.str("");
    EXPECT_EQ(host::runImportBudgets(settings, out, err), 0) << err.str();
    // dryRun counts what would change, here 0, and writes nothing.
    EXPECT_NE(out.str().find(": 0 would change the ledger; nothing was written"), std::string::npos) << out.str();
    settings.dryRun = false;
    out.str("");
    EXPECT_EQ(host::runImportBudgets(settings, out, err), 0) << err.str();
    // A real import of the same budgets saves 0 rows.
    EXPECT_NE(out.str().find(": saved 0, "), std::string::npos) << out.str();

    settings.user = "clerk";
    err.str("");
    EXPECT_EQ(host::runImportBudgets(settings, out, err), 1);
    // clerk lacks the budgets right, so import-budgets is refused with 1.
    EXPECT_NE(err.str().find("\"clerk\" may not maintain account budgets"), std::string::npos) << err.str();

    settings.user = "manager";
    settings.args = {};
    settings.fromYear = 2024;
    settings.toYear = 2025;
    err.str("");
    // 2025 already holds budgets, and without replace the copy is refused with 1 and names
    // --replace.
    EXPECT_EQ(host::runCopyBudgets(settings, out, err), 1);
    EXPECT_NE(err.str().find("2025 holds budgets already"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("use --replace"), std::string::npos) << err.str();
    settings.percent = "1,5";
    err.str("");
    // A comma in the percentage is an argument error, 2, not a decimal mark.
    EXPECT_EQ(host::runCopyBudgets(settings, out, err), 2);
    EXPECT_NE(err.str().find("--percent \"1,5\" is no percentage"), std::string::npos) << err.str();

    // Zero and negative percentages are refused with 2 and a single line on err.
    for (const char* percent : {"0", "-5"}) {
        settings.percent = percent;
        err.str("");
        EXPECT_EQ(host::runCopyBudgets(settings, out, err), 2) << percent;
        const std::string said = err.str();
        EXPECT_EQ(said.rfind("budget-host: --percent must be more than 0: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one sentence: " << said;
    }

    settings.percent = "110";
    settings.toYear = 2026;
    out.str("");
    // 2026 held no budgets, so the copy at 110 % only adds rows and removes nothing.
    EXPECT_EQ(host::runCopyBudgets(settings, out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind("copied ", 0), 0u) << out.str();
    EXPECT_EQ(out.str().find("removed"), std::string::npos) << "nothing was removed: " << out.str();
    // The number right after "copied " (7 characters) is the count of periods copied, kept to
    // compare with the next message.
    const std::string copied = out.str().substr(7, out.str().find(' ', 7) - 7);
    // The same copy again changes nothing and says so.
    settings.replace = true;
    out.str("");
    // Copying again with replace finds every period already holding the copied limits, changes
    // nothing and reports that same count.
    EXPECT_EQ(host::runCopyBudgets(settings, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "changed nothing in 2026; " + copied + " periods held the copied limits already\n");
    out.str("");
    ASSERT_EQ(host::runExportBudgets(settings, out, err), 0);
    EXPECT_NE(out.str().find("\n2026,"), std::string::npos);
    // The export before the copy held no 2026 line, so the 2026 lines came from the copy.
    EXPECT_EQ(before.find("\n2026,"), std::string::npos);
}

// With no --db or --user given, BUDGET_DB and BUDGET_USER supply the ledger and the user; --lang
// may stand before the command.
TEST(Arguments, OptionsAndSettings)
{
    ::setenv("BUDGET_DB", "/tmp/from-env.sqlite", 1);
    ::setenv("BUDGET_USER", "clerk", 1);
    const char* argv[] = {"budget-host", "--lang", "EN", "open", "1001"};
    const auto s = host::parseArguments(5, const_cast<char**>(argv));
    EXPECT_EQ(s.command, "open");
    EXPECT_EQ(s.args, std::vector<std::string>{"1001"});
    EXPECT_EQ(s.db, "/tmp/from-env.sqlite");
    EXPECT_EQ(s.user, "clerk");
    EXPECT_EQ(s.lang, "EN");

    const char* bad[] = {"budget-host", "--db"};
    // An option that needs a value and comes last, or an option that is not known, throws
    // invalid_argument.
    EXPECT_THROW(host::parseArguments(2, const_cast<char**>(bad)), std::invalid_argument);
    const char* unknown[] = {"budget-host", "--frobnicate"};
    EXPECT_THROW(host::parseArguments(2, const_cast<char**>(unknown)), std::invalid_argument);

    // After "--" every word is an argument; an empty word would vanish as the
    // command and shift the arguments.
    const char* dashes[] = {"budget-host", "post", "--", "-1002", "-1", "D", "--user"};
    // After "--", words that start with "-" are arguments, "--user" included.
    const auto d = host::parseArguments(7, const_cast<char**>(dashes));
    EXPECT_EQ(d.command, "post");
    EXPECT_EQ(d.args, (std::vector<std::string>{"-1002", "-1", "D", "--user"}));
    const char* empty[] = {"budget-host", "--", "", "post"};
    // An empty word would be taken as the command, so it is refused.
    EXPECT_THROW(host::parseArguments(4, const_cast<char**>(empty)), std::invalid_argument);
    ::unsetenv("BUDGET_DB");
    ::unsetenv("BUDGET_USER");
}

// Puts the program name in front, as argv holds it; the pointers point into words, which lives
// until parseArguments returns, and argc is passed so no closing null is needed.
host::Settings parsed(std::vector<std::string> words)
{
    words.insert(words.begin(), "budget-host");
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    return host::parseArguments(static_cast<int>(argv.size()), argv.data());
}

// One reader of periods and years for every command, wherever the options
// stand: --periods N is period N (init's is its number of periods a year),
// --to is a year for copy-budgets and a period elsewhere, and "no --year"
// stays apart from any year given.
TEST(Arguments, PeriodsAndYearsMeanOneThingForEveryCommand)
{
    using Range = std::optional<host::PeriodRange>;
    // Unset fields keep their defaults: no range, no year, 0 periods a year and no copy years.
    struct Case {
        std::vector<std::string> words;
        Range range;
        std::optional<int> year;
        int periodCount = 0;
        std::optional<int> fromYear = std::nullopt;
        std::optional<int> toYear = std::nullopt;
    };
    // --periods N is the range N to N and --to P is 1 to P, wherever the option stands; init's
    // --periods is its number of periods a year, and copy-budgets reads --from and --to as years.
    const Case cases[] = {
        {{"report", "--periods", "3"}, host::PeriodRange{3, 3}, std::nullopt},
        {{"--periods", "3", "report"}, host::PeriodRange{3, 3}, std::nullopt},
        {{"spread", "--periods", "5"}, host::PeriodRange{5, 5}, std::nullopt},
        {{"report", "--periods", "2-4", "--year", "2025"}, host::PeriodRange{2, 4}, 2025},
        {{"report", "--to", "4"}, host::PeriodRange{1, 4}, std::nullopt},
        {{"--to", "4", "spread"}, host::PeriodRange{1, 4}, std::nullopt},
        {{"report"}, std::nullopt, std::nullopt},
        {{"post", "--year", "1000"}, std::nullopt, 1000},
        {{"history", "--year", "9999"}, std::nullopt, 9999},
        {{"init", "--periods", "13"}, std::nullopt, std::nullopt, 13},
        {{"--periods", "13", "--year", "2031", "init"}, std::nullopt, 2031, 13},
        {{"copy-budgets", "--from", "2025", "--to", "2026"}, std::nullopt, std::nullopt, 0, 2025, 2026},
        {{"--to", "2026", "--from", "2025", "copy-budgets"}, std::nullopt, std::nullopt, 0, 2025, 2026},
    };
    for (const auto& c : cases) {
        const auto s = parsed(c.words);
        const std::string what = testing::PrintToString(c.words);
        // Each field is compared, so an option read by one command may not also set a field meant
        // for another.
        EXPECT_EQ(s.periodRange, c.range) << what;
        EXPECT_EQ(s.year, c.year) << what;
        EXPECT_EQ(s.periods, c.periodCount) << what;
        EXPECT_EQ(s.fromYear, c.fromYear) << what;
        EXPECT_EQ(s.toYear, c.toYear) << what;
    }
}

// A value that means nothing is refused with a sentence rather than read as
// "not given" or as another command's meaning.
TEST(Arguments, ABadPeriodYearOrEmptyValueIsRefusedWithASentence)
{
    struct Case {
        std::vector<std::string> words;
        std::string says;
    };
    const Case cases[] = {
        {{"report", "--to", "0"}, "--to needs a period, a whole number from 1 on, not \"0\""},
        {{"spread", "--periods", "0"}, "--periods needs a period, a whole number from 1 on, not \"0\""},
        {{"report", "--periods", "a-3"},
         "--periods \"a-3\": the first period must be a whole number from 1 on, not \"a\""},
        {{"report", "--periods", "2-"}, "--periods \"2-\": the last period must be a whole number from 1 on, not \"\""},
        {{"report", "--periods", "5-3"}, "--periods \"5-3\": the first period comes after the last"},
        {{"report", "--periods", "1-3", "--to", "5"},
         "--periods and --to both name the periods: give --periods A-B or --to P, not both"},
        {{"report", "--year", "0"}, "--year needs a year from 1000 to 9999, not \"0\""},
        {{"post", "--year", "0", "1002.02", "9", "D", "5"}, "--year needs a year from 1000 to 9999, not \"0\""},
        {{"spread", "--year", "999"}, "--year needs a year from 1000 to 9999, not \"999\""},
        {{"approval", "--year", "10000"}, "--year needs a year from 1000 to 9999, not \"10000\""},
        {{"history", "--year", "twenty"}, "--year needs a year from 1000 to 9999, not \"twenty\""},
        {{"copy-budgets", "--from", "25", "--to", "2026"}, "--from needs a year from 1000 to 9999, not \"25\""},
        {{"copy-budgets", "--from", "2025", "--to", "0"}, "--to needs a year from 1000 to 9999, not \"0\""},
        {{"init", "--periods", "1-3"},
         "init's --periods is the number of periods a year, 12 or 13, not a range (\"1-3\")"},
        {{"control", "1001", "--warn-at", ""}, "--warn-at needs a value, not an empty word (\"\")"},
        {{"control", "1001", "--on-exceed", ""}, "--on-exceed needs a value, not an empty word (\"\")"},
        {{"post", "--on-exceed", "", "1002.02", "9", "D", "5"}, "--on-exceed needs a value, not an empty word (\"\")"},
    };
    // Each line must throw invalid_argument, and its message must equal the expected sentence in
    // full.
    for (const auto& c : cases) {
        const std::string what = testing::PrintToString(c.words);
        try {
            parsed(c.words);
            // Reaching this line means the parser accepted a value that should have been refused.
            ADD_FAILURE() << what << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.says) << what;
        }
    }
}

}  // namespace
