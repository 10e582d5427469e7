/*
 * Implements the command-line commands that need no window, each answering an exit status: 0 done,
 * 1 failed, 2 misused, and for postings the statuses of postingStatus. Most open the ledger named
 * by Settings::db inside guarded or guardedCommand, so any std::exception becomes a "budget-host:
 * ..." line on err. The create commands, init and demo, share runCreate, which handles an existing
 * SQLite file before createLedger fills the new ledger in one transaction. Import draws a
 * ProgressBar only on a terminal. signOn runs before a command on a PostgreSQL ledger and may
 * rewrite Settings::user, which later commands pass to the store as the acting user.
 */
#include "app/Commands.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "store/BudgetCopy.h"
#include "store/DemoLedger.h"
#include "store/Import.h"
#include "store/Ledger.h"
#include "store/Text.h"
#include "store/Users.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The file of an SQLite ledger address ("sqlite:PATH", "sqlite://PATH" or a
// path); nothing for a PostgreSQL address (a URI or a key=value connection
// string) or an address of another kind.
std::optional<fs::path> sqliteFile(const std::string& url)
{
    // Checked first, so that a PostgreSQL key=value connection string is never taken for a file
    // path.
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

// Unlike guardedCommand, this makes no difference between usage errors and others: any
// std::exception gives status 1.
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
    // tm_year counts years since 1900.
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
        // A file left by a cut-off creation may open yet show year 0; that counts as no complete
        // ledger.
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
        // Only an SQLite file gets the exists/--force/--if-missing handling; any other address
        // goes straight to createLedger.
        if (const auto sqlite = sqliteFile(s.db)) {
            const fs::path& file = *sqlite;
            if (fs::exists(file) && !s.force) {
                if (s.ifMissing)
                    return useExisting(file, s, out, err);
                err << "budget-host: " << file.string() << " exists already (use --force to replace it)\n";
                return 1;
            }
            // Reached only when the file is missing or --force is given; fs::remove answers false
            // without throwing when there is no file.
            fs::remove(file);
            // A bare file name has no parent, so no folder is made for it.
            if (file.has_parent_path())
                fs::create_directories(file.parent_path());
        }
        const auto ledger = store::createLedger(s.db, fill);
        out << "created " << what << " in " << ledger->displayUrl() << "\n";
        return 0;
    });
}

}  // namespace

namespace {

// The import's progress on a terminal, redrawn in place at most a few times a
// second: the file, a bar, the share of bytes read, rows per second and the
// time left at that pace.
class ProgressBar final {
public:
    explicit ProgressBar(std::ostream& err) : m_err(err), m_start(Clock::now()), m_last(m_start) {}

    void show(const store::ImportProgress& p)
    {
        const auto now = Clock::now();
        // The final report is always drawn, so the bar ends full even when it comes within 200 ms
        // of the last one.
        const bool end = p.bytesDone == p.bytesTotal;
        if (!end && now - m_last < std::chrono::milliseconds(200))
            return;
        m_last = now;
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        // A total of zero bytes counts as complete, which avoids dividing by zero.
        const double share = p.bytesTotal ? static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal) : 1;
        constexpr int kWidth = 24;
        // 3 MB of 8 MB gives a share of 0.375, so 9 of the 24 cells are '#', 15 are '-', and the
        // line shows " 37%".
        const int filled = static_cast<int>(share * kWidth);
        std::ostringstream line;
        line << "\rimporting " << fs::path(p.file).filename().string() << " [" << std::string(filled, '#')
             << std::string(kWidth - filled, '-') << "] " << std::setw(3) << static_cast<int>(share * 100) << "%  "
             << p.rowsDone << " rows";
        // Rates and time left appear only after half a second, since the first ones rest on almost
        // no time.
        if (seconds > 0.5) {
            line << ", " << static_cast<long long>(static_cast<double>(p.rowsDone) / seconds) << " rows/s";
            if (share > 0 && share < 1)
                line << ", " << duration(seconds * (1 - share) / share) << " left";
        }
        const std::string text = line.str();
        // Blanks over the end of a longer line drawn before.
        m_err << text << std::string(m_width > text.size() ? m_width - text.size() : 0, ' ') << std::flush;
        m_width = text.size();
    }

