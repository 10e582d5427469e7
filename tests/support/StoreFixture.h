#pragma once

// Ledgers that a test owns: the demo ledger, built once per process into a
// template file and copied for each test, and fresh places for ledgers on
// SQLite and on the PostgreSQL test server.

#include "store/DemoLedger.h"
#include "store/Ledger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace storetest {

// A ledger on SQLite, on the PostgreSQL test server, or on that server
// through the pooler started beside it (transaction pooling).
enum class Backend { Sqlite, Postgres, Pooled };

std::string backendName(Backend backend);
inline void PrintTo(Backend backend, std::ostream* os)
{
    *os << backendName(backend);
}

// The demo ledger in an SQLite file, built the first time it is asked for
// and removed when the process ends. Tests never open it: each copies it.
const std::filesystem::path& demoLedgerTemplate();
// A copy of the demo ledger at file, a test's own.
void copyDemoLedger(const std::filesystem::path& file);

// The test server's address from BUDGET_TEST_PG_URL, or "" when it is unset.
std::string pgServerUrl();
// The pooler's address from BUDGET_TEST_PG_POOLED_URL, or "" when it is unset.
std::string pgPooledUrl();

// A new, empty place for a ledger, removed again with the object: a file in a
// fresh temporary directory, or a fresh schema in the PostgreSQL test database
// (so that runs and test cases never see each other's data). The directory
// is there for both, for the files a test writes beside its ledger.
class LedgerPlace final {
public:
    explicit LedgerPlace(Backend backend);
    ~LedgerPlace();
    LedgerPlace(const LedgerPlace&) = delete;
    LedgerPlace& operator=(const LedgerPlace&) = delete;

    // The address openLedger takes; every client of the test opens it anew.
    const std::string& url() const { return m_url; }
    const std::filesystem::path& directory() const { return m_directory.path(); }

private:
    Backend m_backend;
    testsupport::TempDir m_directory{"store-test"};
    std::string m_url;
    std::string m_schema;
    std::string m_database;
};

// A fixture for the cases that run on both stores. A PostgreSQL case without
// a server is skipped with a message, except under CI, where it fails.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    // What a fixture sets up on the store, once the place is there: never
    // for a skipped case or after a failure of SetUp.
    virtual void setUpOnStore() {}

    // A new ledger holding the demo data: a copy of the template on SQLite,
    // built anew in the test's own schema on PostgreSQL.
    std::unique_ptr<store::Ledger> demoLedger();
    // A new ledger with only the schema.
    std::unique_ptr<store::Ledger> emptyLedger();
    // Another client of the ledger made last.
    std::unique_ptr<store::Ledger> reopen();

    std::unique_ptr<LedgerPlace> m_place;
};

// A save of one period of an account's budget in the local currency, without
// items: the highest debit of the period at debit, every other limit 0.
store::KeyRecord debitLimitRecord(int account, int period, const std::string& debit);

// Runs statements straight on the ledger's database at url, as an older
// program or an administrator would.
void runSql(Backend backend, const std::string& url, const std::string& sql);
// Runs statements the same way, with the foreign keys the ledger's own
// SQLite connections enforce, and answers the database's refusal: "" when
// they ran.
std::string sqlRefusal(Backend backend, const std::string& url, const std::string& sql);

// The statements that give a ledger of this version the tables a ledger of
// version 3 had: no state or overrun setting of budgets, no mark of an overwrite in the history, no year sums, no
// index of the postings by account, and on
// SQLite the period balances in a table of row ids. Ends with the version
// given in meta.
// The statements that turn a server's history back into a row per period, as
// ledgers of version 10 and before kept it, and mark the ledger as of
// version 10 (on SQLite only the mark).
std::string asVersion10Sql(Backend backend);
std::string asVersion3Sql(Backend backend, int version = 3);

// Whether the ledger's database at url holds an index of that name.
bool hasIndex(Backend backend, const std::string& url, const std::string& name);

std::string backendParamName(const ::testing::TestParamInfo<Backend>& info);

}  // namespace storetest

// Shows figures in failure messages as (original, local).
namespace store {
inline void PrintTo(const Figure& f, std::ostream* os)
{
    *os << "(" << formatCents(f.original) << ", " << formatCents(f.local) << ")";
}
}  // namespace store

// The cases of a suite whose work a pooler in front of the server must not
// change (saves, revisions, imports) run through it as well.
#define INSTANTIATE_ON_ALL_STORES(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                               \
                             ::testing::Values(storetest::Backend::Sqlite, storetest::Backend::Postgres,  \
                                               storetest::Backend::Pooled),                               \
                             storetest::backendParamName)

#define INSTANTIATE_ON_BOTH_STORES(Suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                               \
                             ::testing::Values(storetest::Backend::Sqlite, storetest::Backend::Postgres), \
                             storetest::backendParamName)
