#include "store/Ledger.h"
#include "store/PgConnection.h"
#include "store/PgLedger.h"
#include "store/SqlLedgerDetail.h"
#include "store/SqliteConnection.h"
#include "store/SqliteLedger.h"

#include <sys/stat.h>

#include <filesystem>

namespace store {

SqliteLedger::SqliteLedger(const std::string& path, OpenMode mode, const LedgerFill& fill)
    : SqlLedger(std::make_unique<detail::SqliteConnection>(path, mode == OpenMode::Create), path, mode, fill),
      m_path(path)
{
}

namespace {

namespace fs = std::filesystem;

// Where path leads: a symbolic link followed to what it names, even when
// that is not there yet, and the folders resolved, so that two spellings
// of one place compare equal.
fs::path placeOf(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        return fs::path(path).lexically_normal();
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : resolved;
}

}  // namespace

bool SqliteLedger::holdsFile(const std::string& path) const
{
    if (path.empty())
        return false;
    static constexpr const char* kSuffixes[] = {"", "-wal", "-shm", "-journal"};
    // The same file under any name: another spelling, a hard or a symbolic link.
    struct stat found {};
    if (::stat(path.c_str(), &found) == 0) {
        for (const char* suffix : kSuffixes) {
            struct stat own {};
            if (::stat((m_path + suffix).c_str(), &own) == 0 && own.st_dev == found.st_dev &&
                own.st_ino == found.st_ino)
                return true;
        }
    }
    // A file that is not there yet but would be taken for one of the
    // ledger's: SQLite finds the log, its index and the journal by name
    // beside the ledger's file (the file a symbolic link names).
    const fs::path target = placeOf(path);
    const fs::path given(m_path);
    const fs::path named = placeOf(given.has_parent_path() ? given.parent_path().string() : ".") / given.filename();
    for (const fs::path& ledger : {placeOf(m_path), named})
        for (const char* suffix : kSuffixes)
            if (target == fs::path(ledger.string() + suffix))
                return true;
    return false;
}

PgLedger::PgLedger(const std::string& url, OpenMode mode, const LedgerFill& fill)
    : SqlLedger(std::make_unique<detail::PgConnection>(url), maskPassword(url), mode, fill)
{
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::unique_ptr<Ledger> open(std::string_view url, OpenMode mode, const LedgerFill& fill)
{
    if (isPostgresAddress(url))
        return std::make_unique<PgLedger>(std::string(url), mode, fill);
    std::string_view path = url;
    if (startsWith(path, "sqlite:")) {
        path.remove_prefix(7);
        if (startsWith(path, "//"))
            path.remove_prefix(2);
    } else if (url.find("://") != std::string_view::npos) {
        throw StoreError(ErrorKind::Invalid, "unknown kind of ledger address: " + maskPassword(url) +
                                                 " (use a file path, sqlite:PATH or postgresql://...)");
    }
    if (path.empty())
        throw StoreError(ErrorKind::Invalid, "the ledger address names no file");
    return std::make_unique<SqliteLedger>(std::string(path), mode, fill);
}

}  // namespace

std::optional<std::string> serverRole(std::string_view url)
{
    if (!isPostgresAddress(url))
        return std::nullopt;
    detail::PgConnection connection{std::string(url)};
    const auto rows = connection.query("SELECT session_user", {});
    return detail::textOf(rows.at(0).at(0));
}

std::unique_ptr<Ledger> openLedger(std::string_view url, OpenMode mode)
{
    return open(url, mode, {});
}

std::unique_ptr<Ledger> createLedger(std::string_view url, const LedgerFill& fill)
{
    return open(url, OpenMode::Create, fill);
}

}  // namespace store