    void finish()
    {
        // The line is ended only when something was drawn, so a run with no reports adds no blank
        // line.
        if (m_width > 0)
            m_err << "\n";
    }

private:
    using Clock = std::chrono::steady_clock;

    static std::string duration(double seconds)
    {
        // Rounds to the nearest second: 64.6 becomes 65 and shows "1:05". setw and setfill pad the
        // seconds field only.
        const auto whole = static_cast<long long>(seconds + 0.5);
        std::ostringstream text;
        text << whole / 60 << ":" << std::setw(2) << std::setfill('0') << whole % 60;
        return text.str();
    }

    std::ostream& m_err;
    Clock::time_point m_start;
    Clock::time_point m_last;
    // Length of the line drawn last, used to blank its leftover characters.
    std::size_t m_width = 0;
};

}  // namespace

int runInit(const Settings& s, std::ostream& out, std::ostream& err)
{
    // No --year means the current calendar year, and --periods 0 or absent means 12 periods.
    const store::Fiscal fiscal{s.year.value_or(currentYear()), s.periods ? s.periods : 12};
    // Checked before anything is created, so no ledger is made without a user who may manage its
    // users.
    if (s.user.empty()) {
        err << "budget-host: init makes the user who signs on the one who manages the ledger's users, and there "
               "is no login name; name the user with --user NAME\n";
        return 2;
    }
    // The user who creates the ledger holds every right, so that someone may
    // import the books, manage the users and keep the budgets.
    const int status = runCreate(s, out, err, "an empty ledger", [&](store::Ledger&, store::Writer& w) {
        w.setFiscal(fiscal);
        const int user = w.addUser(s.user);
        for (const auto& right : store::kRightNames)
            w.grantRight(user, right.right);
    });
    if (status != 0)
        return status;
    // The options that name this ledger again, unless it is the default one.
    std::string db;
    // The hints repeat --db only when the ledger is not at the default path; with no default path,
    // any address counts as non-default.
    if (s.db != defaultLedgerPath().value_or(""))
        db = " --db " + (store::isPostgresAddress(s.db) ? store::maskPassword(s.db) : s.db);
    out << "the year " << fiscal.currentYear << " has " << fiscal.periodCount << " periods\n"
        << "the user " << s.user
        << " holds every right: budgets, users, approve and post (budget-host users "
           "lists them)\n"
        << "next steps: import your books (currencies.csv, accounts.csv, items.csv, postings.csv in one folder;\n"
        << "the first currency is the local one), add a user who may maintain budgets, open an account:\n"
        << "  budget-host" << db << " import DIR\n"
        << "  budget-host" << db << " users add NAME\n";
    // On PostgreSQL a user signs on as a server role with its own password, so the hints add
    // setting a password and connecting as that role.
    if (store::isPostgresAddress(s.db))
        out << "  budget-host" << db << " users password NAME\n"
            << "  budget-host" << db << " users grant NAME budgets\n"
            << "NAME then signs on as the server role NAME with that password and opens an account:\n"
            << "  budget-host --db ADDRESS-AS-NAME open ACCOUNT\n";
    else
        out << "  budget-host" << db << " users grant NAME budgets\n"
            << "  budget-host" << db << " --user NAME open ACCOUNT\n";
    return 0;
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
    // An empty --on-exceed stands for the budgets' own setting (AsSet); an unknown word gives
    // nullopt and status 2.
    const auto onExceed =
        s.onExceed.empty() ? std::optional(store::OnExceed::AsSet) : store::onExceedOfWord(s.onExceed);
    if (!onExceed) {
        err << "budget-host: --on-exceed is stop, warn or ignore, not " << store::quotedExcerpt(s.onExceed) << "\n";
        return 2;
    }
    return guarded(err, [&] {
        const fs::path dir = s.args[0];
        if (!fs::is_directory(dir)) {
            err << "budget-host: " << dir.string() << " is no folder\n";
            return 1;
        }
        // A missing file becomes an empty string, which is how ImportFiles marks a part as absent.
        const auto part = [&](const char* name) {
            const fs::path p = dir / name;
            return fs::exists(p) ? p.string() : std::string();
        };
        const store::ImportFiles files{part("currencies.csv"), part("accounts.csv"), part("items.csv"),
                                       part("postings.csv")};
        // Any subset of the four files is accepted, but not none of them.
        if (files.currencies.empty() && files.accounts.empty() && files.items.empty() && files.postings.empty()) {
            err << "budget-host: " << dir.string()
                << " holds none of currencies.csv, accounts.csv, items.csv, postings.csv\n";
            return 1;
        }
        auto ledger = store::openLedger(s.db);
        // The bar is drawn only when err is std::cerr and stderr is a terminal, so redirected
        // output or another stream gets no '\r' lines.
        const bool terminal = ::isatty(STDERR_FILENO) && &err == &std::cerr;
        ProgressBar bar(err);
        const auto summary = store::importLedger(
            *ledger, s.user, files,
            [&](const store::ImportProgress& p) {
                if (terminal)
                    bar.show(p);
            },
            *onExceed);
        if (terminal)
            bar.finish();
        // The status comes from the limit checks even when nothing was recorded; the count line is
        // written only for a recorded import.
        const int status = tellImportedLimits(*ledger, summary, err);
        if (!summary.recorded)
            return status;
        out << "imported " << summary.currencies << " currencies, " << summary.accounts << " accounts, "
            << summary.items << " items and " << summary.postings << " postings into " << ledger->displayUrl() << "\n";
        return status;
    });
}

