#include "app/Commands.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>

#include "store/DemoLedger.h"
#include "store/Import.h"
#include "store/Ledger.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The file of an SQLite ledger address ("sqlite:PATH", "sqlite://PATH" or a
// path); nothing for a PostgreSQL address (a URI or a key=value connection
// string) or an address of another kind.
std::optional<fs::path> sqliteFile(const std::string& url)
{
    if (store::isPostgresAddress(url))
        return std::nullopt;
    std::string_view path = url;
    if (path.rfind("sqlite:", 0) == 0) {
        path.remove_prefix(7);
        if (path.rfind("//", 0) == 0)
            path.remove_prefix(2);
    } else if (path.find("://") != std::string_view::npos) {
        return std::nullopt;
    }
    return fs::path(path);
}

template <class Fn>
int guarded(std::ostream& err, Fn&& fn)
{
    try {
        return fn();
    } catch (const std::exception& e) {
        err << "budget-host: " << e.what() << "\n";
        return 1;
    }
}

int currentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

}  // namespace

namespace {

// --if-missing over an existing file: it is used when it holds a complete
// ledger, never when a creation was cut short.
int useExisting(const fs::path& file, const Settings& s, std::ostream& out, std::ostream& err)
{
    try {
        const auto ledger = store::openLedger(s.db);
        if (ledger->fiscal().currentYear == 0)
            throw store::StoreError(store::ErrorKind::Database, "it has no fiscal set-up");
    } catch (const std::exception& e) {
        err << "budget-host: " << file.string() << " exists but holds no complete ledger (" << e.what()
            << "); use --force to replace it\n";
        return 1;
    }
    out << "using the ledger in " << file.string() << "\n";
    return 0;
}

// Creates a ledger filled by fill in the same transaction as its tables. An
// existing SQLite file is kept unless --force (--if-missing: used as it is);
// its folder is made when missing.
int runCreate(const Settings& s, std::ostream& out, std::ostream& err, const char* what, const store::LedgerFill& fill)
{
    return guarded(err, [&] {
        if (const auto sqlite = sqliteFile(s.db)) {
            const fs::path& file = *sqlite;
            if (fs::exists(file) && !s.force) {
                if (s.ifMissing)
                    return useExisting(file, s, out, err);
                err << "budget-host: " << file.string() << " exists already (use --force to replace it)\n";
                return 1;
            }
            fs::remove(file);
            if (file.has_parent_path())
                fs::create_directories(file.parent_path());
        }
        const auto ledger = store::createLedger(s.db, fill);
        out << "created " << what << " in " << ledger->displayUrl() << "\n";
        return 0;
    });
}

}  // namespace

int runInit(const Settings& s, std::ostream& out, std::ostream& err)
{
    return runCreate(s, out, err, "an empty ledger", [](store::Ledger&, store::Writer& w) {
        w.setFiscal(store::Fiscal{currentYear(), 12});
    });
}

int runDemo(const Settings& s, std::ostream& out, std::ostream& err)
{
    return runCreate(s, out, err, "the demo ledger",
                     [](store::Ledger& ledger, store::Writer& w) { store::fillDemoLedger(ledger, w); });
}

int runImport(const Settings& s, std::ostream& out, std::ostream& err)
{
    if (s.args.size() != 1) {
        err << "budget-host: import needs one folder holding the CSV files\n";
        return 2;
    }
    return guarded(err, [&] {
        const fs::path dir = s.args[0];
        if (!fs::is_directory(dir)) {
            err << "budget-host: " << dir.string() << " is no folder\n";
            return 1;
        }
        const auto part = [&](const char* name) {
            const fs::path p = dir / name;
            return fs::exists(p) ? p.string() : std::string();
        };
        const store::ImportFiles files{part("currencies.csv"), part("accounts.csv"), part("items.csv"),
                                       part("postings.csv")};
        if (files.currencies.empty() && files.accounts.empty() && files.items.empty() && files.postings.empty()) {
            err << "budget-host: " << dir.string()
                << " holds none of currencies.csv, accounts.csv, items.csv, postings.csv\n";
            return 1;
        }
        auto ledger = store::openLedger(s.db);
        const bool terminal = ::isatty(STDERR_FILENO) && &err == &std::cerr;
        int lastPercent = -1;
        const auto summary = store::importLedger(*ledger, files, [&](const store::ImportProgress& p) {
            const int percent = p.rowsTotal ? static_cast<int>(p.rowsDone * 100 / p.rowsTotal) : 100;
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            const std::string file = fs::path(p.file).filename().string();
            if (terminal)
                err << "\rimporting " << file << ": " << percent << "% (" << p.rowsDone << " of " << p.rowsTotal
                    << " rows)" << std::flush;
            else if (percent % 25 == 0)
                err << "importing " << file << ": " << percent << "%\n";
        });
        if (terminal)
            err << "\n";
        out << "imported " << summary.currencies << " currencies, " << summary.accounts << " accounts, "
            << summary.items << " items and " << summary.postings << " postings into " << ledger->displayUrl() << "\n";
        return 0;
    });
}

int runAccounts(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guarded(err, [&] {
        auto ledger = store::openLedger(s.db);
        std::map<int, std::string> currencies;
        for (const auto& c : ledger->currencies())
            currencies[c.id] = c.number;
        std::map<int, std::string> classes;
        for (const auto& c : ledger->itemClasses())
            classes[c.id] = c.name;
        for (const auto& a : ledger->accounts()) {
            std::string itemClasses;
            for (int id : a.itemClassIds)
                itemClasses += (itemClasses.empty() ? "" : ";") + classes[id];
            out << a.number << '\t' << a.fullName << '\t'
                << (a.currencyId == store::kAllCurrencies ? std::string("*") : currencies[a.currencyId]) << '\t'
                << (a.detail ? "detail" : "summary") << '\t' << itemClasses << '\n';
        }
        return 0;
    });
}

int runExportBudgets(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guarded(err, [&] {
        auto ledger = store::openLedger(s.db);
        store::exportBudgets(*ledger, out);
        return 0;
    });
}

}  // namespace host
