// budget-host approval and control as a user runs them, and post following
// the setting of a budget, on both stores.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "app/Commands.h"
#include "store/DemoLedger.h"

#include <fstream>
#include <sstream>

namespace {

using storetest::holds;
using storetest::StoreTest;

class ApprovalCommands : public StoreTest {
protected:
    void setUpOnStore() override
    {
        auto ledger = demoLedger();
        m_year = ledger->fiscal().currentYear;
        settings.db = m_place->url();
        settings.user = "manager";
        ASSERT_EQ(run(host::runUsers, {"add", "wang"}), 0) << err.str();
        ASSERT_EQ(run(host::runUsers, {"grant", "wang", "approve"}), 0) << err.str();
    }

    // Runs a command with these arguments as user, its output and messages
    // afresh.
    int run(int (*command)(const host::Settings&, std::ostream&, std::ostream&), std::vector<std::string> args,
            const std::string& user = "manager")
    {
        settings.args = std::move(args);
        settings.user = user;
        out.str("");
        err.str("");
        return command(settings, out, err);
    }

    // One period of the office account's budget: the highest debit of the
    // period at debit, every other limit 0.
    void saveOfficeDebit(int period, const std::string& debit)
    {
        auto ledger = store::openLedger(settings.db);
        ledger->saveBudget("manager",
                           storetest::debitLimitRecord(ledger->accountByNumber("6602.03")->id, period, debit));
    }

    // The office budget submitted by the manager and approved by wang.
    void approveOffice()
    {
        ASSERT_EQ(run(host::runApproval, {"6602.03", "submit"}), 0) << err.str();
        ASSERT_EQ(run(host::runApproval, {"6602.03", "approve"}, "wang"), 0) << err.str();
    }

    std::string year() const { return std::to_string(m_year); }

    int m_year = 0;
    host::Settings settings;
    std::ostringstream out;
    std::ostringstream err;
};

// Submit, approve and reopen by the holders of the rights: each move is told,
// the status names the last mover and the history keeps every move with who
// made it.
TEST_P(ApprovalCommands, TheMovesOfABudgetAndTheirHistory)
{
    EXPECT_EQ(run(host::runApproval, {"6602.03", "status"}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "account\tyear\tstate\tby\tat\ton_exceed\twarn_at\n6602.03\t" + year() + "\tdraft\t\t\tstop\tnone\n");
    EXPECT_EQ(run(host::runApproval, {"6602.03", "submit"}), 0) << err.str();
    EXPECT_EQ(out.str(), "6602.03 " + year() + ": draft -> submitted\n");
    EXPECT_EQ(run(host::runApproval, {"6602.03", "approve"}, "wang"), 0) << err.str();
    EXPECT_EQ(out.str(), "6602.03 " + year() + ": submitted -> approved\n");
    EXPECT_EQ(run(host::runApproval, {"6602.03", "reopen"}, "wang"), 0) << err.str();
    EXPECT_EQ(out.str(), "6602.03 " + year() + ": approved -> draft\n");

    // The reopened draft's status names who reopened it and when.
    EXPECT_EQ(run(host::runApproval, {"6602.03", "status"}), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "6602.03\t" + year() + "\tdraft\twang\t2")) << out.str();

    EXPECT_EQ(run(host::runApproval, {"6602.03", "history"}), 0) << err.str();
    std::istringstream history(out.str());
    std::vector<std::string> rows;
    // account, year, action, from, to and by: the time and client vary.
    for (std::string text; std::getline(history, text);) {
        std::size_t end = 0;
        for (int tab = 0; tab < 6 && end != std::string::npos; ++tab)
            end = text.find('\t', end + (tab ? 1 : 0));
        rows.push_back(text.substr(0, end));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"account\tyear\taction\tfrom\tto\tby",
                                              "6602.03\t" + year() + "\tsubmit\tdraft\tsubmitted\tmanager",
                                              "6602.03\t" + year() + "\tapprove\tsubmitted\tapproved\twang",
                                              "6602.03\t" + year() + "\treopen\tapproved\tdraft\twang"}));
}

