/*
 * Gives each test a fresh place for a ledger. For SQLite this is a file in a new temporary
 * directory. For PostgreSQL it is a new schema on the server named by BUDGET_TEST_PG_URL, also
 * with a temporary directory for side files. StoreTest::SetUp skips or fails the PostgreSQL cases
 * when no server is named, then creates the place. emptyLedger() creates a ledger there and
 * reopen() opens the same URL again. LedgerPlace's destructor drops the schema and removes the
 * directory.
 */
#include "StoreFixture.h"

#include "store/DemoLedger.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace storetest {

namespace {

// Runs one statement on the test server, for making and dropping schemas.
void serverExec(const std::string& url, const std::string& sql)
{
    // Uses a new connection for each statement, and closes it before any error is thrown so the
    // connection never leaks.
    PGconn* conn = PQconnectdb(url.c_str());
    const bool ok = PQstatus(conn) == CONNECTION_OK;
    std::string error = ok ? "" : PQerrorMessage(conn);
    if (ok) {
        // Notices from the server are discarded instead of printed.
        PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(conn, sql.c_str());
        // Only PGRES_COMMAND_OK counts as success, which fits the CREATE and DROP statements sent
        // here.
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    if (!error.empty())
        throw std::runtime_error("test server: " + error);
}

// Combines the process id, a counter per process and a random number below 1000000, e.g.
// "budget_test_4242_3_517006". Parallel test processes and several places in one process therefore
// get different names.
std::string uniqueName(std::string_view prefix)
{
    static std::atomic<int> counter{0};
    std::random_device random;
    return std::string(prefix) + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" +
           std::to_string(random() % 1000000);
}

bool underCi()
{
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts.
    return ci && std::string(ci) == "true";
}

}  // namespace

std::string backendName(Backend backend)
{
    return backend == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

std::string backendParamName(const ::testing::TestParamInfo<Backend>& info)
{
    return backendName(info.param);
}

std::string pgServerUrl()
{
    const char* url = std::getenv("BUDGET_TEST_PG_URL");
    return url ? url : "";
}

LedgerPlace::LedgerPlace(Backend backend) : m_backend(backend)
{
    if (backend == Backend::Sqlite) {
        m_directory = std::filesystem::temp_directory_path() / uniqueName("budget-store-test-");
        std::filesystem::create_directories(m_directory);
        m_url = (m_directory / "ledger.db").string();
        return;
    }
    // PostgreSQL places get a directory too, since tests write files such as CSVs into it.
    m_directory = std::filesystem::temp_directory_path() / uniqueName("budget-store-test-");
    std::filesystem::create_directories(m_directory);
    const std::string server = pgServerUrl();
    m_schema = uniqueName("budget_test_");
    serverExec(server, "CREATE SCHEMA " + m_schema);
    // The ledger's tables go to the first schema of the search path.
    m_url = server + (server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + m_schema;
}

// A failed DROP is reported as a test failure instead of thrown, since throwing from a destructor
// would end the program. remove_all takes an error_code so a leftover directory does not throw
// either.
LedgerPlace::~LedgerPlace()
{
    try {
        if (m_backend == Backend::Postgres && !m_schema.empty())
            serverExec(pgServerUrl(), "DROP SCHEMA " + m_schema + " CASCADE");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::error_code ec;
    std::filesystem::remove_all(m_directory, ec);
}

void StoreTest::SetUp()
{
    if (GetParam() == Backend::Postgres && pgServerUrl().empty()) {
        // Under CI a missing server fails the case; elsewhere the case is skipped. Either way
        // m_place stays empty.
        if (underCi())
            FAIL() << "BUDGET_TEST_PG_URL is not set; under CI the PostgreSQL cases must run "
                      "(start a server with scripts/pg-test-server)";
        GTEST_SKIP() << "PostgreSQL cases skipped: BUDGET_TEST_PG_URL is not set "
                        "(eval \"$(scripts/pg-test-server start)\" to run them)";
    }
    m_place = std::make_unique<LedgerPlace>(GetParam());
}

std::unique_ptr<store::Ledger> StoreTest::emptyLedger()
{
    return store::openLedger(m_place->url(), store::OpenMode::Create);
}

std::unique_ptr<store::Ledger> StoreTest::demoLedger()
{
    auto ledger = emptyLedger();
    store::buildDemoLedger(*ledger);
    return ledger;
}

std::unique_ptr<store::Ledger> StoreTest::reopen()
{
    return store::openLedger(m_place->url());
}

}  // namespace storetest
