// Budgets that nobody overwrites by accident: revisions, the refusal of a
// save over a budget changed since it was read, the history of every save,
// ledgers of the earlier version, and postings checked against their limits.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/DemoLedger.h"

#include <cmath>
#include <set>
#include <tuple>

namespace storetest {
namespace {

using store::Cents;
using store::ErrorKind;
using store::KeyRecord;
using store::Limit;
using store::PeriodRecord;

// A period record with every limit field at base (original and local), the
// lowest limits a cent under it.
PeriodRecord periodRecord(int period, const std::string& highest, const std::string& lowest)
{
    PeriodRecord r;
    r.FPeriod = period;
    for (std::size_t i = 0; i < store::kPeriodFields.size(); ++i) {
        const bool isLowest = (i / 2 == 1) || (i / 2 == 5) || (i / 2 == 7);
        store::kPeriodFields[i].of(r) = isLowest ? lowest : highest;
    }
    return r;
}

class RevisionTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_ledger = demoLedger();
        m_ledger->write([](store::Writer& w) { w.grantRight(w.addUser("lisi"), store::kRightMaintainBudgets); });
        m_office = m_ledger->accountByNumber("6602.03")->id;
    }

    // A save of the office account (local currency, no items), periods 1
    // to 12 at highest, with the revision read when given.
    KeyRecord officeRecord(const std::string& highest, std::optional<std::int64_t> revision = std::nullopt)
    {
        KeyRecord k;
        k.FAccountID = m_office;
        k.FCurrencyID = store::kLocalCurrency;
        for (int p = 1; p <= 12; ++p)
            k.FBudgetFor.push_back(periodRecord(p, highest, "1"));
        k.FRevision = revision;
        return k;
    }
    KeyRecord officeKey()
    {
        KeyRecord k;
        k.FAccountID = m_office;
        k.FCurrencyID = store::kLocalCurrency;
        return k;
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_office = 0;
};

// Two clients read the same budget; the first save goes through, the second,
// made over what it read, is refused with the first saver's name and time and
// writes nothing. Read again, it goes through.
TEST_P(RevisionTest, TheSecondOfTwoSavesOverOneReadIsRefused)
{
    auto colleague = reopen();
    colleague->setClient("the colleague's client");
    const std::int64_t read = m_ledger->figures(officeKey()).revision;
    ASSERT_EQ(colleague->figures(officeKey()).revision, read);

    const std::int64_t first = colleague->saveBudget("lisi", officeRecord("500", read));
    EXPECT_EQ(first, read + 1);
    const auto saved = m_ledger->budgetRevision(officeKey());
    EXPECT_EQ(saved.revision, first);
    EXPECT_EQ(saved.savedBy, "lisi");
    EXPECT_EQ(saved.client, "the colleague's client");
    ASSERT_EQ(saved.savedAt.size(), 24u) << saved.savedAt;

    const auto historyBefore = m_ledger->budgetHistory({m_office, 0, {}}).size();
    const std::string text =
        refusal([&] { m_ledger->saveBudget(store::demo::kManager, officeRecord("900", read)); }, ErrorKind::Conflict);
    EXPECT_TRUE(holds(text, "\"lisi\" saved it at " + saved.savedAt)) << text;
    EXPECT_TRUE(holds(text, "revision " + std::to_string(first) + ", not " + std::to_string(read))) << text;
    const auto after = reopen()->figures(officeKey());
    EXPECT_EQ(after.revision, first) << "the refused save raised no revision";
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(after.at(15, p).original, 50000) << "period " << p << " keeps the colleague's figure";
    EXPECT_EQ(m_ledger->budgetHistory({m_office, 0, {}}).size(), historyBefore) << "and wrote no history";

    // Read again, the same save goes through; a save without a revision (an
    // older caller) replaces whatever is there, as it always did.
    EXPECT_EQ(m_ledger->saveBudget(store::demo::kManager, officeRecord("900", after.revision)), first + 1);
    EXPECT_EQ(colleague->saveBudget("lisi", officeRecord("950")), first + 2);
    EXPECT_EQ(m_ledger->figures(officeKey()).at(15, 3).original, 95000);
}

// Each budget (account, currency, combination) counts its own revisions.
TEST_P(RevisionTest, RevisionsBelongToOneBudget)
{
    KeyRecord usd;
    usd.FAccountID = m_ledger->accountByNumber("1122")->id;
    usd.FCurrencyID = store::demo::kUsd;
    usd.Items = {{"1", m_ledger->itemByNumber(store::kClassCustomer, "01.001")->id}};
    const std::int64_t before = m_ledger->budgetRevision(usd).revision;
    usd.FBudgetFor.push_back(periodRecord(2, "40", "1"));
    const std::int64_t office = m_ledger->figures(officeKey()).revision;
    EXPECT_EQ(m_ledger->saveBudget(store::demo::kManager, usd), before + 1);
    EXPECT_EQ(m_ledger->figures(officeKey()).revision, office) << "another budget's save leaves this one's revision";
    EXPECT_NO_THROW(m_ledger->saveBudget(store::demo::kManager, officeRecord("10", office)));
    usd.Items[0].second = m_ledger->itemByNumber(store::kClassCustomer, "01.002")->id;
    EXPECT_EQ(m_ledger->budgetRevision(usd).revision, 0) << "a combination never saved";
}

// Three saves by two users: the history holds every changed period of each,
// with old and new figures, and a later save never changes what an earlier
// one wrote.
TEST_P(RevisionTest, HistoryHoldsEveryChangedPeriodOfEverySave)
{
    m_ledger->setClient("client A");
    const auto start = m_ledger->budgetHistory({m_office, 0, {}}).size();
    KeyRecord one = officeRecord("100");
    m_ledger->saveBudget(store::demo::kManager, one);
    const auto afterOne = m_ledger->budgetHistory({m_office, 0, {}});

    auto other = reopen();
    other->setClient("client B");
    KeyRecord two = officeRecord("100");
    two.FBudgetFor[2] = periodRecord(3, "300", "1");  // only period 3 changes
    other->saveBudget("lisi", two);

    KeyRecord three = officeRecord("100");
    three.FBudgetFor = {periodRecord(3, "0", "0"), periodRecord(4, "400", "2")};  // period 3 deleted
    const std::int64_t last = m_ledger->saveBudget(store::demo::kManager, three);

    const auto history = reopen()->budgetHistory({m_office, 0, {}});
    ASSERT_EQ(history.size(), start + 12 + 1 + 2);
    // The first save's rows are as they were written.
    for (std::size_t i = 0; i < afterOne.size(); ++i) {
        EXPECT_EQ(history[i].saved.revision, afterOne[i].saved.revision);
        EXPECT_EQ(history[i].newOriginal, afterOne[i].newOriginal);
        EXPECT_EQ(history[i].saved.savedAt, afterOne[i].saved.savedAt);
    }
    const auto& second = history[start + 12];
    EXPECT_EQ(second.saved.revision, last - 1);
    EXPECT_EQ(second.saved.savedBy, "lisi");
    EXPECT_EQ(second.saved.client, "client B");
    EXPECT_EQ(second.period, 3);
    EXPECT_EQ(second.oldOriginal[0], 10000);
    EXPECT_EQ(second.newOriginal[0], 30000);
    EXPECT_EQ(second.newLocal[static_cast<int>(Limit::MinBudget)], 100);

    const auto& deleted = history[start + 13];
    EXPECT_EQ(deleted.saved.revision, last);
    EXPECT_EQ(deleted.saved.savedBy, store::demo::kManager);
    EXPECT_EQ(deleted.period, 3);
    EXPECT_EQ(deleted.oldOriginal[0], 30000);
    EXPECT_EQ(deleted.newOriginal, store::Limits{}) << "a deleted period shows zeros as its new figures";
    EXPECT_EQ(history[start + 14].period, 4);
    EXPECT_EQ(history[start + 14].newOriginal[static_cast<int>(Limit::SingMinCredit)], 200);

    // Only this account's rows, and a year without saves holds none.
    const int year = m_ledger->fiscal().currentYear;
    EXPECT_EQ(m_ledger->budgetHistory({m_office, year + 1, {}}).size(), 0u);
    for (const auto& e : m_ledger->budgetHistory({m_office, year, {}}))
        EXPECT_EQ(e.accountId, m_office);
}

// The history of one item combination: a filter of class -> item pairs
// keeps the combinations holding all of them.
TEST_P(RevisionTest, HistoryOfOneCombination)
{
    const int travel = m_ledger->accountByNumber("6602.02")->id;
    const int dept = m_ledger->itemByNumber(store::kClassDepartment, "03.01")->id;
    const int clerk = m_ledger->itemByNumber(store::kClassEmployee, "001")->id;
    const int customerA = m_ledger->itemByNumber(store::kClassCustomer, "01.001")->id;
    const int customerB = m_ledger->itemByNumber(store::kClassCustomer, "01.002")->id;
    for (const int customer : {customerA, customerB}) {
        KeyRecord k;
        k.FAccountID = travel;
        k.FCurrencyID = store::kLocalCurrency;
        k.Items = {{"2", dept}, {"3", clerk}, {"1", customer}};
        k.FBudgetFor = {periodRecord(6, customer == customerA ? "61" : "62", "1")};
        m_ledger->saveBudget(store::demo::kManager, k);
    }
    const auto onlyA = m_ledger->budgetHistory({travel, 0, {{store::kClassCustomer, customerA}}});
    ASSERT_FALSE(onlyA.empty());
    EXPECT_EQ(onlyA.back().newOriginal[0], 6100);
    for (const auto& e : onlyA)
        EXPECT_NE(std::find(e.items.begin(), e.items.end(), store::ItemPair{store::kClassCustomer, customerA}),
                  e.items.end());
    const auto both = m_ledger->budgetHistory({travel, 0, {{store::kClassDepartment, dept}}});
    EXPECT_GE(both.size(), 2u);
}

// A history row names a budget that exists: a row written behind the
// ledger's back that names a missing account, currency or combination is
// refused, and on a server one whose budget was never saved as well, since
// there the row is checked by its budget's revision row; the same once a
// server's ledger of version 9, whose history had a key per parent, is
// brought up to date.
TEST_P(RevisionTest, AHistoryRowNamesABudgetThatExists)
{
    m_ledger->saveBudget(store::demo::kManager, officeRecord("70"));
    const std::string office = std::to_string(m_office);
    // A copy of a row of the office's history, changed by the assignments.
    const auto historyRow = [&](const std::string& assignments) {
        return "CREATE TEMP TABLE h AS SELECT * FROM budget_history WHERE account_id = " + office +
               " LIMIT 1; UPDATE h SET id = (SELECT MAX(id) + 1000000 FROM budget_history), " + assignments +
               "; INSERT INTO budget_history SELECT * FROM h; DROP TABLE h;";
    };
    const auto expectGuarded = [&](const std::string& stage) {
        SCOPED_TRACE(stage);
        const std::size_t rows = m_ledger->budgetHistory({m_office, 0, {}}).size();
        std::vector<std::pair<const char*, std::string>> refused = {
            {"a missing account", historyRow("account_id = 8999")},
            {"a missing currency", historyRow("currency_id = 89")},
            {"a missing combination", historyRow("combo_id = 8999")},
            {"a named account removed", "DELETE FROM accounts WHERE id = " + office},
        };
        if (GetParam() != Backend::Sqlite)
            refused.emplace_back("a budget never saved", historyRow("year = year + 50"));
        for (const auto& [what, sql] : refused)
            EXPECT_NE(sqlRefusal(GetParam(), m_place->url(), sql), "") << what;
        EXPECT_EQ(m_ledger->budgetHistory({m_office, 0, {}}).size(), rows);
        EXPECT_EQ(sqlRefusal(GetParam(), m_place->url(), historyRow("client = 'elsewhere'")), "")
            << "a saved budget's row goes";
        // The next save writes its history under its revision.
        const std::int64_t read = m_ledger->figures(officeKey()).revision;
        EXPECT_EQ(m_ledger->saveBudget(store::demo::kManager, officeRecord("80", read)), read + 1);
    };
    expectGuarded("a new ledger");
    if (GetParam() == Backend::Sqlite)
        return;

    m_ledger.reset();
    runSql(GetParam(), m_place->url(),
           asVersion10Sql(GetParam()) + "ALTER TABLE budget_history DROP CONSTRAINT budget_history_revision_fkey, "
                                        "ADD FOREIGN KEY (account_id) REFERENCES accounts (id), "
                                        "ADD FOREIGN KEY (currency_id) REFERENCES currencies (id), "
                                        "ADD FOREIGN KEY (combo_id) REFERENCES item_combos (id); "
                                        "UPDATE meta SET value = '9' WHERE name = 'schema_version';");
    m_ledger = store::openLedger(m_place->url());
    expectGuarded("a ledger of version 9 brought up to date");
    EXPECT_NE(sqlRefusal(GetParam(), m_place->url(),
                         "ALTER TABLE budget_history DROP CONSTRAINT budget_history_account_id_fkey"),
              "")
        << "the key per parent is gone";
}

// The history of a ledger of version 10, a row per period on a server too,
// reads the same entry by entry once the server's rows are gathered by the
// save that wrote them, also where one save wrote a budget twice; and the
// next save adds to it.
TEST_P(RevisionTest, TheHistoryOfAnEarlierLedgerReadsTheSameAfterTheUpgrade)
{
    // Every figure of every period its own amount, so that a figure read
    // from another place shows.
    const auto distinct = [&](std::vector<int> periods, int base) {
        KeyRecord k = officeKey();
        for (const int p : periods) {
            PeriodRecord r;
            r.FPeriod = p;
            for (std::size_t i = 0; i < store::kPeriodFields.size(); ++i) {
                const bool isLowest = (i / 2 == 1) || (i / 2 == 5) || (i / 2 == 7);
                store::kPeriodFields[i].of(r) =
                    std::to_string((isLowest ? 1 : 5000) + base + 100 * static_cast<int>(i) + p) + ".25";
            }
            k.FBudgetFor.push_back(r);
        }
        return k;
    };
    const int year = m_ledger->fiscal().currentYear;
    m_ledger->saveBudget(store::demo::kManager, distinct({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0));
    m_ledger->saveBudgets("lisi", {{year, distinct({5, 2}, 30)}, {year, distinct({7}, 60)}});
    KeyRecord emptied = officeKey();
    emptied.FBudgetFor = {periodRecord(3, "0", "0")};
    m_ledger->setClient("client B");
    m_ledger->saveBudget(store::demo::kManager, emptied);

    const auto describe = [](const std::vector<store::HistoryEntry>& history) {
        std::vector<std::string> lines;
        for (const auto& e : history) {
            std::string line = std::to_string(e.saved.revision) + " " + e.saved.savedBy + " " + e.saved.savedAt + " " +
                               e.saved.client + " " + std::to_string(e.saved.overwrote) + " " +
                               std::to_string(e.accountId) + " " + std::to_string(e.currencyId) + " " +
                               std::to_string(e.items.size()) + " " + std::to_string(e.year) + " " +
                               std::to_string(e.period) + ":";
            for (const auto* l : {&e.oldOriginal, &e.oldLocal, &e.newOriginal, &e.newLocal})
                for (const Cents v : *l)
                    line += " " + std::to_string(v);
            lines.push_back(line);
        }
        return lines;
    };
    const auto before = describe(m_ledger->budgetHistory({m_office, 0, {}}));
    ASSERT_GE(before.size(), 16u);
    // One save of two records of the budget (periods 5 and 2, then 7), then
    // period 3 emptied.
    const std::size_t n = before.size();
    for (const auto& [at, period] : {std::pair{n - 4, " 2:"}, {n - 3, " 5:"}, {n - 2, " 7:"}, {n - 1, " 3:"}})
        EXPECT_NE(before[at].find(period), std::string::npos) << before[at];
    EXPECT_EQ(before[n - 4].substr(0, 2), before[n - 2].substr(0, 2));

    m_ledger.reset();
    runSql(GetParam(), m_place->url(), asVersion10Sql(GetParam()));
    m_ledger = store::openLedger(m_place->url());
    EXPECT_EQ(describe(m_ledger->budgetHistory({m_office, 0, {}})), before);

    const std::int64_t read = m_ledger->figures(officeKey()).revision;
    EXPECT_EQ(m_ledger->saveBudget(store::demo::kManager, officeRecord("90", read)), read + 1);
    const auto after = describe(m_ledger->budgetHistory({m_office, 0, {}}));
    ASSERT_EQ(after.size(), before.size() + 12);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(after.back().substr(0, std::to_string(read + 1).size() + 1), std::to_string(read + 1) + " ");
}

// A ledger made by the earlier version (no revisions, no history) opens,
// gains both, and its budgets save with revisions from 1 on; a client that
// opens it after the upgrade finds it done. A ledger newer than this program
// is still refused.
TEST_P(RevisionTest, ALedgerOfTheEarlierVersionIsBroughtUpToDate)
{
    m_ledger.reset();
    runSql(GetParam(), m_place->url(),
           asVersion3Sql(GetParam(), 1) + " DROP TABLE budget_history; DROP TABLE budget_revisions;");
    auto upgraded = store::openLedger(m_place->url());
    auto second = store::openLedger(m_place->url());
    const int office = upgraded->accountByNumber("6602.03")->id;
    EXPECT_EQ(upgraded->figures(officeKey()).revision, 0);
    const auto before = upgraded->figures(office, store::kLocalCurrency);
    EXPECT_EQ(second->saveBudget(store::demo::kManager, officeRecord("70", 0)), 1);
    const auto history = upgraded->budgetHistory({office, 0, {}});
    ASSERT_EQ(history.size(), 12u);
    EXPECT_EQ(history[0].oldOriginal[0], before.at(15, 1).original) << "the old figure of the earlier ledger";

    runSql(GetParam(), m_place->url(), "UPDATE meta SET value = '99' WHERE name = 'schema_version';");
    const std::string newer = refusal([&] { store::openLedger(m_place->url()); });
    EXPECT_TRUE(holds(newer, "another version (99)")) << newer;
}

// A ledger of version 3 keeps its history as it was, every save in it an
// ordinary one, and marks the saves over another user's save from then on.
TEST_P(RevisionTest, ALedgerOfVersionThreeKeepsItsHistoryAndGainsTheOverwriteMark)
{
    const int office = m_ledger->accountByNumber("6602.03")->id;
    const std::int64_t read = m_ledger->figures(officeKey()).revision;
    EXPECT_EQ(m_ledger->saveBudget(store::demo::kManager, officeRecord("70", read)), read + 1);
    const std::size_t saved = m_ledger->budgetHistory({office, 0, {}}).size();
    m_ledger.reset();
    runSql(GetParam(), m_place->url(), asVersion3Sql(GetParam()));
    auto upgraded = store::openLedger(m_place->url());
    auto history = upgraded->budgetHistory({office, 0, {}});
    ASSERT_EQ(history.size(), saved);
    EXPECT_EQ(history.back().saved.revision, read + 1);
    for (const auto& entry : history)
        EXPECT_EQ(entry.saved.overwrote, 0);
    store::KeyRecord over = officeRecord("80", read + 1);
    over.FOverwrite = true;
    EXPECT_EQ(upgraded->saveBudget(store::demo::kManager, over), read + 2);
    history = upgraded->budgetHistory({office, 0, {}});
    EXPECT_EQ(history.back().saved.revision, read + 2);
    EXPECT_EQ(history.back().saved.overwrote, read + 1);
}

// ---- postings against their limits ------------------------------------------

// One limit of the US dollar account's period 9, the posting, and which
// fields it breaks (original "…For" and local).
struct PostingCase {
    const char* name;
    Limit limit;
    const char* original;  // the limit; for a lowest limit the highest is set far above
    const char* local;
    store::Side side;
    Cents amount;  // US cents; local = 7.1 times
    std::set<std::string> broken;
};

// Limits relative to the period's figures are written as offsets: "+B" adds
// the balance after period 8, "+D"/"+C" the period's debits / credits.
const PostingCase kPostingCases[] = {
    {"a single debit at its highest", Limit::SingMaxDebit, "300", "2130", store::Side::Debit, 30000, {}},
    {"a single debit over its highest",
     Limit::SingMaxDebit,
     "300",
     "2130",
     store::Side::Debit,
     30001,
     {"FSingMaxDebitFor", "FSingMaxDebit"}},
    {"a single credit is no debit", Limit::SingMaxDebit, "300", "2130", store::Side::Credit, 90000, {}},
    {"over the local limit only", Limit::SingMaxDebit, "0", "1420", store::Side::Debit, 20001, {"FSingMaxDebit"}},
    {"a single debit under its lowest",
     Limit::SingMinDebit,
     "10",
     "71",
     store::Side::Debit,
     999,
     {"FSingMinDebitFor", "FSingMinDebit"}},
    {"a single debit at its lowest", Limit::SingMinDebit, "10", "71", store::Side::Debit, 1000, {}},
    {"a single credit over its highest",
     Limit::SingMaxCredit,
     "300",
     "2130",
     store::Side::Credit,
     30001,
     {"FSingMaxCreditFor", "FSingMaxCredit"}},
    {"a single credit under its lowest",
     Limit::SingMinCredit,
     "10",
     "71",
     store::Side::Credit,
     500,
     {"FSingMinCreditFor", "FSingMinCredit"}},
    {"a single credit at its lowest", Limit::SingMinCredit, "10", "71", store::Side::Credit, 1000, {}},
    {"the period's debits within", Limit::BudgetDebit, "+D500", "+D3550", store::Side::Debit, 50000, {}},
    {"the period's debits over",
     Limit::BudgetDebit,
     "+D500",
     "+D3550",
     store::Side::Debit,
     50001,
     {"FBudgetDebitFor", "FBudgetDebit"}},
    {"the period's credits over",
     Limit::BudgetCredit,
     "+C500",
     "+C3550",
     store::Side::Credit,
     50001,
     {"FBudgetCreditFor", "FBudgetCredit"}},
    {"the period's credits within", Limit::BudgetCredit, "+C500", "+C3550", store::Side::Credit, 50000, {}},
    {"the balance up to its highest", Limit::Budget, "+B1000", "+B7100", store::Side::Debit, 100000, {}},
    {"the balance over its highest",
     Limit::Budget,
     "+B1000",
     "+B7100",
     store::Side::Debit,
     100001,
     {"FBudgetFor", "FBudget"}},
    {"a credit never raises the balance", Limit::Budget, "+B1000", "+B7100", store::Side::Credit, 900000, {}},
    {"the balance under its lowest",
     Limit::MinBudget,
     "+B-1000",
     "+B-7100",
     store::Side::Credit,
     100001,
     {"FMinBudgetFor", "FMinBudget"}},
    {"the balance down to its lowest", Limit::MinBudget, "+B-1000", "+B-7100", store::Side::Credit, 100000, {}},
    {"a limit of 0 is no limit", Limit::SingMaxDebit, "0", "0", store::Side::Debit, 99999999, {}},
};

class PostingCheckTest : public RevisionTest {};

TEST_P(PostingCheckTest, EachLimitKindBrokenAndKept)
{
    const int usdAccount = m_ledger->accountByNumber("1002.02")->id;
    const int year = m_ledger->fiscal().currentYear;
    const auto base = m_ledger->figures(usdAccount, store::demo::kUsd);
    // Period 9 holds no postings yet: its balance is period 8's.
    const store::Figure balance = base.at(4, 9);
    const store::Figure debits = base.at(9, 9);
    const store::Figure credits = base.at(10, 9);
    const auto resolve = [&](const std::string& text, bool local) {
        if (text.empty() || text[0] != '+')
            return text;
        const store::Figure& f = text[1] == 'B' ? balance : text[1] == 'D' ? debits : credits;
        const Cents cents = (local ? f.local : f.original) + *store::parseAmount(text.substr(2));
        return store::formatCents(cents);
    };
    for (const PostingCase& c : kPostingCases) {
        SCOPED_TRACE(c.name);
        KeyRecord k;
        k.FAccountID = usdAccount;
        k.FCurrencyID = store::demo::kUsd;
        PeriodRecord r = periodRecord(9, "0", "0");
        const std::size_t at = static_cast<std::size_t>(c.limit) * 2;
        store::kPeriodFields[at].of(r) = resolve(c.original, false);
        store::kPeriodFields[at + 1].of(r) = resolve(c.local, true);
        // A lowest limit needs its highest above it.
        if (c.limit == Limit::MinBudget || c.limit == Limit::SingMinDebit || c.limit == Limit::SingMinCredit) {
            store::kPeriodFields[at - 2].of(r) = "999999999";
            store::kPeriodFields[at - 1].of(r) = "999999999";
        }
        k.FBudgetFor = {r};
        m_ledger->saveBudget(store::demo::kManager, k);

        store::Posting p;
        p.year = year;
        p.period = 9;
        p.accountId = usdAccount;
        p.currencyId = store::demo::kUsd;
        p.side = c.side;
        p.amount = c.amount;
        const auto check = m_ledger->checkPosting(p);
        EXPECT_EQ(check.localAmount, std::llround(static_cast<double>(c.amount) * 7.1));
        std::set<std::string> got;
        for (const auto& b : check.breaks) {
            got.insert(std::string(store::kLimitFieldNames[static_cast<std::size_t>(b.limit)]) +
                       (b.local ? "" : "For"));
            EXPECT_EQ(b.scope, store::LimitScope::Account) << "an account without items is checked once, as itself";
        }
        EXPECT_EQ(got, c.broken);
    }
}

// A posting of an item combination meets its combination's limits and those
// of the account as a whole (the sums over its combinations); a posting of a
// combination without a budget, in a period without one, passes.
TEST_P(PostingCheckTest, ACombinationAndTheAccountAsAWhole)
{
    const int receivable = m_ledger->accountByNumber("1122")->id;
    const int year = m_ledger->fiscal().currentYear;
    const int customerA = m_ledger->itemByNumber(store::kClassCustomer, "01.001")->id;
    const int customerB = m_ledger->itemByNumber(store::kClassCustomer, "01.002")->id;
    const int customerC = m_ledger->itemByNumber(store::kClassCustomer, "02.001")->id;
    const auto save = [&](int customer, const char* maxDebit, const char* localMaxDebit) {
        KeyRecord k;
        k.FAccountID = receivable;
        k.FCurrencyID = store::demo::kJpy;
        k.Items = {{"1", customer}};
        PeriodRecord r = periodRecord(10, "0", "0");
        r.original[Limit::SingMaxDebit] = maxDebit;
        r.local[Limit::SingMaxDebit] = localMaxDebit;
        r.original[Limit::Budget] = r.local[Limit::Budget] = "999999999";  // a highest balance on every combination
        k.FBudgetFor = {r};
        m_ledger->saveBudget(store::demo::kManager, k);
    };
    save(customerA, "3000", "150");  // yen "/" 20: 3000 yen are 150 local
    save(customerB, "2000", "100");
    save(customerC, "0", "0");  // the account as a whole: 5000 yen, 250 local
    const auto check = [&](int customer, Cents amount, int period = 10) {
        store::Posting p{year, period, receivable, store::demo::kJpy, store::Side::Debit, amount, 0, {}};
        p.items = {{store::kClassCustomer, customer}};
        std::set<std::string> got;
        for (const auto& b : m_ledger->checkPosting(p).breaks)
            got.insert(std::string(b.scope == store::LimitScope::ItemCombination ? "combination " : "account ") +
                       std::string(store::kLimitFieldNames[static_cast<std::size_t>(b.limit)]) +
                       (b.local ? "" : "For"));
        return got;
    };
    using Set = std::set<std::string>;
    EXPECT_EQ(check(customerA, 300000), Set{});
    EXPECT_EQ(check(customerA, 400000), (Set{"combination FSingMaxDebitFor", "combination FSingMaxDebit"}));
    EXPECT_EQ(check(customerC, 400000), Set{}) << "within the account's 5000 yen";
    EXPECT_EQ(check(customerC, 600000), (Set{"account FSingMaxDebitFor", "account FSingMaxDebit"}));
    EXPECT_EQ(check(customerB, 600000), (Set{"combination FSingMaxDebitFor", "combination FSingMaxDebit",
                                             "account FSingMaxDebitFor", "account FSingMaxDebit"}));
    EXPECT_EQ(check(customerA, 900000, 11), Set{}) << "a period without a budget";
}

// The account as a whole holds a posting to the limits of its combinations
// with a budget of the year against the actual of those same combinations:
// a posting of a combination without a budget passes it (and meets no limit
// at all), one of a budgeted combination is held to the sum of the budgeted
// combinations' limits and balances, whatever the others hold.
TEST_P(PostingCheckTest, TheAccountAsAWholeCountsItsBudgetedCombinationsOnly)
{
    const int wages = m_ledger->accountByNumber("6602.01")->id;
    const int year = m_ledger->fiscal().currentYear;
    const auto department = [&](const char* number) {
        return m_ledger->itemByNumber(store::kClassDepartment, number)->id;
    };
    const int office = department("01"), finance = department("02"), sales = department("03.01");
    const auto check = [&](int dept, int period, Cents amount) {
        store::Posting p{year, period, wages, store::kLocalCurrency, store::Side::Debit, amount, 0, {}};
        p.items = {{store::kClassDepartment, dept}};
        return m_ledger->checkPosting(p);
    };
    // What the check says: "combination"/"account" and the limit, with the
    // period and the figure that breaks it.
    using Broken = std::set<std::tuple<std::string, std::string, int, Cents>>;
    const auto broken = [](const store::PostingCheck& c) {
        Broken out;
        for (const auto& b : c.breaks)
            out.insert({b.scope == store::LimitScope::ItemCombination ? "combination" : "account",
                        std::string(store::kLimitFieldNames[static_cast<std::size_t>(b.limit)]) +
                            (b.local ? "" : "For"),
                        b.period, b.actual});
        return out;
    };
    const auto balance = [&](int dept, int period) {
        return m_ledger->figures(wages, store::kLocalCurrency, {{store::kClassDepartment, dept}}).at(4, period).local;
    };

    // The demo budgets this year's wages of the office alone, in periods 1
    // to 6; the other departments' wages (three times the office's) stand
    // beside them. Finance posts into period 2 without a word.
    EXPECT_EQ(broken(check(finance, 2, 500000)), Broken{});
    EXPECT_EQ(broken(check(finance, 2, 999999999)), Broken{}) << "no limit holds a combination without a budget";
    // The office posts against its own highest balance and the account's
    // (the same limit, the same balance): both break in the same periods
    // with the office's balance.
    const auto officeBreaks = broken(check(office, 2, 500000));
    ASSERT_FALSE(officeBreaks.empty());
    for (const auto& [scope, limit, period, actual] : officeBreaks) {
        EXPECT_EQ(limit, "FBudget");
        EXPECT_EQ(actual, balance(office, period) + 500000) << scope << " of period " << period;
        EXPECT_TRUE(officeBreaks.count({scope == "account" ? "combination" : "account", limit, period, actual}));
    }

    // Period 9: the office may reach 1000.00 above its balance, sales too;
    // the account as a whole 2000.00 above theirs together.
    const auto allow = [&](int dept, Cents highest) {
        KeyRecord k;
        k.FAccountID = wages;
        k.FCurrencyID = store::kLocalCurrency;
        k.Items = {{std::to_string(store::kClassDepartment), dept}};
        PeriodRecord r = periodRecord(9, "0", "0");
        r.original[Limit::Budget] = r.local[Limit::Budget] = store::formatCents(highest);
        k.FBudgetFor = {r};
        m_ledger->saveBudget(store::demo::kManager, k);
    };
    const Cents officeAt9 = balance(office, 9), salesAt9 = balance(sales, 9);
    allow(office, officeAt9 + 100000);
    allow(sales, salesAt9 + 100000);
    EXPECT_EQ(broken(check(office, 9, 150000)),
              (Broken{{"combination", "FBudget", 9, officeAt9 + 150000}}))
        << "the account's 2000.00 above its budgeted balances hold 1500.00";
    EXPECT_EQ(broken(check(office, 9, 250000)), (Broken{{"combination", "FBudget", 9, officeAt9 + 250000},
                                                        {"account", "FBudget", 9, officeAt9 + salesAt9 + 250000}}));
    EXPECT_EQ(broken(check(finance, 9, 250000)), Broken{});
}

// post records a posting that breaks nothing, refuses one that breaks a
// limit with nothing written, and with Warn records it and names the limits.
// The period's debits then count the recorded posting.
TEST_P(PostingCheckTest, PostRecordsOrRefuses)
{
    const int usdAccount = m_ledger->accountByNumber("1002.02")->id;
    const int year = m_ledger->fiscal().currentYear;
    const Cents debits = m_ledger->figures(usdAccount, store::demo::kUsd).at(9, 9).original;
    KeyRecord k;
    k.FAccountID = usdAccount;
    k.FCurrencyID = store::demo::kUsd;
    PeriodRecord r = periodRecord(9, "0", "0");
    r.original[Limit::BudgetDebit] = store::formatCents(debits + 100000);  // 1000 dollars more this period
    k.FBudgetFor = {r};
    m_ledger->saveBudget(store::demo::kManager, k);

    const auto postings = m_ledger->postings().size();
    store::Posting p{year, 9, usdAccount, store::demo::kUsd, store::Side::Debit, 60000, 0, {}};
    const auto first = m_ledger->post(store::demo::kClerk, p, store::OnExceed::Stop);
    EXPECT_TRUE(first.recorded);
    EXPECT_TRUE(first.breaks.empty());
    EXPECT_EQ(first.localAmount, 426000);

    const auto refused = m_ledger->post(store::demo::kClerk, p, store::OnExceed::Stop);  // 1200 dollars with the first
    EXPECT_FALSE(refused.recorded);
    ASSERT_EQ(refused.breaks.size(), 1u);
    EXPECT_EQ(refused.breaks[0].actual, debits + 120000);
    EXPECT_EQ(store::describe(refused.breaks[0]),
              "FBudgetDebitFor of period 9: the highest debit of the period " + store::formatCents(debits + 100000) +
                  " (original currency) of the account is exceeded: the period's debits with the posting "
                  "is " +
                  store::formatCents(debits + 120000));
    EXPECT_EQ(reopen()->postings().size(), postings + 1) << "the refused posting was not written";

    const auto warned = m_ledger->post(store::demo::kClerk, p, store::OnExceed::Warn);
    EXPECT_TRUE(warned.recorded);
    EXPECT_EQ(warned.breaks.size(), 1u);
    EXPECT_EQ(reopen()->postings().size(), postings + 2);
    EXPECT_EQ(m_ledger->figures(usdAccount, store::demo::kUsd).at(9, 9).original, debits + 120000);
}

INSTANTIATE_ON_ALL_STORES(RevisionTest);
INSTANTIATE_ON_ALL_STORES(PostingCheckTest);

}  // namespace
}  // namespace storetest
