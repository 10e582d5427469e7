/*
 * Runs the ledger's SQL on PostgreSQL through libpq. The constructor reads the address for
 * passwords, the "pooled" setting and several hosts, and connect opens the session; reconnect
 * rebuilds it after a loss and forgets prepared statements and transaction state. Statements
 * written with '?' are numbered and, unless pooled, prepared once per connection under generated
 * names. A BEGIN from beginWrite or beginRead is held and sent in one pipeline with the
 * transaction's first statements, so the later calls (commit, rollback, sendHeldBegin) must settle
 * it. Errors become DatabaseError with secrets hidden, and a lost connection is tagged
 * kConnectionLost, which query, beginWith and runBegin test before their single retry.
 */
#include "store/PgConnection.h"

#include "store/Ledger.h"
#include "store/PgAddress.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace store::detail {

namespace {

// Lets a Result free its PGresult on every way out, including the throws of failWith.
struct ResultDeleter {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string trimmed(std::string text)
{
    // libpq messages end in a newline; stripping it keeps them readable inside a longer message.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Server notices ("table already exists, skipping" and the like) are not for
// the user; without this libpq prints them on standard error.
void ignoreNotice(void*, const char*) {}

}  // namespace

// Rewrites each '?' outside single or double quotes as $1, $2, ... in order: "SELECT ? WHERE a =
// '?' AND b = ?" becomes "SELECT $1 WHERE a = '?' AND b = $2". A doubled quote inside a literal
// closes and at once reopens it, so the text stays quoted.
std::string numberPlaceholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    char quote = 0;
    for (const char c : sql) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out.push_back(c);
        } else if (c == '\'' || c == '"') {
            quote = c;
            out.push_back(c);
        } else if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

PgConnection::PgConnection(const std::string& url)
{
    const AddressSecrets address = inspectAddress(url);
    m_displayUrl = address.shown;
    m_secrets = address.secrets;
    const auto hidden = [&](const std::string& message) { return hideSecrets(trimmed(message), m_secrets); };
    if (address.misread)
        throw StoreError(ErrorKind::Invalid,
                         "the PostgreSQL address " + m_displayUrl +
                             " holds a password that libpq would not read as one: percent-encode the characters "
                             "/ ? # @ : in it (\"/\" as %2F) and write the parameter \"password\" in lower case, or "
                             "better keep the password out of the address, in ~/.pgpass or PGPASSWORD");
    // "pooled" is taken out before libpq parses the address, because PQconninfoParse rejects
    // keywords it does not know.
    const PoolSetting pool = takePoolSetting(url);
    if (pool.malformed)
        throw StoreError(ErrorKind::Invalid, "the PostgreSQL address " + m_displayUrl +
                                                 " says \"pooled\" with a value other than 1 or 0 (true or false)");
    m_url = pool.address;
    m_pooled = pool.pooled;
    {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(m_url.c_str(), &error);
        // A null result with no error text is how PQconninfoParse reports that memory ran out.
        const std::string why = error ? error : "out of memory";
        if (error)
            PQfreemem(error);
        if (!options)
            throw StoreError(ErrorKind::Invalid,
                             "the PostgreSQL address " + m_displayUrl + " is malformed: " + hidden(why));
        // A comma in host or hostaddr means several hosts; connect then asks for the one that
        // takes writes.
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if ((std::string_view(o->keyword) == "host" || std::string_view(o->keyword) == "hostaddr") && o->val &&
                std::string_view(o->val).find(',') != std::string_view::npos)
                m_severalHosts = true;
        PQconninfoFree(options);
    }
    connect();
}

void PgConnection::connect()
{
    const auto hidden = [&](const std::string& message) { return hideSecrets(trimmed(message), m_secrets); };
    // A server that accepts the connection but never answers (stopped,
    // frozen, behind a dropping firewall) would hold every command forever:
    // without connect_timeout in the address or PGCONNECT_TIMEOUT, a default
    // applies. Settings named before "dbname" yield to those of the address.
    const char* envTimeout = std::getenv("PGCONNECT_TIMEOUT");
    // An empty PGCONNECT_TIMEOUT counts as unset, so the default applies.
    const bool ownTimeout = !(envTimeout && *envTimeout);
    const std::string timeout = std::to_string(kDefaultConnectTimeoutSeconds);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    if (ownTimeout) {
        keywords.push_back("connect_timeout");
        values.push_back(timeout.c_str());
    }
    // An address of several hosts (a primary and its standby) connects to
    // the one that takes writes, unless it or the environment says otherwise.
    const char* envAttrs = std::getenv("PGTARGETSESSIONATTRS");
    if (m_severalHosts && !(envAttrs && *envAttrs)) {
        keywords.push_back("target_session_attrs");
        values.push_back("read-write");
    }
    // With expand_dbname set to 1, libpq reads the whole address from this dbname value.
    keywords.insert(keywords.end(), {"dbname", nullptr});
    values.insert(values.end(), {m_url.c_str(), nullptr});
    m_conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!m_conn)
        throw DatabaseError("cannot connect to the PostgreSQL ledger at " + m_displayUrl + ": out of memory",
                            DatabaseError::kConnectionLost);
    // A failed PGconn must still be freed; m_conn goes back to null so that later calls see the
    // connection as lost.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = hidden(PQerrorMessage(m_conn));
        // libpq's own text for this case contains "timeout expired"; it is wrapped with the way to
        // change the wait and the default number of seconds.
        if (message.find("timeout expired") != std::string::npos)
            message = "the server did not answer in time (" + message +
                      "; connect_timeout in the address or PGCONNECT_TIMEOUT sets the seconds to wait, " + timeout +
                      " by default)";
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DatabaseError("cannot connect to the PostgreSQL ledger at " + m_displayUrl + ": " + message,
                            DatabaseError::kConnectionLost);
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    // Parameters and rows travel as text, so the session must use UTF-8; a refused encoding closes
    // the connection again.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw StoreError(ErrorKind::Database, "the PostgreSQL ledger at " + m_displayUrl + " does not speak UTF-8");
    }
}

