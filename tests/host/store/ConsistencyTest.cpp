// Money figures that stay right when writers meet: balances that equal the
// sums of their postings whoever writes at once, the check that proves it,
// postings checked against every limit they move, and budget files compared
// with what is stored when they are written.
#include "support/StoreFixture.h"

#include "store/BudgetCopy.h"
#include "store/Import.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace storetest {
namespace {

using store::Cents;
using store::KeyRecord;
using store::Limit;
using store::PeriodRecord;
using store::Side;

class ConsistencyTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_ledger = demoLedger();
        m_office = m_ledger->accountByNumber("6602.03")->id;
        m_year = m_ledger->fiscal().currentYear;
    }

    std::string text(const store::BalanceDifference& d)
    {
        return std::to_string(d.accountId) + " " + std::to_string(d.year) + "/" +
               (d.wholeYear ? std::string("year") : std::to_string(d.period)) +
               " stored " + store::formatCents(d.stored.debit) + " posted " + store::formatCents(d.posted.debit);
    }

    void expectNoDifference(store::Ledger& ledger)
    {
        const auto check = ledger.checkBalances();
        EXPECT_GT(check.balances, 0u);
        EXPECT_GT(check.yearBalances, 0u);
        EXPECT_EQ(check.postings, ledger.postings().size());
        for (const auto& d : check.differences)
            ADD_FAILURE() << "balance differs: " << text(d);
    }

    // A save of the office account (local currency, no items): the highest
    // balance of the periods given, no other limit.
    // Periods not given hold no budget afterwards.
    KeyRecord officeRecord(const std::map<int, std::string>& highest)
    {
        KeyRecord k;
        k.FAccountID = m_office;
        k.FCurrencyID = store::kLocalCurrency;
        for (int period = 1; period <= 12; ++period) {
            PeriodRecord r;
            r.FPeriod = period;
            if (const auto it = highest.find(period); it != highest.end())
                r.original[Limit::Budget] = r.local[Limit::Budget] = it->second;
            k.FBudgetFor.push_back(r);
        }
        return k;
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_office = 0;
    int m_year = 0;
};

// ---- balances and their postings ---------------------------------------------