// A move takes its right: submitting takes budgets or approve, approving
// takes approve; a refused move leaves the budget where it was.
TEST_P(ApprovalCommands, AMoveTakesItsRight)
{
    EXPECT_EQ(run(host::runApproval, {"6602.03", "submit"}, "clerk"), 1);
    EXPECT_TRUE(holds(err.str(), "\"clerk\": submitting a budget takes the right budgets or approve")) << err.str();
    ASSERT_EQ(run(host::runApproval, {"6602.03", "submit"}), 0) << err.str();
    EXPECT_EQ(run(host::runApproval, {"6602.03", "approve"}), 1);
    EXPECT_TRUE(holds(err.str(), "approving a budget takes the right approve")) << err.str();
    EXPECT_EQ(run(host::runApproval, {"6602.03", "status"}), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "6602.03\t" + year() + "\tsubmitted\tmanager\t")) << out.str();
}

// An approved budget is approved once, and until it is reopened it refuses a
// file that would change it, by the file's line and writing nothing of it,
// and a copy into it; a file that holds it as it is goes in.
TEST_P(ApprovalCommands, AnApprovedBudgetRefusesChangesUntilItIsReopened)
{
    ASSERT_NO_FATAL_FAILURE(approveOffice());
    EXPECT_EQ(run(host::runApproval, {"6602.03", "approve"}, "wang"), 1);
    EXPECT_TRUE(holds(err.str(), "only a submitted budget can be approved; this budget is approved")) << err.str();

    ASSERT_EQ(run(host::runExportBudgets, {}), 0) << err.str();
    const std::string exported = out.str();
    const auto file = m_place->directory() / "budgets.csv";
    std::ofstream(file) << exported;
    EXPECT_EQ(run(host::runImportBudgets, {file.string()}), 0) << err.str();
    std::istringstream lines(exported);
    std::string changed;
    int line = 0, changedLine = 0;
    for (std::string text; std::getline(lines, text);) {
        ++line;
        if (!changedLine && text.rfind(year() + ",12,6602.03,", 0) == 0) {
            // year,period,account,currency,items,FBudgetFor,FBudget,FMinBudgetFor,FMinBudget,FBudgetDebitFor,...
            std::vector<std::string> fields;
            std::istringstream row(text);
            for (std::string f; std::getline(row, f, ',');)
                fields.push_back(f);
            fields[9] = fields[10] = "99999.00";
            text.clear();
            for (const auto& f : fields)
                text += (text.empty() ? "" : ",") + f;
            changedLine = line;
        }
        changed += text + "\n";
    }
    ASSERT_NE(changedLine, 0) << exported;
    std::ofstream(file) << changed;
    EXPECT_EQ(run(host::runImportBudgets, {file.string()}), 1);
    EXPECT_TRUE(holds(err.str(), "budgets.csv:" + std::to_string(changedLine) + ": the budget of account 6602.03 for " +
                                     year() + " is approved (by wang at "))
        << err.str();
    EXPECT_TRUE(holds(err.str(), "cannot be changed until it is reopened")) << err.str();
    ASSERT_EQ(run(host::runExportBudgets, {}), 0) << err.str();
    EXPECT_EQ(out.str(), exported) << "nothing of the refused file was written";

    settings.fromYear = m_year - 1;
    settings.toYear = m_year;
    settings.account = "6602.03";
    settings.replace = true;
    EXPECT_EQ(run(host::runCopyBudgets, {}), 1);
    EXPECT_TRUE(holds(err.str(), "is approved")) << err.str();
    settings.account.clear();
    settings.replace = false;

    ASSERT_EQ(run(host::runApproval, {"6602.03", "reopen"}, "wang"), 0) << err.str();
    EXPECT_EQ(run(host::runImportBudgets, {file.string()}), 0) << "reopened: " << err.str();
}

