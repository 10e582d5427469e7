// Figures read from the period balances, checked against sums that the test
// works out itself from the postings and budgets as stored.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/DemoLedger.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

namespace storetest {
namespace {

using store::Cents;
using store::Figure;
using store::Figures;
using store::ItemPair;

// The accounts under (and including) accountId, from the parent links.
std::set<int> accountsUnder(store::Ledger& ledger, int accountId)
{
    std::set<int> under;
    const auto accounts = ledger.accounts();
    for (const auto& a : accounts) {
        // Walks from each account up through its parent links until the chain reaches accountId,
        // reaches a parent id of 0, or finds no account with that id. With account 7 under 3 and 3
        // under 0, accountsUnder(3) tries 7, moves to 3, matches, and inserts 7; account 3 matches
        // on its first step and includes itself.
        for (int at = a.id; at != 0;) {
            if (at == accountId) {
                under.insert(a.id);
                break;
            }
            const auto parent =
                std::find_if(accounts.begin(), accounts.end(), [&](const auto& x) { return x.id == at; });
            at = parent == accounts.end() ? 0 : parent->parentId;
        }
    }
    return under;
}

// True when every wanted pair occurs in the combination, in any order. An empty wanted list
// matches every posting and budget, so cases without items sum over all item combinations.
bool holdsAll(const std::vector<ItemPair>& combination, const std::vector<ItemPair>& wanted)
{
    return std::all_of(wanted.begin(), wanted.end(), [&](const ItemPair& w) {
        return std::find(combination.begin(), combination.end(), w) != combination.end();
    });
}

// The 22 measures, worked out the plain way: every posting and every stored
// budget is looked at once.
Figures expectedFigures(store::Ledger& ledger, int accountId, int currencyId, const std::vector<ItemPair>& wanted)
{
    const auto fiscal = ledger.fiscal();
    const int Y = fiscal.currentYear;
    const int n = fiscal.periodCount;
    Figures f;
    f.year = Y;
    f.periodCount = n;
    for (auto& m : f.measures)
        m.assign(static_cast<std::size_t>(n), Figure{});
    const auto under = accountsUnder(ledger, accountId);
    const bool all = currencyId == store::kAllCurrencies;
    // In the all-currencies view the original column also takes the local amount, so both columns
    // show local money there. The local column always sums local amounts.
    const auto add = [&](int measure, int period, Cents original, Cents local) {
        f.at(measure, period).original += all ? local : original;
        f.at(measure, period).local += local;
    };

    for (const auto& p : ledger.postings()) {
        if (!under.count(p.accountId) || (!all && p.currencyId != currencyId) || !holdsAll(p.items, wanted))
            continue;
        const bool debit = p.side == store::Side::Debit;
        // Debits count as positive and credits as negative in the running balances. Measures 5, 6,
        // 9 and 10 below use the unsigned amount instead.
        const Cents net = debit ? p.amount : -p.amount;
        const Cents localNet = debit ? p.localAmount : -p.localAmount;
        // For every period j of this year: measure 1 sums everything before last year plus last
        // year's periods up to j, and measure 4 sums everything before this year plus this year's
        // periods up to j. A debit of 50 in last year's period 3 adds 50 to measure 1 from j = 3
        // on and to measure 4 in all periods.
        for (int j = 1; j <= n; ++j) {
            if (p.year < Y - 1 || (p.year == Y - 1 && p.period <= j))
                add(1, j, net, localNet);
            if (p.year < Y || (p.year == Y && p.period <= j))
                add(4, j, net, localNet);
        }
        if (p.period >= 1 && p.period <= n && (p.year == Y - 1 || p.year == Y)) {
            // Last year's debits go to measure 5 and its credits to 6; this year's debits go to 9
            // and its credits to 10. Periods outside 1..n and older years add nothing to these
            // four measures.
            const int measure = (p.year == Y - 1 ? 5 : 9) + (debit ? 0 : 1);
            add(measure, p.period, p.amount, p.localAmount);
        }
    }

    // Last year's budget limits go to these scattered measures, indexed by limit number k. This
    // year's go to 15 + k. The table has eight entries, so k must stay below eight.
    const int lastYearMeasure[] = {2, 3, 7, 8, 11, 12, 13, 14};
    for (const auto& b : ledger.budgets()) {
        if (!under.count(b.accountId) || (!all && b.currencyId != currencyId) || !holdsAll(b.items, wanted))
            continue;
        // Budgets from other years add nothing. Unlike postings, they carry no balance forward.
        if (b.year != Y && b.year != Y - 1)
            continue;
        for (std::size_t k = 0; k < store::kLimitCount; ++k)
            add(b.year == Y ? 15 + static_cast<int>(k) : lastYearMeasure[k], b.period, b.original[k], b.local[k]);
    }
    return f;
}

// Compares measure by measure and names the first differing period of each.
void expectSameFigures(const Figures& got, const Figures& want)
{
    // ASSERT_EQ ends this helper on a mismatch, so the measure loop never reads past a differing
    // period count.
    ASSERT_EQ(got.year, want.year);
    ASSERT_EQ(got.periodCount, want.periodCount);
    for (int i = 1; i <= store::kMeasureCount; ++i)
        for (int j = 1; j <= want.periodCount; ++j)
            if (got.at(i, j) != want.at(i, j)) {
                ADD_FAILURE() << "measure b" << i << ", period " << j << ": got "
                              << ::testing::PrintToString(got.at(i, j)) << ", want "
                              << ::testing::PrintToString(want.at(i, j));
                // Stops at the first differing period, so each measure reports at most one
                // failure.
                break;
            }
}

// Counts measures with at least one non-zero period, whatever the sign. Each measure counts once.
int nonZeroMeasures(const Figures& f)
{
    int count = 0;
    for (int i = 1; i <= store::kMeasureCount; ++i)
        for (int j = 1; j <= f.periodCount; ++j)
            if (f.at(i, j) != Figure{}) {
                ++count;
                break;
            }
    return count;
}

int accountId(store::Ledger& ledger, std::string_view number)
{
    const auto a = ledger.accountByNumber(number);
    // Throws rather than return an id, so a missing demo account fails the test with its number.
    if (!a)
        throw std::runtime_error("no account " + std::string(number));
    return a->id;
}

int itemId(store::Ledger& ledger, int classId, std::string_view number)
{
    const auto i = ledger.itemByNumber(classId, number);
    if (!i)
        throw std::runtime_error("no item " + std::string(number));
    return i->id;
}

using FiguresTest = StoreTest;

struct FigureCase {
    const char* name;
    const char* account;
    int currency;
    std::vector<std::pair<int, const char*>> items;  // class id, item number
    // Equal figures would also pass if both sides were all zero. This lower bound makes sure the
    // case really exercises the sums.
    int minimumMeasures;  // how many measures at least carry figures (guards an empty comparison)
};

// Each case names an account by number, a currency or one of the special views, and optional items
// given as class id and item number.
const FigureCase kFigureCases[] = {
    {"foreign currency *, own currency", "1002.02", store::demo::kUsd, {}, 10},
    {"foreign currency /, own currency", "1002.03", store::demo::kJpy, {}, 10},
    {"foreign-currency account, all currencies", "1002.02", store::kAllCurrencies, {}, 10},
    {"local-currency account", "1001", store::kLocalCurrency, {}, 6},
    {"all-currency account in US dollars", "1122", store::demo::kUsd, {}, 6},
    {"all-currency account, all currencies", "1122", store::kAllCurrencies, {}, 10},
    {"summary account over three currencies", "1002", store::kAllCurrencies, {}, 10},
    {"summary account in yen", "1002", store::demo::kJpy, {}, 10},
    {"summary account over item accounts", "6602", store::kLocalCurrency, {}, 18},
    {"item combination, all three classes",
     "6602.02",
     store::kLocalCurrency,
     {{store::kClassDepartment, "03.01"}, {store::kClassEmployee, "001"}, {store::kClassCustomer, "01.001"}},
     18},
    {"one item of a three-class account", "6602.02", store::kLocalCurrency, {{store::kClassDepartment, "03.01"}}, 10},
    {"an item across a summary account", "6602", store::kLocalCurrency, {{store::kClassDepartment, "01"}}, 10},
    {"customer in all currencies", "1122", store::kAllCurrencies, {{store::kClassCustomer, "02.001"}}, 8},
    {"customer in US dollars", "1122", store::demo::kUsd, {{store::kClassCustomer, "02.001"}}, 8},
    {"two classes of a two-class account",
     "6001",
     store::kLocalCurrency,
     {{store::kClassCustomer, "03"}, {store::kClassDepartment, "03.02"}},
     4},
};

TEST_P(FiguresTest, MatchSumsWorkedOutFromPostingsAndBudgets)
{
    auto ledger = demoLedger();
    for (const auto& c : kFigureCases) {
        SCOPED_TRACE(c.name);
        std::vector<ItemPair> items;
        // Item numbers resolve to ids within their class before the call, since figures and
        // expectedFigures both take class and id pairs.
        for (const auto& [classId, number] : c.items)
            items.push_back({classId, itemId(*ledger, classId, number)});
        const int id = accountId(*ledger, c.account);
        const Figures got = ledger->figures(id, c.currency, items);
        expectSameFigures(got, expectedFigures(*ledger, id, c.currency, items));
        // Checked on the store's result, after the comparison, so an empty ledger cannot pass.
        EXPECT_GE(nonZeroMeasures(got), c.minimumMeasures);
    }
}

TEST_P(FiguresTest, CurrencyRulesShowInTheColumns)
{
    auto ledger = demoLedger();
    const int usdAccount = accountId(*ledger, "1002.02");
    const auto own = ledger->figures(usdAccount, store::demo::kUsd);
    const auto all = ledger->figures(usdAccount, store::kAllCurrencies);
    for (int j = 1; j <= own.periodCount; ++j) {
        // Original dollars differ from local yuan (in the eight periods posted
        // this year); the comprehensive view shows yuan in both.
        if (j <= 8) {
            EXPECT_NE(own.at(9, j).original, own.at(9, j).local) << "period " << j;
        }
        // The all-currencies view keeps the local amount in both columns for every period.
        EXPECT_EQ(all.at(1, j).original, all.at(1, j).local);
        // The local column stays the same whichever currency view is asked for.
        EXPECT_EQ(all.at(1, j).local, own.at(1, j).local);
    }
    // A dollar posting of 7.1 yuan per dollar: local about 7.1 times original.
    const auto& debit = own.at(9, 1);
    // Allows five cents either way around the rate of 7.1.
    EXPECT_NEAR(static_cast<double>(debit.local), static_cast<double>(debit.original) * 7.1, 5.0);
    // Nothing of the ledger is kept in yen on the dollar account.
    const auto yen = ledger->figures(usdAccount, store::demo::kJpy);
    // A yen view of the dollar account finds nothing in any measure.
    EXPECT_EQ(nonZeroMeasures(yen), 0);
}

TEST_P(FiguresTest, PeriodsWithoutPostingsCarryTheBalanceForward)
{
    auto ledger = demoLedger();
    const auto f = ledger->figures(accountId(*ledger, "1001"), store::kLocalCurrency);
    // Asserted because the loop below indexes periods 9 through 12.
    ASSERT_EQ(f.periodCount, 12);
    // The demo posts eight periods of this year.
    for (int j = 9; j <= 12; ++j) {
        EXPECT_EQ(f.at(9, j), Figure{}) << j;
        // Measure 4 is cumulative, so with no postings after period 8 it stays at period 8's
        // value.
        EXPECT_EQ(f.at(4, j), f.at(4, 8)) << j;
    }
    // This year opens with last year's closing balance.
    EXPECT_EQ(f.at(4, 1).original - f.at(9, 1).original + f.at(10, 1).original, f.at(1, 12).original);
}

TEST_P(FiguresTest, BalancesFollowEveryNewPosting)
{
    auto ledger = demoLedger();
    const int id = accountId(*ledger, "1122");
    const int customer = itemId(*ledger, store::kClassCustomer, "03");
    const std::vector<ItemPair> who{{store::kClassCustomer, customer}};
    const auto before = ledger->figures(id, store::demo::kJpy, who);
    const std::size_t postingsBefore = ledger->postings().size();
    ledger->write([&](store::Writer& w) {
        // A yen debit of 12345678 original and 617284 local in period 3, on customer "03".
        w.addPosting({2025, 3, id, store::demo::kJpy, store::Side::Debit, 12345678, 617284, who});
        // Postings and figures read inside the writing transaction include
        // its postings.
        EXPECT_EQ(ledger->postings().size(), postingsBefore + 1);
        EXPECT_EQ(ledger->figures(id, store::demo::kJpy, who).at(9, 3).original - before.at(9, 3).original, 12345678);
        // A credit of 100 in the previous year's period 12. It tests carry-forward into this year.
        w.addPosting({2024, 12, id, store::demo::kJpy, store::Side::Credit, 100, 5, who});
    });
    // A transaction that fails keeps none of its postings in the balances.
    EXPECT_THROW(ledger->write([&](store::Writer& w) {
        w.addPosting({2025, 3, id, store::demo::kJpy, store::Side::Debit, 999, 50, who});
        throw std::runtime_error("stopped");
    }),
                 std::runtime_error);
    // Reading through reopen() checks what was stored on disk, not what one open handle holds.
    const auto after = reopen()->figures(id, store::demo::kJpy, who);
    EXPECT_EQ(after.at(9, 3).original - before.at(9, 3).original, 12345678);
    EXPECT_EQ(after.at(9, 3).local - before.at(9, 3).local, 617284);
    EXPECT_EQ(after.at(6, 12).original - before.at(6, 12).original, 100);
    // Worked through: the credit adds 100 to measure 6 in period 12 and -100 to measure 1 there.
    // It lowers measure 4 in every period by 100, so period 2 shows -100 and period 3 shows
    // 12345678 - 100.
    EXPECT_EQ(after.at(1, 12).original - before.at(1, 12).original, -100);
    EXPECT_EQ(after.at(4, 2).original - before.at(4, 2).original, -100);
    EXPECT_EQ(after.at(4, 3).original - before.at(4, 3).original, 12345678 - 100);
    // The stored balances must still match the sums recomputed from all postings after the writes.
    expectSameFigures(after, expectedFigures(*ledger, id, store::demo::kJpy, who));
}

TEST_P(FiguresTest, StoredCombinationsOfAnAccount)
{
    auto ledger = demoLedger();
    const int travel = accountId(*ledger, "6602.02");
    // Lists the distinct item combinations with stored budgets for the account in local currency.
    const auto combos = ledger->budgetCombinations(travel, store::kLocalCurrency);
    ASSERT_EQ(combos.size(), 2u);
    // In the account's class order (department, employee, customer), sorted by
    // the item numbers.
    const std::vector<std::string> first{combos[0][0].number, combos[0][1].number, combos[0][2].number};
    const std::vector<std::string> second{combos[1][0].number, combos[1][1].number, combos[1][2].number};
    EXPECT_EQ(first, (std::vector<std::string>{"03.01", "001", "01.001"}));
    EXPECT_EQ(second, (std::vector<std::string>{"03.02", "003", "03"}));
    EXPECT_EQ(combos[0][0].classId, store::kClassDepartment);
    EXPECT_EQ(combos[0][0].name, "销售一部");
    EXPECT_EQ(combos[0][1].classNumber, "003");

    const int receivable = accountId(*ledger, "1122");
    // Combinations depend on the currency asked for. Dollars have one, all currencies have two,
    // and yen has none.
    EXPECT_EQ(ledger->budgetCombinations(receivable, store::demo::kUsd).size(), 1u);
    EXPECT_EQ(ledger->budgetCombinations(receivable, store::kAllCurrencies).size(), 2u);
    EXPECT_TRUE(ledger->budgetCombinations(receivable, store::demo::kJpy).empty());
    // An account without item classes has budgets but no combinations to list.
    EXPECT_TRUE(ledger->budgetCombinations(accountId(*ledger, "6602.03"), store::kLocalCurrency).empty());
}

TEST_P(FiguresTest, UnknownAccountOrCurrencyIsAnError)
{
    auto ledger = demoLedger();
    // refusal runs the call and returns the error message; here it also checks the error kind.
    EXPECT_EQ(refusal([&] { ledger->figures(99999, store::kLocalCurrency); }, store::ErrorKind::NotFound),
              "account 99999 does not exist");
    // A currency id unknown to the ledger is refused with its number in the message.
    EXPECT_EQ(refusal([&] { ledger->figures(accountId(*ledger, "1001"), 42); }), "currency 42 does not exist");
    // A key record whose item is given by a class name and a number, rather than by ids, must be
    // refused with StoreError.
    store::KeyRecord key;
    key.FAccountID = accountId(*ledger, "6602.01");
    key.FCurrencyID = 1;
    key.Items = {{"部门", 3}};
    EXPECT_THROW(ledger->figures(key), store::StoreError);
}

// Each TEST_P above runs once for each store parameter this macro supplies.
INSTANTIATE_ON_BOTH_STORES(FiguresTest);

// Figures come from the period balances alone: with every posting gone from
// the file, they stay as they were.
TEST(SqliteFigures, NeverReadPostings)
{
    LedgerPlace place(Backend::Sqlite);
    auto ledger = store::openLedger(place.url(), store::OpenMode::Create);
    store::buildDemoLedger(*ledger);
    const int id = accountId(*ledger, "6602");
    const auto before = ledger->figures(id, store::kLocalCurrency);
    // Drops the ledger before the file is opened directly with SQLite.
    ledger.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(place.url().c_str(), &db), SQLITE_OK);
    // Removes the postings with raw SQL, going around the store, so the period balance rows stay
    // as written.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM postings", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // Opened without Create, so the existing file is read as it now stands.
    ledger = store::openLedger(place.url());
    EXPECT_TRUE(ledger->postings().empty());
    // Only equal figures with no postings left show that figures are read from the balances.
    expectSameFigures(ledger->figures(id, store::kLocalCurrency), before);
}

}  // namespace
}  // namespace storetest
