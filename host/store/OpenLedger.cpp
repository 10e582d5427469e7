#include "store/Ledger.h"
#include "store/PgConnection.h"
#include "store/PgLedger.h"
#include "store/SqliteConnection.h"
#include "store/SqliteLedger.h"

#include <sys/stat.h>

namespace store {

SqliteLedger::SqliteLedger(const std::string& path, OpenMode mode, const LedgerFill& fill)
    : SqlLedger(std::make_unique<detail::SqliteConnection>(path, mode == OpenMode::Create), path, mode, fill),
      m_path(path)
{
}

bool SqliteLedger::holdsFile(const std::string& path) const
{
    struct stat given {};
    if (::stat(path.c_str(), &given) != 0)
        return false;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat own {};
        if (::stat((m_path + suffix).c_str(), &own) == 0 && own.st_dev == given.st_dev && own.st_ino == given.st_ino)
            return true;
    }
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

std::unique_ptr<Ledger> openLedger(std::string_view url, OpenMode mode)
{
    return open(url, mode, {});
}

std::unique_ptr<Ledger> createLedger(std::string_view url, const LedgerFill& fill)
{
    return open(url, OpenMode::Create, fill);
}

}  // namespace store
