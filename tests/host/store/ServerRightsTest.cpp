// On a server the rights are the server's: a user's role, connected with its
// own password (over TCP, where the test server asks for one, or through the
// pooler), is refused every write its rights do not allow, whether it comes
// from psql or from a client that names another user; the same role gets its
// work done through the store when it holds the right; and the period
// balances stay the sums of their postings whoever writes.
#include "support/StoreFixture.h"

#include "store/Import.h"
#include "store/PgAddress.h"
#include "store/Users.h"
#include "support/TempDir.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace storetest {
namespace {

using store::ErrorKind;
using store::StoreError;

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// host:port of an address "scheme://user@host:port/db?...".
std::string hostPortOf(const std::string& url)
{
    const std::size_t at = url.find('@');
    const std::size_t slash = url.find('/', at);
    return url.substr(at + 1, slash - at - 1);
}

class ServerRightsTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_owner = demoLedger();
        m_year = m_owner->fiscal().currentYear;
        // Roles are the server's, shared by every ledger on it: names of this
        // test's own.
        const std::string tag = testsupport::uniqueName("");
        const std::pair<const char*, std::vector<std::int32_t>> users[] = {
            {"reader", {}},
            {"keeper", {store::kRightMaintainBudgets}},
            {"poster", {store::kRightPost}},
            {"approver", {store::kRightApproveBudgets}},
            {"admin", {store::kRightManageUsers}},
        };
        for (const auto& [kind, rights] : users) {
            const std::string name = std::string(kind) + "_" + tag;
            m_roles[kind] = name;
            store::changeUsers(*m_owner, store::demo::kManager, store::UserChange::Add, name);
            for (const auto right : rights)
                store::changeUsers(*m_owner, store::demo::kManager, store::UserChange::Grant, name, right);
            m_owner->setPassword(store::demo::kManager, name, passwordOf(name));
        }
    }

    static std::string passwordOf(const std::string& role) { return "pw" + role + "x"; }

    // The ledger's address for a role, with its password, where the server
    // or the pooler asks for one.
    std::string urlAs(const std::string& kind)
    {
        const std::string& role = m_roles.at(kind);
        const std::string& place = m_place->url();
        const std::size_t slash = place.find('/', place.find('@'));
        const std::size_t query = place.find('?', slash);
        const std::string database = place.substr(slash + 1, query - slash - 1);
        std::string kept;
        for (std::size_t from = query + 1; from < place.size() + 1;) {
            const std::size_t end = std::min(place.find('&', from), place.size());
            const std::string param = place.substr(from, end - from);
            if (param.rfind("host=", 0) != 0)
                kept += (kept.empty() ? "" : "&") + param;
            from = end + 1;
        }
        const std::string address = GetParam() == Backend::Pooled
                                        ? envOr("BUDGET_TEST_PG_POOLER", hostPortOf(pgPooledUrl()))
                                        : envOr("BUDGET_TEST_PG_TCP", hostPortOf(pgServerUrl()));
        return "postgresql://" + role + ":" + passwordOf(role) + "@" + address + "/" + database + "?" + kept;
    }

    // Runs sql as the role's own connection, straight through libpq: "" when
    // the server took it, else its SQLSTATE and words.
    std::string refusalAs(const std::string& kind, const std::string& sql)
    {
        PGconn* conn = PQconnectdb(store::detail::takePoolSetting(urlAs(kind)).address.c_str());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, sql.c_str());
        std::string refusal;
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            refusal = std::string(state ? state : "?????") + " " + PQerrorMessage(conn);
        }
        PQclear(r);
        PQfinish(conn);
        return refusal;
    }

    std::unique_ptr<store::Ledger> ledgerAs(const std::string& kind) { return store::openLedger(urlAs(kind)); }

    std::unique_ptr<store::Ledger> m_owner;
    std::map<std::string, std::string> m_roles;
    int m_year = 0;
};

// A statement of psql and the roles whose right lets it through; every other
// role is refused by the server.
struct DirectWrite {
    const char* what;
    const char* sql;
    std::vector<std::string> allowed;
};

