// Importing a ledger from CSV files and exporting stored budgets.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/DemoLedger.h"
#include "store/Csv.h"
#include "store/Import.h"
#include "store/SqlLedger.h"
#include "store/SqliteConnection.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace storetest {
namespace {

using store::ErrorKind;

// Currencies are numbered by their order in the file: RMB gets id 1, EUR id 2 and KRW id 3, as the
// checks of the read ledger show. The operator sets how a rate turns an amount into local
// currency: EUR 1000.00 times 7.8 gives 7800.00, and KRW 360000 divided by 180 gives 2000.00.
const char* const kCurrencies = "number,name,operator,rate\n"
                                "RMB,人民币,*,1\n"
                                "EUR,欧元,*,7.8\n"
                                "KRW,韩元,/,180\n";

// A parent is named by its number and must stand on an earlier row. The EUR account's name holds a
// comma, so it is quoted. Item classes are class numbers joined by ";", and "*" stands where a
// summary or a receivable account is kept in any currency.
const char* const kAccounts = "number,name,parent,kind,currency,item_classes\n"
                              "1002,银行存款,,summary,*,\n"
                              "1002.01,招商银行,1002,detail,RMB,\n"
                              "1002.02,\"汇丰银行, 欧元户\",1002,detail,EUR,\n"
                              "1122,应收账款,,detail,*,001\n"
                              "6602,管理费用,,summary,RMB,\n"
                              "6602.01,差旅费,6602,detail,RMB,002;003\n";

// D1.1 is a detail item under the summary item D1. Only detail items may be posted, as the
// "summary item" refusal shows.
const char* const kItems = "class,number,name,kind,parent\n"
                           "001,C01,首尔电子株式会社,detail,\n"
                           "001,C02,巴黎时装公司,detail,\n"
                           "002,D1,市场部,summary,\n"
                           "002,D1.1,市场一组,detail,D1\n"
                           "003,E01,赵敏,detail,\n";

// Each local amount follows its currency's rate: 250.50 times 7.8 gives 1953.90, and 100 EUR gives
// 780. Period 0 is the opening entry. The last row gives its items out of class order, 003 before
// 002.
const char* const kPostings = "year,period,account,currency,side,amount,local_amount,items\n"
                              "2025,0,1002.01,RMB,D,100000.00,100000.00,\n"
                              "2025,1,1002.02,EUR,D,1000.00,7800.00,\n"
                              "2025,1,1002.02,EUR,C,250.50,1953.90,\n"
                              "2025,2,1122,KRW,D,360000,2000.00,001=C01\n"
                              "2025,2,1122,EUR,D,100,780,001=C02\n"
                              "2025,3,6602.01,RMB,D,1234.56,1234.56,003=E01;002=D1.1\n";

// The user who imports: the chart of accounts takes the right users, the
// postings the right post.
constexpr std::string_view kImporter = "importer";

// Manage-users and post are both granted, so one user can import the chart of accounts and also
// the postings.
void addImporter(store::Writer& w)
{
    const int user = w.addUser(kImporter);
    w.grantRight(user, store::kRightManageUsers);
    w.grantRight(user, store::kRightPost);
}

// Each test starts from a ledger that has a fiscal year of 2025 with 12 periods and the importer,
// but no currencies, accounts, items or postings. A refused import can therefore be shown to have
// kept nothing by checking that the lists are empty.
class ImportTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_ledger = emptyLedger();
        m_ledger->write([](store::Writer& w) {
            w.setFiscal({2025, 12});
            addImporter(w);
        });
    }

    // The file is written in binary mode so that CR line ends, NUL bytes and UTF-16 bytes reach
    // the disk as given. A file of the same name is overwritten, and the same path is returned
    // each time.
    std::string file(const std::string& name, std::string_view text)
    {
        const auto path = (m_place->directory() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // All four good files are rewritten on every call, which undoes a bad file that an earlier
    // case wrote under the same name. The order matches ImportFiles: currencies, accounts, items,
    // postings.
    store::ImportFiles allFiles()
    {
        return {file("currencies.csv", kCurrencies), file("accounts.csv", kAccounts), file("items.csv", kItems),
                file("postings.csv", kPostings)};
    }

    std::unique_ptr<store::Ledger> m_ledger;
};

TEST_P(ImportTest, ReadsEveryFileIntoTheLedger)
{
    // Collects every progress report that the callback passes during the import.
    std::vector<store::ImportProgress> progress;
    const auto summary = store::importLedger(*m_ledger, kImporter, allFiles(),
                                             [&](const store::ImportProgress& p) { progress.push_back(p); });
    EXPECT_EQ(summary.currencies, 3u);
    EXPECT_EQ(summary.accounts, 6u);
    EXPECT_EQ(summary.items, 5u);
    EXPECT_EQ(summary.postings, 6u);
    ASSERT_FALSE(progress.empty());
    // 20 is the data rows of all four files, 3 + 6 + 5 + 6; the header lines are not counted.
    EXPECT_EQ(progress.back().rowsDone, 20u);
    // The last report comes from the postings file, the last one read, and by then all of its
    // bytes are done.
    EXPECT_EQ(progress.back().bytesDone, progress.back().bytesTotal);
    EXPECT_GT(progress.back().bytesTotal, 0u);
    EXPECT_NE(progress.back().file.find("postings.csv"), std::string::npos);

    auto ledger = reopen();
    const auto euro = ledger->accountByNumber("1002.02").value();
    // The quoted field keeps its comma and loses its quotes.
    EXPECT_EQ(euro.name, "汇丰银行, 欧元户");
    // The full name joins the parent's name and the account's own name with "_".
    EXPECT_EQ(euro.fullName, "银行存款_汇丰银行, 欧元户");
    EXPECT_EQ(euro.currencyId, 2);
    EXPECT_EQ(ledger->currency(3).value().op, "/");
    const auto travel = ledger->accountByNumber("6602.01").value();
    // The classes keep the order the file lists them in: 002, the department, before 003, the
    // employee.
    EXPECT_EQ(travel.itemClassIds, (std::vector<int>{store::kClassDepartment, store::kClassEmployee}));
    EXPECT_EQ(ledger->itemByNumber(store::kClassDepartment, "D1.1").value().parentId,
              ledger->itemByNumber(store::kClassDepartment, "D1").value().id);

    // In currency 2, the figure at (9, 1) equals the period-1 debit, 1000.00 EUR and 7800.00
    // local, and (10, 1) equals the credit of 250.50 and 1953.90. At (4, 12) their difference,
    // 749.50 and 5846.10, is carried to period 12.
    const auto eur = ledger->figures(euro.id, 2);
    EXPECT_EQ(eur.at(9, 1), (store::Figure{100000, 780000}));
    EXPECT_EQ(eur.at(10, 1), (store::Figure{25050, 195390}));
    EXPECT_EQ(eur.at(4, 12), (store::Figure{74950, 584610}));
    const auto bank = ledger->figures(ledger->accountByNumber("1002").value().id, store::kAllCurrencies);
    // The summary account across all currencies adds the opening 100000.00 RMB (10000000 cents) to
    // the EUR account's 5846.10 in local currency.
    EXPECT_EQ(bank.at(4, 1).local, 10000000 + 584610);
    const auto receivable = ledger->accountByNumber("1122").value();
    const int c01 = ledger->itemByNumber(store::kClassCustomer, "C01").value().id;
    // Across all currencies the customer C01's combination shows its KRW posting as 2000.00 in
    // both columns.
    EXPECT_EQ(ledger->figures(receivable.id, store::kAllCurrencies, {{store::kClassCustomer, c01}}).at(9, 2),
              (store::Figure{200000, 200000}));
    // In currency 3 alone the original column holds the 360000 KRW itself, beside 2000.00 local.
    EXPECT_EQ(ledger->figures(receivable.id, 3).at(9, 2), (store::Figure{36000000, 200000}));
}

struct BadImport {
    // The name is shown by SCOPED_TRACE when a case fails.
    const char* name;
    const char* file;  // which of the four files is replaced
    // The full contents that are written in place of the good file.
    std::string text;
    const char* says;  // the message, after "<path>:"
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
    {"unknown account", "postings.csv", std::string(kPostings) + "2025,4,1002.01,RMB,D,5,5,\n2025,4,9999,RMB,D,5,5,\n",
     "postings.csv:9: account 9999 does not exist"},
    {"summary account", "postings.csv", std::string(kPostings) + "2025,4,1002,RMB,D,5,5,\n",
     "postings.csv:8: account 1002 银行存款 is a summary account"},
    {"wrong currency", "postings.csv", std::string(kPostings) + "2025,4,1002.01,EUR,D,5,39,\n",
     "postings.csv:8: account 1002.01 招商银行 is kept in currency 1 (RMB 人民币), not in currency 2 (EUR 欧元)"},
    {"missing item", "postings.csv", std::string(kPostings) + "2025,4,6602.01,RMB,D,5,5,002=D1.1\n",
     "postings.csv:8: account 6602.01 差旅费 needs an item of item class 003 职员"},
    {"summary item", "postings.csv", std::string(kPostings) + "2025,4,6602.01,RMB,D,5,5,002=D1;003=E01\n",
     "postings.csv:8: item D1 市场部 is a summary item"},
    {"bad amount", "postings.csv", std::string(kPostings) + "2025,4,1002.01,RMB,D,5;00,5,\n",
     "postings.csv:8: the amount \"5;00\" is not an amount"},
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
    {"hexadecimal rate", "currencies.csv", "number,name,operator,rate\nRMB,人民币,*,1\nEUR,欧元,*,0x1p3\n",
     "currencies.csv:3: rate \"0x1p3\" is not a number"},
    {"infinite rate", "currencies.csv", "number,name,operator,rate\nRMB,人民币,*,1\nEUR,欧元,*,inf\n",
     "currencies.csv:3: rate \"inf\" is not a number"},
    // Text both stores keep alike: SQLite would store these, PostgreSQL refuse
    // them with a message of its own.
    {"NUL in a name", "accounts.csv", std::string(kAccounts) + "1003,现" + std::string(1, '\0') + "金,,detail,RMB,\n",
     "accounts.csv:8: the field name holds a NUL character"},
    {"NUL in a number", "postings.csv",
     std::string(kPostings) + "2025,4,1002.01" + std::string(1, '\0') + ",RMB,D,5,5,\n",
     "postings.csv:8: the field account holds a NUL character"},
    {"invalid UTF-8", "items.csv", std::string(kItems) + "001,C03,\xC3\x28,detail,\n",
     "items.csv:7: the field name is not valid UTF-8 text"},
    {"overlong UTF-8", "accounts.csv", std::string(kAccounts) + "1003,\xC0\xAF,,detail,RMB,\n",
     "accounts.csv:8: the field name is not valid UTF-8 text"},
    {"class twice", "postings.csv", std::string(kPostings) + "2025,4,1122,RMB,D,5,5,001=C01;001=C02\n",
     "postings.csv:8: item class 001 客户 is given twice"},
    // One amount rule for every file and command: no exponent, no third
    // decimal, refused rather than rounded.
    {"exponent", "postings.csv", std::string(kPostings) + "2025,4,1002.01,RMB,D,1e3,1000.00,\n",
     "postings.csv:8: the amount \"1e3\" is not an amount: write amounts with \".\" as the decimal point"},
    {"third decimal", "postings.csv", std::string(kPostings) + "2025,4,1002.01,RMB,D,100.004,100.00,\n",
     "postings.csv:8: the amount \"100.004\" has more than two decimals"},
    // An item class named by the number the file gives, never by an id.
    {"unknown item", "postings.csv", std::string(kPostings) + "2025,4,1122,RMB,D,5,5,001=C99\n",
     "postings.csv:8: item C99 of item class 001 does not exist"},
    {"item pair without =", "postings.csv", std::string(kPostings) + "2025,4,1122,RMB,D,5,5,001 C01\n",
     "postings.csv:8: the item pair \"001 C01\" is not written class=item"},
    // A text editor's "Unicode" is UTF-16, with or without a byte order mark.
    {"UTF-16 LE with its mark", "currencies.csv", std::string("\xFF\xFEn\0u\0m\0", 8),
     "currencies.csv: the file must be UTF-8 text, and this one is UTF-16"},
    {"UTF-16 BE with its mark", "currencies.csv", std::string("\xFE\xFF\0n\0u\0m", 8),
     "currencies.csv: the file must be UTF-8 text, and this one is UTF-16"},
    {"UTF-16 without a mark", "currencies.csv", std::string("n\0u\0m\0b\0e\0r\0,\0n\0\n\0", 18),
     "currencies.csv: the file must be UTF-8 text, and this one is UTF-16 (its header line holds NUL bytes); save it "
     "as UTF-8"},
    // A field of any length is refused once its row passes the longest a
    // reader takes, and the message quotes none of it.
    {"endless field", "postings.csv",
     std::string(kPostings) + "2025,4,1002.01,RMB,D," + std::string(2'000'000, '7') + ",5,\n",
     "postings.csv:8: the row is longer than 1048576 bytes"},
};

// An import of more postings than the ledger held leaves the postings'
// index by account in place (SQLite builds it once at the end), and the
// postings behind a figure are all found.
TEST_P(ImportTest, ManyPostingsLeaveTheIndexByAccountInPlace)
{
    // 300 more rows of 1.00 on 1002.01 over periods 1 to 12. Each i divisible by 3 is a credit, so
    // there are 100 credits and 200 debits.
    std::string postings = kPostings;
    for (int i = 0; i < 300; ++i)
        postings += "2025," + std::to_string(1 + i % 12) + ",1002.01,RMB," + (i % 3 ? "D" : "C") + ",1.00,1.00,\n";
    // Any refusal would throw here, so the summary is not needed.
    store::importLedger(*m_ledger, kImporter,
                        {file("currencies.csv", kCurrencies), file("accounts.csv", kAccounts),
                         file("items.csv", kItems), file("postings.csv", postings)});
    // hasIndex looks the index up by name in the store behind the place's URL.
    EXPECT_TRUE(hasIndex(GetParam(), m_place->url(), "postings_by_account"));
    const int account = m_ledger->accountByNumber("1002.01")->id;
    // Only the account is set, so the query finds that account's postings.
    store::PostingQuery q;
    q.accountId = account;
    EXPECT_EQ(m_ledger->postingsOf(q).size(), 300u);  // period 0 lies before the periods of the year
    // An empty list of differences means the stored balances agree with the postings after the
    // bulk write.
    EXPECT_TRUE(m_ledger->checkBalances().differences.empty());

    // A posting into the ledger that holds them adds to the index as it goes.
    m_ledger->write([&](store::Writer& w) {
        // One 5.00 debit in period 4, written through the ledger's own writer rather than by an
        // import.
        w.addPosting({2025, 4, account, store::kLocalCurrency, store::Side::Debit, 500, 500, {}});
    });
    EXPECT_TRUE(hasIndex(GetParam(), m_place->url(), "postings_by_account"));
    // The new posting is found through the same query: 300 become 301.
    EXPECT_EQ(m_ledger->postingsOf(q).size(), 301u);
}

TEST_P(ImportTest, ABadRowNamesFileAndLineAndNothingIsKept)
{
    for (const auto& bad : kBadImports) {
        SCOPED_TRACE(bad.name);
        // The good files are written first, and the bad one then overwrites its file under the
        // same path, so files names the bad contents without any change.
        auto files = allFiles();
        const std::string path = file(bad.file, bad.text);
        // refusal runs the import and returns its message, expecting a refusal of kind Import.
        const std::string text = refusal([&] { store::importLedger(*m_ledger, kImporter, files); }, ErrorKind::Import);
        // rfind(..., 0) == 0 tests that the message starts with the file's directory, which is the
        // path without the file name.
        EXPECT_EQ(text.rfind(path.substr(0, path.size() - std::string(bad.file).size()), 0), 0u) << text;
        EXPECT_TRUE(holds(text, bad.says)) << text;
        // The endless field holds 2,000,000 characters, so a message under 600 bytes cannot quote
        // it whole.
        EXPECT_LT(text.size(), 600u) << "a message quotes the start of a field at most";
        // Not even the rows before the bad one stay.
        auto ledger = reopen();
        // The currencies file is good in most cases and is read first, yet it is empty too: all
        // four files go in as one unit.
        EXPECT_TRUE(ledger->currencies().empty());
        EXPECT_TRUE(ledger->accounts().empty());
        EXPECT_TRUE(ledger->items(store::kClassCustomer).empty());
        EXPECT_TRUE(ledger->postings().empty());
    }
    // The good files still go in afterwards.
    EXPECT_EQ(store::importLedger(*m_ledger, kImporter, allFiles()).postings, 6u);
}

// A postings file of many thousand rows is read a few thousand rows ahead
// of the ledger's writing: its rows still go in in their order, the first
// bad row is the one refused whether the reading or the writing finds it,
// and the progress ends at the file's last byte.
TEST_P(ImportTest, AFileReadAheadKeepsTheOrderOfItsRowsAndRefusals)
{
    constexpr int kRows = 12500;
    // A line number of 0 puts no special row in the file, since data lines start at 2. An ordinary
    // row on line n carries the amount n.00, so the stored order can be checked against the lines.
    const auto postingsWith = [](int badLine, const std::string& badRow, int laterLine, const std::string& laterRow) {
        std::string text = "year,period,account,currency,side,amount,local_amount,items\n";
        for (int line = 2; line <= kRows + 1; ++line) {
            if (line == badLine)
                text += badRow;
            else if (line == laterLine)
                text += laterRow;
            else
                text += "2025," + std::to_string(1 + line % 12) + ",1002.01,RMB,D," + std::to_string(line) + ".00," +
                        std::to_string(line) + ".00,\n";
        }
        return text;
    };
    // The rows are three faults of different kinds. In each case an earlier bad row is paired with
    // a later one, and the message must name the earlier line.
    const std::string unknownAccount = "2025,1,9999,RMB,D,1.00,1.00,\n";
    const std::string shortRow = "2025,1,1002.01\n";
    const std::string badSide = "2025,1,1002.01,RMB,X,1.00,1.00,\n";
    // Each case gives the file's text and the part of the message that it must contain.
    const struct {
        const char* name;
        std::string text;
        std::string says;
    } refused[] = {
        {"a short row read ahead, before an unknown account", postingsWith(10000, shortRow, 12000, unknownAccount),
         ":10000: expected 8 fields"},
        {"an unknown account, before a short row read ahead", postingsWith(9000, unknownAccount, 10000, shortRow),
         ":9000: account 9999 does not exist"},
        {"a posting the ledger refuses, before a short row read ahead",
         postingsWith(9500, "2025,13,1002.01,RMB,D,1.00,1.00,\n", 10000, shortRow), ":9500: "},
        {"a bad side read ahead, before a short row", postingsWith(9000, badSide, 10000, shortRow),
         ":9000: side \"X\" is neither D nor C"},
        {"a posting the ledger refuses, before a bad side read ahead",
         postingsWith(9500, "2025,13,1002.01,RMB,D,1.00,1.00,\n", 10000, badSide), ":9500: "},
        {"a short row on the last line", postingsWith(kRows + 1, shortRow, 0, ""),
         ":" + std::to_string(kRows + 1) + ": expected 8 fields"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // No error kind is given here, so the refusal is accepted whatever its kind.
        const std::string said = refusal([&] {
            store::importLedger(*m_ledger, kImporter,
                                {file("currencies.csv", kCurrencies), file("accounts.csv", kAccounts),
                                 file("items.csv", kItems), file("postings.csv", c.text)});
        });
        EXPECT_TRUE(holds(said, c.says)) << said;
        // Nothing is kept, not even the thousands of good rows before the bad one.
        EXPECT_TRUE(reopen()->postings().empty());
    }

    std::vector<store::ImportProgress> progress;
    const auto summary =
        store::importLedger(*m_ledger, kImporter,
                            {file("currencies.csv", kCurrencies), file("accounts.csv", kAccounts),
                             file("items.csv", kItems), file("postings.csv", postingsWith(0, "", 0, ""))},
                            [&](const store::ImportProgress& p) { progress.push_back(p); });
    // With no bad row, every one of the 12500 rows is counted.
    EXPECT_EQ(summary.postings, static_cast<std::size_t>(kRows));
    const auto postings = reopen()->postings();
    ASSERT_EQ(postings.size(), static_cast<std::size_t>(kRows));
    // Posting i came from line i + 2, whose amount is (i + 2).00. Posting 0 is therefore 200
    // cents, and any reordering breaks this.
    for (std::size_t i = 0; i < postings.size(); ++i)
        ASSERT_EQ(postings[i].amount, static_cast<store::Cents>(i + 2) * 100) << "row " << i;
    ASSERT_FALSE(progress.empty());
    // bytesDone never goes back from one report to the next.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].bytesDone, progress[i].bytesDone);
    EXPECT_EQ(progress.back().bytesDone, progress.back().bytesTotal);
    EXPECT_NE(progress.back().file.find("postings.csv"), std::string::npos);
}

// Files as other programs write them: CR-only line ends, blanks around
// numbers, text guarded against spreadsheet formulas.
TEST_P(ImportTest, ReadsFilesAsOtherProgramsWriteThem)
{
    // The paths in files stay valid, because each file below is overwritten under the same name.
    auto files = allFiles();
    std::string currencies = kCurrencies;
    // Every LF is replaced by CR, so the currencies file has CR-only line ends.
    std::replace(currencies.begin(), currencies.end(), '\n', '\r');
    file("currencies.csv", currencies);
    // " 1003 " is read as 1003 while its name keeps its blanks. A leading apostrophe before "=" is
    // dropped, "''=x" loses one of its two apostrophes, and "'s" is kept as written.
    file("accounts.csv", std::string(kAccounts) + " 1003 ,  现金 ,, detail , RMB ,\n"
                                                  "'=HYPERLINK(1),公式户,,detail,RMB,\n"
                                                  "''=x,撇号户,,detail,RMB,\n"
                                                  "'s,撇号户二,,detail,RMB,\n");
    // The second row spaces its item pairs with blanks and a tab, and ends them with a stray ";".
    file("postings.csv", std::string(kPostings) + " 2025 , 4 , 1003 , RMB , D , 5 , 5 , \n" +
                             "2025,4,6602.01,RMB,D,7.25,7.25, 003 = E01 ; 002\t=\tD1.1 ;\n");
    const auto summary = store::importLedger(*m_ledger, kImporter, files);
    EXPECT_EQ(summary.currencies, 3u);
    // 8 is the 6 postings of kPostings plus the 2 added here.
    EXPECT_EQ(summary.postings, 8u) << "blanks around \"=\" and \";\" are dropped";
    auto ledger = reopen();
    const auto cash = ledger->accountByNumber("1003");
    ASSERT_TRUE(cash) << "blanks around a number are no part of it";
    EXPECT_EQ(cash->name, "  现金 ") << "a name is kept as written";
    EXPECT_TRUE(ledger->accountByNumber("=HYPERLINK(1)"));
    EXPECT_TRUE(ledger->accountByNumber("'=x"));
    EXPECT_TRUE(ledger->accountByNumber("'s")) << "an apostrophe before a letter is kept";
}

// Refusals that are no fault of a row: a folder for a file, a database that
// refuses every write.
TEST_P(ImportTest, AFolderOrAReadOnlyLedgerIsNotBlamedOnARow)
{
    auto files = allFiles();
    // A directory whose name ends in .csv, so the name alone does not tell it from a file.
    const auto folder = m_place->directory() / "items-folder.csv";
    std::filesystem::create_directory(folder);
    files.items = folder.string();
    // The message names the path with no line number.
    EXPECT_EQ(refusal([&] { store::importLedger(*m_ledger, kImporter, files); }),
              folder.string() + ": is a folder, not a CSV file");

    files = allFiles();
    std::unique_ptr<store::Ledger> readOnly;
    if (GetParam() == Backend::Postgres) {
        const std::string url = m_place->url();
        // Appends a connection option that sets default_transaction_read_only to on, so every
        // write on this connection is refused.
        readOnly = store::openLedger(url + "%20-cdefault_transaction_read_only%3Don");
    } else {
        // Root ignores the permission bits, so the file would not refuse its writes.
        if (::geteuid() == 0)
            GTEST_SKIP() << "root writes to read-only files";
        // Mode 0444 lets everyone read the SQLite file and no one write it.
        std::filesystem::permissions(m_place->url(), std::filesystem::perms(0444));
        readOnly = reopen();
    }
    // The refusal must be of kind Database, not Import.
    const std::string said = refusal([&] { store::importLedger(*readOnly, kImporter, files); }, ErrorKind::Database);
    // No "file:line" prefix, which shows the refusal is not laid on a row.
    EXPECT_FALSE(holds(said, ".csv:")) << said;
}

// Each posting lies within the amount range; their sum does not fit 64 bits
// of cents. The posting that would overflow is refused by its line, in one
// period or spread over two.
TEST_P(ImportTest, ABalanceThatWouldOverflowIsRefusedByItsLine)
{
    for (const int periods : {1, 2}) {
        SCOPED_TRACE(std::to_string(periods) + " period(s)");
        std::string postings = "year,period,account,currency,side,amount,local_amount,items\n";
        for (int i = 0; i < 9400; ++i)
            postings +=
                "2024," + std::to_string(1 + i % periods) + ",1002.01,RMB,D,9999999999999.99,9999999999999.99,\n";
        auto files = allFiles();
        file("postings.csv", postings);
        const std::string said = refusal([&] { store::importLedger(*m_ledger, kImporter, files); });
        EXPECT_TRUE(holds(said, "postings.csv:9225: the balance of account 1002.01 招商银行 in currency 1 would "
                                "exceed the largest amount the ledger holds (92233720368547758.07)"))
            << said;
        // The chart imported before the postings is gone as well.
        EXPECT_TRUE(reopen()->accounts().empty());
    }
}

// Balances of their own within range whose figures together are not: the
// figures say so, and never show a wrapped sum.
TEST_P(ImportTest, FiguresNeverWrap)
{
    std::string postings = "year,period,account,currency,side,amount,local_amount,items\n";
    // The rows alternate between periods 1 and 2 and between customers C01 and C02. Each customer
    // gets 4700 rows, whose sum fits, while all 9400 together do not.
    for (int i = 0; i < 9400; ++i)
        postings += std::string("2024,") + (i % 2 ? "2" : "1") + ",1122,RMB,D,9999999999999.99,9999999999999.99," +
                    (i % 2 ? "001=C02" : "001=C01") + "\n";
    auto files = allFiles();
    file("postings.csv", postings);
    // The import succeeds, since each combination's balance stays within range.
    store::importLedger(*m_ledger, kImporter, files);
    const int receivable = m_ledger->accountByNumber("1122").value().id;
    // figures must throw. ADD_FAILURE is reached only if it returns a result.
    const std::string said = refusal([&] {
        const auto f = m_ledger->figures(receivable, store::kLocalCurrency);
        ADD_FAILURE() << "last year's balance shown as " << store::formatCents(f.at(1, 12).original);
    });
    EXPECT_TRUE(holds(said, "the figures of account 1122 应收账款 add up past the largest amount")) << said;
    // One customer's figures fit.
    const int c01 = m_ledger->itemByNumber(store::kClassCustomer, "C01").value().id;
    // C01's 4700 postings, each of kMaxFigure cents, add up to 4700 times kMaxFigure.
    EXPECT_EQ(m_ledger->figures(receivable, store::kLocalCurrency, {{store::kClassCustomer, c01}}).at(1, 12).original,
              4700 * store::kMaxFigure);
}

TEST_P(ImportTest, AMissingFileIsAnError)
{
    auto files = allFiles();
    // Only the items file is missing. The currencies and accounts files before it are good.
    files.items = (m_place->directory() / "no-such.csv").string();
    // The message names the path with no line number.
    EXPECT_EQ(refusal([&] { store::importLedger(*m_ledger, kImporter, files); }), files.items + ": cannot be read");
    // The currencies and accounts read before the missing file are not kept.
    EXPECT_TRUE(reopen()->accounts().empty());
}

TEST_P(ImportTest, ExportedBudgetsHaveAHeaderAndOneLinePerPeriod)
{
    // The fixture's ledger is released before its place is replaced by a fresh one of the same
    // backend.
    m_ledger.reset();
    m_place = std::make_unique<LedgerPlace>(GetParam());
    auto ledger = demoLedger();
    std::ostringstream out;
    store::exportBudgets(*ledger, out);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    // After five key columns, each limit comes as a pair: its For column holds the original
    // currency and the plain column holds local currency. The USD row below shows the pair as
    // 180000.00 dollars and 1278000.00 local.
    EXPECT_EQ(line, "year,period,account,currency,items,FBudgetFor,FBudget,FMinBudgetFor,FMinBudget,"
                    "FBudgetDebitFor,FBudgetDebit,FBudgetCreditFor,FBudgetCredit,FSingMaxDebitFor,FSingMaxDebit,"
                    "FSingMinDebitFor,FSingMinDebit,FSingMaxCreditFor,FSingMaxCredit,FSingMinCreditFor,"
                    "FSingMinCredit");
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    // One line per stored budget, after the header.
    EXPECT_EQ(rows.size(), ledger->budgets().size());
    // Sorted by account number first: the dollar account's budget of January
    // last year, 15000.00 dollars a unit.
    const std::string usd = "2024,1,1002.02,USD,,180000.00,1278000.00,30000.00,213000.00,";
    // rfind(usd, 0) == 0 tests that a row starts with the expected columns.
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.rfind(usd, 0) == 0; }), rows.end())
        << out.str().substr(0, 600);
    // The items field writes class=item pairs joined by ";".
    EXPECT_NE(out.str().find(",6602.02,RMB,001=01.001;002=03.01;003=001,"), std::string::npos);
}

