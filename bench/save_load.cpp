// save_load: many clients saving budgets on one ledger at once, and clients
// killed in the middle of their saves. Bounded in count and time; run by hand
// against a ledger of its own on a loopback or local database.
//
//   save_load load    --db URL [--clients 8] [--saves 250] [--budgets 4] [--acks FILE]
//                     [--read-each-save] [--user NAME]
//   save_load crash   --db URL [--saves 1000] [--rounds 5] [--user NAME]
//   save_load prepare --db URL [--budgets 4]
//
// Without --user the database must hold no ledger yet: the program creates a
// small one (one account per budget, a user per client) and each client
// saves as a user of its own. With --user NAME the database holds the ledger
// that prepare made (as the owner of a server ledger, who then adds NAME,
// its right budgets and its password with budget-host users), and every
// client saves as NAME: on a server a row is signed by the role the
// connection logs in as, so NAME is that role. prepare creates the small
// ledger with --budgets accounts and one user, the one who prepares it (on a
// server its role), holding every right. load runs the clients as threads,
// each with a connection of its own, each saving its budget --saves times
// with all 12 periods. Like the editor, a client reads the budget's revision
// once and then saves over the revision its last save answered; a refused
// save (another client saved the budget since) reads it again and is
// repeated. --read-each-save reads the revision before every save, the
// measure of a save and a read. It then checks that every save left its figures
// wholly in the budget's history under the revision it was given, that the
// revisions of each budget run 1, 2, 3 ... without a gap or a double, and
// that every stored period holds one save's figures; it prints the saves per
// second, the errors and the time a save takes (median, 99th percentile,
// longest). --acks writes the moment of every acknowledged save (Unix time
// in milliseconds, one per line) to FILE, so that a script that stops a
// server in the middle of the run can tell when saving went on. crash forks a client that saves --saves times, kills it with
// SIGKILL at a random moment, and checks that every period is wholly the old
// or wholly the new save, --rounds times. Exit status 1 when a check fails.

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "store/Ledger.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPeriods = 12;

struct Options {
    std::string mode;
    std::string db;
    int clients = 8;
    int saves = 250;
    int budgets = 4;
    int rounds = 5;
    std::string acks;
    bool readEachSave = false;
    std::string user;  // every client saves as this user of a prepared ledger
};

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << "save_load: " << problem
              << "\nusage: save_load load --db URL [--clients N] [--saves N] [--budgets N] [--acks FILE]\n"
                 "                      [--read-each-save] [--user NAME]\n"
                 "       save_load crash --db URL [--saves N] [--rounds N] [--user NAME]\n"
                 "       save_load prepare --db URL [--budgets N]\n";
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    if (argc < 2)
        usage("a mode is needed");
    o.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--read-each-save") {
            o.readEachSave = true;
            continue;
        }
        if (i + 1 >= argc)
            usage(a + " needs a value");
        const std::string v = argv[++i];
        const auto number = [&](int low, int high) {
            const int n = std::atoi(v.c_str());
            if (n < low || n > high)
                usage(a + " takes " + std::to_string(low) + " to " + std::to_string(high));
            return n;
        };
        if (a == "--db")
            o.db = v;
        else if (a == "--acks")
            o.acks = v;
        else if (a == "--user")
            o.user = v;
        else if (a == "--clients")
            o.clients = number(1, 256);
        else if (a == "--saves")
            o.saves = number(1, 100000);
        else if (a == "--budgets")
            o.budgets = number(1, 256);
        else if (a == "--rounds")
            o.rounds = number(1, 100);
        else
            usage("unknown option " + a);
    }
    if (o.db.empty() || (o.mode != "load" && o.mode != "crash" && o.mode != "prepare"))
        usage("a mode (load, crash or prepare) and --db are needed");
    if (o.mode == "prepare" && !o.user.empty())
        usage("prepare makes the user who prepares the ledger; the users who save are added with budget-host users");
    return o;
}