TEST_P(ServerRightsTest, EachRoleIsRefusedWhatItsRightsDoNotAllow)
{
    const std::string bank = "(SELECT id FROM accounts WHERE number = '1002.02')";
    const std::string sqls[] = {
        "UPDATE budgets SET budget_debit = budget_debit + 1 WHERE account_id = " + bank,
        // A posting without its balances, and balances without a posting.
        "INSERT INTO postings (year, period, account_id, currency_id, side, amount, local_amount, combo_id) "
        "SELECT current_year, 1, " +
            bank + ", 2, 'D', 1, 7.1, (SELECT id FROM item_combos WHERE combo_key = '') FROM fiscal",
        "UPDATE balances SET debit = debit + 1 WHERE account_id = " + bank,
        "UPDATE year_balances SET credit = credit + 1 WHERE account_id = " + bank,
        "INSERT INTO budget_controls (account_id, year, state, changed_by, changed_at, on_exceed, warn_at) SELECT " +
            bank +
            ", current_year, 'approved', session_user, 'now', 'stop', NULL FROM fiscal ON CONFLICT (account_id, year) "
            "DO UPDATE SET state = 'approved', changed_by = session_user",
        "INSERT INTO user_rights (user_id, right_code) SELECT id, " + std::to_string(store::kRightApproveBudgets) +
            " FROM users WHERE name = session_user",
        "DELETE FROM budget_history",
        "UPDATE budget_history SET saved_by = 'someone'",
        "DELETE FROM postings",
        "UPDATE accounts SET name = 'renamed' WHERE id = " + bank,
    };
    const DirectWrite cases[] = {
        {"raise a limit", sqls[0].c_str(), {"keeper"}},
        {"a posting without its balances", sqls[1].c_str(), {}},
        {"a balance without its postings", sqls[2].c_str(), {}},
        {"a year sum without its periods", sqls[3].c_str(), {}},
        {"approve a draft at once", sqls[4].c_str(), {}},
        {"grant oneself approve", sqls[5].c_str(), {"admin"}},
        {"remove the history", sqls[6].c_str(), {}},
        {"rewrite the history", sqls[7].c_str(), {}},
        {"remove postings", sqls[8].c_str(), {}},
        {"rename an account", sqls[9].c_str(), {"admin"}},
    };
    for (const DirectWrite& c : cases)
        for (const auto& [kind, role] : m_roles) {
            const bool allowed = std::find(c.allowed.begin(), c.allowed.end(), kind) != c.allowed.end();
            const std::string refusal = refusalAs(kind, c.sql);
            EXPECT_EQ(refusal.empty(), allowed) << c.what << " as " << kind << ": " << refusal;
            if (!allowed && !refusal.empty()) {
                EXPECT_TRUE(refusal.rfind("42501", 0) == 0 || refusal.rfind("23514", 0) == 0)
                    << c.what << " as " << kind << ": " << refusal;
                EXPECT_EQ(refusal.find("permission denied for"), std::string::npos)
                    << "the ledger's own refusal, not a missing grant: " << refusal;
            }
        }
    // Every role reads.
    for (const auto& [kind, role] : m_roles)
        EXPECT_EQ(refusalAs(kind, "SELECT count(*) FROM postings JOIN balances USING (account_id)"), "") << kind;
    EXPECT_TRUE(m_owner->checkBalances().differences.empty());
}

TEST_P(ServerRightsTest, TheStoreWorksForTheHolderOfTheRightAndSignsWithItsRole)
{
    const int office = m_owner->accountByNumber("6602.03")->id;
    const auto& keeper = m_roles.at("keeper");
    const auto& approver = m_roles.at("approver");
    const auto& poster = m_roles.at("poster");

    // A client that names another user than its role is refused by the
    // server even where the client's own check would let it through.
    auto asKeeper = ledgerAs("keeper");
    const auto forged = [&] {
        asKeeper->changeBudgetState(store::demo::kManager, {office}, 0, store::ApprovalAction::Submit, false);
    };
    EXPECT_THROW(forged(), StoreError);
    EXPECT_EQ(m_owner->budgetControl(office, 0).state, store::BudgetState::Draft);

    store::ControlChange warnAt;
    warnAt.warnAt = 80;
    EXPECT_EQ(asKeeper->setBudgetControl(keeper, office, 0, warnAt).warnAt, 80);
    asKeeper->changeBudgetState(keeper, {office}, 0, store::ApprovalAction::Submit, false);
    auto asApprover = ledgerAs("approver");
    asApprover->changeBudgetState(approver, {office}, 0, store::ApprovalAction::Approve, false);
    EXPECT_EQ(m_owner->budgetControl(office, 0).state, store::BudgetState::Approved);
    EXPECT_EQ(m_owner->budgetControl(office, 0).changedBy, approver);
    // The keeper cannot reopen it, by the store or around it.
    EXPECT_THROW(asKeeper->changeBudgetState(keeper, {office}, 0, store::ApprovalAction::Reopen, false), StoreError);
    EXPECT_NE(refusalAs("keeper", "UPDATE budget_controls SET state = 'draft', changed_by = session_user WHERE "
                                  "account_id = " +
                                      std::to_string(office)),
              "");
    // Nor change an approved budget's limits behind the store's back.
    EXPECT_NE(refusalAs("keeper", "UPDATE budgets SET budget_debit = 1 WHERE account_id = " + std::to_string(office)),
              "");

    // Postings, one and by an import of many: the balances the store writes
    // with them are proven at the COMMIT and pass.
    auto asPoster = ledgerAs("poster");
    const store::Posting one{m_year, 3, office, store::kLocalCurrency, store::Side::Debit, 12345, 12345, {}};
    asPoster->post(poster, one, store::OnExceed::Ignore);
    EXPECT_THROW(ledgerAs("reader")->post(m_roles.at("reader"), one, store::OnExceed::Ignore), StoreError);
    const auto file = m_place->directory() / "postings.csv";
    {
        std::ofstream out(file);
        out << "year,period,account,currency,side,amount,local_amount,items\n";
        for (int i = 0; i < 3000; ++i)
            out << m_year << "," << 1 + i % 12 << "," << (i % 2 ? "6602.03" : "1002.01") << ",RMB,"
                << (i % 3 ? "D" : "C") << "," << 1 + i % 97 << ".25," << 1 + i % 97 << ".25,\n";
    }
    store::ImportFiles files;
    files.postings = file.string();
    store::importLedger(*asPoster, poster, files);
    EXPECT_TRUE(m_owner->checkBalances().differences.empty());
    // What the poster may not do, the server refuses whatever the client says.
    EXPECT_THROW(store::changeUsers(*asPoster, store::demo::kManager, store::UserChange::Grant, poster,
                                    store::kRightMaintainBudgets),
                 StoreError);
    EXPECT_FALSE(m_owner->hasRight(poster, store::kRightMaintainBudgets));
}