// Builds the SCRAM-SHA-256 verifier of a role's password on the client, connecting first if the
// connection is closed. The error message hides this password, not the address's secrets.
std::string PgConnection::passwordVerifier(std::string_view role, std::string_view password)
{
    if (!m_conn)
        connect();
    const std::string r(role);
    const std::string p(password);
    char* made = PQencryptPasswordConn(m_conn, p.c_str(), r.c_str(), "scram-sha-256");
    if (!made)
        throw DatabaseError("no SCRAM verifier could be made for role " + r + ": " +
                            hideSecrets(trimmed(PQerrorMessage(m_conn)), {p}));
    std::string verifier(made);
    PQfreemem(made);
    return verifier;
}

// Drops the old connection with everything tied to it: prepared names, the open transaction and a
// held BEGIN, none of which exist on a new session. It then calls connect until it succeeds, and
// throws the last error once the next pause would reach the deadline set by reconnectTime.
void PgConnection::reconnect()
{
    using Clock = std::chrono::steady_clock;
    const std::chrono::seconds seconds = reconnectTime();
    const auto deadline = Clock::now() + seconds;
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_statements.clear();
    m_transactionOpen = false;
    m_heldBegin = nullptr;
    Pauses pauses(kReconnectPauses);
    while (true) {
        try {
            connect();
            return;
        } catch (const DatabaseError& e) {
            const auto pause = pauses.next();
            if (Clock::now() + pause >= deadline)
                throw DatabaseError(std::string(e.what()) + " (tried again for " + std::to_string(seconds.count()) +
                                        " seconds after the connection was lost)",
                                    DatabaseError::kConnectionLost);
            std::this_thread::sleep_for(pause);
        }
    }
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

namespace {

// Builds the DatabaseError of a failed command from the result's SQLSTATE and message, or from the
// connection's message when there is none. A connection no longer OK marks the error as lost, with
// kConnectionLost as its state if the server gave none; the retrying callers test exactly that.
[[noreturn]] void failWith(PGconn* conn, const PGresult* result, const std::string& where)
{
    std::string state;
    std::string message;
    if (result) {
        if (const char* s = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            state = s;
        message = trimmed(PQresultErrorMessage(result));
    }
    if (message.empty())
        message = trimmed(PQerrorMessage(conn));
    if (PQstatus(conn) != CONNECTION_OK) {
        message = "the connection was lost (" + message + ")";
        if (state.empty())
            state = DatabaseError::kConnectionLost;
    }
    throw DatabaseError("the PostgreSQL ledger at " + where + " refused a statement: " + message, state);
}

}  // namespace

// exec runs outside the pipeline, so a held BEGIN must go first for the script to run inside the
// transaction.
void PgConnection::execScript(std::string_view sql)
{
    sendHeldBegin();
    exec(sql);
}

void PgConnection::exec(std::string_view sql)
{
    if (!m_conn)
        throw DatabaseError("the connection to the PostgreSQL ledger at " + m_displayUrl + " was lost",
                            DatabaseError::kConnectionLost);
    // PQexec uses the simple query protocol, so sql may hold several statements separated by
    // semicolons but no parameters. A null result counts as a fatal error.
    const Result result(PQexec(m_conn, std::string(sql).c_str()));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failWith(m_conn, result.get(), m_displayUrl);
}

namespace {

// A statement that only reads, so that running it again changes nothing.
bool onlyReads(std::string_view sql)
{
    while (!sql.empty() && (sql.front() == ' ' || sql.front() == '\n'))
        sql.remove_prefix(1);
    // " FOR " excludes locking reads such as SELECT ... FOR UPDATE. A statement not starting with
    // "SELECT " (lower case, WITH) is not counted as a read, so it is never retried.
    return sql.substr(0, 7) == "SELECT " && sql.find(" FOR ") == std::string_view::npos;
}

}  // namespace

namespace {

// The texts of statement parameters, as libpq takes them.
struct Values {
    std::vector<std::string> texts;
    // pointers[i] points into texts[i], or is null for a NULL parameter. Moving Values hands over
    // the vectors' buffers, so the pointers stay valid.
    std::vector<const char*> pointers;
};

Values valuesOf(std::span<const Param> params)
{
    // Each slot starts as a null pointer, which libpq sends as SQL NULL; the Null case leaves it
    // so.
    Values v{std::vector<std::string>(params.size()), std::vector<const char*>(params.size(), nullptr)};
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        switch (p.kind()) {
        case Param::Kind::Null:
            continue;
        case Param::Kind::Int:
            v.texts[i] = std::to_string(p.integer());
            break;
        case Param::Kind::Money:
            v.texts[i] = formatCents(p.integer());
            break;
        case Param::Kind::Text:
            v.texts[i] = p.text();
            break;
        }
        v.pointers[i] = v.texts[i].c_str();
    }
    return v;
}

Rows rowsOf(const PGresult* result)
{
    Rows rows;
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            // PQgetvalue returns an empty string for a NULL, so PQgetisnull is asked first to keep
            // NULL apart from ''.
            if (PQgetisnull(result, r, c))
                row.emplace_back();
            else
                row.emplace_back(
                    std::string(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A statement to send: its prepared name (or, behind a pooler, its text)
// and its parameters.
struct Outgoing {
    // Both point into storage that the caller keeps alive until pipelined returns.
    const std::string* statement;
    const Values* values;
};

[[noreturn]] void lostIn(const std::string& where, const std::string& why)
{
    throw DatabaseError("the PostgreSQL ledger at " + where + " refused a statement: the connection was lost (" + why +
                            ")",
                        DatabaseError::kConnectionLost);
}

// Statements sent together in libpq's pipeline mode and answered in one
// round trip: a result per statement, each checked; the first that failed
// throws its DatabaseError. A connection that falls out of step with the server is
// closed (conn becomes null), so that it is made anew.
std::vector<Result> pipelined(PGconn*& conn, const std::string& where, std::span<const Outgoing> statements,
                              bool prepared)
{
    // Entering pipeline mode fails when the connection is busy or lost; failWith reports it with
    // the connection's message.
    if (PQenterPipelineMode(conn) != 1)
        failWith(conn, nullptr, where);
    bool sent = true;
    for (const Outgoing& o : statements) {
        const int count = static_cast<int>(o.values->pointers.size());
        // Once one send fails, the rest are skipped by the short-circuit, and the failure is
        // reported below with the connection's message.
        sent = sent && (prepared ? PQsendQueryPrepared(conn, o.statement->c_str(), count, o.values->pointers.data(),
                                                       nullptr, nullptr, 0)
                                 : PQsendQueryParams(conn, o.statement->c_str(), count, nullptr,
                                                     o.values->pointers.data(), nullptr, nullptr, 0)) == 1;
    }
    // PQpipelineSync marks the end of the batch and flushes it; the server answers up to this
    // point.
    sent = sent && PQpipelineSync(conn) == 1;
    std::vector<Result> results(statements.size());
    bool answered = sent && PQstatus(conn) == CONNECTION_OK;
    for (std::size_t i = 0; answered && i < results.size(); ++i) {
        // Each statement yields its result and then a null that ends it; the inner loop reads up
        // to that null, so the next PQgetResult starts the next statement. After an error the
        // server skips the rest up to the sync, and those statements come back as
        // PGRES_PIPELINE_ABORTED.
        results[i].reset(PQgetResult(conn));
        answered = results[i] != nullptr;
        // The end of this statement's results.
        while (PGresult* more = PQgetResult(conn))
            PQclear(more);
    }
    if (answered && PQstatus(conn) == CONNECTION_OK) {
        const Result sync(PQgetResult(conn));
        // The last answer must be the sync's; anything else means results no longer match
        // statements, and the connection cannot be reused.
        if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(conn) != 1) {
            PQfinish(conn);
            conn = nullptr;
            lostIn(where, "its answers came out of order");
        }
    } else {
        const std::string why = trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        conn = nullptr;
        lostIn(where, why);
    }
    for (const Result& r : results) {
        const auto status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failWith(conn, r.get(), where);
    }
    return results;
}

}  // namespace

// A lost connection met by a plain read outside a transaction is retried once on a new connection;
// any other error, or a second loss, reaches the caller.
Rows PgConnection::query(std::string_view sql, std::span<const Param> params)
{
    // Read before run, because a failed attempt may already have reset it.
    const bool outsideTransaction = !m_transactionOpen;
    try {
        return run(sql, params);
    } catch (const DatabaseError& e) {
        // A read of its own, outside a transaction, on a connection found
        // lost: nothing was changed, so it runs again on a new one.
        if (!(e.connectionLost() && outsideTransaction && onlyReads(sql)))
            throw;
    }
    reconnect();
    return run(sql, params);
}

// Behind a pooler the map keeps the numbered text, sent each time with PQexecParams. Otherwise the
// first use prepares the SQL under the next name (s1, s2, ...) and later uses send only that name.
// Names count the map's size, so they restart at s1 after reconnect clears the map, as the new
// session has no prepared statements.
const std::string& PgConnection::statementFor(std::string_view sql, std::size_t paramCount)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end() && m_pooled) {
        it = m_statements.emplace(std::string(sql), numberPlaceholders(sql)).first;
    } else if (it == m_statements.end()) {
        const std::string name = "s" + std::to_string(m_statements.size() + 1);
        const Result prepared(
            PQprepare(m_conn, name.c_str(), numberPlaceholders(sql).c_str(), static_cast<int>(paramCount), nullptr));
        // A failed prepare throws before the name is stored, so the next use prepares again.
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            failWith(m_conn, prepared.get(), m_displayUrl);
        it = m_statements.emplace(std::string(sql), name).first;
    }
    return it->second;
}

Rows PgConnection::run(std::string_view sql, std::span<const Param> params)
{
    if (!m_conn)
        throw DatabaseError("the connection to the PostgreSQL ledger at " + m_displayUrl + " was lost",
                            DatabaseError::kConnectionLost);
    // The first statement of a held transaction goes out in one pipeline with its BEGIN.
    if (m_heldBegin) {
        const Statement one{sql, params};
        return std::move(beginWith(std::span(&one, 1)).front());
    }
    const std::string& statement = statementFor(sql, params.size());
    const Values values = valuesOf(params);
    const int count = static_cast<int>(params.size());
    const Result result(
        m_pooled ? PQexecParams(m_conn, statement.c_str(), count, nullptr, values.pointers.data(), nullptr, nullptr, 0)
                 : PQexecPrepared(m_conn, statement.c_str(), count, values.pointers.data(), nullptr, nullptr, 0));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failWith(m_conn, result.get(), m_displayUrl);
    return rowsOf(result.get());
}

// Several statements go out in one pipeline; a closed connection or fewer than two statements use
// Connection::queries instead.
std::vector<Rows> PgConnection::queries(std::span<const Statement> statements)
{
    // Behind a pooler each statement goes alone, as the pooler expects.
    if (m_pooled || !m_conn || statements.size() < 2)
        return Connection::queries(statements);
    if (m_heldBegin)
        return beginWith(statements);
    return together(statements, nullptr);
}

// Prepares every statement first, with its own PQprepare round trip when new, and only then sends
// them all in one pipeline, the begin statement in front. Its result is left out of the rows
// returned.
std::vector<Rows> PgConnection::together(std::span<const Statement> statements, const char* begin)
{
    std::vector<Values> values;
    std::vector<Outgoing> outgoing;
    // The reserve keeps every &values.back() stored in outgoing valid, since values never
    // reallocates while it is filled.
    values.reserve(statements.size() + 1);
    if (begin) {
        values.emplace_back();
        outgoing.push_back({&statementFor(begin, 0), &values.back()});
    }
    for (const Statement& s : statements) {
        values.push_back(valuesOf(s.params));
        outgoing.push_back({&statementFor(s.sql, s.params.size()), &values.back()});
    }
    // Sent: a failure from here on is one of the open transaction, which
    // the caller rolls back.
    if (begin)
        m_heldBegin = nullptr;
    std::vector<Rows> out;
    out.reserve(statements.size());
    const auto results = pipelined(m_conn, m_displayUrl, outgoing, true);
    for (std::size_t i = begin ? 1 : 0; i < results.size(); ++i)
        out.push_back(rowsOf(results[i].get()));
    return out;
}

// A loss on the first attempt ends any transaction that the pipeline's BEGIN opened on the server.
// It reconnects, restores the held BEGIN and the open flag that reconnect cleared, and sends the
// whole group once more. A second loss, or any other error, is thrown.
std::vector<Rows> PgConnection::beginWith(std::span<const Statement> statements)
{
    for (bool again = false;; again = true) {
        const char* const begin = m_heldBegin;
        try {
            return together(statements, begin);
        } catch (const DatabaseError& e) {
            if (again || !e.connectionLost())
                throw;
        }
        reconnect();
        m_heldBegin = begin;
        m_transactionOpen = true;
    }
}

void PgConnection::sendHeldBegin()
{
    if (!m_heldBegin)
        return;
    // std::exchange clears the held BEGIN before it runs, so a failure cannot leave it to be sent
    // a second time.
    runBegin(std::exchange(m_heldBegin, nullptr));
}

// A BEGIN that fails with a lost connection opened nothing, so it is sent once more after
// reconnect; a second failure throws.
void PgConnection::runBegin(const char* statement)
{
    try {
        exec(statement);
        m_transactionOpen = true;
        return;
    } catch (const DatabaseError& e) {
        if (!e.connectionLost())
            throw;
    }
    reconnect();
    exec(statement);
    m_transactionOpen = true;
}

namespace {

// A value in COPY's text form: NULL as \N, the characters that separate
// fields and rows escaped.
void appendCopyValue(std::string& out, const Param& p)
{
    switch (p.kind()) {
    case Param::Kind::Null:
        out += "\\N";
        return;
    case Param::Kind::Int: {
        char buffer[24];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, p.integer());
        out.append(buffer, end);
        return;
    }
    case Param::Kind::Money:
        out += formatCents(p.integer());
        return;
    case Param::Kind::Text:
        // A lone backslash starts an escape in COPY text, so it is doubled. Tab, newline and
        // carriage return would split fields or rows, so they go as \t, \n and \r.
        for (const char c : p.text()) {
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
            }
        }
        return;
    }
}

}  // namespace