// A small ledger: fiscal year, the local currency, one account per budget
// and, unless the ledger was prepared for a user of its own, a user with the
// budget right per client.
void createLedger(const Options& o)
{
    if (!o.user.empty())
        return;
    store::createLedger(o.db, [&](store::Ledger&, store::Writer& w) {
        w.setFiscal({2025, kPeriods});
        w.addCurrency({1, "RMB", "人民币", "*", 1.0});
        for (int b = 0; b < o.budgets; ++b)
            w.addAccount({"L" + std::to_string(b), "load " + std::to_string(b), 0, true, 1, {}});
        for (int c = 0; c < std::max(o.clients, 1); ++c)
            w.grantRight(w.addUser("client" + std::to_string(c)), store::kRightMaintainBudgets);
    });
}

// The same ledger with one user, the one who prepares it (on a server the
// role its address logs in as, normally the owner), holding every right, as
// budget-host init makes it; the users who save come after.
int runPrepare(const Options& o)
{
    const std::string preparer = store::serverRole(o.db).value_or("owner");
    store::createLedger(o.db, [&](store::Ledger&, store::Writer& w) {
        w.setFiscal({2025, kPeriods});
        w.addCurrency({1, "RMB", "人民币", "*", 1.0});
        for (int b = 0; b < o.budgets; ++b)
            w.addAccount({"L" + std::to_string(b), "load " + std::to_string(b), 0, true, 1, {}});
        const int user = w.addUser(preparer);
        for (const auto& right : store::kRightNames)
            w.grantRight(user, right.right);
    });
    std::printf("prepared a ledger of %d budgets; %s holds every right\n", o.budgets, preparer.c_str());
    return 0;
}

// The account of budget b, which the ledger must hold.
int accountOf(store::Ledger& ledger, int b)
{
    const std::string number = "L" + std::to_string(b);
    const auto account = ledger.accountByNumber(number);
    if (!account)
        throw std::runtime_error("the ledger has no account " + number +
                                 " (save_load prepare --budgets makes one account per budget)");
    return account->id;
}

// The save tagged tag: every field of period p holds "tag.pp", so that a
// stored period tells which save wrote it.
store::KeyRecord taggedSave(int accountId, long tag)
{
    store::KeyRecord k;
    k.FAccountID = accountId;
    k.FCurrencyID = 1;
    for (int p = 1; p <= kPeriods; ++p) {
        store::PeriodRecord r;
        r.FPeriod = p;
        char text[32];
        std::snprintf(text, sizeof text, "%ld.%02d", tag, p);
        for (const auto& field : store::kPeriodFields)
            field.of(r) = text;
        k.FBudgetFor.push_back(r);
    }
    return k;
}

store::Cents taggedCents(long tag, int period)
{
    return tag * 100 + period;
}

// What a budget holds: for each period, the tag of the save that wrote all
// of its figures, or -1 for a period whose figures come from more than one.
struct Holding {
    std::map<int, long> tagOfPeriod;
    int mixedPeriods = 0;
};

Holding holding(store::Ledger& ledger, int accountId)
{
    Holding h;
    for (const auto& b : ledger.budgets()) {
        if (b.accountId != accountId)
            continue;
        const store::Cents first = b.original[0];
        bool whole = (first - b.period) % 100 == 0;
        for (std::size_t k = 0; k < store::kLimitCount; ++k)
            whole = whole && b.original[k] == first && b.local[k] == first;
        if (!whole)
            ++h.mixedPeriods;
        h.tagOfPeriod[b.period] = whole ? (first - b.period) / 100 : -1;
    }
    return h;
}