int runAccounts(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guarded(err, [&] {
        auto ledger = store::openLedger(s.db);
        // Id-to-text maps for the listing; operator[] on an id missing from them yields an empty
        // string.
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

int runImportBudgets(const Settings& s, std::ostream& out, std::ostream& err)
{
    if (s.args.size() != 1) {
        err << "budget-host: import-budgets needs one CSV file, as export-budgets writes it\n";
        return 2;
    }
    return guarded(err, [&] {
        auto ledger = store::openLedger(s.db);
        const auto summary = store::importBudgets(*ledger, s.user, s.args[0], s.dryRun);
        // A dry run reports what would change and writes nothing.
        if (s.dryRun)
            out << "checked " << summary.rows << " rows of " << s.args[0] << ": " << summary.changed
                << " would change the ledger; nothing was written\n";
        else
            out << "read " << summary.rows << " rows of " << s.args[0] << ": saved " << summary.changed << ", "
                << summary.rows - summary.changed << " unchanged\n";
        return 0;
    });
}

int runCopyBudgets(const Settings& s, std::ostream& out, std::ostream& err)
{
    // Both years are required, and positional arguments are not accepted.
    if (!s.args.empty() || !s.fromYear || !s.toYear) {
        err << "budget-host: copy-budgets needs --from YEAR and --to YEAR (and takes --account NUM, --percent P, "
               "--replace)\n";
        return 2;
    }
    store::BudgetCopyRequest request{*s.fromYear, *s.toYear, s.account, std::nullopt, s.replace};
    if (!s.percent.empty()) {
        request.percent = store::readPercent(s.percent);
        if (!request.percent) {
            err << "budget-host: --percent " << store::quotedExcerpt(s.percent)
                << " is no percentage; write a number with \".\" as the decimal point, e.g. 110 or 97.5\n";
            return 2;
        }
        // A non-empty refusal text means the store rejects this percentage; it is shown as it
        // stands, with status 2.
        if (const std::string refusal = store::percentRefusal(*request.percent); !refusal.empty()) {
            err << "budget-host: " << refusal << "\n";
            return 2;
        }
    }
    return guarded(err, [&] {
        auto ledger = store::openLedger(s.db);
        try {
            const auto summary = store::copyBudgets(*ledger, s.user, request);
            // 1 gives "1 period", and any other count gives "N periods".
            const auto periods = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " period" : " periods"); };
            std::string done;
            // Copied 12, removed 0 and zero 2 from 2023 into 2024 give "copied 12 periods of
            // budgets from 2023 into 2024; 2 periods scaled to zero and were left out".
            if (summary.copied > 0)
                done = "copied " + periods(summary.copied) + " of budgets from " + std::to_string(*s.fromYear) +
                       " into " + std::to_string(*s.toYear);
            if (summary.removed > 0)
                done += (done.empty() ? "removed " : " and removed ") + periods(summary.removed) + " of " +
                        std::to_string(*s.toYear) + " that the copy leaves without a budget";
            if (done.empty())
                done = "changed nothing in " + std::to_string(*s.toYear);
            if (summary.unchanged > 0)
                done += "; " + periods(summary.unchanged) + " held the copied limits already";
            if (summary.zero > 0)
                done += "; " + periods(summary.zero) + " scaled to zero and were left out";
            out << done << "\n";
        } catch (const store::BudgetsExist& e) {
            err << "budget-host: " << e.what() << "; use --replace to overwrite them\n";
            return 1;
        }
        return 0;
    });
}

namespace {

// A password from the terminal, without echo, asked twice; or the first line
// of anything else on standard input. nullopt when the two differ.
std::optional<std::string> readPassword(std::istream& in, std::ostream& err, const std::string& name)
{
    // Prompting without echo happens only when in is std::cin and stdin is a terminal; a pipe or
    // another stream gives its first line once, with no check.
    const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO);
    std::string first;
    if (!terminal) {
        std::getline(in, first);
        // Drops the '\r' of a CRLF line end.
        if (!first.empty() && first.back() == '\r')
            first.pop_back();
        return first;
    }
    termios was{};
    ::tcgetattr(STDIN_FILENO, &was);
    termios quiet = was;
    // Echo is switched off, and TCSAFLUSH discards input typed before the prompt.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string second;
    err << "password of " << name << ": " << std::flush;
    std::getline(in, first);
    err << "\nthe same again: " << std::flush;
    std::getline(in, second);
    err << "\n";
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &was);
    if (first != second)
        return std::nullopt;
    return first;
}

}  // namespace