// A spreadsheet runs a text that starts with "=", "+", "-" or "@" as a
// formula: the export guards such texts and the importer reads them back.
TEST_P(ImportTest, ExportedTextIsNoFormula)
{
    m_ledger->write([](store::Writer& w) {
        // A currency number that starts with "@", which a spreadsheet would run.
        w.addCurrency({1, "@RMB", "人民币", "*", 1.0});
        // An account number that starts with "=".
        const int a = w.addAccount({"=HYPERLINK(\"http://x\",\"y\")", "公式", 0, true, 1, {store::kClassCustomer}});
        // An item number that starts with "-".
        const int c = w.addItem({store::kClassCustomer, "-C01", "客户", true, 0});
        store::StoredBudget b;
        b.accountId = a;
        b.currencyId = 1;
        b.items = {{store::kClassCustomer, c}};
        b.year = 2025;
        b.period = 1;
        b.original[0] = -150;  // a highest balance, with its lowest below it
        b.local[0] = -150;
        b.original[1] = -200;
        b.local[1] = -200;
        w.putBudget(b);
    });
    std::ostringstream out;
    store::exportBudgets(*m_ledger, out);
    // Parses the export back: one header row and one budget row.
    const auto rows = store::parseCsv(out.str());
    ASSERT_EQ(rows.size(), 2u) << out.str();
    const auto& f = rows[1].fields;
    // The export guards the field by putting an apostrophe in front of it.
    EXPECT_EQ(f[2], "'=HYPERLINK(\"http://x\",\"y\")");
    EXPECT_EQ(f[3], "'@RMB");
    // The item number starts with "-", but the field begins with the class number, so it needs no
    // guard.
    EXPECT_EQ(f[4], "001=-C01") << "the items field starts with a class number";
    // The amount starts with "-" yet is written bare, so it is still read as a number.
    EXPECT_EQ(f[5], "-1.50") << "amounts stay numbers";
    // plainText drops the guarding apostrophe, which gives back the text as it was stored.
    for (const auto& field : {f[2], f[3], f[4]})
        EXPECT_EQ(store::plainText(field), field.front() == '\'' ? field.substr(1) : field);
}

