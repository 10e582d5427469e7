// Budgets in and out of files and from one year into another: a file that
// export wrote reads back without a change, a damaged file is refused by its
// line and keeps nothing, and every save goes through the editor's checks and
// right.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/BudgetCopy.h"
#include "store/Csv.h"
#include "store/Import.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace storetest {
namespace {

using store::ErrorKind;

class BudgetFileTest : public StoreTest {
protected:
    void setUpOnStore() override { m_ledger = demoLedger(); }

    std::string exported()
    {
        std::ostringstream out;
        store::exportBudgets(*m_ledger, out);
        return out.str();
    }

    std::string file(const std::string& name, const std::string& text)
    {
        const auto path = (m_place->directory() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The records as CSV text again.
    static std::string csvText(const std::vector<store::CsvRecord>& rows)
    {
        std::string out;
        for (const auto& r : rows) {
            std::string line;
            for (const auto& f : r.fields)
                line += (line.empty() ? "" : ",") + store::csvField(f);
            out += line + "\n";
        }
        return out;
    }

    // The exported text with the first data line's field (0-based) replaced.
    std::string withField(const std::string& text, std::size_t field, const std::string& value)
    {
        auto rows = store::parseCsv(text);
        rows.at(1).fields.at(field) = value;
        return csvText(rows);
    }

    std::unique_ptr<store::Ledger> m_ledger;
};

TEST_P(BudgetFileTest, AnExportReadsBackWithoutAChange)
{
    const std::string before = exported();
    ASSERT_GT(store::parseCsv(before).size(), 10u) << before;
    const auto path = file("budgets.csv", before);
    const auto summary = store::importBudgets(*m_ledger, store::demo::kManager, path);
    EXPECT_EQ(summary.rows, store::parseCsv(before).size() - 1);
    EXPECT_EQ(summary.changed, 0u);
    EXPECT_EQ(exported(), before);
}

// A changed amount is saved, in its year, through the right of the user; a
// check-only run writes nothing.
TEST_P(BudgetFileTest, AChangedRowIsSavedAsTheUserMay)
{
    const std::string before = exported();
    const auto path = file("budgets.csv", withField(before, 6, "987654321.05"));

    EXPECT_NE(refusal([&] { store::importBudgets(*m_ledger, store::demo::kClerk, path); }, ErrorKind::AccessDenied)
                  .find("may not maintain account budgets"),
              std::string::npos);
    EXPECT_EQ(store::importBudgets(*m_ledger, store::demo::kManager, path, true).changed, 1u);
    EXPECT_EQ(exported(), before) << "a check writes nothing";

    EXPECT_EQ(store::importBudgets(*m_ledger, store::demo::kManager, path).changed, 1u);
    const auto after = store::parseCsv(exported());
    const auto rows = store::parseCsv(before);
    EXPECT_EQ(after.at(1).fields.at(6), "987654321.05");
    EXPECT_EQ(after.at(1).fields.at(0), rows.at(1).fields.at(0)) << "the row's own year";
    EXPECT_EQ(after.size(), rows.size());
}

// The rows that differ from the ledger are told by line and budget, a check
// alike: a changed row, a row of zeros (which removes its period) and a row
// of a period the ledger has no budget for; a row as stored is not told.
TEST_P(BudgetFileTest, TheRowsThatChangeTheLedgerAreToldByLine)
{
    auto rows = store::parseCsv(exported());
    ASSERT_GT(rows.size(), 4u);
    rows.at(1).fields.at(6) = "987654321.05";
    for (std::size_t f = 5; f < rows.at(2).fields.size(); ++f)
        rows.at(2).fields.at(f) = "0.00";
    // A copy of line 4 for next year, which has no budgets yet.
    store::CsvRecord added = rows.at(3);
    added.fields.at(0) = std::to_string(m_ledger->fiscal().currentYear + 1);
    rows.push_back(added);
    const auto path = file("budgets.csv", csvText(rows));
    for (const bool checkOnly : {true, false}) {
        const auto summary = store::importBudgets(*m_ledger, store::demo::kManager, path, checkOnly);
        ASSERT_EQ(summary.changes.size(), 3u) << checkOnly;
        EXPECT_EQ(summary.changed, 3u);
        const std::size_t lines[] = {2, 3, rows.size()};
        const bool removes[] = {false, true, false};
        for (std::size_t n = 0; n < 3; ++n) {
            const auto& c = summary.changes[n];
            const auto& row = n == 2 ? added : rows.at(n + 1);
            EXPECT_EQ(c.line, lines[n]) << n;
            EXPECT_EQ(c.removes, removes[n]) << n;
            EXPECT_EQ(std::to_string(c.year), row.fields.at(0)) << n;
            EXPECT_EQ(std::to_string(c.period), row.fields.at(1)) << n;
            EXPECT_EQ(c.accountId, m_ledger->accountByNumber(row.fields.at(2))->id) << n;
        }
    }
    EXPECT_TRUE(store::importBudgets(*m_ledger, store::demo::kManager, path, true).changes.empty())
        << "saved, the file changes nothing more";
}

// Each damaged file is refused by its file and line, and the ledger keeps
// nothing of it, not even the good rows before the bad one.
TEST_P(BudgetFileTest, ADamagedFileIsRefusedByItsLine)
{
    const std::string before = exported();
    const auto rows = store::parseCsv(before);
    // A good change on line 2, the damage on line 3.
    const std::string good = withField(before, 6, "987654321.05");
    const auto damaged = [&](std::size_t field, const std::string& value) {
        auto r = store::parseCsv(good);
        r.at(2).fields.at(field) = value;
        return csvText(r);
    };
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"a thousands separator", damaged(6, "1,234.50"), ":3: FBudget \"1,234.50\" holds a comma"},
        {"a decimal comma", damaged(6, "12,5"), ":3: FBudget \"12,5\" holds a comma"},
        {"a point as thousands separator", damaged(6, "1.234"), ":3: FBudget \"1.234\" has more than two decimals"},
        {"no number", damaged(6, "12a"), ":3: FBudget \"12a\" is not an amount"},
        {"an unknown account", damaged(2, "9999"), ":3: account 9999 does not exist"},
        {"lowest above highest", damaged(8, "99999999.00"), ":3: period"},
        {"a negative debit limit", damaged(9, "-5.00"), ":3: period"},
        // A year is four digits: "0" would be saved into the current year
        // and slip past the check for a budget given twice.
        {"year 0", damaged(0, "0"), ":3: the year \"0\" is no year of the ledger"},
        {"year 0000", damaged(0, "0000"), ":3: the year \"0000\" is no year of the ledger"},
        {"a year of two digits", damaged(0, "25"), ":3: the year \"25\" is no year of the ledger"},
        {"a year past the range", damaged(0, "10000"), ":3: the year \"10000\" is no year of the ledger"},
        {"an exponent", damaged(6, "1e3"), ":3: FBudget \"1e3\" is not an amount"},
        {"a huge field", damaged(6, std::string(60000, 'x')),
         ":3: FBudget \"" + std::string(40, 'x') + "…\" is not an amount"},
        {"a field past the longest row", damaged(6, std::string(2'000'000, '9')),
         ":3: the row is longer than 1048576 bytes"},
        {"UTF-16", std::string("\xFF\xFEy\0e\0a\0r\0", 10), ": the file must be UTF-8 text, and this one is UTF-16"},
        {"a wrong header", "year,period,account\n" + good, ":1: the header line must read year,period,account,"},
        {"too few fields", good + "2025,1,1001\n",
         ":" + std::to_string(rows.size() + 1) + ": expected 21 fields, found 3"},
    };
    for (const Case& c : cases) {
        const auto path = file("damaged.csv", c.text);
        const std::string message = refusal([&] { store::importBudgets(*m_ledger, store::demo::kManager, path); });
        EXPECT_NE(message.find(path + c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_LT(message.size(), 600u) << c.what << ": a message quotes the start of a field at most";
        EXPECT_EQ(exported(), before) << c.what << ": nothing is kept";
    }
    const auto path = file("damaged.csv", damaged(8, "99999999.00"));
    EXPECT_NE(refusal([&] {
                  store::importBudgets(*m_ledger, store::demo::kManager, path);
              }).find("exceeds the highest"),
              std::string::npos);
    // Debit, credit and single-entry limits are never below zero.
    const auto negative = file("damaged.csv", damaged(9, "-5.00"));
    EXPECT_NE(refusal([&] {
                  store::importBudgets(*m_ledger, store::demo::kManager, negative);
              }).find("FBudgetDebitFor: -5.00 is below zero"),
              std::string::npos);
}

// In the local currency the editor shows one limit and keeps both fields
// equal; a row that gives them different values would store a hidden local
// limit that postings are checked against.
// The ledger's own files are no budget files: reading one by other means
// would drop the process's locks on the ledger. Refused before it is opened,
// and the ledger works on.
TEST_P(BudgetFileTest, TheLedgersOwnFileIsNoFileToImport)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "a PostgreSQL ledger has no file of its own here";
    const std::string before = exported();
    for (const std::string& path : {m_place->url(), m_place->url() + "-wal"}) {
        const std::string said =
            refusal([&] { store::importBudgets(*m_ledger, store::demo::kManager, path, true); }, ErrorKind::Import);
        EXPECT_TRUE(holds(said, "is the ledger's own file")) << path << ": " << said;
        EXPECT_TRUE(m_ledger->holdsFile(path));
    }
    EXPECT_FALSE(m_ledger->holdsFile(file("budgets.csv", before)));
    EXPECT_EQ(exported(), before);
}

TEST_P(BudgetFileTest, ALocalCurrencyRowHoldsOneLimit)
{
    const std::string before = exported();
    auto rows = store::parseCsv(before);
    const std::string local = m_ledger->currency(store::kLocalCurrency)->number;
    const auto row = std::find_if(rows.begin() + 1, rows.end(), [&](const auto& r) { return r.fields[3] == local; });
    ASSERT_NE(row, rows.end()) << before;
    row->fields[9] = "12.00";   // FBudgetDebitFor
    row->fields[10] = "99.00";  // FBudgetDebit
    const auto path = file("local.csv", csvText(rows));
    EXPECT_NE(refusal([&] { store::importBudgets(*m_ledger, store::demo::kManager, path); }, ErrorKind::Import)
                  .find(path + ":" + std::to_string(row->line) +
                        ": FBudgetDebit 99.00 differs from FBudgetDebitFor 12.00; in the local currency " + local +
                        " both must hold the same limit"),
              std::string::npos);
    EXPECT_EQ(exported(), before);

    row->fields[10] = "12.00";
    EXPECT_EQ(store::importBudgets(*m_ledger, store::demo::kManager, file("local.csv", csvText(rows))).changed, 1u);
}

TEST_P(BudgetFileTest, ARowGivenTwiceIsRefused)
{
    const std::string before = exported();
    const auto rows = store::parseCsv(before);
    const auto path = file("twice.csv", before + csvText({rows.at(1)}));
    EXPECT_NE(refusal([&] {
                  store::importBudgets(*m_ledger, store::demo::kManager, path);
              }).find("twice.csv:" + std::to_string(rows.size() + 1) + ": the same budget stands on line 2"),
              std::string::npos);
}

// The budgets of one year into the next, scaled and rounded half away from
// zero to cents, exactly as the editor's compile rounds.
TEST_P(BudgetFileTest, CopyScalesAndRoundsEveryAmount)
{
    const int from = m_ledger->fiscal().currentYear;
    const int to = from + 1;
    std::vector<store::StoredBudget> source;
    for (const auto& b : m_ledger->budgets())
        if (b.year == from)
            source.push_back(b);
    ASSERT_FALSE(source.empty());

    const auto summary =
        store::copyBudgets(*m_ledger, store::demo::kManager, {from, to, "", store::readPercent("102.5"), false});
    EXPECT_EQ(summary.copied, source.size());
    std::size_t checked = 0;
    for (const auto& b : m_ledger->budgets()) {
        if (b.year != to)
            continue;
        for (const auto& s : source) {
            if (s.accountId != b.accountId || s.currencyId != b.currencyId || s.items != b.items ||
                s.period != b.period)
                continue;
            for (std::size_t k = 0; k < store::kLimitCount; ++k) {
                // v * 1.025, halves away from zero, in whole numbers of cents.
                const auto expect = [](store::Cents v) {
                    const store::Cents times = v * 1025;
                    return (times + (times >= 0 ? 500 : -500)) / 1000;
                };
                EXPECT_EQ(b.original[k], expect(s.original[k])) << k;
                EXPECT_EQ(b.local[k], expect(s.local[k])) << k;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, source.size());
}

TEST_P(BudgetFileTest, CopyKeepsATargetYearUnlessToldToReplaceIt)
{
    const int year = m_ledger->fiscal().currentYear;
    const std::string before = exported();
    EXPECT_NE(refusal([&] {
                  store::copyBudgets(*m_ledger, store::demo::kManager, {year - 1, year, "", std::nullopt, false});
              }).find(std::to_string(year) + " holds budgets already"),
              std::string::npos);
    EXPECT_EQ(exported(), before);
    EXPECT_NE(refusal([&] {
                  store::copyBudgets(*m_ledger, store::demo::kManager, {year, year, "", {}, false});
              }).find("same year"),
              std::string::npos);
    EXPECT_NE(refusal(
                  [&] {
                      store::copyBudgets(*m_ledger, store::demo::kClerk, {year, year + 1, "", {}, false});
                  },
                  ErrorKind::AccessDenied)
                  .find("may not maintain"),
              std::string::npos);
    EXPECT_NE(refusal(
                  [&] {
                      store::copyBudgets(*m_ledger, store::demo::kManager, {year, year + 1, "42", {}, false});
                  },
                  ErrorKind::NotFound)
                  .find("account 42 does not exist"),
              std::string::npos);

    // Replacing: afterwards the current year holds exactly last year's budgets.
    std::size_t lastYear = 0;
    for (const auto& b : m_ledger->budgets())
        lastYear += b.year == year - 1;
    ASSERT_GT(lastYear, 0u);
    store::copyBudgets(*m_ledger, store::demo::kManager, {year - 1, year, "", std::nullopt, true});
    std::map<std::tuple<int, int, std::vector<store::ItemPair>, int>, store::Limits> previous, current;
    for (const auto& b : m_ledger->budgets()) {
        if (b.year == year - 1)
            previous[{b.accountId, b.currencyId, b.items, b.period}] = b.local;
        if (b.year == year)
            current[{b.accountId, b.currencyId, b.items, b.period}] = b.local;
    }
    EXPECT_EQ(current, previous);
}

// A copy writes only what it changes: copied again, it writes no revision
// and no history; scaled to zero into an empty year, it writes nothing at all.
TEST_P(BudgetFileTest, ACopyThatChangesNothingWritesNothing)
{
    const int year = m_ledger->fiscal().currentYear;
    const auto historyRows = [&](int onlyYear) {
        std::size_t n = 0;
        for (const auto& a : m_ledger->accounts())
            for (const auto& e : m_ledger->budgetHistory({a.id, onlyYear, {}}))
                n += e.year == onlyYear;
        return n;
    };
    const auto first = store::copyBudgets(*m_ledger, store::demo::kManager, {year - 1, year, "", std::nullopt, true});
    EXPECT_GT(first.copied + first.removed, 0u);
    const std::string copied = exported();
    const std::size_t history = historyRows(year);

    const auto again = store::copyBudgets(*m_ledger, store::demo::kManager, {year - 1, year, "", std::nullopt, true});
    EXPECT_EQ(again.copied, 0u);
    EXPECT_EQ(again.removed, 0u);
    EXPECT_EQ(again.unchanged, first.copied + first.unchanged) << "every period holds the copied limits already";
    EXPECT_EQ(historyRows(year), history) << "no history for a copy that changes nothing";
    EXPECT_EQ(exported(), copied);

    // 0.00000001 percent scales every limit of the demo to zero.
    const auto tiny = store::copyBudgets(*m_ledger, store::demo::kManager,
                                         {year - 1, year + 3, "", store::readPercent("0.00000001"), false});
    EXPECT_EQ(tiny.copied + tiny.removed, 0u);
    EXPECT_GT(tiny.zero, 0u);
    EXPECT_EQ(historyRows(year + 3), 0u) << "no history of budgets that never existed";
    EXPECT_EQ(exported(), copied);
}

// A percentage of 0 or less is refused with one sentence before anything is
// scaled, not with a refusal per limit turned over.
TEST_P(BudgetFileTest, ACopyScalesToMoreThanZeroPercent)
{
    const int year = m_ledger->fiscal().currentYear;
    const std::string before = exported();
    for (const char* percent : {"0", "0.00", "-0", "-5", "-100"}) {
        const std::string message = refusal(
            [&] {
                store::copyBudgets(*m_ledger, store::demo::kManager,
                                   {year - 1, year, "", store::readPercent(percent), true});
            },
            ErrorKind::Invalid);
        EXPECT_EQ(message.rfind("--percent must be more than 0", 0), 0u) << percent << ": " << message;
        EXPECT_EQ(message.find(';'), std::string::npos) << "one sentence: " << message;
        EXPECT_EQ(exported(), before);
    }
}

TEST(Percent, ReadsPlainDecimalsOnly)
{
    EXPECT_EQ(store::readPercent("110")->digits, "110");
    EXPECT_EQ(store::readPercent("2.50")->exponent, -2);
    EXPECT_TRUE(store::readPercent("-5")->negative);
    for (const char* bad : {"", "-", "1,5", "1.2.3", "10%", "1e2", " 5"})
        EXPECT_FALSE(store::readPercent(bad)) << bad;
}

INSTANTIATE_ON_BOTH_STORES(BudgetFileTest);

}  // namespace
}  // namespace storetest