int runLoad(const Options& o)
{
    createLedger(o);
    std::vector<int> accounts;
    {
        auto ledger = store::openLedger(o.db);
        for (int b = 0; b < o.budgets; ++b)
            accounts.push_back(accountOf(*ledger, b));
    }
    struct Done {
        std::int64_t revision;
        long tag;
        int budget;
        double seconds;     // from the start of the save (with any read) to its acknowledgement
        long long ackedAt;  // Unix time, ms
    };
    std::vector<std::vector<Done>> done(static_cast<std::size_t>(o.clients));
    std::vector<long> refusals(static_cast<std::size_t>(o.clients), 0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c) {
        threads.emplace_back([&, c] {
            try {
                auto ledger = store::openLedger(o.db);
                ledger->setClient("save_load client " + std::to_string(c));
                const int budget = c % o.budgets;
                store::KeyRecord key;
                key.FAccountID = accounts[static_cast<std::size_t>(budget)];
                key.FCurrencyID = 1;
                const std::string user = o.user.empty() ? "client" + std::to_string(c) : o.user;
                ++ready;
                while (!go)
                    std::this_thread::yield();
                // The revision the client holds; none before it read one.
                std::optional<std::int64_t> held;
                for (int i = 0; i < o.saves; ++i) {
                    const long tag = (c + 1) * 1000000L + i;
                    store::KeyRecord save = taggedSave(key.FAccountID, tag);
                    const auto began = Clock::now();
                    for (;;) {
                        if (!held || o.readEachSave)
                            held = ledger->budgetRevision(key).revision;
                        save.FRevision = *held;
                        try {
                            const auto revision = ledger->saveBudget(user, save);
                            held = revision;
                            const auto now = std::chrono::system_clock::now();
                            done[static_cast<std::size_t>(c)].push_back(
                                {revision, tag, budget, std::chrono::duration<double>(Clock::now() - began).count(),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
                                     .count()});
                            break;
                        } catch (const store::StoreError& e) {
                            if (e.kind() != store::ErrorKind::Conflict)
                                throw;
                            held.reset();
                            ++refusals[static_cast<std::size_t>(c)];
                        }
                    }
                }
            } catch (const std::exception& e) {
                failed = true;
                std::cerr << "save_load: client " << c << ": " << e.what() << "\n";
            }
        });
    }
    while (ready < o.clients && !failed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!o.acks.empty()) {
        std::FILE* f = std::fopen(o.acks.c_str(), "w");
        if (!f) {
            std::perror(("save_load: " + o.acks).c_str());
            return 1;
        }
        for (const auto& client : done)
            for (const Done& d : client)
                std::fprintf(f, "%lld\n", d.ackedAt);
        std::fclose(f);
    }
    if (failed)
        return 1;
    std::vector<double> times;
    for (const auto& client : done)
        for (const Done& d : client)
            times.push_back(d.seconds);
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times.empty() ? 0.0 : times[std::min(times.size() - 1, static_cast<std::size_t>(share * times.size()))];
    };

    // The checks, from a connection of their own.
    auto ledger = store::openLedger(o.db);
    long saves = 0, lost = 0, skipped = 0, doubled = 0, mixed = 0, refused = 0;
    for (const long r : refusals)
        refused += r;
    for (int b = 0; b < o.budgets; ++b) {
        const int accountId = accounts[static_cast<std::size_t>(b)];
        std::map<std::int64_t, long> tagOfRevision;
        for (const auto& client : done)
            for (const Done& d : client)
                if (d.budget == b && !tagOfRevision.emplace(d.revision, d.tag).second)
                    ++doubled;
        // Revisions 1 .. n, each given once.
        const std::int64_t n = static_cast<std::int64_t>(tagOfRevision.size());
        for (std::int64_t r = 1; r <= n; ++r)
            if (!tagOfRevision.count(r))
                ++skipped;
        saves += n;
        // Every save wholly in the history under its revision.
        std::map<std::int64_t, std::set<int>> periodsOfRevision;
        for (const auto& e : ledger->budgetHistory({accountId, 0, {}})) {
            const auto it = tagOfRevision.find(e.saved.revision);
            const bool whole = it != tagOfRevision.end() && e.newOriginal[0] == taggedCents(it->second, e.period) &&
                               e.newLocal[7] == taggedCents(it->second, e.period);
            if (whole)
                periodsOfRevision[e.saved.revision].insert(e.period);
            else
                ++mixed;
        }
        for (const auto& [revision, tag] : tagOfRevision)
            if (periodsOfRevision[revision].size() != kPeriods)
                ++lost;
        // The stored budget is the last save's, whole.
        const Holding h = holding(*ledger, accountId);
        mixed += h.mixedPeriods;
        const long lastTag = n ? tagOfRevision.rbegin()->second : -1;
        for (int p = 1; p <= kPeriods; ++p)
            if (!h.tagOfPeriod.count(p) || h.tagOfPeriod.at(p) != lastTag)
                ++lost;
        if (ledger
                ->budgetRevision([&] {
                    store::KeyRecord k;
                    k.FAccountID = accountId;
                    k.FCurrencyID = 1;
                    return k;
                }())
                .revision != n)
            ++skipped;
    }
    std::printf("%s: %d clients x %d saves of %d periods on %d budgets in %.2f s: %.0f saves/s; "
                "%ld saves refused and repeated over a newer revision\n",
                ledger->backend().c_str(), o.clients, o.saves, kPeriods, o.budgets, seconds,
                static_cast<double>(saves) / seconds, refused);
    std::printf("save time: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms; errors 0\n", at(0.5) * 1000,
                at(0.99) * 1000, times.empty() ? 0.0 : times.back() * 1000);
    std::printf("checks: %ld saves, %ld lost, %ld mixed, %ld revisions skipped, %ld given twice\n", saves, lost, mixed,
                skipped, doubled);
    return lost || mixed || skipped || doubled || saves != static_cast<long>(o.clients) * o.saves ? 1 : 0;
}

