#include "store/PgConnection.h"

#include "store/Ledger.h"
#include "store/PgAddress.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

namespace store::detail {

namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Server notices ("table already exists, skipping" and the like) are not for
// the user; without this libpq prints them on standard error.
void ignoreNotice(void*, const char*) {}

}  // namespace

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
    const auto hidden = [&](const std::string& message) { return hideSecrets(trimmed(message), address.secrets); };
    if (address.misread)
        throw StoreError(ErrorKind::Invalid,
                         "the PostgreSQL address " + m_displayUrl +
                             " holds a password that libpq would not read as one: percent-encode the characters "
                             "/ ? # @ : in it (\"/\" as %2F) and write the parameter \"password\" in lower case, or "
                             "better keep the password out of the address, in ~/.pgpass or PGPASSWORD");
    {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
        const std::string why = error ? error : "out of memory";
        if (error)
            PQfreemem(error);
        if (!options)
            throw StoreError(ErrorKind::Invalid,
                             "the PostgreSQL address " + m_displayUrl + " is malformed: " + hidden(why));
        PQconninfoFree(options);
    }

    // A server that accepts the connection but never answers (stopped,
    // frozen, behind a dropping firewall) would hold every command forever:
    // without connect_timeout in the address or PGCONNECT_TIMEOUT, a default
    // applies. Settings named before "dbname" yield to those of the address.
    const char* envTimeout = std::getenv("PGCONNECT_TIMEOUT");
    const bool ownTimeout = !(envTimeout && *envTimeout);
    const std::string timeout = std::to_string(kDefaultConnectTimeoutSeconds);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    if (ownTimeout) {
        keywords.push_back("connect_timeout");
        values.push_back(timeout.c_str());
    }
    keywords.insert(keywords.end(), {"dbname", nullptr});
    values.insert(values.end(), {url.c_str(), nullptr});
    m_conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!m_conn)
        throw StoreError(ErrorKind::Database,
                         "cannot connect to the PostgreSQL ledger at " + m_displayUrl + ": out of memory");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = hidden(PQerrorMessage(m_conn));
        if (message.find("timeout expired") != std::string::npos)
            message = "the server did not answer in time (" + message +
                      "; connect_timeout in the address or PGCONNECT_TIMEOUT sets the seconds to wait, " + timeout +
                      " by default)";
        PQfinish(m_conn);
        m_conn = nullptr;
        throw StoreError(ErrorKind::Database,
                         "cannot connect to the PostgreSQL ledger at " + m_displayUrl + ": " + message);
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw StoreError(ErrorKind::Database, "the PostgreSQL ledger at " + m_displayUrl + " does not speak UTF-8");
    }
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

namespace {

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
    if (PQstatus(conn) != CONNECTION_OK)
        message = "the connection was lost (" + message + ")";
    throw DatabaseError("the PostgreSQL ledger at " + where + " refused a statement: " + message, state);
}

}  // namespace

void PgConnection::execScript(std::string_view sql)
{
    // Statements without parameters go in one message, a transaction's
    // start with them.
    const Result result(PQexec(m_conn, (std::exchange(m_pendingBegin, {}) + std::string(sql)).c_str()));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failWith(m_conn, result.get(), m_displayUrl);
}

