// Importing a ledger from CSV files and exporting stored budgets.
#include "StoreFixture.h"

#include "store/DemoLedger.h"
#include "store/Import.h"

#include <fstream>
#include <sstream>

namespace storetest {
namespace {

using store::ErrorKind;

// Three currencies, read in row order; the test below expects EUR to get id 2 and KRW id 3, and
// KRW to keep "/" as its operator.
const char* const kCurrencies = "number,name,operator,rate\n"
                                "RMB,人民币,*,1\n"
                                "EUR,欧元,*,7.8\n"
                                "KRW,韩元,/,180\n";

// Parents come before their children, because a parent is looked up when its child's row is read
// (see "parent after child"). The quoted name keeps its comma, "*" stands in the currency column,
// and item classes are separated by ";".
const char* const kAccounts = "number,name,parent,kind,currency,item_classes\n"
                              "1002,银行存款,,summary,*,\n"
                              "1002.01,招商银行,1002,detail,RMB,\n"
                              "1002.02,\"汇丰银行, 欧元户\",1002,detail,EUR,\n"
                              "1122,应收账款,,detail,*,001\n"
                              "6602,管理费用,,summary,RMB,\n"
                              "6602.01,差旅费,6602,detail,RMB,002;003\n";

// The test maps class 001 to kClassCustomer, 002 to kClassDepartment and 003 to kClassEmployee;
// D1.1 names D1, listed above it, as its parent.
const char* const kItems = "class,number,name,kind,parent\n"
                           "001,C01,首尔电子株式会社,detail,\n"
                           "001,C02,巴黎时装公司,detail,\n"
                           "002,D1,市场部,summary,\n"
                           "002,D1.1,市场一组,detail,D1\n"
                           "003,E01,赵敏,detail,\n";

// Amounts are read as hundredths: 1000.00 becomes 100000. Period 0 is accepted, since only periods
// outside 0 to 12 are refused. The items field holds class=number pairs joined by ";".
const char* const kPostings = "year,period,account,currency,side,amount,local_amount,items\n"
                              "2025,0,1002.01,RMB,D,100000.00,100000.00,\n"
                              "2025,1,1002.02,EUR,D,1000.00,7800.00,\n"
                              "2025,1,1002.02,EUR,C,250.50,1953.90,\n"
                              "2025,2,1122,KRW,D,360000,2000.00,001=C01\n"
                              "2025,2,1122,EUR,D,100,780,001=C02\n"
                              "2025,3,6602.01,RMB,D,1234.56,1234.56,003=E01;002=D1.1\n";

class ImportTest : public StoreTest {
protected:
    // The base SetUp skips or fails the PostgreSQL cases when no server is configured, leaving no
    // place to create a ledger in, so the method stops there.
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger = emptyLedger();
        m_ledger->write([](store::Writer& w) { w.setFiscal({2025, 12}); });
    }

