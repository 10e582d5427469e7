/*
 * Gives each test a place for its ledger and ways to reach that ledger's database directly. Each
 * SQL helper opens its own connection and closes it before returning. LedgerPlace creates a schema
 * on the test server, or a whole database when the pooler is used, and drops it again when it is
 * destroyed. StoreTest::SetUp decides from the environment whether a case runs, then makes the
 * place that the ledger accessors reach through m_place.
 */
#include "support/StoreFixture.h"

#include "store/PgAddress.h"

#include "store/DemoLedger.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

namespace storetest {

namespace {

// Runs one statement on the test server, for making and dropping schemas.
void serverExec(const std::string& url, const std::string& sql)
{
    PGconn* conn = PQconnectdb(store::detail::takePoolSetting(url).address.c_str());
    const bool ok = PQstatus(conn) == CONNECTION_OK;
    // The message belongs to conn, so it is copied here while conn is still open, before PQfinish.
    std::string error = ok ? "" : PQerrorMessage(conn);
    if (ok) {
        // A no-op processor keeps server notices, such as those of DROP ... CASCADE, from being
        // printed by libpq to stderr.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(conn, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    if (!error.empty())
        throw std::runtime_error("test server: " + error);
}

bool underCi()
{
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts. "1", "TRUE" or an unset variable means a local run.
    return ci && std::string(ci) == "true";
}

// The template behind demoLedgerTemplate: the ledger is closed before any
// copy is made, so the file holds all of it.
struct DemoTemplate {
    DemoTemplate()
    {
        auto ledger = store::openLedger(file.string(), store::OpenMode::Create);
        store::buildDemoLedger(*ledger);
    }
    // file is initialised from directory, so directory must stay declared first. Both are ready
    // before the constructor body runs.
    testsupport::TempDir directory{"demo-template"};
    std::filesystem::path file = directory / "demo.sqlite";
};

}  // namespace

const std::filesystem::path& demoLedgerTemplate()
{
    // A function-local static, built on the first call and only once even with several threads. At
    // process end its TempDir removes the file.
    static const DemoTemplate demo;
    return demo.file;
}

void copyDemoLedger(const std::filesystem::path& file)
{
    // overwrite_existing replaces a file already at the target, such as a ledger a test created
    // there.
    std::filesystem::copy_file(demoLedgerTemplate(), file, std::filesystem::copy_options::overwrite_existing);
}

std::string backendName(Backend backend)
{
    switch (backend) {
    case Backend::Sqlite:
        return "SQLite";
    case Backend::Postgres:
        return "PostgreSQL";
    case Backend::Pooled:
        return "PgBouncer";
    }
    return "?";
}

std::string backendParamName(const ::testing::TestParamInfo<Backend>& info)
{
    return backendName(info.param);
}

void runSql(Backend backend, const std::string& url, const std::string& sql)
{
    if (backend == Backend::Sqlite) {
        sqlite3* db = nullptr;
        // An ASSERT in a helper returns only from runSql, not from the test, so the test goes on
        // after a failed open.
        ASSERT_EQ(sqlite3_open(url.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
        return;
    }
    PGconn* conn = PQconnectdb(store::detail::takePoolSetting(url).address.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
}

std::string sqlRefusal(Backend backend, const std::string& url, const std::string& sql)
{
    std::string refusal;
    if (backend == Backend::Sqlite) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(url.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        if (sqlite3_exec(db, ("PRAGMA foreign_keys = ON; " + sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            refusal = message ? message : "refused";
        sqlite3_free(message);
        sqlite3_close(db);
        return refusal;
    }
    PGconn* conn = PQconnectdb(store::detail::takePoolSetting(url).address.c_str());
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn, sql.c_str());
    // TUPLES_OK also counts as success, so a SELECT among the statements is not a refusal.
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        refusal = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    return refusal;
}

std::string asVersion3Sql(Backend backend, int version)
{
    std::string sql = "DROP TABLE budget_states; DROP TABLE budget_controls; "
                      "ALTER TABLE budget_history DROP COLUMN overwrote; DROP TABLE year_balances; "
                      "DROP TABLE spread_profiles; "
                      "DROP INDEX postings_by_account; DROP TABLE write_marks; ";
    // On SQLite the balances table is rebuilt in its version-3 shape: a new table with a composite
    // primary key is filled by SELECT *, which needs balances' columns in this same order, and is
    // then renamed into place.
    if (backend == Backend::Sqlite)
        sql += "CREATE TABLE balances_v3 (account_id INTEGER NOT NULL REFERENCES accounts (id), "
               "currency_id INTEGER NOT NULL REFERENCES currencies (id), "
               "combo_id INTEGER NOT NULL REFERENCES item_combos (id), year INTEGER NOT NULL, "
               "period INTEGER NOT NULL, debit INTEGER NOT NULL, credit INTEGER NOT NULL, "
               "local_debit INTEGER NOT NULL, local_credit INTEGER NOT NULL, "
               "PRIMARY KEY (account_id, currency_id, combo_id, year, period)) STRICT; "
               "INSERT INTO balances_v3 SELECT * FROM balances; DROP TABLE balances; "
               "ALTER TABLE balances_v3 RENAME TO balances; ";
    // Example: version 3 ends the script with "UPDATE meta SET value = '3' WHERE name =
    // 'schema_version';".
    return sql + "UPDATE meta SET value = '" + std::to_string(version) + "' WHERE name = 'schema_version';";
}

bool hasIndex(Backend backend, const std::string& url, const std::string& name)
{
    if (backend == Backend::Sqlite) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(url.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        // Found only when the count is exactly 1. A failed step reads as not found.
        const bool found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return found;
    }
    PGconn* conn = PQconnectdb(store::detail::takePoolSetting(url).address.c_str());
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    const char* values[] = {name.c_str()};
    // current_schema() is the first schema of the search path, so on PostgreSQL only an index in
    // the test's own schema counts.
    PGresult* r = PQexecParams(conn,
                               "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = $1",
                               1, nullptr, values, nullptr, nullptr, 0);
    const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "1";
    PQclear(r);
    PQfinish(conn);
    return found;
}

std::string pgServerUrl()
{
    const char* url = std::getenv("BUDGET_TEST_PG_URL");
    return url ? url : "";
}

std::string pgPooledUrl()
{
    const char* url = std::getenv("BUDGET_TEST_PG_POOLED_URL");
    return url ? url : "";
}

LedgerPlace::LedgerPlace(Backend backend) : m_backend(backend)
{
    if (backend == Backend::Sqlite) {
        m_url = (m_directory / "ledger.db").string();
        return;
    }
    const std::string server = pgServerUrl();
    if (backend == Backend::Pooled) {
        // A pooler hands each transaction to any server connection and takes
        // no options at the start of a session: the ledger gets a database
        // of its own on the server, reached through the pooler by its name.
        m_database = testsupport::uniqueName("budget_pool_");
        // The database is created through the server address, not the pooler, so this backend
        // needs both variables.
        serverExec(server, "CREATE DATABASE " + m_database);
        const std::string pooled = pgPooledUrl();
        const std::size_t slash = pooled.find('/', pooled.find("://") + 3);
        const std::size_t end = pooled.find('?', slash);
        m_url = pooled.substr(0, slash + 1) + m_database + (end == std::string::npos ? "" : pooled.substr(end));
        return;
    }
    m_schema = testsupport::uniqueName("budget_test_");
    serverExec(server, "CREATE SCHEMA " + m_schema);
    // The ledger's tables go to the first schema of the search path.
    m_url = server + (server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + m_schema;
}

LedgerPlace::~LedgerPlace()
{
    // An exception leaving a destructor would end the program, so a failed drop is turned into a
    // test failure instead.
    try {
        if (m_backend == Backend::Postgres && !m_schema.empty())
            serverExec(pgServerUrl(), "DROP SCHEMA " + m_schema + " CASCADE");
        // FORCE closes other sessions still connected to the database, so the drop does not fail
        // on them.
        if (m_backend == Backend::Pooled && !m_database.empty())
            serverExec(pgServerUrl(), "DROP DATABASE " + m_database + " WITH (FORCE)");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

void StoreTest::SetUp()
{
    // FAIL and GTEST_SKIP both return from SetUp, so a case stopped here has no m_place and
    // setUpOnStore never runs.
    if (GetParam() == Backend::Pooled && (pgServerUrl().empty() || pgPooledUrl().empty())) {
        if (underCi())
            FAIL() << "BUDGET_TEST_PG_POOLED_URL is not set; under CI the cases through the pooler must run "
                      "(scripts/pg-test-server starts one beside the server)";
        GTEST_SKIP() << "cases through the pooler skipped: BUDGET_TEST_PG_POOLED_URL is not set "
                        "(eval \"$(scripts/pg-test-server start)\" to run them)";
    }
    if (GetParam() == Backend::Postgres && pgServerUrl().empty()) {
        if (underCi())
            FAIL() << "BUDGET_TEST_PG_URL is not set; under CI the PostgreSQL cases must run "
                      "(start a server with scripts/pg-test-server)";
        GTEST_SKIP() << "PostgreSQL cases skipped: BUDGET_TEST_PG_URL is not set "
                        "(eval \"$(scripts/pg-test-server start)\" to run them)";
    }
    m_place = std::make_unique<LedgerPlace>(GetParam());
    setUpOnStore();
}

std::unique_ptr<store::Ledger> StoreTest::emptyLedger()
{
    return store::openLedger(m_place->url(), store::OpenMode::Create);
}

std::unique_ptr<store::Ledger> StoreTest::demoLedger()
{
    if (GetParam() == Backend::Sqlite) {
        // On SQLite the template is copied onto the ledger file and opened. On PostgreSQL there is
        // no file to copy, so the demo data is built into the fresh schema or database.
        copyDemoLedger(m_place->url());
        return reopen();
    }
    auto ledger = emptyLedger();
    store::buildDemoLedger(*ledger);
    return ledger;
}

std::unique_ptr<store::Ledger> StoreTest::reopen()
{
    // Opens without the Create mode that emptyLedger passes, reaching the ledger already at the
    // place.
    return store::openLedger(m_place->url());
}

}  // namespace storetest
