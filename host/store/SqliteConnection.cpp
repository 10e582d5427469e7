#include "store/SqliteConnection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace store::detail {

namespace {

// How long a writer waits for another program's write to finish before it
// reports the ledger busy.
constexpr int kBusyTimeoutMs = 30000;

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, bool create) : m_path(path)
{
    std::error_code ec;
    if (!create && !std::filesystem::exists(path, ec))
        throw StoreError(ErrorKind::NotFound, "the ledger file " + path + " does not exist");
    open(create);
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(bool create)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError(ErrorKind::Database, "cannot open the ledger file " + m_path + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    execScript("PRAGMA foreign_keys = ON;");
    m_keysOff = false;
    // A new ledger keeps a write-ahead log: a save then costs one flush of
    // the log instead of a rollback journal's several, readers never wait for
    // a writer, and a commit is as durable as before (synchronous stays
    // FULL). Existing ledgers keep the journal they were made with.
    if (create)
        execScript("PRAGMA journal_mode = WAL;");
    noteLogFiles();
}

void SqliteConnection::close() noexcept
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_logFiles.reset();
}

std::optional<SqliteConnection::FileId> SqliteConnection::fileId(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

void SqliteConnection::noteLogFiles()
{
    m_logFiles.reset();
    const Rows mode = query("PRAGMA journal_mode", {});
    if (mode.empty() || mode.front().empty() || mode.front().front() != std::optional<std::string>("wal"))
        return;
    // The first read opens the log and its index.
    query("SELECT count(*) FROM sqlite_master", {});
    const auto log = fileId(m_path + "-wal");
    const auto index = fileId(m_path + "-shm");
    if (log && index)
        m_logFiles.emplace(*log, *index);
}

void SqliteConnection::keepToTheLedgersLog()
{
    if (!m_logFiles || !sqlite3_get_autocommit(m_db))
        return;
    if (fileId(m_path + "-wal") == m_logFiles->first && fileId(m_path + "-shm") == m_logFiles->second)
        return;
    // What this connection wrote to the abandoned log after it was removed
    // never reached the ledger; copying it into the ledger file now could
    // overwrite what other programs wrote since.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    open(false);
}

void SqliteConnection::fail(int code, std::string_view doing) const
{
    std::string message = "the ledger file " + m_path;
    const int primary = code & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        message += " is damaged or not a ledger database";
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        message += " is busy: another program is writing to it";
    else if (primary == SQLITE_READONLY)
        message += " is read-only: nothing can be written to it";
    else
        message += " refused " + std::string(doing);
    message += " (";
    message += sqlite3_errmsg(m_db);
    message += ")";
    throw DatabaseError(message, std::to_string(code));
}

void SqliteConnection::execScript(std::string_view sql)
{
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        fail(rc, "a statement");
}

sqlite3_stmt* SqliteConnection::prepared(std::string_view sql)
{
    if (const auto it = m_statements.find(sql); it != m_statements.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    // The statements are the ledger's own: one that does not compile meets
    // a ledger whose tables were dropped or changed.
    if (rc == SQLITE_ERROR)
        throw DatabaseError("the ledger file " + m_path + " is damaged: its tables do not match a ledger (" +
                                sqlite3_errmsg(m_db) + ")",
                            std::to_string(rc));
    if (rc != SQLITE_OK)
        fail(rc, "a statement");
    m_statements.emplace(std::string(sql), statement);
    return statement;
}

Rows SqliteConnection::query(std::string_view sql, std::span<const Param> params)
{
    sqlite3_stmt* statement = prepared(sql);
    // Whatever happens below, the statement goes back to its ready state.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{statement};

    int index = 1;
    for (const Param& p : params) {
        int rc = SQLITE_OK;
        switch (p.kind()) {
        case Param::Kind::Null:
            rc = sqlite3_bind_null(statement, index);
            break;
        case Param::Kind::Int:
        case Param::Kind::Money:
            rc = sqlite3_bind_int64(statement, index, p.integer());
            break;
        case Param::Kind::Text:
            // The text stays where it is until the statement is reset
            // below, so SQLite need not copy it.
            rc = sqlite3_bind_text(statement, index, p.text().data(), static_cast<int>(p.text().size()),
                                   SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            fail(rc, "a value");
        ++index;
    }

    Rows rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_ERROR && std::string_view(sqlite3_errmsg(m_db)) == "integer overflow")
            throw DatabaseError("the ledger file " + m_path +
                                    " holds amounts whose sum exceeds the largest amount the ledger can show "
                                    "(92233720368547758.07)",
                                std::to_string(rc));
        if (rc != SQLITE_ROW)
            fail(rc, "a statement");
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(statement, c);
            if (type == SQLITE_NULL) {
                row.emplace_back();
            } else {
                if (type != SQLITE_INTEGER)
                    checkNumberColumn(statement, c, type);
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Statements of kRowsPerInsert rows, the rest in halves (256, 128 ... 1), so
// that a few statements are ever prepared for them: a statement's own cost
// once for many rows.
void SqliteConnection::insertRows(std::string_view table, std::span<const std::string_view> columns,
                                  std::span<const Param> values)
{
    constexpr std::size_t kRowsPerInsert = 512;
    const std::size_t width = columns.size();
    if (width == 0)
        return;
    std::string head = "INSERT INTO " + std::string(table) + " (";
    std::string row = "(";
    for (std::size_t c = 0; c < width; ++c) {
        head += (c ? ", " : "") + std::string(columns[c]);
        row += c ? ", ?" : "?";
    }
    head += ") VALUES ";
    row += ")";
    const std::size_t rows = values.size() / width;
    std::size_t from = 0;
    for (std::size_t size = kRowsPerInsert; size > 0; size /= 2) {
        if (rows - from < size)
            continue;
        std::string sql = head;
        for (std::size_t r = 0; r < size; ++r)
            sql += (r ? ", " : "") + row;
        for (; rows - from >= size; from += size)
            query(sql, values.subspan(from * width, size * width));
    }
}

void SqliteConnection::beginWrite()
{
    checkKeysAgain();
    keepToTheLedgersLog();
    execScript("BEGIN IMMEDIATE");
}

void SqliteConnection::beginBulkWrite()
{
    keepToTheLedgersLog();
    // The setting holds outside a transaction only.
    execScript("PRAGMA foreign_keys = OFF");
    m_keysOff = true;
    try {
        execScript("BEGIN IMMEDIATE");
    } catch (...) {
        checkKeysAgain();
        throw;
    }
}

void SqliteConnection::checkKeysAgain() noexcept
{
    if (!m_keysOff || !sqlite3_get_autocommit(m_db))
        return;
    if (sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_keysOff = false;
}

void SqliteConnection::beginRead()
{
    checkKeysAgain();
    keepToTheLedgersLog();
    execScript("BEGIN");
}

void SqliteConnection::commit()
{
    execScript("COMMIT");
    checkKeysAgain();
}

void SqliteConnection::rollback() noexcept
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    checkKeysAgain();
}

void SqliteConnection::checkNumberColumn(sqlite3_stmt* statement, int column, int type) const
{
    // A table of the ledger holds its declared types (STRICT); a table
    // rebuilt by other means may hold text where a number belongs.
    const char* declared = sqlite3_column_decltype(statement, column);
    if (!declared)
        return;
    const std::string_view decl(declared);
    const bool integer = decl.find("INT") != std::string_view::npos;
    const bool real = decl == "REAL";
    if (!(integer && type != SQLITE_INTEGER) && !(real && type != SQLITE_FLOAT))
        return;
    const char* table = sqlite3_column_table_name(statement, column);
    const char* name = sqlite3_column_origin_name(statement, column);
    std::string value(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                      static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    constexpr std::size_t kShown = 40;
    if (value.size() > kShown)
        value = value.substr(0, kShown) + "...";
    throw DatabaseError("the ledger file " + m_path + " is damaged: table " + (table ? table : "?") + ", column " +
                        (name ? name : "?") + " holds \"" + value + "\" where " +
                        (integer ? "a whole number" : "a number") + " belongs");
}

Cents SqliteConnection::money(const std::string& cell) const
{
    return wholeNumber(cell, "an amount in cents");
}

}  // namespace store::detail