// approval on a summary account with --all shows and moves the account and
// those below it, each budget by its own state, and counts what it moved.
TEST_P(ApprovalCommands, SeveralAccountsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(approveOffice());
    settings.all = true;
    EXPECT_EQ(run(host::runApproval, {"6602", "status"}), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "6602\t" + year() + "\tdraft\t")) << out.str();
    EXPECT_TRUE(holds(out.str(), "6602.01\t" + year() + "\tdraft\t")) << out.str();
    EXPECT_TRUE(holds(out.str(), "6602.03\t" + year() + "\tapproved\twang\t")) << out.str();
    EXPECT_FALSE(holds(out.str(), "1001\t")) << out.str();
    EXPECT_EQ(run(host::runApproval, {"6602", "reopen"}, "wang"), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "6602.03 " + year() + ": approved -> draft\n")) << out.str();
    EXPECT_TRUE(holds(out.str(), "6602.01 " + year() + ": left draft (only an approved budget can be reopened"))
        << out.str();
    EXPECT_TRUE(holds(out.str(), "1 of 4 budgets was moved by reopen\n")) << out.str();
    settings.all = false;
    EXPECT_EQ(run(host::runApproval, {"6602.03", "status"}), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "6602.03\t" + year() + "\tdraft\twang\t")) << out.str();
}

// An action that is none of approval's, no action, and an account that is
// not in the ledger.
TEST_P(ApprovalCommands, MistakesOfTheCommandLine)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"6602.03", "bless"}, 2, "not \"bless\""},
        {{"6602.03"}, 2, "approval needs ACCOUNT and one of status, history, submit"},
        {{"9999", "status"}, 1, "there is no account"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(host::runApproval, c.args), c.status) << c.says;
        EXPECT_TRUE(holds(err.str(), c.says)) << err.str();
    }
}

// Four eyes: the manager, given approve, cannot approve the budget they
// submitted until the ledger's setting allows it (which takes the right
// users); the demo's director, another user, can.
TEST_P(ApprovalCommands, TheSubmitterApprovesOnlyWhereTheLedgerAllowsIt)
{
    ASSERT_EQ(run(host::runUsers, {"grant", "manager", "approve"}), 0) << err.str();
    ASSERT_EQ(run(host::runApproval, {"6602.03", "submit"}), 0) << err.str();
    EXPECT_EQ(run(host::runApproval, {"6602.03", "approve"}), 1);
    EXPECT_TRUE(holds(err.str(), "account 6602.03 " + year() +
                                     ": submitted by manager; another user who holds approve must approve it"))
        << err.str();

    EXPECT_EQ(run(host::runLedgerSettings, {}), 0) << err.str();
    EXPECT_EQ(out.str(), "self-approval\tforbid\n");
    EXPECT_EQ(run(host::runLedgerSettings, {"self-approval", "allow"}, "wang"), 1);
    EXPECT_TRUE(holds(err.str(), "may not change the ledger's settings (that takes the right users)")) << err.str();
    EXPECT_EQ(run(host::runLedgerSettings, {"self-approval", "sometimes"}), 2);
    EXPECT_EQ(run(host::runLedgerSettings, {"self-approval", "allow"}), 0) << err.str();
    EXPECT_EQ(out.str(), "self-approval\tallow\n");
    EXPECT_EQ(run(host::runApproval, {"6602.03", "approve"}), 0) << err.str();

    EXPECT_EQ(run(host::runLedgerSettings, {"self-approval", "forbid"}), 0) << err.str();
    ASSERT_EQ(run(host::runApproval, {"6602.03", "reopen"}), 0) << err.str();
    ASSERT_EQ(run(host::runApproval, {"6602.03", "submit"}), 0) << err.str();
    EXPECT_EQ(run(host::runApproval, {"6602.03", "approve"}, std::string(store::demo::kDirector)), 0) << err.str();
}

// A holder of approve alone withdraws by sending the budget back.
TEST_P(ApprovalCommands, AnApproverSendsBack)
{
    ASSERT_EQ(run(host::runApproval, {"6602.03", "submit"}, "wang"), 0) << err.str();
    EXPECT_EQ(run(host::runApproval, {"6602.03", "withdraw"}, "wang"), 0) << err.str();
    EXPECT_EQ(run(host::runApproval, {"6602.03", "history"}), 0);
    EXPECT_TRUE(holds(out.str(), "\tsend-back\tsubmitted\tdraft\twang\t")) << out.str();
}