    // Writes in binary mode so the UTF-8 names and "\n" line ends reach the file byte for byte. It
    // overwrites any file of the same name and returns the full path.
    std::string file(const std::string& name, std::string_view text)
    {
        const auto path = (m_place->directory() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Rewrites all four files on every call, so a case that replaced one file gets good copies
    // back the next time round. The order follows the ImportFiles fields: currencies, accounts,
    // items, postings.
    store::ImportFiles allFiles()
    {
        return {file("currencies.csv", kCurrencies), file("accounts.csv", kAccounts), file("items.csv", kItems),
                file("postings.csv", kPostings)};
    }

    // Stays open for the whole test; reopen() opens a second handle to check what was really
    // stored.
    std::unique_ptr<store::Ledger> m_ledger;
};

TEST_P(ImportTest, ReadsEveryFileIntoTheLedger)
{
    std::vector<store::ImportProgress> progress;
    const auto summary =
        store::importLedger(*m_ledger, allFiles(), [&](const store::ImportProgress& p) { progress.push_back(p); });
    EXPECT_EQ(summary.currencies, 3u);
    EXPECT_EQ(summary.accounts, 6u);
    EXPECT_EQ(summary.items, 5u);
    EXPECT_EQ(summary.postings, 6u);
    ASSERT_FALSE(progress.empty());
    // 20 rows is 3 + 6 + 5 + 6: the four header lines are not counted.
    EXPECT_EQ(progress.back().rowsDone, 20u);
    EXPECT_EQ(progress.back().rowsTotal, 20u);
    // Postings are read last, so the final report names their file.
    EXPECT_NE(progress.back().file.find("postings.csv"), std::string::npos);

    auto ledger = reopen();
    const auto euro = ledger->accountByNumber("1002.02").value();
    EXPECT_EQ(euro.name, "汇丰银行, 欧元户");
    // The full name joins the parent's name and the account's own with "_": 银行存款 + "_" + 汇丰银行,
    // 欧元户.
    EXPECT_EQ(euro.fullName, "银行存款_汇丰银行, 欧元户");
    EXPECT_EQ(euro.currencyId, 2);
    EXPECT_EQ(ledger->currency(3).value().op, "/");
    const auto travel = ledger->accountByNumber("6602.01").value();
    EXPECT_EQ(travel.itemClassIds, (std::vector<int>{store::kClassDepartment, store::kClassEmployee}));
    EXPECT_EQ(ledger->itemByNumber(store::kClassDepartment, "D1.1").value().parentId,
              ledger->itemByNumber(store::kClassDepartment, "D1").value().id);

    // Each Figure holds the amount in the account's currency and the local amount, in hundredths.
    // The debit 1000.00 EUR / 7800.00 gives 100000 / 780000; the credit 250.50 / 1953.90 gives
    // 25050 / 195390.
    const auto eur = ledger->figures(euro.id, 2);
    EXPECT_EQ(eur.at(9, 1), (store::Figure{100000, 780000}));
    EXPECT_EQ(eur.at(10, 1), (store::Figure{25050, 195390}));
    // Debit less credit: 100000 − 25050 = 74950 and 780000 − 195390 = 584610. It still reads so at
    // period 12, since no later posting touches the account.
    EXPECT_EQ(eur.at(4, 12), (store::Figure{74950, 584610}));
    const auto bank = ledger->figures(ledger->accountByNumber("1002").value().id, store::kAllCurrencies);
    // The summary account adds up its children in every currency: the period-0 opening of
    // 100000.00 on 1002.01 is 10000000, plus the euro child's 584610.
    EXPECT_EQ(bank.at(4, 1).local, 10000000 + 584610);
    const auto receivable = ledger->accountByNumber("1122").value();
    const int c01 = ledger->itemByNumber(store::kClassCustomer, "C01").value().id;
    // Filtering on customer C01 leaves only the KRW row: its local 2000.00 is 200000. Across all
    // currencies the amount column also shows 200000, while in currency 3 the amount is 360000.00
    // KRW, that is 36000000.
    EXPECT_EQ(ledger->figures(receivable.id, store::kAllCurrencies, {{store::kClassCustomer, c01}}).at(9, 2),
              (store::Figure{200000, 200000}));
    EXPECT_EQ(ledger->figures(receivable.id, 3).at(9, 2), (store::Figure{36000000, 200000}));
}

// One refused import: the named file's text is replaced and the error must contain the message
// fragment.
struct BadImport {
    const char* name;
    const char* file;        // which of the four files is replaced
    std::string text;
    const char* says;        // the message, after "<path>:"
};

const BadImport kBadImports[] = {
    {"header", "accounts.csv", "number,name,parent\n1001,现金,\n",
     "accounts.csv:1: the header line must read number,name,parent,kind,currency,item_classes"},
    {"empty file", "items.csv", "", "items.csv:1: the header line is missing"},
    {"field count", "items.csv", "class,number,name,kind,parent\n001,C01,甲,detail\n",
     "items.csv:2: expected 5 fields, found 4"},
    {"open quote", "postings.csv",
     std::string("year,period,account,currency,side,amount,local_amount,items\n") +
         "2025,1,1002.01,RMB,D,1,1,\n2025,1,\"1002.01,RMB,D,1,1,\n",
     "postings.csv:3: a quoted field is not closed"},
    {"unknown account", "postings.csv",
     std::string(kPostings) + "2025,4,1002.01,RMB,D,5,5,\n2025,4,9999,RMB,D,5,5,\n",
     "postings.csv:9: account 9999 does not exist"},
    {"summary account", "postings.csv", std::string(kPostings) + "2025,4,1002,RMB,D,5,5,\n",
     "postings.csv:8: account 1002 银行存款 is a summary account"},
    {"wrong currency", "postings.csv", std::string(kPostings) + "2025,4,1002.01,EUR,D,5,39,\n",
     "postings.csv:8: account 1002.01 招商银行 is kept in currency 1 (RMB 人民币), not in currency 2 (EUR 欧元)"},
    {"missing item", "postings.csv", std::string(kPostings) + "2025,4,6602.01,RMB,D,5,5,002=D1.1\n",
     "postings.csv:8: account 6602.01 差旅费 needs an item of item class 3 职员"},
    {"summary item", "postings.csv", std::string(kPostings) + "2025,4,6602.01,RMB,D,5,5,002=D1;003=E01\n",
     "postings.csv:8: item D1 市场部 is a summary item"},
    {"bad amount", "postings.csv", std::string(kPostings) + "2025,4,1002.01,RMB,D,5;00,5,\n",
     "postings.csv:8: amount \"5;00\" is not an amount"},
    {"bad side", "postings.csv", std::string(kPostings) + "2025,4,1002.01,RMB,借,5,5,\n",
     "postings.csv:8: side \"借\" is neither D nor C"},
    {"period out of the year", "postings.csv", std::string(kPostings) + "2025,13,1002.01,RMB,D,5,5,\n",
     "postings.csv:8: period 13 lies outside 0 to 12"},
    {"parent after child", "accounts.csv",
     "number,name,parent,kind,currency,item_classes\n6602.01,差旅费,6602,detail,RMB,\n6602,管理费用,,summary,RMB,\n",
     "accounts.csv:2: account 6602 does not exist"},
    {"duplicate account", "accounts.csv", std::string(kAccounts) + "1122,应收账款,,detail,*,\n",
     "accounts.csv:8: account number 1122 already exists"},
    {"unknown item class", "accounts.csv", std::string(kAccounts) + "1123,预付账款,,detail,*,009\n",
     "accounts.csv:8: item class 009 does not exist"},
    {"bad kind", "items.csv", std::string(kItems) + "001,C03,某公司,明细,\n",
     "items.csv:7: kind \"明细\" is neither detail nor summary"},
    {"bad operator", "currencies.csv", "number,name,operator,rate\nRMB,人民币,x,1\n",
     "currencies.csv:2: the operator of currency RMB is \"*\" or \"/\", not \"x\""},
};

TEST_P(ImportTest, ABadRowNamesFileAndLineAndNothingIsKept)
{
    for (const auto& bad : kBadImports) {
        SCOPED_TRACE(bad.name);
        // All four good files are written first; only then is the case's file overwritten.
        auto files = allFiles();
        const std::string path = file(bad.file, bad.text);
        try {
            store::importLedger(*m_ledger, files);
            ADD_FAILURE() << "the import is refused";
        } catch (const store::StoreError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Import);
            const std::string text = e.what();
            // The message must start with the directory of the file, that is the path with the
            // file name cut off.
            EXPECT_EQ(text.rfind(path.substr(0, path.size() - std::string(bad.file).size()), 0), 0u) << text;
            EXPECT_NE(text.find(bad.says), std::string::npos) << text;
        }
        // Not even the rows before the bad one stay.
        auto ledger = reopen();
        EXPECT_TRUE(ledger->currencies().empty());
        EXPECT_TRUE(ledger->accounts().empty());
        EXPECT_TRUE(ledger->items(store::kClassCustomer).empty());
        EXPECT_TRUE(ledger->postings().empty());
    }
    // The good files still go in afterwards.
    EXPECT_EQ(store::importLedger(*m_ledger, allFiles()).postings, 6u);
}

TEST_P(ImportTest, AMissingFileIsAnError)
{
    auto files = allFiles();
    // Only the items path points at nothing; the other three files are valid.
    files.items = (m_place->directory() / "no-such.csv").string();
    try {
        store::importLedger(*m_ledger, files);
        FAIL() << "refused";
    } catch (const store::StoreError& e) {
        EXPECT_EQ(std::string(e.what()), files.items + ": cannot be read");
    }
    // Even the valid accounts.csv leaves no accounts behind.
    EXPECT_TRUE(reopen()->accounts().empty());
}

TEST_P(ImportTest, ExportedBudgetsHaveAHeaderAndOneLinePerPeriod)
{
    // The open ledger is closed before its old place is destroyed and replaced by a fresh one,
    // because demoLedger() creates a new ledger at m_place.
    m_ledger.reset();
    m_place = std::make_unique<LedgerPlace>(GetParam());
    auto ledger = demoLedger();
    std::ostringstream out;
    store::exportBudgets(*ledger, out);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "year,period,account,currency,items,FBudgetFor,FBudget,FMinBudgetFor,FMinBudget,"
                    "FBudgetDebitFor,FBudgetDebit,FBudgetCreditFor,FBudgetCredit,FSingMaxDebitFor,FSingMaxDebit,"
                    "FSingMinDebitFor,FSingMinDebit,FSingMaxCreditFor,FSingMaxCredit,FSingMinCreditFor,"
                    "FSingMinCredit");
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    // One row per stored budget, after the single header line.
    EXPECT_EQ(rows.size(), ledger->budgets().size());
    // Sorted by account number first: the dollar account's budget of January
    // last year, 15000.00 dollars a unit.
    const std::string usd = "2024,1,1002.02,USD,,180000.00,1278000.00,30000.00,213000.00,";
    // rfind(usd, 0) == 0 tests whether a row starts with that prefix.
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.rfind(usd, 0) == 0; }), rows.end())
        << out.str().substr(0, 600);
    // The items column joins class=number pairs with ";", as the import reads them.
    EXPECT_NE(out.str().find(",6602.02,RMB,001=01.001;002=03.01;003=001,"), std::string::npos);
}

INSTANTIATE_ON_BOTH_STORES(ImportTest);

}  // namespace
}  // namespace storetest