// COPY ... FROM STDIN: the rows travel as one stream, and the server reads
// them without a statement per row.
void PgConnection::insertRows(std::string_view table, std::span<const std::string_view> columns,
                              std::span<const Param> values)
{
    // values holds the rows one after another, width values each: with 2 columns, 6 values make 3
    // rows. Without columns or at least one full row there is nothing to copy.
    const std::size_t width = columns.size();
    if (width == 0 || values.size() < width)
        return;
    std::string sql = "COPY " + std::string(table) + " (";
    for (std::size_t c = 0; c < width; ++c)
        sql += (c ? ", " : "") + std::string(columns[c]);
    sql += ") FROM STDIN";
    // COPY runs on the simple protocol, so a held BEGIN is sent first to keep the rows inside the
    // transaction.
    sendHeldBegin();
    if (!m_conn)
        throw DatabaseError("the connection to the PostgreSQL ledger at " + m_displayUrl + " was lost",
                            DatabaseError::kConnectionLost);
    {
        const Result started(PQexec(m_conn, sql.c_str()));
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
            failWith(m_conn, started.get(), m_displayUrl);
    }
    std::string data;
    // Rows collect to about 64 KiB before each PQputCopyData, which limits calls without building
    // all rows as one text.
    constexpr std::size_t kChunk = 1 << 16;
    data.reserve(kChunk + 256);
    bool sent = true;
    for (std::size_t from = 0; sent && from + width <= values.size(); from += width) {
        for (std::size_t c = 0; c < width; ++c) {
            if (c)
                data += '\t';
            appendCopyValue(data, values[from + c]);
        }
        data += '\n';
        if (data.size() >= kChunk) {
            sent = PQputCopyData(m_conn, data.data(), static_cast<int>(data.size())) == 1;
            data.clear();
        }
    }
    if (sent && !data.empty())
        sent = PQputCopyData(m_conn, data.data(), static_cast<int>(data.size())) == 1;
    // When a send failed, the error text makes the server abort the COPY instead of storing the
    // partial rows.
    const bool ended = PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent") == 1;
    // The result of the COPY, and whatever follows it on the connection.
    Result failure;
    // Results are read until null so that the connection is idle again; only the first failure is
    // kept to report.
    while (PGresult* raw = PQgetResult(m_conn)) {
        Result r(raw);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && !failure)
            failure = std::move(r);
    }
    if (failure)
        failWith(m_conn, failure.get(), m_displayUrl);
    // With no failing result but a failed send or end, the connection's own message is reported.
    if (!sent || !ended)
        failWith(m_conn, nullptr, m_displayUrl);
}