int runCrash(const Options& o)
{
    Options one = o;
    one.budgets = 1;
    one.clients = 1;
    createLedger(one);
    const int accountId = accountOf(*store::openLedger(o.db), 0);
    const std::string user = o.user.empty() ? "client0" : o.user;
    // The child's count of committed saves, shared with the parent.
    auto* progress = static_cast<std::atomic<long>*>(
        mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (progress == MAP_FAILED) {
        std::perror("save_load: mmap");
        return 1;
    }
    std::mt19937 random(std::random_device{}());
    long failures = 0, lastTag = 0;
    for (int round = 1; round <= o.rounds; ++round) {
        new (progress) std::atomic<long>(0);
        const long firstTag = lastTag + 1;
        const pid_t child = fork();
        if (child < 0) {
            std::perror("save_load: fork");
            return 1;
        }
        if (child == 0) {
            try {
                auto ledger = store::openLedger(o.db);
                ledger->setClient("save_load crash client");
                for (int i = 0; i < o.saves; ++i) {
                    ledger->saveBudget(user, taggedSave(accountId, firstTag + i));
                    ++*progress;
                }
            } catch (const std::exception& e) {
                std::cerr << "save_load: the saving client: " << e.what() << "\n";
                _exit(3);
            }
            _exit(0);
        }
        // Kill it after a random number of saves, at a random moment within
        // the next one.
        const long killAfter = std::uniform_int_distribution<long>(1, o.saves - 1)(random);
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (*progress < killAfter && Clock::now() < deadline)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status);
        const long committed = *progress;

        auto ledger = store::openLedger(o.db);
        const Holding h = holding(*ledger, accountId);
        const auto history = ledger->budgetHistory({accountId, 0, {}});
        const std::int64_t revision = ledger
                                          ->budgetRevision([&] {
                                              store::KeyRecord k;
                                              k.FAccountID = accountId;
                                              k.FCurrencyID = 1;
                                              return k;
                                          }())
                                          .revision;
        // The stored tag: the last committed save, or the one the kill
        // caught between its commit and the count.
        long tag = -1;
        bool whole = h.mixedPeriods == 0 && static_cast<int>(h.tagOfPeriod.size()) == kPeriods;
        for (const auto& [period, t] : h.tagOfPeriod) {
            if (tag == -1)
                tag = t;
            whole = whole && t == tag;
        }
        const long saved = tag - firstTag + 1;
        const bool counted = saved == committed || saved == committed + 1;
        std::map<std::int64_t, int> rowsOfRevision;
        for (const auto& e : history)
            ++rowsOfRevision[e.saved.revision];
        bool historyWhole = !rowsOfRevision.empty() && rowsOfRevision.rbegin()->first == revision;
        for (const auto& [r, rows] : rowsOfRevision)
            historyWhole = historyWhole && rows == kPeriods;
        std::printf("%s round %d: killed %s after %ld committed saves: every period %s, the budget holds save %ld, "
                    "revision %lld, history %s\n",
                    ledger->backend().c_str(), round, killed ? "by SIGKILL" : "(it had ended)", committed,
                    whole ? "whole" : "MIXED", saved, static_cast<long long>(revision),
                    historyWhole ? "whole" : "BROKEN");
        if (!killed || !whole || !counted || !historyWhole)
            ++failures;
        lastTag = tag;
    }
    std::printf("crash: %d rounds, %ld failed checks\n", o.rounds, failures);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    try {
        return o.mode == "load" ? runLoad(o) : o.mode == "crash" ? runCrash(o) : runPrepare(o);
    } catch (const std::exception& e) {
        std::cerr << "save_load: " << e.what() << "\n";
        return 1;
    }
}