// Two writers add to the same balance rows while both transactions are
// open: the second commits while the first still holds its postings back.
// Each balance keeps both writers' sums. (SQLite queues the second writer at
// its start, so there the two run one after the other.)
TEST_P(ConsistencyTest, WritersAtOnceKeepEveryPostingInTheBalances)
{
    const Cents before = m_ledger->figures(m_office, store::kLocalCurrency).at(9, 1).original;
    std::atomic<bool> firstHolds{false};
    std::atomic<bool> secondDone{false};
    std::thread first([&] {
        auto ledger = reopen();
        ledger->write([&](store::Writer& w) {
            w.addPosting({m_year, 1, m_office, store::kLocalCurrency, Side::Debit, 100000, 100000, {}});
            firstHolds = true;
            // Waits for the other writer where the database lets it finish
            // first; SQLite keeps it waiting for this transaction.
            for (int i = 0; i < 100 && !secondDone; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    });
    while (!firstHolds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        auto ledger = reopen();
        ledger->write([&](store::Writer& w) {
            w.addPosting({m_year, 1, m_office, store::kLocalCurrency, Side::Debit, 2345, 2345, {}});
        });
        const auto check =
            ledger->post(store::demo::kClerk, {m_year, 1, m_office, store::kLocalCurrency, Side::Debit, 55, 0, {}},
                         store::OnExceed::Warn);
        EXPECT_TRUE(check.recorded);
        secondDone = true;
    }
    first.join();
    EXPECT_EQ(reopen()->figures(m_office, store::kLocalCurrency).at(9, 1).original, before + 100000 + 2345 + 55);
    expectNoDifference(*reopen());
}

// Many clients at once, importing and posting into the same accounts: the
// check finds every balance equal to the sums of its postings.
TEST_P(ConsistencyTest, ImportsAndPostingsAtOnceLeaveNoDifference)
{
    const int cash = m_ledger->accountByNumber("1001")->id;
    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    // Two importers and eight clients posting.
    for (int c = 0; c < 10; ++c)
        clients.emplace_back([&, c] {
            try {
                auto ledger = reopen();
                for (int round = 0; round < 5; ++round) {
                    if (c < 2) {
                        ledger->write([&](store::Writer& w) {
                            for (int p = 1; p <= 12; ++p)
                                for (const int account : {m_office, cash})
                                    w.addPosting({m_year, p, account, store::kLocalCurrency, Side::Debit,
                                                  100 * (c + 1) + p, 100 * (c + 1) + p, {}});
                        });
                    } else {
                        ledger->post(store::demo::kClerk,
                                     {m_year,
                                      1 + (c + round) % 12,
                                      round % 2 ? m_office : cash,
                                      store::kLocalCurrency,
                                      round % 3 ? Side::Debit : Side::Credit,
                                      1000 + c,
                                      0,
                                      {}},
                                     store::OnExceed::Warn);
                    }
                }
            } catch (const std::exception& e) {
                ++failures;
                ADD_FAILURE() << "client " << c << ": " << e.what();
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(failures, 0);
    expectNoDifference(*reopen());
}

// What a posting names stays: a posting written behind the ledger's back
// that names an account, currency or item combination that does not exist is
// refused, and so is the removal or renumbering of one a posting names; the
// same once a ledger of version 8, whose postings had a foreign key per
// parent, is brought up to date.
TEST_P(ConsistencyTest, APostingsAccountCurrencyAndCombinationStay)
{
    const std::string office = std::to_string(m_office);
    const std::string year = std::to_string(m_year);
    const std::string one = GetParam() == Backend::Sqlite ? "100" : "1.00";
    const auto posting = [&](const std::string& account, const std::string& currency, const std::string& combo) {
        return "INSERT INTO postings (year, period, account_id, currency_id, side, amount, local_amount, combo_id) "
               "VALUES (" +
               year + ", 1, " + account + ", " + currency + ", 'D', " + one + ", " + one + ", " + combo + ")";
    };
    // Parents that only the postings below name: nothing else of the ledger
    // holds them.
    const std::string parents =
        "INSERT INTO currencies (id, number, name, op, rate) VALUES (90, 'XTS', 'test', '*', 1); "
        "INSERT INTO accounts (id, number, name, full_name, detail, currency_id) VALUES (9000, 'T9', 't', 't', 1, 0); "
        "INSERT INTO item_combos (id, combo_key) VALUES (9000, 'test');";
    const auto expectGuarded = [&](const std::string& stage) {
        SCOPED_TRACE(stage);
        const std::size_t postings = reopen()->postings().size();
        const struct {
            const char* what;
            std::string sql;
        } refused[] = {
            {"a missing account", posting("8999", "1", "9000")},
            {"a missing currency", posting(office, "89", "9000")},
            {"a missing combination", posting(office, "1", "8999")},
            {"one missing among many",
             posting(office, "1", "9000") + ", (" + year + ", 2, 8999, 1, 'C', " + one + ", " + one + ", 9000)"},
            {"a named account removed", "DELETE FROM accounts WHERE id = 9000"},
            {"a named currency removed", "DELETE FROM currencies WHERE id = 90"},
            {"a named combination removed", "DELETE FROM item_combos WHERE id = 9000"},
            {"a named account renumbered", "UPDATE accounts SET id = 9001 WHERE id = 9000"},
            {"a named currency renumbered", "UPDATE currencies SET id = 91 WHERE id = 90"},
            {"a named combination renumbered", "UPDATE item_combos SET id = 9001 WHERE id = 9000"},
            {"a posting moved to a missing account", "UPDATE postings SET account_id = 8999 WHERE account_id = 9000"},
        };
        for (const auto& c : refused)
            EXPECT_NE(sqlRefusal(GetParam(), m_place->url(), c.sql), "") << c.what;
        EXPECT_EQ(reopen()->postings().size(), postings);
        // Unnamed, they go.
        EXPECT_EQ(sqlRefusal(GetParam(), m_place->url(),
                             "DELETE FROM postings WHERE account_id = 9000 OR currency_id = 90 OR combo_id = 9000; "
                             "DELETE FROM accounts WHERE id = 9000; DELETE FROM currencies WHERE id = 90; "
                             "DELETE FROM item_combos WHERE id = 9000;"),
                  "");
    };
    const auto nameParents = [&] {
        EXPECT_EQ(sqlRefusal(GetParam(), m_place->url(),
                             parents + posting("9000", "90", "9000") + "; " + posting(office, "1", "9000") + "; " +
                                 posting(office, "90", "1") + ";"),
                  "");
    };
    nameParents();
    expectGuarded("a new ledger");

    m_ledger.reset();
    if (GetParam() == Backend::Postgres)
        runSql(GetParam(), m_place->url(),
               "DROP TRIGGER postings_added_name_parents ON postings; "
               "DROP TRIGGER postings_changed_name_parents ON postings; "
               "DROP TRIGGER accounts_removed_keep_postings ON accounts; "
               "DROP TRIGGER accounts_renumbered_keep_postings ON accounts; "
               "DROP TRIGGER currencies_removed_keep_postings ON currencies; "
               "DROP TRIGGER currencies_renumbered_keep_postings ON currencies; "
               "DROP TRIGGER item_combos_removed_keep_postings ON item_combos; "
               "DROP TRIGGER item_combos_renumbered_keep_postings ON item_combos; "
               "ALTER TABLE postings ADD FOREIGN KEY (account_id) REFERENCES accounts (id), "
               "ADD FOREIGN KEY (currency_id) REFERENCES currencies (id), "
               "ADD FOREIGN KEY (combo_id) REFERENCES item_combos (id);");
    runSql(GetParam(), m_place->url(),
           asVersion10Sql(GetParam()) + "UPDATE meta SET value = '8' WHERE name = 'schema_version';");
    m_ledger = reopen();
    nameParents();
    expectGuarded("a ledger of version 8 brought up to date");
}

// A balance changed behind the ledger's back, and postings whose balance row
// is gone, are each reported with both sums.
TEST_P(ConsistencyTest, TheCheckFindsABalanceThatDiffersFromItsPostings)
{
    expectNoDifference(*m_ledger);
    // Seven cents more, as each database keeps money.
    const std::string sevenCents = GetParam() == Backend::Sqlite ? "7" : "0.07";
    runSql(GetParam(), m_place->url(),
           "UPDATE balances SET debit = debit + " + sevenCents + " WHERE account_id = " + std::to_string(m_office) +
               " AND year = " + std::to_string(m_year) + " AND period = 2");
    runSql(GetParam(), m_place->url(),
           "DELETE FROM balances WHERE account_id = " + std::to_string(m_office) +
               " AND year = " + std::to_string(m_year - 1) + " AND period = 3");
    Cents posted = 0;
    for (const auto& p : m_ledger->postings())
        if (p.accountId == m_office && p.year == m_year - 1 && p.period == 3 && p.side == Side::Debit)
            posted += p.amount;
    ASSERT_GT(posted, 0);

    // The year sums are checked against the postings too, not against the
    // period balances.
    runSql(GetParam(), m_place->url(),
           "UPDATE year_balances SET local_credit = local_credit + " + sevenCents +
               " WHERE account_id = " + std::to_string(m_office) + " AND year = " + std::to_string(m_year - 1));
    runSql(GetParam(), m_place->url(),
           "UPDATE year_balances SET opening_debit = opening_debit + " + sevenCents +
               " WHERE account_id = " + std::to_string(m_office) + " AND year = " + std::to_string(m_year - 1));

    const auto check = reopen()->checkBalances();
    ASSERT_EQ(check.differences.size(), 4u);
    const auto& gone = check.differences[0];  // ordered by year, periods before the year's sum
    EXPECT_EQ(gone.accountId, m_office);
    EXPECT_EQ(gone.year, m_year - 1);
    EXPECT_EQ(gone.period, 3);
    EXPECT_FALSE(gone.wholeYear);
    EXPECT_EQ(gone.stored, store::BalanceSums{});
    EXPECT_EQ(gone.posted.debit, posted);
    EXPECT_EQ(gone.posted.localDebit, posted);
    const auto& year = check.differences[1];
    EXPECT_TRUE(year.wholeYear);
    EXPECT_EQ(year.accountId, m_office);
    EXPECT_EQ(year.year, m_year - 1);
    EXPECT_EQ(year.stored.localCredit - year.posted.localCredit, 7);
    EXPECT_EQ(year.stored.debit, year.posted.debit);
    const auto& opening = check.differences[2];
    EXPECT_TRUE(opening.yearOpening);
    EXPECT_EQ(opening.year, m_year - 1);
    EXPECT_EQ(opening.stored.debit, 7);
    EXPECT_EQ(opening.posted, store::BalanceSums{});
    const auto& changed = check.differences[3];
    EXPECT_EQ(changed.year, m_year);
    EXPECT_EQ(changed.period, 2);
    EXPECT_EQ(changed.stored.debit - changed.posted.debit, 7);
    EXPECT_EQ(changed.stored.credit, changed.posted.credit);
    EXPECT_EQ(changed.stored.localDebit, changed.posted.localDebit);
}

// ---- postings against every limit they move -------------------------------

// The balance limits of the later periods of the year, the opening period,
// and years other than the current and the last.
TEST_P(ConsistencyTest, APostingMeetsTheBalanceLimitsOfEveryLaterPeriod)
{
    const auto f = m_ledger->figures(m_office, store::kLocalCurrency);
    // Period 6 may hold its balance plus 10.00 at most; periods 3 to 5 have
    // no limit of their own.
    const Cents roomIn6 = f.at(4, 6).original + 1000;
    m_ledger->saveBudget(store::demo::kManager, officeRecord({{6, store::formatCents(roomIn6)}}));
    const auto breaks = [&](int year, int period, Side side, Cents amount) {
        std::set<std::string> out;
        for (const auto& b : m_ledger->checkPosting({year, period, m_office, 1, side, amount, 0, {}}).breaks)
            out.insert(std::string(store::kLimitFieldNames[static_cast<std::size_t>(b.limit)]) +
                       (b.local ? "" : "For") + " " + std::to_string(b.period));
        return out;
    };
    using Set = std::set<std::string>;
    EXPECT_EQ(breaks(m_year, 3, Side::Debit, 1000), Set{}) << "up to the limit of period 6";
    EXPECT_EQ(breaks(m_year, 3, Side::Debit, 1001), (Set{"FBudget 6"})) << "a backdated debit";
    EXPECT_EQ(breaks(m_year, 0, Side::Debit, 1001), (Set{"FBudget 6"})) << "an opening entry moves every period";
    EXPECT_EQ(breaks(m_year, 7, Side::Debit, 900000), Set{}) << "a later posting leaves period 6 alone";
    EXPECT_EQ(breaks(m_year, 3, Side::Credit, 900000), Set{}) << "a credit lowers the balance";
    EXPECT_EQ(breaks(m_year - 1, 3, Side::Debit, 900000), (Set{"FSingMaxDebit 3"})) << "last year's own budget";

    // Budgets of a year two years back are checked as well.
    const int old = m_year - 2;
    store::BudgetSave save{old, officeRecord({{4, "1.00"}})};
    auto& period4 = save.record.FBudgetFor[3];
    period4.original[Limit::SingMaxDebit] = period4.local[Limit::SingMaxDebit] = "5.00";
    m_ledger->saveBudgets(store::demo::kManager, {save});
    EXPECT_EQ(breaks(old, 4, Side::Debit, 600), (Set{"FBudget 4", "FSingMaxDebit 4"}));
    EXPECT_EQ(breaks(old, 2, Side::Debit, 600), (Set{"FBudget 4"}));
    EXPECT_EQ(breaks(old, 4, Side::Credit, 600), Set{});

    const auto refused =
        m_ledger->post(store::demo::kClerk, {m_year, 3, m_office, 1, Side::Debit, 1001, 0, {}}, store::OnExceed::Stop);
    EXPECT_FALSE(refused.recorded);
    ASSERT_EQ(refused.breaks.size(), 1u);
    EXPECT_EQ(store::describe(refused.breaks[0]),
              "FBudget of period 6: the highest balance " + store::formatCents(roomIn6) +
                  " (local currency) of the account is exceeded: the balance after the posting is " +
                  store::formatCents(roomIn6 + 1));
}

// ---- saves of many periods --------------------------------------------------

// One save of a budget raises its revision by one, however many periods or
// records it holds; a save that changes nothing raises nothing.
TEST_P(ConsistencyTest, ARevisionPerSaveNotPerPeriod)
{
    const auto revision = [&] {
        KeyRecord k;
        k.FAccountID = m_office;
        k.FCurrencyID = store::kLocalCurrency;
        return reopen()->budgetRevision(k).revision;
    };
    const std::int64_t start = revision();
    std::map<int, std::string> twelve;
    for (int p = 1; p <= 12; ++p)
        twelve[p] = std::to_string(1000 + p);
    m_ledger->saveBudget(store::demo::kManager, officeRecord(twelve));
    EXPECT_EQ(revision(), start + 1);

    // A file of twelve changed rows of the budget: one save.
    std::ostringstream out;
    store::exportBudgets(*m_ledger, out);
    std::string file;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        // year,period,account,currency,items,FBudgetFor,FBudget,...
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, ',');)
            fields.push_back(f);
        if (fields.size() > 6 && fields[0] == std::to_string(m_year) && fields[2] == "6602.03")
            fields[5] = fields[6] = std::to_string(2000 + std::stoi(fields[1])) + ".00";
        std::string joined;
        for (const auto& f : fields)
            joined += (joined.empty() ? "" : ",") + f;
        file += joined + "\n";
    }
    const auto path = (m_place->directory() / "twelve.csv").string();
    std::ofstream(path) << file;
    const auto summary = store::importBudgets(*m_ledger, store::demo::kManager, path);
    EXPECT_EQ(summary.changed, 12u);
    EXPECT_EQ(revision(), start + 2);
    EXPECT_EQ(reopen()->figures(m_office, store::kLocalCurrency).at(15, 12).original, 201200);
    EXPECT_EQ(store::importBudgets(*m_ledger, store::demo::kManager, path).changed, 0u);
    EXPECT_EQ(revision(), start + 2) << "a file that changes nothing";

    // A copy onto identical figures changes no revision.
    const store::BudgetCopyRequest copy{m_year, m_year + 1, "6602.03", std::nullopt, true};
    store::copyBudgets(*m_ledger, store::demo::kManager, copy);
    const auto history = [&] {
        store::HistoryQuery q;
        q.accountId = m_office;
        return reopen()->budgetHistory(q).size();
    };
    const auto rows = history();
    store::copyBudgets(*m_ledger, store::demo::kManager, copy);
    EXPECT_EQ(history(), rows) << "a copy onto the same figures writes no history";
}

// Whether a row of a budget file changes the ledger is decided against what
// is stored when the file is saved: a save made by another client while the
// file is being read is not taken for the file's figures.
TEST_P(ConsistencyTest, ABudgetFileIsComparedWithWhatIsStoredWhenItIsSaved)
{
    m_ledger->saveBudget(store::demo::kManager, officeRecord({{5, "100.00"}}));
    std::ostringstream exported;
    store::exportBudgets(*m_ledger, exported);
    std::string header, row;
    std::istringstream in(exported.str());
    std::getline(in, header);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(std::to_string(m_year) + ",5,6602.03,", 0) == 0)
            row = line;
    ASSERT_FALSE(row.empty()) << exported.str();

    // The file comes through a pipe: its rows arrive after another client
    // has saved the same period.
    const auto pipe = (m_place->directory() / "budgets.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    store::BudgetImportSummary summary;
    std::string error;
    std::thread importer([&] {
        try {
            auto ledger = reopen();
            summary = store::importBudgets(*ledger, store::demo::kManager, pipe);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    {
        std::ofstream out(pipe);
        out << header << "\n" << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reopen()->saveBudget(store::demo::kManager, officeRecord({{5, "222.00"}}));
        out << row << "\n";
    }
    importer.join();
    ASSERT_EQ(error, "");
    EXPECT_EQ(summary.changed, 1u) << "the file's 100.00 differs from the 222.00 stored meanwhile";
    EXPECT_EQ(reopen()->figures(m_office, store::kLocalCurrency).at(15, 5).original, 10000);
}

INSTANTIATE_ON_BOTH_STORES(ConsistencyTest);

}  // namespace
}  // namespace storetest
