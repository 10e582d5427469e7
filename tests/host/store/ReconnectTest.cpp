// A shared ledger that outlives its connection: the server drops the
// client's connection (as a restart or a failover does) before a statement,
// before the COMMIT, or after the COMMIT was applied but before its answer
// came back. Each save is applied exactly once, nothing acknowledged is
// lost, and the next work simply goes on. The cases run on the PostgreSQL
// test server; the connection is a real one, and the wrapper around it only
// chooses the moment at which the server ends it.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/Import.h"
#include "store/PgConnection.h"
#include "store/SqlLedger.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace storetest {
namespace {

using store::KeyRecord;
using store::PeriodRecord;
using store::detail::Connection;
using store::detail::DatabaseError;
using store::detail::Param;
using store::detail::PgConnection;
using store::detail::Rows;

// Ends the server process behind a connection, from a connection of its
// own, and waits until it is gone.
void terminateBackend(const std::string& url, const std::string& pid)
{
    PGconn* conn = PQconnectdb(url.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    const char* values[] = {pid.c_str()};
    PGresult* r =
        PQexecParams(conn, "SELECT pg_terminate_backend($1::int, 5000)", 1, nullptr, values, nullptr, nullptr, 0);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
}

// A real connection whose server process is ended at a chosen moment.
class DroppingConnection final : public Connection {
public:
    enum class When {
        Never,
        // before the next statement that contains a text (the work runs on)
        BeforeStatement,
        // before the COMMIT is sent: nothing was applied
        BeforeCommit,
        // after the COMMIT was applied, before its answer reached the
        // client: the answer is lost with the connection
        AfterCommit,
    };

    DroppingConnection(std::string url) : m_url(url), m_real(std::make_unique<PgConnection>(url)) {}

    // Drops the connection once, at the moment given.
    void dropOnce(When when, std::string statementPart = {})
    {
        m_when = when;
        m_statementPart = std::move(statementPart);
    }
    int drops() const { return m_drops; }
    int reconnects() const { return m_reconnects; }

    store::detail::Dialect dialect() const noexcept override { return m_real->dialect(); }
    void execScript(std::string_view sql) override { m_real->execScript(sql); }
    Rows query(std::string_view sql, std::span<const Param> params) override
    {
        if (m_when == When::BeforeStatement && sql.find(m_statementPart) != std::string_view::npos)
            drop();
        return m_real->query(sql, params);
    }
    // Statements sent together travel together, as the real connection
    // sends them; the drop comes before the trip that holds the statement.
    std::vector<Rows> queries(std::span<const Statement> statements) override
    {
        for (const Statement& s : statements)
            if (m_when == When::BeforeStatement && s.sql.find(m_statementPart) != std::string_view::npos)
                drop();
        return m_real->queries(statements);
    }
    void insertRows(std::string_view table, std::span<const std::string_view> columns,
                    std::span<const Param> values) override
    {
        if (m_when == When::BeforeStatement && table == m_statementPart)
            drop();
        m_real->insertRows(table, columns, values);
    }
    void beginWrite() override { m_real->beginWrite(); }
    void beginRead() override { m_real->beginRead(); }
    void commit() override
    {
        if (m_when == When::BeforeCommit)
            drop();
        if (m_when == When::AfterCommit) {
            m_real->commit();
            drop();
            throw DatabaseError("the answer to COMMIT was lost", DatabaseError::kOutcomeUnknown);
        }
        m_real->commit();
    }
    void rollback() noexcept override { m_real->rollback(); }
    store::Cents money(const std::string& cell) const override { return m_real->money(cell); }
    void reconnect() override
    {
        ++m_reconnects;
        if (m_serverAway)
            throw DatabaseError("cannot connect to the PostgreSQL ledger: no server answers",
                                DatabaseError::kConnectionLost);
        m_real->reconnect();
    }
    void setServerAway(bool away) { m_serverAway = away; }

private:
    void drop()
    {
        m_when = When::Never;
        ++m_drops;
        const Rows pid = m_real->query("SELECT pg_backend_pid()", {});
        terminateBackend(m_url, *pid.at(0).at(0));
    }

    std::string m_url;
    std::unique_ptr<PgConnection> m_real;
    When m_when = When::Never;
    std::string m_statementPart;
    int m_drops = 0;
    int m_reconnects = 0;
    bool m_serverAway = false;
};

class DroppingLedger final : public store::detail::SqlLedger {
public:
    DroppingLedger(std::unique_ptr<DroppingConnection> connection, DroppingConnection*& handle)
        : SqlLedger((handle = connection.get(), std::move(connection)), "test ledger", store::OpenMode::Existing)
    {
    }
};

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (pgServerUrl().empty()) {
            if (std::getenv("CI"))
                FAIL() << "BUDGET_TEST_PG_URL is not set; under CI the PostgreSQL cases must run";
            GTEST_SKIP() << "PostgreSQL cases skipped: BUDGET_TEST_PG_URL is not set";
        }
        m_place = std::make_unique<LedgerPlace>(Backend::Postgres);
        store::buildDemoLedger(*store::openLedger(m_place->url(), store::OpenMode::Create));
        m_ledger = std::make_unique<DroppingLedger>(std::make_unique<DroppingConnection>(m_place->url()), m_conn);
        m_office = m_ledger->accountByNumber("6602.03")->id;
    }

