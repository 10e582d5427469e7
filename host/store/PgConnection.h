#pragma once

#include "store/Connection.h"

#include <map>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store::detail {

// How long a connection waits for the server when neither the address
// (connect_timeout) nor the environment (PGCONNECT_TIMEOUT) says.
inline constexpr int kDefaultConnectTimeoutSeconds = 10;

// A connection to a PostgreSQL ledger through libpq. Statements are prepared
// on the server once per connection.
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
    void insertRows(std::string_view table, std::span<const std::string_view> columns,
                    std::span<const Param> values) override;
    void beginWrite() override;
    void beginRead() override;
    void commit() override;
    void rollback() noexcept override;
    Cents money(const std::string& cell) const override;

private:
    void sendPendingBegin();
    pg_result* beginAndRun(const std::string& name, const std::vector<const char*>& values);

    std::string m_displayUrl;
    pg_conn* m_conn = nullptr;
    std::map<std::string, std::string, std::less<>> m_statements;  // text -> prepared name
    std::string m_pendingBegin;  // the start of a transaction not yet sent
};

// "?" placeholders to "$1", "$2" ..., leaving quoted text alone.
std::string numberPlaceholders(std::string_view sql);

}  // namespace store::detail