INSTANTIATE_ON_BOTH_STORES(ImportTest);

// A SQLite connection whose bulk write lets rows name what does not exist,
// and, when asked, removes an account behind the writer's back just before
// the writer's last check.
class RemovingConnection final : public store::detail::Connection {
public:
    // Every call is passed on to a real SQLite connection on the same path.
    explicit RemovingConnection(const std::string& path) : m_real(path, false) {}
    std::string removeBeforeCheck;  // an account id, or nothing

    store::detail::Dialect dialect() const noexcept override { return m_real.dialect(); }
    void execScript(std::string_view sql) override { m_real.execScript(sql); }
    // The first query that holds "FROM (VALUES" while an id is set runs the deletes first, then is
    // sent on as usual.
    store::detail::Rows query(std::string_view sql, std::span<const store::detail::Param> params) override
    {
        if (!removeBeforeCheck.empty() && sql.find("FROM (VALUES") != std::string_view::npos) {
            // The id is pasted into the SQL as it stands, so removeBeforeCheck must hold a plain
            // number.
            m_real.execScript("DELETE FROM postings WHERE account_id = " + removeBeforeCheck + " AND period = 12; " +
                              "DELETE FROM accounts WHERE id = " + removeBeforeCheck);
            // Cleared so that the deletes run once, and later imports pass through untouched.
            removeBeforeCheck.clear();
        }
        return m_real.query(sql, params);
    }
    // Bulk rows go to the real connection as they are.
    void insertRows(std::string_view table, std::span<const std::string_view> columns,
                    std::span<const store::detail::Param> values) override
    {
        m_real.insertRows(table, columns, values);
    }
    void beginWrite() override { m_real.beginWrite(); }
    void beginBulkWrite() override { m_real.beginBulkWrite(); }
    void beginRead() override { m_real.beginRead(); }
    void commit() override { m_real.commit(); }
    void rollback() noexcept override { m_real.rollback(); }
    store::Cents money(const std::string& cell) const override { return m_real.money(cell); }

private:
    store::detail::SqliteConnection m_real;
};