    // A save of the office account's twelve periods at highest, over the
    // revision read.
    KeyRecord officeRecord(const std::string& highest, std::int64_t revision)
    {
        KeyRecord k;
        k.FAccountID = m_office;
        k.FCurrencyID = store::kLocalCurrency;
        for (int p = 1; p <= 12; ++p) {
            PeriodRecord r;
            r.FPeriod = p;
            for (const auto& field : store::kPeriodFields)
                field.of(r) = "0";
            r.original[static_cast<std::size_t>(store::Limit::Budget)] = highest;
            r.local[static_cast<std::size_t>(store::Limit::Budget)] = highest;
            k.FBudgetFor.push_back(r);
        }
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
    // The history rows of the office budget by the revision that wrote them,
    // from the revision after `after` on.
    std::map<std::int64_t, int> rowsByRevision(std::int64_t after)
    {
        std::map<std::int64_t, int> out;
        for (const auto& h : store::openLedger(m_place->url())->budgetHistory({m_office, 0, {}}))
            if (h.currencyId == store::kLocalCurrency && h.items.empty() && h.saved.revision > after)
                ++out[h.saved.revision];
        return out;
    }

    std::unique_ptr<LedgerPlace> m_place;
    DroppingConnection* m_conn = nullptr;
    std::unique_ptr<DroppingLedger> m_ledger;
    int m_office = 0;
};

// A connection that broke while a transaction was open, which the writer
// then ended, serves the next read on a new connection. libpq tells no
// transaction state of a broken connection; in a failover the server also
// closes connections right after answering a COMMIT, and the next read found
// the connection broken with nothing to run again.
TEST_F(ReconnectTest, AReadAfterAnEndedTransactionOfABrokenConnectionGoesOn)
{
    PgConnection connection(m_place->url());
    connection.beginWrite();
    terminateBackend(m_place->url(), *connection.query("SELECT pg_backend_pid()", {}).at(0).at(0));
    try {
        connection.query("SELECT current_year FROM fiscal", {});
        ADD_FAILURE() << "a read inside the transaction is not run again on another connection";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    connection.rollback();
    EXPECT_EQ(connection.query("SELECT current_year FROM fiscal", {}).at(0).at(0), "2025");
    connection.beginRead();
    EXPECT_EQ(connection.query("SELECT COUNT(*) FROM fiscal", {}).at(0).at(0), "1");
    connection.commit();
}

// A transaction's BEGIN travels with its first statements. When that trip
// finds the connection ended (the server restarted while the client was
// idle), nothing of the transaction reached the server: the trip goes again
// on a new connection, and what it writes is there once.
TEST_F(ReconnectTest, TheFirstTripOfATransactionOnAnEndedConnectionGoesAgain)
{
    PgConnection connection(m_place->url());
    const std::string insert = "INSERT INTO write_marks (token, written_at) VALUES (?, ?)";
    const std::string count = "SELECT COUNT(*) FROM write_marks WHERE token = ?";
    for (const bool together : {false, true}) {
        const std::string token = together ? "first trip of two statements" : "first trip of one statement";
        terminateBackend(m_place->url(), *connection.query("SELECT pg_backend_pid()", {}).at(0).at(0));
        connection.beginWrite();
        const std::vector<Param> written{token, "2026-01-01T00:00:00.000Z"};
        const std::vector<Param> counted{token};
        if (together) {
            const Connection::Statement both[] = {{insert, written}, {count, counted}};
            EXPECT_EQ(connection.queries(both).at(1).at(0).at(0), "1") << token;
        } else {
            connection.query(insert, written);
        }
        connection.commit();
        PgConnection reader(m_place->url());
        EXPECT_EQ(reader.query(count, counted).at(0).at(0), "1") << token;
    }
}

// Wherever the connection is lost, the save is applied exactly once: the
// revision goes up by one, the history holds one row per period of it, and
// the figures read back are the save's.
TEST_F(ReconnectTest, ASaveThatLosesItsConnectionIsAppliedExactlyOnce)
{
    const struct {
        const char* what;
        DroppingConnection::When when;
        const char* statement;
    } cases[] = {
        {"before the first statement of the save", DroppingConnection::When::BeforeStatement, "FROM users"},
        {"before the budget rows are written", DroppingConnection::When::BeforeStatement, "budget_history"},
        {"before the COMMIT", DroppingConnection::When::BeforeCommit, ""},
        {"after the COMMIT was applied, its answer lost", DroppingConnection::When::AfterCommit, ""},
    };
    const std::int64_t first = m_ledger->figures(officeKey()).revision;
    std::int64_t revision = first;
    for (const auto& c : cases) {
        const std::string highest = std::to_string(1000 + revision);
        m_conn->dropOnce(c.when, c.statement);
        const int reconnects = m_conn->reconnects();
        const std::int64_t saved = m_ledger->saveBudget("manager", officeRecord(highest, revision));
        EXPECT_EQ(m_conn->drops(), 1 + (&c - cases)) << c.what << ": the connection was dropped";
        EXPECT_EQ(m_conn->reconnects(), reconnects + 1) << c.what;
        EXPECT_EQ(saved, revision + 1) << c.what;
        revision = saved;

        const auto figures = store::openLedger(m_place->url())->figures(officeKey());
        EXPECT_EQ(figures.revision, saved) << c.what;
        std::map<std::int64_t, int> expected;
        for (std::int64_t r = first + 1; r <= saved; ++r)
            expected[r] = 12;
        EXPECT_EQ(rowsByRevision(first), expected)
            << c.what << ": each save once, twelve periods, no revision twice or skipped";
    }
}

// A client whose connection the server ended while it was idle (a restart,
// an administrator) reads and saves on: the next statement connects anew.
TEST_F(ReconnectTest, AnIdleClientWhoseConnectionWasEndedReadsAndSavesOn)
{
    const std::int64_t revision = m_ledger->figures(officeKey()).revision;
    const auto endConnection = [&] {
        m_conn->dropOnce(DroppingConnection::When::BeforeStatement, "pg_backend_pid");
        m_conn->query("SELECT pg_backend_pid()", {});
    };
    // The drop ends the connection before the statement that triggered it,
    // which is then a lone read that runs again on a new connection.
    endConnection();
    EXPECT_EQ(m_conn->drops(), 1);

    endConnection();
    EXPECT_EQ(m_ledger->figures(officeKey()).revision, revision) << "a read after the drop";
    endConnection();
    EXPECT_EQ(m_ledger->saveBudget("manager", officeRecord("777", revision)), revision + 1) << "a save after it";
    EXPECT_EQ(m_ledger->fiscal().currentYear, store::openLedger(m_place->url())->fiscal().currentYear);
}

// A server that stays away past the reconnect time fails the save with
// words that say so and applies nothing; once it is back, the same ledger
// object saves again. (The server's absence is the one answer the wrapper
// makes up: the shared test server cannot go away for one test.)
TEST_F(ReconnectTest, AServerThatStaysAwayFailsTheSaveInWordsAndTheNextSaveWorks)
{
    const std::int64_t revision = m_ledger->figures(officeKey()).revision;
    m_conn->dropOnce(DroppingConnection::When::BeforeCommit);
    m_conn->setServerAway(true);
    const std::string said = refusal([&] { m_ledger->saveBudget("manager", officeRecord("555", revision)); });
    EXPECT_TRUE(holds(said, "the connection to the ledger was lost")) << said;
    EXPECT_EQ(store::openLedger(m_place->url())->figures(officeKey()).revision, revision) << "nothing applied";

    m_conn->setServerAway(false);
    EXPECT_EQ(m_ledger->saveBudget("manager", officeRecord("555", revision)), revision + 1);
}

// An import whose connection is lost while it writes its postings runs
// again from the first row of each file on a new connection: the ledger ends
// with every row once.
TEST(ReconnectImport, AnImportThatLosesItsConnectionIsReadAgainAndAppliedOnce)
{
    if (pgServerUrl().empty())
        GTEST_SKIP() << "PostgreSQL cases skipped: BUDGET_TEST_PG_URL is not set";
    LedgerPlace place(Backend::Postgres);
    store::openLedger(place.url(), store::OpenMode::Create)->write([](store::Writer& w) {
        w.setFiscal({2025, 12});
        const int user = w.addUser("importer");
        w.grantRight(user, store::kRightManageUsers);
        w.grantRight(user, store::kRightPost);
    });
    DroppingConnection* conn = nullptr;
    DroppingLedger ledger(std::make_unique<DroppingConnection>(place.url()), conn);

    const auto file = [&](const std::string& name, std::string_view text) {
        const auto path = (place.directory() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const store::ImportFiles files{
        file("currencies.csv", "number,name,operator,rate\nRMB,人民币,*,1\n"),
        file("accounts.csv", "number,name,parent,kind,currency,item_classes\n1002,银行存款,,detail,RMB,\n"),
        file("items.csv", "class,number,name,kind,parent\n"),
        file("postings.csv", "year,period,account,currency,side,amount,local_amount,items\n"
                             "2025,1,1002,RMB,D,100.00,100.00,\n"
                             "2025,2,1002,RMB,D,20.00,20.00,\n"
                             "2025,2,1002,RMB,C,5.00,5.00,\n"),
    };
    conn->dropOnce(DroppingConnection::When::BeforeStatement, "postings");
    const auto summary = store::importLedger(ledger, "importer", files);
    EXPECT_EQ(conn->drops(), 1) << "the connection was dropped while the postings were written";
    EXPECT_EQ(summary.postings, 3u);

    auto reader = store::openLedger(place.url());
    EXPECT_EQ(reader->postings().size(), 3u);
    EXPECT_EQ(reader->currencies().size(), 1u);
    EXPECT_EQ(reader->accounts().size(), 1u);
    const auto check = reader->checkBalances();
    EXPECT_TRUE(check.differences.empty());
}

}  // namespace
}  // namespace storetest
