#include "app/Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace host {

std::optional<std::string> defaultLedgerPath()
{
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".local" / "share";
    else
        return std::nullopt;
    return (base / "budget" / "ledger.sqlite").string();
}

std::string noLedgerMessage()
{
    return "no ledger is named: pass --db or set BUDGET_DB (XDG_DATA_HOME and HOME are unset, and a shared "
           "temporary folder is never used)";
}

namespace {
std::string loginName()
{
    if (const char* u = std::getenv("USER"); u && *u)
        return u;
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pw->pw_name;
    return {};
}
}  // namespace

std::string usage()
{
    return "usage: budget-host [--db URL] [--user NAME] [--lang CODE] [COMMAND [ARGS]]\n"
           "\n"
           "commands:\n"
           "  (none)              the account list; a double click opens an account's budget\n"
           "  init                create an empty ledger\n"
           "  demo                create the demo ledger\n"
           "  import DIR          import currencies.csv, accounts.csv, items.csv, postings.csv from DIR\n"
           "  accounts            list the accounts: number, full name, currency, kind, item classes\n"
           "  export-budgets      write the stored budgets as CSV to standard output\n"
           "  open ACCOUNT        open the budget editor for the account with that number\n"
           "  chart ACCOUNT --png FILE\n"
           "                      write the account's budget-against-actual chart of the current year\n"
           "                      as a PNG picture (no display needed)\n"
           "\n"
           "options:\n"
           "  --db URL            the ledger: an SQLite file (sqlite:PATH or a path) or postgresql://...\n"
           "                      (default: $BUDGET_DB, else " +
           defaultLedgerPath().value_or("$XDG_DATA_HOME/budget/ledger.sqlite") +
           ")\n"
           "  --user NAME         the user who signs on (default: $BUDGET_USER, else the login name)\n"
           "  --lang CODE         the session language, e.g. CHS or EN (default: from the locale)\n"
           "  --force             init and demo: replace an existing SQLite ledger file\n"
           "  --if-missing        init and demo: keep an existing SQLite ledger file and succeed\n"
           "  --screenshot FILE   open and the account list: save a picture (PNG) of the window once it\n"
           "                      has opened, then close it\n"
           "  --measure NAME      chart: balance (default), debit or credit\n"
           "  --currency CODE     chart: the currency shown (default: the account's)\n";
}

Settings parseArguments(int argc, char** argv)
{
    Settings s;
    if (const char* db = std::getenv("BUDGET_DB"); db && *db)
        s.db = db;
    if (const char* u = std::getenv("BUDGET_USER"); u && *u)
        s.user = u;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(option) + " needs a value");
            return argv[++i];
        };
        if (a == "--db")
            s.db = value("--db");
        else if (a == "--user")
            s.user = value("--user");
        else if (a == "--lang")
            s.lang = value("--lang");
        else if (a == "--screenshot")
            s.screenshot = value("--screenshot");
        else if (a == "--png")
            s.png = value("--png");
        else if (a == "--measure")
            s.measure = value("--measure");
        else if (a == "--currency")
            s.currency = value("--currency");
        else if (a == "--if-missing")
            s.ifMissing = true;
        else if (a == "--force")
            s.force = true;
        else if (a == "-h" || a == "--help")
            s.command = "help";
        else if (a.size() > 1 && a[0] == '-')
            throw std::invalid_argument("unknown option " + a);
        else if (s.command.empty())
            s.command = a;
        else
            s.args.push_back(a);
    }
    if (s.db.empty())
        s.db = defaultLedgerPath().value_or("");
    if (s.user.empty())
        s.user = loginName();
    return s;
}

}  // namespace host
