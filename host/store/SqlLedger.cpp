/*
 * Backs a ledger with an SQL database, either SQLite or PostgreSQL, and holds the helpers it uses
 * to read result cells, word problem messages, key item combinations and spell out budget limit
 * columns. SqlLedger's constructor either creates the schema in one write transaction or finds an
 * existing ledger and runs upgradeSchema on it, so the query methods below always run against the
 * current schema. Writes go through inWrite, which retries on conflicts and lost connections. On
 * PostgreSQL, inWrite also stamps each transaction with a random token in write_marks, so that
 * after a reconnect a commit of unknown outcome can be recognised and is not applied twice.
 * m_inTransaction, m_markToken and m_markWritten are state that inWrite shares with the work it
 * runs. Query methods decode rows by column position with integerOf, intOf and textOf, so each
 * SELECT's column order must match the decoder that reads it.
 */
#include "store/SqlLedger.h"

#include "store/Schema.h"
#include "store/SqlLedgerDetail.h"
#include "store/Text.h"
#include "store/Users.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace store::detail {

// The whole cell must be a signed 64-bit decimal. Empty text, text that from_chars rejects
// (including overflow, a leading '+' or spaces) and trailing characters all throw, quoting at most
// 40 characters of the cell. For example, "12" gives 12 and "12a" throws.
std::int64_t wholeNumber(std::string_view cell, std::string_view what)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size())
        throw DatabaseError("the ledger is damaged: it answered \"" + std::string(cell.substr(0, 40)) + "\" where " +
                            std::string(what) + " belongs");
    return value;
}

// ---- reading cells -------------------------------------------------------

std::int64_t integerOf(const Cell& cell)
{
    // A NULL cell reads as 0 without error; only text that is present is checked.
    return cell ? wholeNumber(*cell, "a whole number") : 0;
}

int intOf(const Cell& cell)
{
    // Shares integerOf's rules: NULL is 0 and malformed text throws.
    return static_cast<int>(integerOf(cell));
}

std::string textOf(const Cell& cell)
{
    // NULL reads as the empty string, so callers cannot tell NULL from stored empty text.
    return cell ? *cell : std::string();
}

// ---- texts of messages ---------------------------------------------------

std::string quoted(std::string_view text)
{
    return quotedExcerpt(text);
}

std::string describe(const Account& a)
{
    return "account " + a.number + " " + a.name;
}

std::string describe(const Currency& c)
{
    return "currency " + std::to_string(c.id) + " (" + c.number + " " + c.name + ")";
}

std::string describe(const Item& i)
{
    return "item " + i.number + " " + i.name;
}

// Problems are separated by "; ". With 10 problems, the first 8 are listed and then "; and 2 more"
// is added. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& problems)
{
    // Enough to act on without flooding a message box.
    constexpr std::size_t kShown = 8;
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) {
        if (i)
            text += "; ";
        text += problems[i];
    }
    if (problems.size() > kShown)
        text += "; and " + std::to_string(problems.size() - kShown) + " more";
    return text;
}

// ---- item combinations ---------------------------------------------------

std::vector<ItemPair> canonical(std::vector<ItemPair> items)
{
    // Sorting by ItemPair's ordering makes equal sets of pairs identical whatever order they
    // arrived in, which comboKey depends on.
    std::sort(items.begin(), items.end());
    return items;
}

// "1:12;3:40": the pairs by class id. Two postings or budgets share a
// combination exactly when their keys are equal.
std::string comboKey(const std::vector<ItemPair>& sorted)
{
    // An empty list of pairs gives an empty key.
    std::string key;
    for (const ItemPair& p : sorted) {
        if (!key.empty())
            key += ';';
        key += std::to_string(p.classId) + ':' + std::to_string(p.itemId);
    }
    return key;
}

