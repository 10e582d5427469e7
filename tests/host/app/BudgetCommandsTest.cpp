// The budget commands as a user runs them: the history of three saves by two
// users, and postings checked against their limits, refused or recorded.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/Commands.h"
#include "store/DemoLedger.h"
#include "store/Ledger.h"
#include "support/TempDir.h"

namespace {

// Each test starts from the demo ledger that runDemo builds in its own temporary directory;
// settings, out and err are shared by every run of a test, so a test clears the streams before it
// reads them again.
class BudgetCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.db = (m_dir / "ledger.sqlite").string();
        settings.user = "manager";
        ASSERT_EQ(host::runDemo(settings, out, err), 0) << err.str();
        // The demo's own output is dropped so that out holds only what the tests' commands write.
        out.str("");
        auto ledger = store::openLedger(settings.db);
        // lisi gets the right to maintain budgets, so the history can show saves by a second user
        // beside the manager.
        ledger->write([](store::Writer& w) { w.grantRight(w.addUser("lisi"), store::kRightMaintainBudgets); });
    }

    // A save of one period of an account's budget by user: the fields named,
    // every other one 0.
    void save(const std::string& user, const std::string& account, int currency, int period,
              const std::map<std::string, std::string>& fields,
              std::vector<std::pair<std::string, std::int32_t>> items = {})
    {
        auto ledger = store::openLedger(settings.db);
        // The client name is stored with each save and shows in history's client column, as
        // "manager's client" or "lisi's client".
        ledger->setClient(user + "'s client");
        store::KeyRecord k;
        k.FAccountID = ledger->accountByNumber(account)->id;
        k.FCurrencyID = currency;
        k.Items = std::move(items);
        store::PeriodRecord r;
        r.FPeriod = period;
        // Each period field missing from fields is written as "0", so a save replaces the whole
        // period and not only the fields named: lisi's save turns the manager's 100 into 250.5 and
        // the single-entry credit limits from 0 into 5 and 3.
        for (const auto& field : store::kPeriodFields) {
            const auto it = fields.find(std::string(field.name));
            field.of(r) = it == fields.end() ? "0" : it->second;
        }
        k.FBudgetFor = {r};
        ledger->saveBudget(user, k);
    }

    // Splits text into its lines without their newlines; a last line with no newline still counts.
    std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> found;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            found.push_back(line);
        return found;
    }

    testsupport::TempDir m_dir{"budget-commands"};
    host::Settings settings;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(BudgetCommands, HistoryShowsThreeSavesByTwoUsersWithOldAndNewFigures)
{
    save("manager", "6602.03", 1, 9, {{"FBudgetFor", "100"}, {"FBudget", "100"}});
    save("lisi", "6602.03", 1, 9,
         {{"FBudgetFor", "250.5"}, {"FBudget", "250.5"}, {"FSingMaxCredit", "5"}, {"FSingMinCredit", "3"}});
    save("manager", "6602.03", 1, 10, {{"FBudgetDebitFor", "300"}, {"FBudgetDebit", "300"}});

    settings.command = "history";
    settings.args = {"6602.03"};
    ASSERT_EQ(host::runHistory(settings, out, err), 0) << err.str();
    auto rows = lines(out.str());
    ASSERT_GE(rows.size(), 4u) << out.str();
    // The header must start with the key columns and then the old figures, and end with the new
    // figures and the overwrote column.
    EXPECT_EQ(rows[0].rfind("revision,saved_at,saved_by,client,account,currency,items,year,period,old_FBudgetFor,"
                            "old_FBudget,old_FMinBudgetFor,",
                            0),
              0u)
        << rows[0];
    EXPECT_NE(rows[0].find(",new_FSingMinCreditFor,new_FSingMinCredit,overwrote"), std::string::npos) << rows[0];
    // The demo's own budgets come first; the three saves are the last rows,
    // each with the figures it replaced (the demo's 12 x 6400.00 at first)
    // and those it wrote.
    const std::string zeros14 = ",0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00";
    // The three saves of this test are the last three rows, in the order they were made.
    const std::string& first = rows[rows.size() - 3];
    const std::string& second = rows[rows.size() - 2];
    const std::string& third = rows[rows.size() - 1];
    EXPECT_NE(first.find(",manager,manager's client,6602.03,RMB,,2025,9,76800.00,76800.00,12800.00,"),
              std::string::npos)
        << first;
    // The first save's new figures: 100.00 in FBudgetFor and FBudget, then zeros for every field
    // it did not name.
    EXPECT_NE(first.find(",100.00,100.00" + zeros14), std::string::npos) << first;
    // lisi's save finds the manager's 100.00 as its old figures, so the second save replaced the
    // first one's period and did not sit beside it.
    EXPECT_NE(second.find(",lisi,lisi's client,6602.03,RMB,,2025,9,100.00,100.00" + zeros14 + ",250.50,250.50,0.00,"),
              std::string::npos)
        << second;
    // The row ends with new_FSingMinCreditFor 0.00, new_FSingMinCredit 3.00 and an empty overwrote
    // column, 11 characters in all.
    EXPECT_EQ(second.substr(second.size() - 11), ",0.00,3.00,") << second;
    EXPECT_NE(third.find(",manager,manager's client,6602.03,RMB,,2025,10,"), std::string::npos) << third;
    // Revisions count up by one a save.
    const auto revision = [](const std::string& row) { return std::stol(row.substr(0, row.find(','))); };
    EXPECT_EQ(revision(second), revision(first) + 1);
    EXPECT_EQ(revision(third), revision(second) + 1);

    out.str("");
    // Every save above is in 2025, so a filter on 2024 must drop each of them.
    settings.year = 2024;
    ASSERT_EQ(host::runHistory(settings, out, err), 0);
    for (const auto& row : lines(out.str()))
        EXPECT_EQ(row.find(",2025,"), std::string::npos) << "--year keeps one year: " << row;
}