int runUsers(const Settings& s, std::ostream& out, std::ostream& err)
{
    return runUsers(s, out, err, std::cin);
}

int runUsers(const Settings& s, std::ostream& out, std::ostream& err, std::istream& in)
{
    const std::string verb = s.args.empty() ? "" : s.args[0];
    // With no verb, no arguments are allowed; add, remove and password take a name; grant and
    // revoke take a name and a right.
    const std::size_t wanted = verb.empty() ? 1 : (verb == "grant" || verb == "revoke") ? 3 : 2;
    if ((!verb.empty() && verb != "add" && verb != "remove" && verb != "grant" && verb != "revoke" &&
         verb != "password") ||
        s.args.size() != (verb.empty() ? 0 : wanted)) {
        err << "budget-host: users takes no arguments, or one of: add NAME, remove NAME, password NAME, grant NAME "
               "RIGHT, revoke NAME RIGHT (RIGHT: budgets, users, approve or post)\n";
        return 2;
    }
    std::int32_t right = 0;
    std::string_view allows;
    if (wanted == 3) {
        // The right is looked up before the ledger is opened, so an unknown word is a usage error
        // (status 2).
        const auto r = std::find_if(store::kRightNames.begin(), store::kRightNames.end(),
                                    [&](const store::RightName& n) { return n.word == s.args[2]; });
        if (r == store::kRightNames.end()) {
            err << "budget-host: unknown right " << store::quotedExcerpt(s.args[2]) << "; the rights are:";
            for (const auto& n : store::kRightNames)
                err << (&n == store::kRightNames.data() ? " " : ", ") << n.word << " (" << n.allows << ")";
            err << "\n";
            return 2;
        }
        right = r->right;
        allows = r->allows;
    }
    return guarded(err, [&] {
        auto ledger = store::openLedger(s.db);
        // A server role exists only for a ledger on a server, which holds logins and passwords.
        const bool server = ledger->serverRole().has_value();
        if (verb.empty()) {
            const auto users = ledger->users();
            for (const auto& u : users) {
                std::string rights;
                for (const auto r : u.rights)
                    rights += (rights.empty() ? "" : ",") + store::rightWord(r);
                out << u.name << '\t' << rights << '\n';
            }
            // The hint goes to err, so out stays an empty list.
            if (users.empty())
                err << "the ledger has no users yet; add one with: budget-host users add NAME\n";
            return 0;
        }
        const std::string& name = s.args[1];
        if (verb == "password") {
            // A file ledger has no logins, so password is refused there.
            if (!server)
                throw store::StoreError(store::ErrorKind::Invalid,
                                        "a ledger in a file keeps no passwords; the permissions of its file say who "
                                        "may read and change it");
            const auto password = readPassword(in, err, name);
            if (!password)
                throw store::StoreError(store::ErrorKind::Invalid, "the two passwords differ; nothing was changed");
            ledger->setPassword(s.user, name, *password);
            out << "the password of " << name << " is set; " << name << " may log in with it\n";
            return 0;
        }
        // The verb was checked above, so the last branch is always revoke.
        const auto change = verb == "add"      ? store::UserChange::Add
                            : verb == "remove" ? store::UserChange::Remove
                            : verb == "grant"  ? store::UserChange::Grant
                                               : store::UserChange::Revoke;
        store::changeUsers(*ledger, s.user, change, name, right);
        if (change == store::UserChange::Add)
            out << "added the user " << name
                << (server ? ", a role of the server that logs in once its password is set (budget-host users "
                             "password " +
                                 name + ")"
                           : std::string())
                << "\n";
        else if (change == store::UserChange::Remove)
            out << "removed the user " << name << (server ? "; the role no longer logs in" : "") << "\n";
        else
            out << name << (change == store::UserChange::Grant ? " may now " : " may no longer ") << allows << "\n";
        return 0;
    });
}

