// A server connection's statements sent together, as a save sends its reads:
// they run inside the open transaction, in the order given; a failure stops
// what follows it and leaves the connection fit for the next transaction.
// Directly and through the pooler, where they go one by one.
#include "support/StoreFixture.h"

#include "store/PgConnection.h"

#include <functional>
#include <memory>

namespace storetest {
namespace {

using store::detail::Connection;
using store::detail::DatabaseError;
using store::detail::Param;
using store::detail::PgConnection;

class PgStatementsTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_db = std::make_unique<PgConnection>(m_place->url());
        m_db->execScript("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)");
    }

    std::string count() { return m_db->query("SELECT COUNT(*) FROM notes", {}).at(0).at(0).value_or("NULL"); }

    // The SQLSTATE of the failure of work, or "" when it went through.
    template <class Work>
    std::string failure(Work&& work)
    {
        try {
            work();
        } catch (const DatabaseError& e) {
            return e.sqlState();
        }
        return {};
    }

    std::unique_ptr<PgConnection> m_db;
};

constexpr std::string_view kInsert = "INSERT INTO notes (id, text) VALUES (?, ?)";

// Statements sent together run in order inside the transaction: the last
// one counts the rows the first two added, and a rollback takes them back.
TEST_P(PgStatementsTest, StatementsSentTogetherRunInOrderInsideTheTransaction)
{
    const Param first[] = {1, "first"};
    const Param second[] = {2, "second"};
    const Param none[1] = {};
    const Connection::Statement batch[] = {{kInsert, first},
                                           {kInsert, second},
                                           {"SELECT COUNT(*) FROM notes", {none, 0}}};
    for (const bool commit : {false, true}) {
        m_db->beginWrite();
        const auto answers = m_db->queries(batch);
        ASSERT_EQ(answers.size(), 3U);
        EXPECT_TRUE(answers[0].empty() && answers[1].empty());
        EXPECT_EQ(answers[2].at(0).at(0), "2") << "the count runs after both rows were added";
        if (commit)
            m_db->commit();
        else
            m_db->rollback();
        EXPECT_EQ(count(), commit ? "2" : "0") << (commit ? "committed" : "rolled back");
    }
}

// A statement that fails stops those after it; the transaction is rolled
// back whole and the same connection goes on, whether the failure came in a
// group of statements or as the first statement of a transaction.
TEST_P(PgStatementsTest, AFailureStopsWhatFollowsAndTheConnectionGoesOn)
{
    const Param five[] = {5, "five"};
    const Param six[] = {6, "six"};
    const Connection::Statement twice[] = {{kInsert, five}, {kInsert, five}, {kInsert, six}};
    const struct {
        const char* what;
        std::function<void(PgConnection&)> work;
        const char* state;
    } cases[] = {
        {"a key given twice in a group", [&](PgConnection& db) { db.queries(twice); }, "23505"},
        {"a division by zero first in the transaction", [](PgConnection& db) { db.query("SELECT 1 / 0", {}); },
         "22012"},
        {"a statement the server cannot read, first in the transaction",
         [](PgConnection& db) { db.query("SELEC 1", {}); }, "42601"},
    };
    for (const auto& c : cases) {
        m_db->beginWrite();
        EXPECT_EQ(failure([&] { c.work(*m_db); }), c.state) << c.what;
        m_db->rollback();
        EXPECT_EQ(count(), "0") << c.what << ": nothing of it stayed";

        m_db->beginWrite();
        m_db->query(kInsert, six);
        m_db->commit();
        EXPECT_EQ(count(), "1") << c.what << ": the next transaction on the same connection";
        m_db->execScript("DELETE FROM notes");
    }
}

// A transaction without statements ends, and a script runs inside the
// transaction.
TEST_P(PgStatementsTest, ATransactionWithoutStatementsAndAScriptInOne)
{
    m_db->beginWrite();
    m_db->commit();
    m_db->beginRead();
    m_db->rollback();
    EXPECT_EQ(count(), "0");

    m_db->beginWrite();
    m_db->execScript("INSERT INTO notes (id, text) VALUES (7, 'seven')");
    m_db->rollback();
    EXPECT_EQ(count(), "0") << "the script ran inside the transaction";
}

INSTANTIATE_TEST_SUITE_P(Servers, PgStatementsTest,
                         ::testing::Values(storetest::Backend::Postgres, storetest::Backend::Pooled),
                         storetest::backendParamName);

}  // namespace
}  // namespace storetest