// Outside a pooler the BEGIN is only held, to travel with the first statements; m_transactionOpen
// is set now so that query does not retry reads inside it. Behind a pooler BEGIN runs at once.
void PgConnection::begin(const char* statement)
{
    if (!m_pooled) {
        if (!m_conn)
            reconnect();
        m_heldBegin = statement;
        m_transactionOpen = true;
        return;
    }
    runBegin(statement);
}

void PgConnection::beginWrite()
{
    begin("BEGIN ISOLATION LEVEL READ COMMITTED");
}

void PgConnection::beginRead()
{
    begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

// m_transactionOpen is cleared first, so a failing COMMIT does not leave the connection marked as
// inside a transaction.
void PgConnection::commit()
{
    m_transactionOpen = false;
    // A transaction that sent nothing has nothing to commit.
    if (std::exchange(m_heldBegin, nullptr))
        return;
    try {
        execScript("COMMIT");
    } catch (const DatabaseError& e) {
        if (!e.connectionLost())
            throw;
        // A loss during COMMIT is not retried: the server may have committed before the connection
        // dropped, so kOutcomeUnknown tells the caller that repeating the work could apply it
        // twice.
        throw DatabaseError("the connection to the PostgreSQL ledger at " + m_displayUrl +
                                " was lost while the transaction committed, so whether it was applied is unknown (" +
                                e.what() + ")",
                            DatabaseError::kOutcomeUnknown);
    }
}

// Never throws: a closed or idle connection has nothing to roll back, and the result of ROLLBACK
// is freed unread.
void PgConnection::rollback() noexcept
{
    m_transactionOpen = false;
    m_heldBegin = nullptr;
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

namespace {

// NUMERIC text as the server writes it ("-123.45", "7", "0.5"), read to the
// whole range of Cents: sums of many figures go past what parseAmount takes.
std::optional<Cents> numericCents(std::string_view text)
{
    // Reads an optional '-', digits, and at most two digits after one '.', building the amount in
    // cents: "-123.45" gives -12345, "7" gives 700 and "0.5" gives 50. A third decimal, a second
    // '.', any other character, no digit at all, or overflow gives nullopt.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    Cents value = 0;  // kept negative for a negative number, so that the smallest Cents fits
    bool any = false;
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || decimals == 2)
            return std::nullopt;
        if (decimals >= 0)
            ++decimals;
        any = true;
        const int digit = c - '0';
        if (__builtin_mul_overflow(value, 10, &value) ||
            (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value)))
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    // Scales up for missing decimals: with none it multiplies by 100, with one by 10.
    for (int k = std::max(decimals, 0); k < 2; ++k)
        if (__builtin_mul_overflow(value, 10, &value))
            return std::nullopt;
    return value;
}

}  // namespace

// Turns a NUMERIC cell into Cents and throws when the text is not a number, has more than two
// decimals or overflows.
Cents PgConnection::money(const std::string& cell) const
{
    const auto value = numericCents(cell);
    if (!value)
        throw DatabaseError("the PostgreSQL ledger at " + m_displayUrl + " answered the amount \"" + cell +
                            "\", which is not one or exceeds the largest amount the ledger can show");
    return *value;
}

}  // namespace store::detail
