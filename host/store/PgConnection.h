#pragma once

#include "store/Connection.h"
#include "store/RetryPolicy.h"

#include <map>
#include <span>
#include <string>
#include <vector>

struct pg_conn;

namespace store::detail {

// How long a connection waits for the server when neither the address
// (connect_timeout) nor the environment (PGCONNECT_TIMEOUT) says.
inline constexpr int kDefaultConnectTimeoutSeconds = 10;

// A connection to a PostgreSQL ledger through libpq. Statements are prepared
// on the server once per connection; behind a pooler (the address says
// "pooled=1") each is sent with its parameters as one unnamed statement.
//
// An address of several hosts (a primary and its standby: "host=a,b" or
// "postgresql://a,b/db") connects to the one that takes writes
// (target_session_attrs=read-write, unless the address says otherwise), so
// that it finds whichever is the primary now. A statement that finds the connection lost
// outside a transaction is a plain read run again on a new connection; in a
// transaction the failure says so (DatabaseError::connectionLost), and a
// COMMIT that loses it says that its outcome is unknown (RetryPolicy.h says
// what runs again).
class PgConnection final : public Connection {
public:
    // url: a libpq URI or key=value connection string. A malformed one, or
    // one whose password libpq would not read as one, is refused before any
    // connection is made; no message shows the password.
    explicit PgConnection(const std::string& url);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    Dialect dialect() const noexcept override { return Dialect::Postgres; }
    void execScript(std::string_view sql) override;
    Rows query(std::string_view sql, std::span<const Param> params) override;
    std::vector<Rows> queries(std::span<const Statement> statements) override;
    void insertRows(std::string_view table, std::span<const std::string_view> columns,
                    std::span<const Param> values) override;
    void beginWrite() override;
    void beginRead() override;
    void commit() override;
    void rollback() noexcept override;
    Cents money(const std::string& cell) const override;
    void reconnect() override;
    std::string passwordVerifier(std::string_view role, std::string_view password) override;

    bool pooled() const noexcept { return m_pooled; }

private:
    // Opens m_conn, or throws with libpq's words.
    void connect();
    Rows run(std::string_view sql, std::span<const Param> params);
    // The name of a statement prepared on this connection (preparing it
    // the first time), or behind a pooler its text with numbered
    // placeholders.
    const std::string& statementFor(std::string_view sql, std::size_t paramCount);
    // Begins a transaction. Directly connected, the BEGIN is held and goes
    // to the server with the transaction's first statements, in their round
    // trip; behind a pooler it runs at once. Either way a connection found
    // lost before the transaction began is made again once.
    void begin(const char* statement);
    // Sends a held BEGIN with statements, in one round trip, and answers the
    // statements' rows. A connection lost on the way is made again and the
    // trip sent once more: the server ended the transaction with the
    // connection, so nothing of it was kept.
    std::vector<Rows> beginWith(std::span<const Statement> statements);
    // Sends statements in one pipeline, after begin (a held BEGIN, which
    // is then no longer held) when there is one, and answers their rows.
    std::vector<Rows> together(std::span<const Statement> statements, const char* begin);
    // Sends a held BEGIN on its own, before what cannot travel with it.
    void sendHeldBegin();
    // Runs a BEGIN on its own; a connection found lost before the
    // transaction began is made again once.
    void runBegin(const char* statement);
    // Runs a script as it stands, without a held BEGIN.
    void exec(std::string_view sql);

    std::string m_url;  // as libpq takes it: without "pooled"
    std::string m_displayUrl;
    std::vector<std::string> m_secrets;
    bool m_pooled = false;
    bool m_severalHosts = false;
    pg_conn* m_conn = nullptr;
    // A transaction begun here is open: told by this connection itself, since
    // libpq no longer knows once the connection broke (the server may close
    // it right after it answered a COMMIT).
    bool m_transactionOpen = false;
    // The BEGIN of the open transaction while nothing of it has been sent.
    const char* m_heldBegin = nullptr;
    // text -> prepared name (pooled: text -> numbered text, never prepared)
    std::map<std::string, std::string, std::less<>> m_statements;
};

// "?" placeholders to "$1", "$2" ..., leaving quoted text alone.
std::string numberPlaceholders(std::string_view sql);

}  // namespace store::detail