// control sets what an overrun does and the warning share; post follows it
// unless told otherwise: a recorded posting that passes the share answers
// exit status 4, one recorded past a limit 5, a refused one 3, and one past
// a limit that is ignored 0.
TEST_P(ApprovalCommands, PostFollowsTheControlOfTheBudget)
{
    for (const int period : {10, 11, 12})
        saveOfficeDebit(period, "1000");
    settings.onExceed = "warn";
    settings.warnAt = "90";
    EXPECT_EQ(run(host::runControl, {"6602.03"}), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "6602.03\t" + year() + "\tdraft\t\t\twarn\t90\n")) << out.str();
    settings.onExceed.clear();
    settings.warnAt.clear();

    EXPECT_EQ(run(host::runPost, {"6602.03", "12", "D", "950"}, "clerk"), 4) << err.str();
    EXPECT_TRUE(holds(out.str(), "posted 6602.03 " + year() + "/12 D 950.00")) << out.str();
    EXPECT_TRUE(holds(err.str(), "budget-host: warning: FBudgetDebit of period 12: the period's debits with the "
                                 "posting, 950.00, is past 90 % of the highest debit of the period 1000.00"))
        << err.str();
    EXPECT_EQ(run(host::runPost, {"6602.03", "12", "D", "100"}, "clerk"), 5) << "recorded past a limit: " << err.str();
    EXPECT_TRUE(holds(out.str(), "over its limits")) << out.str();
    EXPECT_TRUE(holds(err.str(), "limit exceeded: FBudgetDebit of period 12")) << err.str();
    settings.onExceed = "stop";
    EXPECT_EQ(run(host::runPost, {"6602.03", "11", "D", "1500"}, "clerk"), 3) << err.str();
    EXPECT_TRUE(holds(err.str(), "was not recorded")) << err.str();

    settings.onExceed = "ignore";
    settings.warnAt = "none";
    EXPECT_EQ(run(host::runControl, {"6602.03"}), 0) << err.str();
    settings.onExceed.clear();
    settings.warnAt.clear();
    EXPECT_EQ(run(host::runPost, {"6602.03", "10", "D", "1500"}, "clerk"), 0) << err.str();
    EXPECT_EQ(err.str(), "") << "an ignored overrun is not told";
    EXPECT_TRUE(holds(out.str(), "over its limits")) << out.str();
    EXPECT_EQ(run(host::runControl, {"6602.03"}), 0) << err.str();
    EXPECT_TRUE(holds(out.str(), "\tignore\tnone\n")) << out.str();

    // Mistakes and refusals.
    struct Refusal {
        std::string onExceed, warnAt, user;
        int status;
        std::string message;
    };
    const Refusal refusals[] = {
        {"sometimes", "", "manager", 2, "--on-exceed is stop, warn or ignore, not \"sometimes\""},
        {"", "101", "manager", 2, "--warn-at is a share of 1 to 100 percent, or none (0)"},
        {"", "ninety", "manager", 2, "--warn-at must be a whole number"},
        {"warn", "", "clerk", 1, "\"clerk\" may not maintain account budgets"},
    };
    for (const Refusal& r : refusals) {
        settings.onExceed = r.onExceed;
        settings.warnAt = r.warnAt;
        EXPECT_EQ(run(host::runControl, {"6602.03"}, r.user), r.status) << r.message;
        EXPECT_TRUE(holds(err.str(), r.message)) << err.str();
    }
    settings.onExceed = "sometimes";
    settings.warnAt.clear();
    EXPECT_EQ(run(host::runPost, {"6602.03", "10", "D", "1"}, "clerk"), 2);

    // An approved budget's setting is changed by no one.
    settings.onExceed = "stop";
    ASSERT_EQ(run(host::runApproval, {"6602.03", "submit"}), 0);
    EXPECT_EQ(run(host::runControl, {"6602.03"}), 1);
    EXPECT_TRUE(holds(err.str(), "is submitted (by manager at ")) << err.str();
}

INSTANTIATE_ON_BOTH_STORES(ApprovalCommands);

}  // namespace