class RemovingLedger final : public store::detail::SqlLedger {
public:
    // The comma operator stores the raw pointer in handle before the unique_ptr is moved into
    // SqlLedger, so the test keeps a way to reach the connection that the ledger owns.
    RemovingLedger(std::unique_ptr<RemovingConnection> connection, RemovingConnection*& handle)
        : SqlLedger((handle = connection.get(), std::move(connection)), "test ledger", store::OpenMode::Existing)
    {
    }
};

// An import into SQLite writes its rows without the database's check of
// each row's foreign keys, and checks what they name once before the
// commit: a row left naming a removed account fails the whole import, and
// the ledger's keys are checked row by row again after it, whether it was
// kept or not.
TEST(BulkImport, WhatTheRowsNameIsCheckedBeforeTheCommitAndKeysRowByRowAgainAfter)
{
    // SQLite only, since the connection wrapped here is a SQLite one.
    LedgerPlace place(Backend::Sqlite);
    // Creates the ledger with its fiscal year and importer and then drops it, so that
    // RemovingLedger opens the existing file.
    store::openLedger(place.url(), store::OpenMode::Create)->write([](store::Writer& w) {
        w.setFiscal({2025, 12});
        addImporter(w);
    });
    const auto file = [&](const std::string& name, std::string_view text) {
        const auto path = (place.directory() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    // The same four good files as the fixture's allFiles.
    const store::ImportFiles files{file("currencies.csv", kCurrencies), file("accounts.csv", kAccounts),
                                   file("items.csv", kItems), file("postings.csv", kPostings)};
    RemovingConnection* connection = nullptr;
    RemovingLedger ledger(std::make_unique<RemovingConnection>(place.url()), connection);
    // Tries, through the place's URL, to insert a posting that names account 8999, which no import
    // creates. A non-empty refusal means the keys are enforced.
    const auto orphanRefused = [&] {
        return sqlRefusal(Backend::Sqlite, place.url(),
                          "INSERT INTO postings (year, period, account_id, currency_id, side, amount, local_amount, "
                          "combo_id) VALUES (2025, 1, 8999, 1, 'D', 100, 100, 1)") != "";
    };
    // Runs the same insert through the ledger's own connection, and counts a StoreError as a
    // refusal.
    const auto orphanRefusedHere = [&] {
        try {
            connection->execScript("INSERT INTO postings (year, period, account_id, currency_id, side, amount, "
                                   "local_amount, combo_id) VALUES (2025, 1, 8999, 1, 'D', 100, 100, 1)");
        } catch (const store::StoreError&) {
            return true;
        }
        return false;
    };

    connection->removeBeforeCheck = "4";  // 1122, which a posting of period 2 names
    // Account 4 is removed just before the check, so a posting is left naming it and the whole
    // import fails.
    const std::string said = refusal([&] { store::importLedger(ledger, kImporter, files); });
    // The message names the missing account by its id.
    EXPECT_TRUE(holds(said, "account 4")) << said;
    EXPECT_TRUE(ledger.accounts().empty()) << "nothing of the import was kept";
    EXPECT_TRUE(orphanRefusedHere()) << "the keys are checked row by row after a refused bulk write";

    // removeBeforeCheck was cleared after its one use, so the same files now go in whole.
    EXPECT_EQ(store::importLedger(ledger, kImporter, files).postings, 6u);
    // Balances agree after a bulk write that succeeded.
    EXPECT_TRUE(ledger.checkBalances().differences.empty());
    EXPECT_TRUE(orphanRefusedHere()) << "the keys are checked row by row after a bulk write";
    EXPECT_TRUE(orphanRefused()) << "and by every other program";
}

}  // namespace
}  // namespace storetest
