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

// Opens a new ledger for init and demo. An existing SQLite file is kept
// unless --force; its folder is made when missing.
std::unique_ptr<store::Ledger> createLedger(const Settings& s, std::ostream& err)
{
    if (const auto sqlite = sqliteFile(s.db)) {
        const fs::path& file = *sqlite;
        if (fs::exists(file)) {
            if (s.ifMissing && !s.force)
                return nullptr;
            if (!s.force) {
                err << "budget-host: " << file.string() << " exists already (use --force to replace it)\n";
                return nullptr;
            }
            fs::remove(file);
        }
        if (file.has_parent_path())
            fs::create_directories(file.parent_path());
    }
    return store::openLedger(s.db, store::OpenMode::Create);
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

// Creates a ledger and fills it with fill; an existing SQLite file is kept
// as createLedger says.
template <class Fill>
int runCreate(const Settings& s, std::ostream& out, std::ostream& err, const char* what, Fill&& fill)
{
    return guarded(err, [&] {
        auto ledger = createLedger(s, err);
        if (!ledger && s.ifMissing) {
            out << "using the ledger in " << sqliteFile(s.db).value_or(fs::path()).string() << "\n";
            return 0;
        }
        if (!ledger)
            return 1;
        fill(*ledger);
        out << "created " << what << " in " << ledger->displayUrl() << "\n";
        return 0;
    });
}

int runInit(const Settings& s, std::ostream& out, std::ostream& err)
{
    return runCreate(s, out, err, "an empty ledger", [](store::Ledger& ledger) {
        ledger.write([](store::Writer& w) { w.setFiscal(store::Fiscal{currentYear(), 12}); });
    });
}

int runDemo(const Settings& s, std::ostream& out, std::ostream& err)
{
    return runCreate(s, out, err, "the demo ledger", [](store::Ledger& ledger) { store::buildDemoLedger(ledger); });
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
            << summary.items << " items and " << summary.postings << " postings into " << ledger->displayUrl()
            << "\n";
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