int signOn(Settings& s, std::ostream& err)
{
    // Only PostgreSQL addresses sign on as a role; any other address leaves s.user as it is.
    if (!store::isPostgresAddress(s.db))
        return 0;
    std::optional<std::string> role;
    std::vector<std::string> notes;
    try {
        // init and demo create the ledger, so the role comes from the connection alone.
        if (s.command == "init" || s.command == "demo") {
            role = store::serverRole(s.db);
        } else {
            try {
                const auto ledger = store::openLedger(s.db);
                role = ledger->serverRole();
                // Notes are what opening the ledger did that its administrator must know; they are
                // shown only when a role is found.
                notes = ledger->openingNotes();
            } catch (const store::StoreError&) {
                // No ledger there yet, or one this role may not upgrade:
                // the command says so.
                role = store::serverRole(s.db);
            }
        }
    } catch (const std::exception& e) {
        err << "budget-host: " << e.what() << "\n";
        return 1;
    }
    if (!role)
        return 0;
    for (const auto& note : notes)
        err << "budget-host: " << note << "\n";
    // When the user was named explicitly and differs from the role, the command is refused; a user
    // not named explicitly is simply replaced.
    if (!s.userNamedBy.empty() && s.user != *role) {
        err << "budget-host: connected as role " << *role << "; " << s.userNamedBy << " " << s.user
            << " is someone else\n";
        return 1;
    }
    // From here on every command acts as the connected role.
    s.user = *role;
    return 0;
}

int runLedgerSettings(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        // Accepted forms: no arguments, or exactly "self-approval allow" or "self-approval
        // forbid"; anything else gives status 2.
        if (!s.args.empty() &&
            (s.args.size() != 2 || s.args[0] != "self-approval" || (s.args[1] != "allow" && s.args[1] != "forbid")))
            throw UsageError("settings takes no arguments, or self-approval allow|forbid");
        auto ledger = store::openLedger(s.db);
        store::LedgerSettings settings = ledger->settings();
        if (!s.args.empty()) {
            settings.selfApproval = s.args[1] == "allow";
            // The settings that changeSettings answers are printed, rather than the requested
            // ones.
            settings = ledger->changeSettings(s.user, settings);
        }
        // Whether the submitter of a budget may approve it too.
        out << "self-approval\t" << (settings.selfApproval ? "allow" : "forbid") << "\n";
        return 0;
    });
}

}  // namespace host
