// The planning commands as a user runs them: the named profiles listed,
// added and removed, and a year's amount spread over a budget and saved,
// with export-budgets showing what was saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "app/Commands.h"
#include "store/DemoLedger.h"
#include "store/Ledger.h"
#include "store/Amount.h"
#include "support/TempDir.h"

namespace {

// Each test gets its own temporary directory holding a demo ledger that runDemo creates as
// manager; out and err are shared by every helper and emptied before each command, so a test's
// assertions see only the last command's words.
class SpreadCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.db = (m_dir / "ledger.sqlite").string();
        settings.user = "manager";
        // An ASSERT in SetUp stops the test here, so no test runs against a ledger that failed to
        // build.
        ASSERT_EQ(host::runDemo(settings, out, err), 0) << err.str();
        reset();
    }
    void reset()
    {
        out.str("");
        err.str("");
    }
    // Works on a copy of settings, so the user given for one call does not carry over to the next;
    // the default user is manager.
    int profiles(std::vector<std::string> args, const std::string& user = "manager")
    {
        reset();
        host::Settings s = settings;
        s.user = user;
        s.command = "profiles";
        s.args = std::move(args);
        return host::runProfiles(s, out, err);
    }
    // The case decides measure, amount, profile, range and flags; the database, user and command
    // name are always overwritten, so no case can point the spread elsewhere.
    int spread(host::Settings s)
    {
        reset();
        s.db = settings.db;
        s.user = settings.user;
        s.command = "spread";
        return host::runSpread(s, out, err);
    }
    // A column of export-budgets for the account's current year, period by period.
    std::vector<std::string> exportedColumn(const std::string& account, const std::string& field)
    {
        // Reads the whole export, finds the requested field's index from the header, and keeps the
        // rows of this account in the current fiscal year whose fifth field is empty, each as
        // "year/period value", for example "Y/3 100.00".
        reset();
        EXPECT_EQ(host::runExportBudgets(settings, out, err), 0) << err.str();
        std::istringstream in(out.str());
        std::string header;
        std::getline(in, header);
        std::vector<std::string> names;
        std::istringstream h(header);
        for (std::string name; std::getline(h, name, ',');)
            names.push_back(name);
        // If the field is not in the header, at equals names.size(), and the f.size() > at check
        // below then keeps no row, so the result is empty.
        const auto at = static_cast<std::size_t>(std::find(names.begin(), names.end(), field) - names.begin());
        // The ledger is opened only to read the current year; the returned handle is a temporary
        // and is released at the end of this statement.
        const std::string year = std::to_string(store::openLedger(settings.db)->fiscal().currentYear);
        std::vector<std::string> values;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream l(line);
            // Splits on each comma with no handling of quotes, so the indexes below hold only
            // while no field contains a comma.
            for (std::string x; std::getline(l, x, ',');)
                f.push_back(x);
            if (f.size() > at && f[0] == year && f[2] == account && f[4].empty())
                values.push_back(f[0] + "/" + f[1] + " " + f[at]);
        }
        return values;
    }

    testsupport::TempDir m_dir{"spread-commands"};
    host::Settings settings;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(SpreadCommands, ProfilesAreListedAddedAndRemoved)
{
    ASSERT_EQ(profiles({}), 0) << err.str();
    // The default profiles each add up to 100: equal months is 4 × 8.3334 + 8 × 8.3333 = 100.0000,
    // and retail season is 6+6+7+7+7+7+7+8+8+9+12+16 = 100.
    EXPECT_EQ(out.str(),
              "equal months\t8.3334\t8.3334\t8.3334\t8.3334\t8.3333\t8.3333\t8.3333\t8.3333\t8.3333\t8.3333\t8.3333\t8.3333\n"
              "retail season\t6\t6\t7\t7\t7\t7\t7\t8\t8\t9\t12\t16\n");
    // Twelve percentages follow the name: 50 in period 1 and 50 in period 7, which add up to 100.
    std::vector<std::string> half{"add", "halves", "50", "0", "0", "0", "0", "0", "50", "0", "0", "0", "0", "0"};
    ASSERT_EQ(profiles(half), 0) << err.str();
    EXPECT_EQ(out.str(), "added the profile halves\n");
    ASSERT_EQ(profiles({"remove", "retail season"}), 0) << err.str();
    ASSERT_EQ(profiles({}), 0);
    // After retail season is removed, equal months still comes first and halves is listed after
    // it.
    EXPECT_EQ(out.str().substr(0, 13), "equal months\t");
    EXPECT_NE(out.str().find("\nhalves\t50\t0"), std::string::npos) << out.str();

    struct Refusal {
        std::vector<std::string> args;
        std::string user;
        int status;
        std::string says;
    };
    // Status 2 answers a malformed command line, such as a name with no percentages or an unknown
    // verb; status 1 answers well-formed input that is refused, such as a sum of 50 + 40 = 90, a
    // fraction, an unknown profile, or clerk, who lacks the right budgets.
    const std::vector<Refusal> refusals = {
        {{"add", "short", "100"}, "manager", 1, "gives 1 percentages; the year has 12 periods"},
        {{"add", "x", "50", "40", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, "manager", 1,
         "add up to 90, not to 100 (within 0.01)"},
        {{"add", "x", "1/2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, "manager", 1,
         "period 1, \"1/2\", is no percentage"},
        {{"add", "x"}, "manager", 2, "needs a name and a percentage for each period"},
        {{"remove", "winter"}, "manager", 1, "no profile named \"winter\""},
        {{"remove", "halves"}, "clerk", 1, "takes the right budgets"},
        {{"rename", "halves"}, "manager", 2, "profiles takes no arguments, or one of"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(profiles(r.args, r.user), r.status) << r.says;
        EXPECT_NE(err.str().find(r.says), std::string::npos) << err.str();
    }
}

TEST_F(SpreadCommands, SpreadSavesWhatExportBudgetsThenShows)
{
    host::Settings s;
    s.args = {"6602.03"};
    s.measure = "debit";
    s.amount = "1200";
    // A dry run reports the 12 periods it would change, and the export before and after must be
    // identical.
    s.dryRun = true;
    const auto before = exportedColumn("6602.03", "FBudgetDebitFor");
    ASSERT_EQ(spread(s), 0) << err.str();
    EXPECT_NE(err.str().find("would change 12 periods; nothing was written"), std::string::npos) << err.str();
    EXPECT_EQ(exportedColumn("6602.03", "FBudgetDebitFor"), before);

    s.dryRun = false;
    ASSERT_EQ(spread(s), 0) << err.str();
    // With no profile, 1200 splits evenly: 1200 / 12 = 100.00 per period, shown both as the new
    // limit and as the saved value.
    EXPECT_NE(out.str().find("period,FBudgetDebitFor,FBudgetDebit\n1,100.00,100.00\n"), std::string::npos)
        << out.str();
    EXPECT_NE(err.str().find("spread 1200.00 RMB of 6602.03"), std::string::npos) << err.str();
    const auto after = exportedColumn("6602.03", "FBudgetDebitFor");
    ASSERT_EQ(after.size(), 12u);
    for (const auto& line : after)
        EXPECT_EQ(line.substr(line.find(' ')), " 100.00") << line;

    // The same again changes nothing.
    ASSERT_EQ(spread(s), 0) << err.str();
    // Repeating the same spread finds every limit already equal and reports that instead of
    // writing.
    EXPECT_NE(err.str().find("holds these limits already"), std::string::npos) << err.str();

    // A column name of the export, a profile, a part of the year.
    s.measure = "FBudgetCreditFor";
    s.profile = "retail season";
    // Only periods 11 and 12 are spread, and their retail-season shares of 12 and 16 are rescaled
    // over that range: 280 × 12/28 = 120.00 and 280 × 16/28 = 160.00.
    s.periodRange = host::PeriodRange{11, 12};
    s.amount = "280";
    ASSERT_EQ(spread(s), 0) << err.str();
    EXPECT_NE(out.str().find("11,120.00,120.00\n12,160.00,160.00\n"), std::string::npos) << out.str();
}

// A balance: each period's limit is the balance carried into period 1 plus
// the shares up to it, so that period 12's is that balance plus the amount;
// the summary says so and names the carried balance.
TEST_F(SpreadCommands, ABalanceSpreadEndsAtTheCarriedBalancePlusTheAmount)
{
    auto ledger = store::openLedger(settings.db);
    const auto f = ledger->figures(ledger->accountByNumber("6602.03")->id, store::kLocalCurrency);
    // The expected carried balance is worked out from the ledger's own figures; a nonzero value is
    // required so the test can tell carried-plus-shares apart from shares alone.
    const store::Cents carried = f.at(4, 1).original - f.at(9, 1).original + f.at(10, 1).original;
    ASSERT_NE(carried, 0);
    // The test's ledger handle is released before the command opens the same file.
    ledger.reset();
    host::Settings s;
    s.args = {"6602.03"};
    s.measure = "balance";
    s.amount = "12000";
    ASSERT_EQ(spread(s), 0) << err.str();
    // 12000 over 12 even periods is 1000.00 each, written as 1000'00 cents, so period 1 is carried
    // + 1000.00 and period 12 is carried + 12000.00.
    const std::string first = store::formatCents(carried + 1000'00);
    const std::string last = store::formatCents(carried + 12000'00);
    EXPECT_NE(out.str().find("period,FBudgetFor,FBudget\n1," + first + "," + first + "\n"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\n12," + last + "," + last + "\n"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("spread 12000.00 RMB of 6602.03 " + std::to_string(f.year) +
                             " over periods 1 to 12 onto the balance carried into period 1, " +
                             store::formatCents(carried) +
                             " (a balance limit is that balance plus the shares up to its period): saved 12 periods"),
              std::string::npos)
        << err.str();
    const auto saved = exportedColumn("6602.03", "FBudgetFor");
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved.back(), std::to_string(f.year) + "/12 " + last);
}

// A spread of 100 debit over 6602.03 that a case changes, with the exit
// status it answers and what it says.
struct SpreadCase {
    const char* what;
    std::function<void(host::Settings&)> change;
    int status;
    std::string says;
};

// Starts from a spread of 100 debit over 6602.03 and applies the case's change last, so a case can
// also undo a default, as the cases that clear the amount do.
host::Settings settingsOf(const SpreadCase& c)
{
    host::Settings s;
    s.args = {"6602.03"};
    s.measure = "debit";
    s.amount = "100";
    c.change(s);
    return s;
}

// 0.00 is no limit: an amount of 0 is refused unless --clear says to remove
// the limits; a spread that leaves some periods at 0.00 names them.
TEST_F(SpreadCommands, RemovingLimitsIsSaidInWords)
{
    // The cases run in order on one ledger, and the later ones depend on what the earlier ones
    // wrote. 0.05 is 5 cents, so periods 1 to 5 get a cent each; clearing 4 to 6 then saves only 2
    // periods, since period 6 is already 0.00. Halves sets period 7 to 50.00, clearing it saves 1
    // period, and clearing it again finds it at 0.00.
    const std::vector<SpreadCase> cases = {
        {"an amount of 0", [](host::Settings& s) { s.amount = "0"; }, 2,
         "--amount 0 spreads nothing and would leave the periods at 0.00, which is no limit; to remove the limits, "
         "write --clear"},
        {"an amount of 0.00 over a balance",
         [](host::Settings& s) {
             s.amount = "0.00";
             s.measure = "balance";
         },
         2, "--amount 0 spreads nothing"},
        {"--clear with an amount", [](host::Settings& s) { s.clear = true; }, 2,
         "--clear removes the limits of the periods; it takes no --amount other than 0"},
        {"--clear with a profile",
         [](host::Settings& s) {
             s.clear = true;
             s.amount.clear();
             s.profile = "x";
         },
         2, "it takes no --profile or --like-last-year"},
        {"five cents over twelve periods", [](host::Settings& s) { s.amount = "0.05"; }, 0,
         "budget-host: warning: the spread leaves periods 6 to 12 at 0.00, which is no limit\n"},
        {"--clear over periods 4 to 6",
         [](host::Settings& s) {
             s.clear = true;
             s.amount.clear();
             s.periodRange = host::PeriodRange{4, 6};
         },
         0, " in RMB over periods 4 to 6: saved 2 periods"},
        {"a profile that gives periods nothing", [](host::Settings& s) { s.profile = "halves"; }, 0,
         "budget-host: warning: the spread leaves periods 2 to 6 and 8 to 12 at 0.00, which is no limit\n"},
        {"--clear --amount 0 of period 7",
         [](host::Settings& s) {
             s.clear = true;
             s.amount = "0";
             s.periodRange = host::PeriodRange{7, 7};
         },
         0, " in RMB over period 7: saved 1 period"},
        {"--clear of period 7 again",
         [](host::Settings& s) {
             s.clear = true;
             s.amount.clear();
             s.periodRange = host::PeriodRange{7, 7};
         },
         0, " in RMB over period 7 are 0.00 already; nothing was written"},
    };
    // Each test starts from a fresh demo ledger, so halves has to be added again here for the
    // profile case.
    ASSERT_EQ(profiles({"add", "halves", "50", "0", "0", "0", "0", "0", "50", "0", "0", "0", "0", "0"}), 0)
        << err.str();
    for (const auto& c : cases) {
        host::Settings s = settingsOf(c);
        EXPECT_EQ(spread(s), c.status) << c.what << ": " << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.what << ": " << err.str();
        const std::string said = err.str();
        // The successful spreads that do not clear are the five-cent and halves cases, and each
        // must print exactly two lines, the summary and the warning about the periods left at
        // 0.00.
        if (c.status == 0 && !s.clear) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "the summary and the warning: " << said;
        }
    }
    // The halves case leaves 50.00 in periods 1 and 7, and period 7 was cleared afterwards, so
    // only period 1 may still hold 50.00.
    for (const auto& line : exportedColumn("6602.03", "FBudgetDebitFor"))
        EXPECT_EQ(line.substr(line.find(' ') + 1), line.find("/1 ") != std::string::npos ? "50.00" : "0.00") << line;
}

TEST_F(SpreadCommands, ABadSpreadIsRefusedWithASentence)
{
    // As with profiles, status 2 answers a malformed command and status 1 answers what only the
    // ledger can refuse: an unknown account or profile, a negative debit, or a last year whose
    // figures are all zero.
    const std::vector<SpreadCase> cases = {
        {"no measure", [](host::Settings& s) { s.measure.clear(); }, 2, "spread needs --measure"},
        {"an unknown measure", [](host::Settings& s) { s.measure = "travel"; }, 2, "is no limit; it is balance"},
        {"no amount", [](host::Settings& s) { s.amount.clear(); }, 2, "spread needs --amount"},
        {"an amount of three decimals", [](host::Settings& s) { s.amount = "1.005"; }, 2, "the amount \"1.005\""},
        {"both proportions", [](host::Settings& s) { s.profile = "equal months"; s.likeLastYear = true; }, 2,
         "not both"},
        {"an unknown account", [](host::Settings& s) { s.args = {"9999"}; }, 1, "there is no account 9999"},
        {"an unknown profile", [](host::Settings& s) { s.profile = "winter"; }, 1, "no profile named \"winter\""},
        {"a negative debit", [](host::Settings& s) { s.amount = "-10"; }, 1, "negative"},
        {"last year without figures", [](host::Settings& s) { s.likeLastYear = true; s.year = 2099; }, 1,
         "all zero, so there is no proportion"},
    };
    for (const auto& c : cases) {
        host::Settings s = settingsOf(c);
        EXPECT_EQ(spread(s), c.status) << c.what;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.what << ": " << err.str();
    }
}

}  // namespace
