#pragma once

#include "store/Amount.h"
#include "store/RetryPolicy.h"
#include "store/StoreError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store::detail {

// A statement parameter. Money is bound in the database's own exact form
// (whole cents in SQLite, NUMERIC in PostgreSQL).
class Param final {
public:
    enum class Kind { Null, Int, Text, Money };

    Param() = default;
    Param(int value) : m_kind(Kind::Int), m_int(value) {}  // NOLINT: plain values convert
    Param(std::int64_t value) : m_kind(Kind::Int), m_int(value) {}
    Param(std::string_view value) : m_kind(Kind::Text), m_text(value) {}
    Param(const std::string& value) : m_kind(Kind::Text), m_text(value) {}
    Param(const char* value) : m_kind(Kind::Text), m_text(value) {}
    static Param money(Cents value)
    {
        Param p;
        p.m_kind = Kind::Money;
        p.m_int = value;
        return p;
    }

    Kind kind() const noexcept { return m_kind; }
    std::int64_t integer() const noexcept { return m_int; }
    const std::string& text() const noexcept { return m_text; }

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_int = 0;
    std::string m_text;
};

// Results come back as text cells (nothing for NULL); the readers below turn
// them into values.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

// A failure reported by the database, with its SQLSTATE where the database has
// one, so that a transaction can tell a conflict to retry from a real error
// (RetryPolicy.h decides which run again).
class DatabaseError final : public StoreError {
public:
    DatabaseError(const std::string& message, std::string sqlState = {})
        : StoreError(ErrorKind::Database, message), m_sqlState(std::move(sqlState))
    {
    }
    const std::string& sqlState() const noexcept { return m_sqlState; }
    // A serialization failure or a deadlock: the transaction may run again.
    bool retryable() const noexcept { return isConflict(m_sqlState); }
    // The connection to the server was lost (or the server is shutting
    // down): what the transaction did is gone unless it had committed.
    bool connectionLost() const noexcept { return isConnectionLost(m_sqlState); }
    // The connection was lost during COMMIT: the transaction may or may not
    // have been applied.
    bool outcomeUnknown() const noexcept { return m_sqlState == kOutcomeUnknown; }

    // SQLSTATE of a connection lost without the server's word, and of a
    // COMMIT whose outcome is unknown.
    static constexpr const char* kConnectionLost = "08006";
    static constexpr const char* kOutcomeUnknown = "08007";

private:
    std::string m_sqlState;
};

// The whole number a database answered as text; anything else is a
// DatabaseError saying what was expected (what: "an item id" ...).
std::int64_t wholeNumber(std::string_view cell, std::string_view what);

enum class Dialect { Sqlite, Postgres };

// One open database connection. Statements use "?" for their parameters;
// each connection turns them into its own form.
class Connection {
public:
    virtual ~Connection() = default;

    virtual Dialect dialect() const noexcept = 0;
    // Runs statements without parameters (schema creation).
    virtual void execScript(std::string_view sql) = 0;
    virtual Rows query(std::string_view sql, std::span<const Param> params) = 0;
    Rows query(std::string_view sql, std::initializer_list<Param> params = {})
    {
        return query(sql, std::span<const Param>(params.begin(), params.size()));
    }
    // Several statements run one after the other, as one query each would
    // run them; answers the rows of each. A database that can send them
    // together (and an open transaction's BEGIN with them) waits for the
    // answers once. Stops at the first that fails.
    struct Statement {
        std::string_view sql;
        std::span<const Param> params;
    };
    virtual std::vector<Rows> queries(std::span<const Statement> statements)
    {
        std::vector<Rows> out;
        out.reserve(statements.size());
        for (const Statement& s : statements)
            out.push_back(query(s.sql, s.params));
        return out;
    }
    // Adds rows to a table by the database's fastest path for many rows:
    // values holds columns.size() parameters per row, row after row. The
    // rows pass every constraint of the table, as an INSERT's do. Here one
    // INSERT per row; a database with a faster path takes it.
    virtual void insertRows(std::string_view table, std::span<const std::string_view> columns,
                            std::span<const Param> values)
    {
        if (columns.empty())
            return;
        std::string sql = "INSERT INTO " + std::string(table) + " (";
        std::string marks;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            sql += (c ? ", " : "") + std::string(columns[c]);
            marks += c ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        for (std::size_t from = 0; from + columns.size() <= values.size(); from += columns.size())
            query(sql, values.subspan(from, columns.size()));
    }
    // A write transaction: in SQLite it takes the write lock at once, so that
    // two writers queue instead of failing halfway.
    virtual void beginWrite() = 0;
    // A write transaction of many rows (an import), whose writer checks what
    // its rows name by itself and once more before the commit
    // (SqlLedger::writeMany): SQLite then leaves out its check of foreign
    // keys row by row until the transaction ends.
    virtual void beginBulkWrite() { beginWrite(); }
    // A read transaction: one consistent view for several statements.
    virtual void beginRead() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // Connects anew after the connection was lost (a server restarted, a
    // standby promoted): the statements prepared before are forgotten. A
    // database that cannot lose its connection refuses.
    virtual void reconnect() { throw DatabaseError("this ledger's database cannot connect again"); }
    // The verifier a server keeps of a role's password (SCRAM-SHA-256),
    // made here so that the password itself never travels; only a server's
    // connection makes one.
    virtual std::string passwordVerifier(std::string_view /*role*/, std::string_view /*password*/)
    {
        throw DatabaseError("this ledger's database keeps no passwords");
    }
    // The cents of a money cell as this database writes it.
    virtual Cents money(const std::string& cell) const = 0;
};

}  // namespace store::detail