Rows PgConnection::query(std::string_view sql, std::span<const Param> params)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        sendPendingBegin();
        const std::string name = "s" + std::to_string(m_statements.size() + 1);
        const Result prepared(
            PQprepare(m_conn, name.c_str(), numberPlaceholders(sql).c_str(), static_cast<int>(params.size()), nullptr));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            failWith(m_conn, prepared.get(), m_displayUrl);
        it = m_statements.emplace(std::string(sql), name).first;
    }

    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        switch (p.kind()) {
        case Param::Kind::Null:
            continue;
        case Param::Kind::Int:
            texts[i] = std::to_string(p.integer());
            break;
        case Param::Kind::Money:
            texts[i] = formatCents(p.integer());
            break;
        case Param::Kind::Text:
            texts[i] = p.text();
            break;
        }
        values[i] = texts[i].c_str();
    }
    const Result result = m_pendingBegin.empty()
                              ? Result(PQexecPrepared(m_conn, it->second.c_str(), static_cast<int>(params.size()),
                                                      values.data(), nullptr, nullptr, 0))
                              : Result(beginAndRun(it->second, values));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failWith(m_conn, result.get(), m_displayUrl);

    Rows rows;
    const int count = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result.get(), r, c))
                row.emplace_back();
            else
                row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                             static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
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
    const std::size_t width = columns.size();
    if (width == 0 || values.size() < width)
        return;
    std::string sql = "COPY " + std::string(table) + " (";
    for (std::size_t c = 0; c < width; ++c)
        sql += (c ? ", " : "") + std::string(columns[c]);
    sql += ") FROM STDIN";
    sendPendingBegin();
    {
        const Result started(PQexec(m_conn, sql.c_str()));
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
            failWith(m_conn, started.get(), m_displayUrl);
    }
    std::string data;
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
    const bool ended = PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent") == 1;
    // The result of the COPY, and whatever follows it on the connection.
    Result failure;
    while (PGresult* raw = PQgetResult(m_conn)) {
        Result r(raw);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && !failure)
            failure = std::move(r);
    }
    if (failure)
        failWith(m_conn, failure.get(), m_displayUrl);
    if (!sent || !ended)
        failWith(m_conn, nullptr, m_displayUrl);
}

// A transaction starts with its first statement: the two travel to the
// server together, so that the start costs no round trip of its own.
void PgConnection::beginWrite()
{
    m_pendingBegin = "BEGIN ISOLATION LEVEL READ COMMITTED;";
}

void PgConnection::beginRead()
{
    m_pendingBegin = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY;";
}

void PgConnection::sendPendingBegin()
{
    if (!m_pendingBegin.empty())
        execScript("");
}

// Sends the pending start of the transaction and a prepared statement as one
// pipeline and answers the statement's result. A refused start fails the
// statement with the start's own error.
PGresult* PgConnection::beginAndRun(const std::string& name, const std::vector<const char*>& values)
{
    const std::string begin = std::exchange(m_pendingBegin, {});
    if (PQenterPipelineMode(m_conn) != 1)
        failWith(m_conn, nullptr, m_displayUrl);
    const bool sent =
        PQsendQueryParams(m_conn, begin.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
        PQsendQueryPrepared(m_conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr,
                            0) == 1 &&
        PQpipelineSync(m_conn) == 1;
    // Each statement's results end with a null; the sync comes last. A lost
    // connection ends them early.
    std::vector<Result> results;
    for (int ends = 0; sent && ends <= 2;) {
        Result r(PQgetResult(m_conn));
        if (!r) {
            ++ends;
            if (PQstatus(m_conn) != CONNECTION_OK)
                break;
            continue;
        }
        if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC)
            break;
        results.push_back(std::move(r));
    }
    PQexitPipelineMode(m_conn);
    if (!sent || results.empty())
        failWith(m_conn, nullptr, m_displayUrl);
    if (PQresultStatus(results[0].get()) != PGRES_COMMAND_OK)
        failWith(m_conn, results[0].get(), m_displayUrl);
    if (results.size() < 2)
        failWith(m_conn, nullptr, m_displayUrl);
    return results[1].release();
}

void PgConnection::commit()
{
    // A transaction that ran no statement has nothing to end.
    if (!std::exchange(m_pendingBegin, {}).empty())
        return;
    execScript("COMMIT");
}

void PgConnection::rollback() noexcept
{
    m_pendingBegin.clear();
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

namespace {

// NUMERIC text as the server writes it ("-123.45", "7", "0.5"), read to the
// whole range of Cents: sums of many figures go past what parseAmount takes.
std::optional<Cents> numericCents(std::string_view text)
{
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
    for (int k = std::max(decimals, 0); k < 2; ++k)
        if (__builtin_mul_overflow(value, 10, &value))
            return std::nullopt;
    return value;
}

}  // namespace

Cents PgConnection::money(const std::string& cell) const
{
    const auto value = numericCents(cell);
    if (!value)
        throw DatabaseError("the PostgreSQL ledger at " + m_displayUrl + " answered the amount \"" + cell +
                            "\", which is not one or exceeds the largest amount the ledger can show");
    return *value;
}

}  // namespace store::detail
