#pragma once

#include "store/Connection.h"

#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace store::detail {

// A connection to one SQLite ledger file. Statements are prepared once and
// kept for the life of the connection.
class SqliteConnection final : public Connection {
public:
    // create: make the file when it is missing; otherwise a missing file is a
    // StoreError (NotFound).
    SqliteConnection(const std::string& path, bool create);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const noexcept override { return Dialect::Sqlite; }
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
    [[noreturn]] void fail(int code, std::string_view doing) const;
    // Throws DatabaseError when a cell of type (not SQLITE_INTEGER) stands in
    // a column declared INTEGER or REAL: a damaged ledger, named by table and
    // column.
    void checkNumberColumn(sqlite3_stmt* statement, int column, int type) const;
    sqlite3_stmt* prepared(std::string_view sql);

    std::string m_path;
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_statements;
};

}  // namespace store::detail
