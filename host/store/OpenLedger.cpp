#include "store/Ledger.h"
#include "store/PgConnection.h"
#include "store/PgLedger.h"
#include "store/SqliteConnection.h"
#include "store/SqliteLedger.h"

namespace store {

SqliteLedger::SqliteLedger(const std::string& path, OpenMode mode)
    : SqlLedger(std::make_unique<detail::SqliteConnection>(path, mode == OpenMode::Create), path, mode)
{
}

PgLedger::PgLedger(const std::string& url, OpenMode mode)
    : SqlLedger(std::make_unique<detail::PgConnection>(url), maskPassword(url), mode)
{
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string maskPassword(std::string_view url)
{
    std::string text(url);
    // user:password@ in the authority part
    if (const auto scheme = text.find("://"); scheme != std::string::npos) {
        const auto authorityStart = scheme + 3;
        const auto authorityEnd = text.find_first_of("/?#", authorityStart);
        const auto at = text.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
        if (at != std::string::npos && at >= authorityStart) {
            const auto colon = text.find(':', authorityStart);
            if (colon != std::string::npos && colon < at)
                text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // password=... among the parameters
    for (std::size_t at = text.find("password="); at != std::string::npos; at = text.find("password=", at + 1)) {
        const bool parameter = at == 0 || text[at - 1] == '?' || text[at - 1] == '&' || text[at - 1] == ' ';
        if (!parameter)
            continue;
        const auto valueStart = at + 9;
        const auto valueEnd = text.find_first_of("&# ", valueStart);
        text.replace(valueStart, (valueEnd == std::string::npos ? text.size() : valueEnd) - valueStart, "***");
    }
    return text;
}

std::unique_ptr<Ledger> openLedger(std::string_view url, OpenMode mode)
{
    if (startsWith(url, "postgresql://") || startsWith(url, "postgres://"))
        return std::make_unique<PgLedger>(std::string(url), mode);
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
    return std::make_unique<SqliteLedger>(std::string(path), mode);
}

}  // namespace store
