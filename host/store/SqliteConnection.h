#pragma once

#include "store/Connection.h"

#include <map>
#include <optional>
#include <utility>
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
    void beginBulkWrite() override;
    void beginRead() override;
    void commit() override;
    void rollback() noexcept override;
    Cents money(const std::string& cell) const override;

private:
    // Opens the file and sets the connection up; notes the write-ahead log.
    void open(bool create);
    void close() noexcept;
    // A connection of a ledger with a write-ahead log notes which files its
    // log and the log's index are. While it is open they stay; another
    // program removes them only when it finds no program holding a lock on
    // the ledger file. That happens when code of this process opens and
    // closes the ledger file by other means (a file dialog reading a file to
    // tell its kind): the system then drops every lock this process holds on
    // it. The connection would go on in a log no other program reads, and
    // a save it reports would be lost. Before each transaction it looks:
    // another log, or none, and it opens the ledger again, without writing
    // the abandoned log into the ledger file.
    void noteLogFiles();
    void keepToTheLedgersLog();
    // Checks foreign keys row by row again after a bulk write ended.
    void checkKeysAgain() noexcept;
    [[noreturn]] void fail(int code, std::string_view doing) const;
    // Throws DatabaseError when a cell of type (not SQLITE_INTEGER) stands in
    // a column declared INTEGER or REAL: a damaged ledger, named by table and
    // column.
    void checkNumberColumn(sqlite3_stmt* statement, int column, int type) const;
    sqlite3_stmt* prepared(std::string_view sql);

    struct FileId {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool operator==(const FileId&) const = default;
    };
    static std::optional<FileId> fileId(const std::string& path);

    std::string m_path;
    sqlite3* m_db = nullptr;
    // The log and its index, for a ledger that keeps a write-ahead log.
    std::optional<std::pair<FileId, FileId>> m_logFiles;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_statements;
    // A bulk write runs: foreign keys are not checked row by row.
    bool m_keysOff = false;
};

}  // namespace store::detail