namespace {

// Trims only space characters, not tabs, from both ends, then requires the rest to be exactly an
// int. For example, " 7 " gives 7, while "7x", "", and numbers out of int range give nullopt.
std::optional<int> parseId(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

// The class -> item pairs of a key record's "Items"; a key that is no class
// id, or a class given twice, is a problem.
std::vector<ItemPair> itemsOf(const KeyRecord& key, std::vector<std::string>& problems)
{
    std::vector<ItemPair> items;
    std::set<int> seen;
    // A bad entry is recorded and skipped rather than ending the loop, so every problem of the key
    // is reported in one pass.
    for (const auto& [classText, itemId] : key.Items) {
        const auto classId = parseId(classText);
        if (!classId) {
            problems.push_back("the item key " + quoted(classText) + " is not an item class id");
            continue;
        }
        // The first entry of a class is kept and later ones are reported. Because of trimming, "3"
        // and " 3" count as the same class.
        if (!seen.insert(*classId).second) {
            problems.push_back("item class " + std::to_string(*classId) + " is given twice");
            continue;
        }
        items.push_back({*classId, itemId});
    }
    return items;
}

// On success, returns the pairs in the key's iteration order, unsorted. If any problem was found,
// all of them are thrown together as one Invalid error.
std::vector<ItemPair> itemsOrThrow(const KeyRecord& key)
{
    std::vector<std::string> problems;
    auto items = itemsOf(key, problems);
    if (!problems.empty())
        throw StoreError(ErrorKind::Invalid, joined(problems));
    return items;
}

// ---- budget columns ------------------------------------------------------

std::string budgetColumns(std::string_view prefix)
{
    // For each limit name x in kLimitColumns order, emits "<prefix>x_for, <prefix>x". readLimits
    // reads the first of each pair as the original amount and the second as the local amount, so
    // this pairing order must hold.
    std::string text;
    for (const auto name : kLimitColumns) {
        if (!text.empty())
            text += ", ";
        text += std::string(prefix) + std::string(name) + "_for, " + std::string(prefix) + std::string(name);
    }
    return text;
}

// Keeps budgetColumns' pair order but sums each column over alias b, so readLimits can decode an
// aggregate row the same way.
std::string budgetSums()
{
    std::string text;
    for (const auto name : kLimitColumns) {
        if (!text.empty())
            text += ", ";
        text += "SUM(b." + std::string(name) + "_for), SUM(b." + std::string(name) + ")";
    }
    return text;
}

// Limit k sits at cells first+2k (original) and first+2k+1 (local). With first = 5, limit 0 is in
// cells 5 and 6 and limit 1 in cells 7 and 8. A NULL cell reaches money() as empty text.
void readLimits(const Connection& db, const Row& row, std::size_t first, Limits& original, Limits& local)
{
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        original[k] = db.money(textOf(row[first + 2 * k]));
        local[k] = db.money(textOf(row[first + 2 * k + 1]));
    }
}

// ---- the ledger ------------------------------------------------------------

SqlLedger::SqlLedger(std::unique_ptr<Connection> connection, std::string displayUrl, OpenMode mode,
                     const LedgerFill& fill)
    : m_db(std::move(connection)), m_displayUrl(std::move(displayUrl)), m_client(defaultClient())
{
    // Checks for a table named meta: in sqlite_master on SQLite, or in the session's current
    // schema on PostgreSQL, so a meta table in another schema does not count.
    const auto hasLedger = [this] {
        const char* probe = dialect() == Dialect::Sqlite
                                ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'"
                                : "SELECT COUNT(*) FROM pg_catalog.pg_tables "
                                  "WHERE tablename = 'meta' AND schemaname = current_schema()";
        return integerOf(db().query(probe, {}).at(0).at(0)) > 0;
    };

    // Creating refuses any database that already has meta. The schema script and the optional fill
    // run in one write transaction, so a failing fill rolls the schema back as well.
    if (mode == OpenMode::Create) {
        if (hasLedger())
            throw StoreError(ErrorKind::Invalid, m_displayUrl + " already holds a ledger");
        inWrite([&] {
            db().execScript(schemaScript(dialect()));
            if (fill)
                fillWith(fill);
        });
        return;
    }
    // Opening anything but a new ledger requires meta to exist, and every such open passes through
    // upgradeSchema.
    if (!hasLedger())
        throw StoreError(ErrorKind::NotFound, m_displayUrl + " holds no ledger");
    upgradeSchema();
}

void SqlLedger::upgradeSchema()
{
    // Gives nullopt both when meta has no schema_version row and when its value is not a plain
    // integer; refuse reports either case as "none".
    const auto versionOf = [this]() -> std::optional<int> {
        const auto rows = db().query("SELECT value FROM meta WHERE name = 'schema_version'", {});
        if (rows.empty())
            return std::nullopt;
        const std::string text = textOf(rows[0][0]);
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    const auto refuse = [this](const std::optional<int>& version) {
        throw StoreError(ErrorKind::Database, m_displayUrl + " holds a ledger of another version (" +
                                                  (version ? std::to_string(*version) : std::string("none")) +
                                                  "), not version " + std::to_string(kSchemaVersion));
    };
    const auto version = versionOf();
    // An up-to-date ledger returns without opening a transaction. A missing version, one below 1,
    // or one above kSchemaVersion is refused rather than upgraded.
    if (version == kSchemaVersion)
        return;
    if (!version || *version < 1 || *version > kSchemaVersion)
        refuse(version);
    // On PostgreSQL, the primary-server and ownership checks come before any write is attempted.
    if (dialect() == Dialect::Postgres)
        requireUpgradeHere(*version);
    // Clients that open the same old ledger at once upgrade it one after the
    // other; the later ones find it done.
    inWrite([&] {
        // This lock mode conflicts with itself, so concurrent upgraders queue on meta and each
        // then rereads the version below.
        if (dialect() == Dialect::Postgres)
            db().query("LOCK TABLE meta IN SHARE ROW EXCLUSIVE MODE", {});
        const auto now = versionOf();
        if (now == kSchemaVersion)
            return;
        if (!now || *now < 1 || *now > kSchemaVersion)
            refuse(now);
        // The upgrade starts from the version read under the lock, not from the earlier unlocked
        // read.
        db().execScript(upgradeScript(*now, dialect()));
        // The notes are cleared inside the work, so a retried transaction does not add them twice.
        m_openingNotes.clear();
        // Crossing version 13 on PostgreSQL adds notes. They list, comma-separated in name order,
        // the users whose server role cannot log in.
        if (dialect() == Dialect::Postgres && *now < 13) {
            std::string waiting;
            for (const Row& r : db().query("SELECT u.name FROM users u JOIN pg_catalog.pg_roles r ON r.rolname = u.name "
                                           "WHERE NOT r.rolcanlogin ORDER BY u.name",
                                           {}))
                waiting += (waiting.empty() ? "" : ", ") + textOf(r.at(0));
            m_openingNotes.push_back(
                "the ledger now lets the server enforce every right; each of its users is a server role of the "
                "same name");
            if (!waiting.empty())
                m_openingNotes.push_back("these users cannot log in until a password is set for each (budget-host "
                                         "users password NAME): " +
                                         waiting);
        }
    });
}

// An upgrade changes the tables: only the primary server takes it, and only
// the role that owns them may.
void SqlLedger::requireUpgradeHere(int version)
{
    // One row about the meta table, with three cells: 1 if the server is in recovery (a standby),
    // else 0; the owner role's name; and 1 if the session user is a member of the owner role
    // (USAGE) or a superuser, else 0.
    const Row here = db().query("SELECT CASE WHEN pg_catalog.pg_is_in_recovery() THEN 1 ELSE 0 END, "
                                "pg_catalog.pg_get_userbyid(c.relowner), "
                                "CASE WHEN pg_catalog.pg_has_role(session_user, c.relowner, 'USAGE') OR "
                                "(SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = session_user) "
                                "THEN 1 ELSE 0 END FROM pg_catalog.pg_class c WHERE c.oid = 'meta'::regclass",
                                {})
                         .at(0);
    const std::string from = "the ledger at " + m_displayUrl + " is of version " + std::to_string(version) +
                             " and must be brought to version " + std::to_string(kSchemaVersion);
    // For a standby, tries to name the primary from the WAL receiver as host or host:port. Any
    // DatabaseError in that lookup is swallowed, and the message then just says "server".
    if (integerOf(here.at(0)) != 0) {
        std::string primary;
        try {
            const auto sender = db().query("SELECT sender_host, sender_port FROM pg_catalog.pg_stat_wal_receiver", {});
            if (!sender.empty() && sender[0].at(0))
                primary = textOf(sender[0][0]) + (sender[0].at(1) ? ":" + textOf(sender[0][1]) : std::string());
        } catch (const DatabaseError&) {
        }
        throw StoreError(ErrorKind::Database,
                         from + ", which a standby cannot do: open it once on the primary" +
                             (primary.empty() ? std::string(" server") : " (" + primary + ")") +
                             ", and the standby follows");
    }
    // A session that is neither a member of the owner role nor a superuser is refused with
    // AccessDenied, naming the owner role.
    if (integerOf(here.at(2)) == 0)
        throw StoreError(ErrorKind::AccessDenied, from + ", which only its owner may do: role " + textOf(here.at(1)) +
                                                      " opens it once, and every user may go on");
}

std::optional<std::string> SqlLedger::serverRole()
{
    // SQLite has no server roles.
    if (dialect() != Dialect::Postgres)
        return std::nullopt;
    return inRead([&] { return textOf(db().query("SELECT session_user", {}).at(0).at(0)); });
}

void SqlLedger::setPassword(std::string_view signedOn, std::string_view userName, std::string_view password)
{
    if (dialect() != Dialect::Postgres)
        Ledger::setPassword(signedOn, userName, password);
    // Users may set their own password without kRightManageUsers; setting anyone else's needs that
    // right. An empty password or an unknown user name is refused before any write.
    if (password.empty())
        throw StoreError(ErrorKind::Invalid, "a password cannot be empty");
    if (signedOn != userName)
        requireRight(*this, signedOn, kRightManageUsers, "set the password of another user");
    if (!userExists(userName))
        throw StoreError(ErrorKind::NotFound, quoted(userName) + " is not a user of this ledger");
    // The connection derives a verifier from the name and password, and only the verifier is sent
    // to ledger_set_password.
    const std::string verifier = m_db->passwordVerifier(userName, password);
    inWrite([&] { db().query("SELECT ledger_set_password(?, ?)", {userName, verifier}); });
}

std::string SqlLedger::backend() const
{
    // Any dialect other than Sqlite reports "postgresql".
    return m_db->dialect() == Dialect::Sqlite ? "sqlite" : "postgresql";
}

namespace {

// A mark names one transaction among all that the ledger's clients write
// while marks are kept: 128 bits taken afresh from the system's random
// source for each, never from a generator of the process, whose state a
// forked child would share with its parent and whose seed would be one of
// only 2^32. Written as hex.
std::string newMarkToken()
{
    // getrandom may return fewer bytes than asked or be interrupted (EINTR). The loop retries
    // until all 16 bytes are filled, and any other error throws.
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw DatabaseError(std::string("no random bytes for the mark of a write: ") + std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    // 33 characters: two hex digits per byte plus a terminator. Each snprintf of size 3 writes two
    // digits and a NUL, and the last NUL ends the string.
    char text[2 * sizeof bytes + 1];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

// The time a day ago, written as nowUtc writes times, so that marks compare
// as text.
std::string aDayAgoUtc()
{
    using namespace std::chrono;
    // gmtime_r breaks the time down in UTC. Milliseconds are always written as .000.
    const std::time_t seconds = system_clock::to_time_t(system_clock::now() - hours(24));
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace

// Runs work in one transaction (a bulk transaction when many is set) and commits on success. After
// a DatabaseError, it rolls back and asks retryOfWrite, given the SQLSTATE, whether marks are kept
// and the time elapsed, whether to rerun on a new connection, rerun after a pause, or rethrow. Any
// other exception rolls back and propagates without a retry.
void SqlLedger::inWrite(const std::function<void()>& work, bool many)
{
    using Clock = std::chrono::steady_clock;
    // Conflicts and lost connections run the work again as RetryPolicy.h
    // says.
    const auto start = Clock::now();
    Pauses pauses(kConflictPauses);
    // On a server, the transaction writes its mark: with a statement of
    // the work that takes it (m_markToken), or as its last statement.
    const bool marked = dialect() == Dialect::Postgres;
    for (;;) {
        // Each attempt takes a fresh token, so a mark left by an earlier attempt can never be
        // mistaken for this one's.
        const std::string token = marked ? newMarkToken() : std::string();
        if (many)
            db().beginBulkWrite();
        else
            db().beginWrite();
        m_inTransaction = true;
        // A statement of the work may write the mark itself using m_markToken and set
        // m_markWritten, which spares the separate insert below.
        m_markToken = token;
        m_markWritten = false;
        try {
            work();
            if (marked) {
                // m_writes counts across calls on this object, so pruning of marks older than a
                // day runs on the first marked write and then on every thousandth (0, 1000, 2000
                // and so on).
                if (m_writes++ % 1000 == 0)
                    db().query("DELETE FROM write_marks WHERE written_at < ?", {aDayAgoUtc()});
                // Writing the mark as the last statement before commit makes it commit or vanish
                // together with the work.
                if (!m_markWritten)
                    db().query("INSERT INTO write_marks (token, written_at) VALUES (?, ?)", {token, nowUtc()});
            }
            m_markToken.clear();
            db().commit();
            m_inTransaction = false;
            return;
        } catch (const DatabaseError& e) {
            db().rollback();
            m_inTransaction = false;
            m_markToken.clear();
            const WriteRetry retry = retryOfWrite(e.sqlState(), marked, Clock::now() - start);
            if (retry == WriteRetry::OnNewConnection) {
                try {
                    db().reconnect();
                } catch (const DatabaseError& again) {
                    // If reconnecting also fails, the error reports whether the lost commit's
                    // outcome is unknown or the work was surely not applied, flagged as
                    // kConnectionLost.
                    throw DatabaseError(
                        std::string(e.outcomeUnknown()
                                        ? "the connection to the ledger was lost while the work was committed, and "
                                          "no server has answered since, so whether it was applied is not known: "
                                        : "the connection to the ledger was lost and no server has answered since; "
                                          "the work was not applied: ") +
                            again.what(),
                        DatabaseError::kConnectionLost);
                }
                // Applied before the connection broke: done, and never twice.
                if (e.outcomeUnknown() &&
                    integerOf(db().query("SELECT COUNT(*) FROM write_marks WHERE token = ?", {token}).at(0).at(0)) > 0)
                    return;
                // Without a mark found, the work reruns from the start with a new token on the new
                // connection.
                continue;
            }
            if (retry == WriteRetry::AfterPause) {
                pauses.wait();
                continue;
            }
            throw;
        } catch (...) {
            db().rollback();
            m_inTransaction = false;
            m_markToken.clear();
            throw;
        }
    }
}

Fiscal SqlLedger::fiscal()
{
    // Fiscal set-up lives in the single row with id 1. With no such row, a default Fiscal is
    // returned.
    const auto rows = db().query("SELECT current_year, period_count FROM fiscal WHERE id = 1", {});
    if (rows.empty())
        return {};
    return {intOf(rows[0][0]), intOf(rows[0][1])};
}

Fiscal SqlLedger::requireFiscal()
{
    const Fiscal f = fiscal();
    // A current year of 0 counts as missing set-up, whether the row is absent or its year is 0 or
    // NULL.
    if (f.currentYear == 0)
        throw StoreError(ErrorKind::NotFound, "the ledger has no fiscal set-up (current year and period count)");
    return f;
}

namespace {

Currency currencyOf(const Row& r)
{
    // The rate is parsed with strtod, so NULL or non-numeric text gives 0 without error, unlike
    // the integer columns.
    return {intOf(r[0]), textOf(r[1]), textOf(r[2]), textOf(r[3]), std::strtod(textOf(r[4]).c_str(), nullptr)};
}

Item itemOf(const Row& r)
{
    // Cells are taken by position in kItemColumns order; a nonzero detail means true.
    return {intOf(r[0]), intOf(r[1]), textOf(r[2]), textOf(r[3]), intOf(r[4]) != 0, intOf(r[5])};
}

constexpr const char* kCurrencyColumns = "SELECT id, number, name, op, rate FROM currencies";
constexpr const char* kItemColumns = "SELECT id, class_id, number, name, detail, parent_id FROM items";

}  // namespace

// The where text is appended verbatim after the currency columns; the caller supplies the clause
// and the parameters it binds.
std::string SqlLedger::currenciesQuery(std::string_view where)
{
    return std::string(kCurrencyColumns) + " " + std::string(where);
}

std::vector<Currency> SqlLedger::currenciesOf(const Rows& rows)
{
    std::vector<Currency> out;
    for (const Row& r : rows)
        out.push_back(currencyOf(r));
    return out;
}

std::vector<Currency> SqlLedger::currencies()
{
    std::vector<Currency> out;
    for (const Row& r : db().query(std::string(kCurrencyColumns) + " ORDER BY id", {}))
        out.push_back(currencyOf(r));
    return out;
}

std::optional<Currency> SqlLedger::currency(int id)
{
    const auto rows = db().query(std::string(kCurrencyColumns) + " WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return currencyOf(rows[0]);
}

std::vector<ItemClass> SqlLedger::itemClasses()
{
    std::vector<ItemClass> out;
    for (const Row& r : db().query("SELECT id, number, name FROM item_classes ORDER BY id", {}))
        out.push_back({intOf(r[0]), textOf(r[1]), textOf(r[2])});
    return out;
}

std::optional<ItemClass> SqlLedger::itemClass(int id)
{
    const auto rows = db().query("SELECT id, number, name FROM item_classes WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return ItemClass{intOf(rows[0][0]), textOf(rows[0][1]), textOf(rows[0][2])};
}

std::vector<Item> SqlLedger::items(int classId)
{
    std::vector<Item> out;
    for (const Row& r : db().query(std::string(kItemColumns) + " WHERE class_id = ? ORDER BY number", {classId}))
        out.push_back(itemOf(r));
    return out;
}

std::optional<Item> SqlLedger::item(int id)
{
    const auto rows = db().query(std::string(kItemColumns) + " WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return itemOf(rows[0]);
}

std::optional<Item> SqlLedger::itemByNumber(int classId, std::string_view number)
{
    const auto rows = db().query(std::string(kItemColumns) + " WHERE class_id = ? AND number = ?", {classId, number});
    if (rows.empty())
        return std::nullopt;
    return itemOf(rows[0]);
}

std::string SqlLedger::accountsQuery(std::string_view where)
{
    // One statement for the accounts and their item classes: a row per
    // class, one for an account without any.
    return "SELECT id, number, name, full_name, parent_id, detail, currency_id, c.ordinal, "
           "c.class_id FROM accounts LEFT JOIN account_item_classes c ON c.account_id = id " +
           std::string(where);
}

// Groups the joined rows by account id. The first row of an id creates the Account at the next
// position, so accounts keep the order the rows arrive in, and every row with a class adds its
// (ordinal, class) pair. Afterwards, classes are sorted by ordinal. For example, rows for account
// 5 with (2, 7) and then (1, 3) give itemClassIds {3, 7}.
std::vector<Account> SqlLedger::accountsOf(const Rows& rows)
{
    std::vector<Account> out;
    std::vector<std::vector<std::pair<int, int>>> classes;  // (ordinal, class) of each account
    std::map<int, std::size_t> index;
    for (const Row& r : rows) {
        const auto [it, added] = index.emplace(intOf(r[0]), out.size());
        if (added) {
            out.push_back({intOf(r[0]),
                           textOf(r[1]),
                           textOf(r[2]),
                           textOf(r[3]),
                           intOf(r[4]),
                           intOf(r[5]) != 0,
                           intOf(r[6]),
                           {}});
            classes.emplace_back();
        }
        // A NULL class id is the LEFT JOIN's row for an account that has no item classes.
        if (r[8])
            classes[it->second].emplace_back(intOf(r[7]), intOf(r[8]));
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::sort(classes[i].begin(), classes[i].end());
        for (const auto& [ordinal, classId] : classes[i])
            out[i].itemClassIds.push_back(classId);
    }
    return out;
}

std::vector<Account> SqlLedger::loadAccounts(std::string_view where, std::initializer_list<Param> params)
{
    // The where clause and params must match: each placeholder in where is bound from params in
    // order.
    return inRead([&] { return accountsOf(db().query(accountsQuery(where), params)); });
}

std::vector<Account> SqlLedger::accounts()
{
    return loadAccounts("ORDER BY number", {});
}

std::optional<Account> SqlLedger::account(int id)
{
    auto found = loadAccounts("WHERE id = ?", {id});
    if (found.empty())
        return std::nullopt;
    return std::move(found[0]);
}

std::optional<Account> SqlLedger::accountByNumber(std::string_view number)
{
    auto found = loadAccounts("WHERE number = ?", {number});
    if (found.empty())
        return std::nullopt;
    return std::move(found[0]);
}

// comboIdsQuery is embedded as a subquery inside IN (...), and params bind its placeholders. The
// map gives each combination's pairs ordered by class id; combinations without pairs are absent.
std::map<int, std::vector<ItemPair>> SqlLedger::comboPairs(std::string_view comboIdsQuery,
                                                           std::initializer_list<Param> params)
{
    std::map<int, std::vector<ItemPair>> pairs;
    const std::string sql = "SELECT combo_id, class_id, item_id FROM item_combo_pairs WHERE combo_id IN (" +
                            std::string(comboIdsQuery) + ") ORDER BY combo_id, class_id";
    for (const Row& r : db().query(sql, params))
        pairs[intOf(r[0])].push_back({intOf(r[1]), intOf(r[2])});
    return pairs;
}

Posting SqlLedger::postingOf(const Row& r)
{
    // Side text "D" means debit and any other value credit. Items stay empty here; the caller
    // fills them from the combination id in cell 7.
    return Posting{intOf(r[0]),
                   intOf(r[1]),
                   intOf(r[2]),
                   intOf(r[3]),
                   textOf(r[4]) == "D" ? Side::Debit : Side::Credit,
                   db().money(textOf(r[5])),
                   db().money(textOf(r[6])),
                   {}};
}

std::vector<Posting> SqlLedger::postings()
{
    return inRead([&] {
        writeHeldByWriter();
        const auto pairs = comboPairs("SELECT DISTINCT combo_id FROM postings", {});
        std::vector<Posting> out;
        for (const Row& r : db().query("SELECT " + std::string(kPostingColumns) + " FROM postings ORDER BY id", {})) {
            Posting p = postingOf(r);
            // A posting whose combination has no pairs keeps an empty item list.
            if (const auto it = pairs.find(intOf(r[7])); it != pairs.end())
                p.items = it->second;
            out.push_back(std::move(p));
        }
        return out;
    });
}

std::vector<StoredBudget> SqlLedger::budgets()
{
    return inRead([&] {
        const auto pairs = comboPairs("SELECT DISTINCT combo_id FROM budgets", {});
        std::vector<StoredBudget> out;
        // The five leading columns put the limit pairs at cell 5, which matches the readLimits
        // call below.
        const std::string sql = "SELECT account_id, currency_id, combo_id, year, period, " + budgetColumns() +
                                " FROM budgets ORDER BY account_id, currency_id, combo_id, year, period";
        for (const Row& r : db().query(sql, {})) {
            StoredBudget b;
            b.accountId = intOf(r[0]);
            b.currencyId = intOf(r[1]);
            if (const auto it = pairs.find(intOf(r[2])); it != pairs.end())
                b.items = it->second;
            b.year = intOf(r[3]);
            b.period = intOf(r[4]);
            readLimits(db(), r, 5, b.original, b.local);
            out.push_back(std::move(b));
        }
        return out;
    });
}

bool SqlLedger::userExists(std::string_view userName)
{
    return !db().query("SELECT id FROM users WHERE name = ?", {userName}).empty();
}

std::string SqlLedger::holdsRightColumn() const
{
    // On a server the owner of the ledger holds every right, as the server
    // itself decides.
    if (dialect() == Dialect::Postgres)
        return "(CASE WHEN ledger_holds(?, ?) THEN 1 ELSE 0 END)";
    return "(SELECT COUNT(*) FROM user_rights r JOIN users u ON u.id = r.user_id "
           "WHERE u.name = ? AND r.right_code = ?)";
}

bool SqlLedger::hasRight(std::string_view userName, std::int32_t right)
{
    // Both forms of holdsRightColumn bind the user name and then the right code, so one parameter
    // list fits either dialect. Any nonzero result, such as a count above 0 on SQLite, means the
    // right is held.
    return integerOf(db().query("SELECT " + holdsRightColumn(), {userName, right}).at(0).at(0)) != 0;
}

std::vector<User> SqlLedger::users()
{
    return inRead([&] {
        std::vector<User> users;
        for (const Row& r : db().query("SELECT id, name FROM users", {}))
            users.push_back({intOf(r.at(0)), textOf(r.at(1)), {}});
        // Byte order, the same in both databases whatever their collation.
        std::sort(users.begin(), users.end(), [](const User& x, const User& y) { return x.name < y.name; });
        // The pointers stay valid because the vector is not resized after sorting. Rights rows
        // whose user id has no user are dropped, and each user's rights come in right_code order.
        std::map<int, User*> byId;
        for (User& u : users)
            byId[u.id] = &u;
        for (const Row& r : db().query("SELECT user_id, right_code FROM user_rights ORDER BY user_id, right_code", {}))
            if (const auto it = byId.find(intOf(r.at(0))); it != byId.end())
                it->second->rights.push_back(static_cast<std::int32_t>(integerOf(r.at(1))));
        return users;
    });
}

std::vector<SpreadProfile> SqlLedger::profiles()
{
    return inRead([&] {
        std::vector<SpreadProfile> profiles;
        // Rows arrive grouped by name, so consecutive rows with the same name form one profile and
        // its shares follow period order. The period values themselves are not kept, only their
        // positions.
        for (const Row& r : db().query("SELECT name, period, share FROM spread_profiles ORDER BY name, period", {})) {
            std::string name = textOf(r.at(0));
            if (profiles.empty() || profiles.back().name != name)
                profiles.push_back({std::move(name), {}});
            profiles.back().shares.push_back(integerOf(r.at(2)));
        }
        // Byte order, the same in both databases whatever their collation.
        std::sort(profiles.begin(), profiles.end(),
                  [](const SpreadProfile& x, const SpreadProfile& y) { return x.name < y.name; });
        return profiles;
    });
}

}  // namespace store::detail