TEST_P(ServerRightsTest, UsersAreRolesThatLogInWithTheirPasswordOnly)
{
    // A user's own password, set by a holder of users, and by the user.
    const auto& reader = m_roles.at("reader");
    EXPECT_NO_THROW(ledgerAs("reader")->fiscal());
    auto asReader = ledgerAs("reader");
    asReader->setPassword(reader, reader, "changed");
    const std::string old = urlAs("reader");
    EXPECT_THROW(store::openLedger(old), StoreError);
    // Nobody sets another user's password without the right users, nor the
    // owner's through the ledger.
    EXPECT_THROW(ledgerAs("keeper")->setPassword(m_roles.at("keeper"), m_roles.at("poster"), "x"), StoreError);
    EXPECT_NE(refusalAs("keeper", "SELECT ledger_set_password('" + m_roles.at("poster") + "', 'SCRAM-SHA-256$x')"),
              "");
    // A removed user's role no longer logs in.
    store::changeUsers(*ledgerAs("admin"), m_roles.at("admin"), store::UserChange::Remove, m_roles.at("keeper"));
    EXPECT_THROW(ledgerAs("keeper"), StoreError);
    // A name the server keeps for itself is no user.
    for (const char* name : {"public", "pg_monitor", "PUBLIC"})
        EXPECT_THROW(store::changeUsers(*m_owner, store::demo::kManager, store::UserChange::Add, name), StoreError)
            << name;
}

TEST_P(ServerRightsTest, EveryTableOfTheLedgerIsGuarded)
{
    // A table a later version adds without a guard would be open to every
    // user's role: each takes one for each kind of write, but the marks of
    // writes, which every user writes, and the keys still to prove, which
    // no user's role may touch.
    PGconn* conn = PQconnectdb(store::detail::takePoolSetting(m_place->url()).address.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK);
    PGresult* r = PQexec(conn, "SELECT t.tablename, e.event FROM pg_tables t CROSS JOIN (VALUES ('INSERT'), "
                               "('UPDATE'), ('DELETE')) e (event) WHERE t.schemaname = current_schema() AND "
                               "t.tablename NOT IN ('write_marks', 'balances_to_prove', 'balance_proofs') AND NOT EXISTS (SELECT 1 "
                               "FROM information_schema.triggers g WHERE g.event_object_schema = t.schemaname AND "
                               "g.event_object_table = t.tablename AND g.event_manipulation = e.event AND "
                               "g.trigger_name LIKE '%_guard') ORDER BY 1, 2");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(conn);
    for (int i = 0; i < PQntuples(r); ++i)
        ADD_FAILURE() << PQgetvalue(r, i, 0) << " takes " << PQgetvalue(r, i, 1) << " without a guard";
    PQclear(r);
    PQfinish(conn);
    EXPECT_NE(refusalAs("admin", "INSERT INTO balances_to_prove VALUES (1, 1, 1, 1, 1, 1)"), "");
    EXPECT_NE(refusalAs("admin", "DELETE FROM balance_proofs"), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerRightsTest, ::testing::Values(Backend::Postgres, Backend::Pooled),
                         backendParamName);

}  // namespace
}  // namespace storetest