TEST_F(BudgetCommands, HistoryOfOneItemCombination)
{
    auto ledger = store::openLedger(settings.db);
    // The id of item 01.002 of the customer class, which the items filter below names as
    // 001=01.002.
    const int customer = ledger->itemByNumber(store::kClassCustomer, "01.002")->id;
    save("lisi", "1122", store::demo::kUsd, 4, {{"FBudgetFor", "70"}}, {{"1", customer}});
    settings.args = {"1122"};
    settings.items = "001=01.002";
    ASSERT_EQ(host::runHistory(settings, out, err), 0) << err.str();
    const auto rows = lines(out.str());
    // The header and exactly one row: only the save of this combination matches, none of the
    // account's other budgets.
    ASSERT_EQ(rows.size(), 2u) << out.str();
    EXPECT_NE(rows[1].find(",lisi,lisi's client,1122,USD,001=01.002,2025,4,0.00,"), std::string::npos) << rows[1];

    // An item that is not in the ledger ends with status 1 and a sentence that names it.
    settings.items = "001=nobody";
    EXPECT_EQ(host::runHistory(settings, out, err), 1);
    EXPECT_NE(err.str().find("there is no item nobody of item class 001"), std::string::npos) << err.str();
}

// post, in US dollars on the dollar account, by the holder of post: refused
// over a single-entry limit with the limit named and nothing written (status
// 3), recorded with --on-exceed warn (status 5), recorded without a word
// within the limits (0); refused to a user without the right.
TEST_F(BudgetCommands, PostRefusesRecordsOrWarns)
{
    // Single debits up to 300 dollars (2130 local), single credits up to 300.
    save("manager", "1002.02", store::demo::kUsd, 9,
         {{"FSingMaxDebitFor", "300"}, {"FSingMaxDebit", "2130"}, {"FSingMaxCreditFor", "300"}});
    // The number of postings before any run, compared after the refused posting and again after
    // the two recorded ones.
    const auto postings = store::openLedger(settings.db)->postings().size();
    settings.command = "post";
    settings.args = {"1002.02", "9", "D", "250"};
    // Recording postings takes the right post, which the bookkeeper holds.
    for (const auto& [user, says] : {std::pair("manager", "user \"manager\" may not record postings"),
                                     std::pair("nobody", "user \"nobody\" is not a user of this ledger")}) {
        settings.user = user;
        err.str("");
        EXPECT_EQ(host::runPost(settings, out, err), 1);
        EXPECT_NE(err.str().find(says), std::string::npos) << err.str();
    }
    settings.user = "clerk";
    err.str("");

    // 300.01 is past both single-debit limits: 300 dollars, and 2130 local at the rate of 7.1 that
    // turns 250 into 1775.00 below (300.01 × 7.1 = 2130.07); err names each one.
    settings.args = {"1002.02", "9", "D", "300.01"};
    EXPECT_EQ(host::runPost(settings, out, err), 3);
    EXPECT_NE(err.str().find(
                  "refused: FSingMaxDebitFor of period 9: the highest single-entry debit 300.00 (original currency)"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(
                  "refused: FSingMaxDebit of period 9: the highest single-entry debit 2130.00 (local currency)"),
              std::string::npos)
        << err.str();
    // A refused posting adds no posting and writes nothing to out.
    EXPECT_EQ(store::openLedger(settings.db)->postings().size(), postings);
    EXPECT_EQ(out.str(), "");

    err.str("");
    settings.args = {"1002.02", "9", "D", "250"};
    EXPECT_EQ(host::runPost(settings, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "posted 1002.02 2025/9 D 250.00 USD (local 1775.00)\n");
    EXPECT_EQ(err.str(), "");

    out.str("");
    settings.onExceed = "warn";
    // A credit of 301 is past the 300 credit limit, but with warn it is recorded anyway (301 × 7.1
    // = 2137.10 local), so the ledger now holds two postings more than at the start.
    settings.args = {"1002.02", "9", "C", "301"};
    EXPECT_EQ(host::runPost(settings, out, err), 5) << "recorded past a limit: " << err.str();
    EXPECT_NE(err.str().find("limit exceeded: FSingMaxCreditFor"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "posted 1002.02 2025/9 C 301.00 USD (local 2137.10) over its limits\n");
    EXPECT_EQ(store::openLedger(settings.db)->postings().size(), postings + 2);

    // An unknown --on-exceed value and a side other than D or C are command-line mistakes with
    // status 2; a negative amount gets past them and is refused by post with status 1.
    settings.onExceed = "sometimes";
    EXPECT_EQ(host::runPost(settings, out, err), 2);
    settings.onExceed = "";
    settings.args = {"1002.02", "9", "X", "1"};
    EXPECT_EQ(host::runPost(settings, out, err), 2);
    settings.args = {"1002.02", "9", "D", "-5"};
    EXPECT_EQ(host::runPost(settings, out, err), 1);
    EXPECT_NE(err.str().find("must be more than 0"), std::string::npos) << err.str();
}

// post on an account with items: this year the demo budgets the wages of
// one department; the account as a whole holds that department's postings
// to its own limits and balances, while another department, without a
// budget, posts freely.
TEST_F(BudgetCommands, PostToACombinationWithoutABudgetPassesTheAccountAsAWhole)
{
    settings.command = "post";
    settings.user = "clerk";
    settings.year = 2025;
    settings.args = {"6602.01", "2", "D", "5000"};
    // Department 02 has no budget of its own, so only the account as a whole checks this posting,
    // and 5000 passes.
    settings.items = "002=02";
    EXPECT_EQ(host::runPost(settings, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "posted 6602.01 2025/2 D 5000.00 RMB (local 5000.00) 002=02\n");
    EXPECT_EQ(err.str(), "");

    out.str("");
    // Department 01 has a budget: the same posting breaks the highest balance both of the
    // combination and of the account as a whole, and err tells each.
    settings.items = "002=01";
    EXPECT_EQ(host::runPost(settings, out, err), 3);
    EXPECT_NE(err.str().find("the highest balance 1020000.00 (local currency) of the item combination is exceeded"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("the highest balance 1020000.00 (local currency) of the account as a whole is exceeded"),
              std::string::npos)
        << err.str();
}

// post's words as a person types them: one amount rule with the budget
// files, and "--" before a word that starts with "-". Nothing refused is
// recorded.
TEST_F(BudgetCommands, PostReadsItsArgumentsByOneRule)
{
    const auto postings = store::openLedger(settings.db)->postings().size();
    // Reads the words the way parseArguments reads a real command line, with the ledger and clerk
    // placed in front of them; an invalid_argument thrown while reading becomes status 2 with its
    // text in err.
    const auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), {"budget-host", "--db", settings.db, "--user", "clerk"});
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        out.str("");
        err.str("");
        try {
            const host::Settings parsed = host::parseArguments(static_cast<int>(argv.size()), argv.data());
            return host::runPost(parsed, out, err);
        } catch (const std::invalid_argument& e) {
            err << e.what();
            return 2;
        }
    };
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string says;
    };
    // The cases with status 2 are refused while the arguments are read; those with status 1 get
    // past the reading, by "--" or by well-formed items, and post refuses them against the ledger.
    const Case cases[] = {
        {{"post", "1002.02", "9", "D", "1e3"},
         2,
         "the amount \"1e3\" is not an amount: write amounts with \".\" as the decimal point, at most two decimals, no "
         "exponent and no thousands separators"},
        {{"post", "1002.02", "9", "D", "100.004"}, 2, "the amount \"100.004\" has more than two decimals"},
        {{"post", "1002.02", "9", "D", "1,5"}, 2, "the amount \"1,5\" holds a comma"},
        {{"post", "1002.02", "9", "D", "-250"},
         2,
         "\"-250\" is read as an option; to pass a negative number or an account number that starts with \"-\", "
         "write -- before the command's arguments"},
        {{"post", "1002.02", "-1", "D", "5"}, 2, "\"-1\" is read as an option"},
        {{"post", "1002.02", "9", "D", "5", "--frobnicate"},
         2,
         "unknown option --frobnicate (budget-host --help lists the options; write -- before an argument that "
         "starts with \"-\")"},
        {{"post", "--", "1002.02", "9", "D", "-250"}, 1, "the amount -250.00 must be more than 0"},
        {{"post", "--", "1002.02", "-1", "D", "5"}, 1, "period -1 lies outside 0 to 12"},
        {{"post", "--", "-1002.02", "9", "D", "5"}, 1, "there is no account -1002.02"},
        {{"post", "--items", "客户=99", "1122", "11", "D", "5"}, 1, "there is no item 99 of item class 客户"},
        {{"post", "--items", "001 01.002", "1122", "11", "D", "5"},
         2,
         "--items takes class=item pairs separated by \";\": the item pair \"001 01.002\" is not written class=item"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.words), c.status) << c.says << ": " << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
    // No case, whatever its status, recorded a posting.
    EXPECT_EQ(store::openLedger(settings.db)->postings().size(), postings);

    // Blanks around "=" and ";" are no part of a class or an item.
    EXPECT_EQ(run({"post", "--currency", "JPY", "--items", " 001 = 01.002 ; ", "1122", "11", "D", "40.5"}), 0)
        << err.str();
    // The blanks were trimmed, so 001=01.002 was found; 40.50 yen at 0.05 gives 2.025, printed as
    // 2.03.
    EXPECT_EQ(out.str(), "posted 1122 2025/11 D 40.50 JPY (local 2.03) 001=01.002\n");
}

// A posting of an item combination in a foreign currency on an account kept
// in every currency.
TEST_F(BudgetCommands, PostOfAnItemCombinationInAForeignCurrency)
{
    auto ledger = store::openLedger(settings.db);
    const int customer = ledger->itemByNumber(store::kClassCustomer, "01.002")->id;
    // A single-entry debit limit of 5000 yen for customer 01.002 in period 11 of the 1122 account.
    save("manager", "1122", store::demo::kJpy, 11, {{"FSingMaxDebitFor", "5000"}}, {{"1", customer}});
    settings.user = "clerk";
    settings.currency = "JPY";
    settings.items = "001=01.002";
    settings.args = {"1122", "11", "D", "6000"};
    // 6000 is past the 5000 limit in the original currency, so the posting is refused with status
    // 3.
    EXPECT_EQ(host::runPost(settings, out, err), 3);
    EXPECT_NE(
        err.str().find(
            "FSingMaxDebitFor of period 11: the highest single-entry debit 5000.00 (original currency) of the item "
            "combination is exceeded: the posting is 6000.00"),
        std::string::npos)
        << err.str();
    settings.args = {"1122", "11", "D", "4000"};
    // 4000 is within the limit; its local 200.00 is 4000 at 0.05 a yen, the same rate that turned
    // 40.50 into 2.03.
    EXPECT_EQ(host::runPost(settings, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "posted 1122 2025/11 D 4000.00 JPY (local 200.00) 001=01.002\n");
    settings.items = "";
    // With the items cleared, the same posting is refused with status 1.
    EXPECT_EQ(host::runPost(settings, out, err), 1) << "the account needs its customer";
}

}  // namespace
