// budget-host as a person runs it, on damaged ledgers: every failure ends as
// "budget-host: <reason>" with exit status 1, never as an abort, and leaves
// the ledger as it was; a picture run never writes over the ledger.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct HostRun {
    int status = -1;  // the exit status; -1 when the process died of a signal
    std::string out;
    std::string err;
};

// The same damaged ledger seen by each way in.
struct Damage {
    const char* name;
    const char* sql;  // run on a copy of the demo ledger
};

struct Way {
    std::vector<std::string> args;
    const char* says;  // "" when the way does not touch the damage and succeeds
};

struct ExitCase {
    Damage damage;
    std::vector<Way> ways;
};

const char* const kNoStrictAccounts =
    "PRAGMA foreign_keys = OFF;"
    "CREATE TABLE accounts_loose (id INTEGER PRIMARY KEY, number TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " full_name TEXT NOT NULL, parent_id INTEGER, detail INTEGER NOT NULL, currency_id INTEGER NOT NULL);"
    "INSERT INTO accounts_loose SELECT * FROM accounts;"
    "DROP TABLE accounts;"
    "ALTER TABLE accounts_loose RENAME TO accounts;"
    "UPDATE accounts SET currency_id = 'abc' WHERE number = '1001';";

class HostExits : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_directory = std::make_unique<testsupport::TempDir>("host-exit");
        s_dir = s_directory->path();
        storetest::copyDemoLedger(s_dir / "demo.sqlite");
        const std::string cmd = std::string(REGSVR_PATH) + " --registry '" + (s_dir / "classes.ini").string() + "' '" +
                                BUDGET_COMPONENT_PATH + "' >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() { s_directory.reset(); }

    // A copy of the demo ledger damaged by sql.
    static fs::path damaged(const Damage& d)
    {
        const fs::path file = s_dir / (std::string(d.name) + ".sqlite");
        fs::copy_file(s_dir / "demo.sqlite", file, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, d.sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return file;
    }

    static HostRun run(const fs::path& ledger, const std::vector<std::string>& args)
    {
        // A run that waits for a person ends after two minutes as a failure.
        std::string cmd = "timeout -k 5 120 env QT_QPA_PLATFORM=offscreen BUDGET_REGISTRY='" +
                          (s_dir / "classes.ini").string() + "' " + BUDGET_HOST_PATH + " --db '" + ledger.string() +
                          "' --user manager --lang EN";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        cmd += " >'" + (s_dir / "out").string() + "' 2>'" + (s_dir / "err").string() + "'";
        const int status = std::system(cmd.c_str());
        HostRun r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(s_dir / "out");
        r.err = readFile(s_dir / "err");
        return r;
    }

    static inline std::unique_ptr<testsupport::TempDir> s_directory;
    static inline fs::path s_dir;
};

TEST_F(HostExits, EveryStoreFailureIsAMessageAndExitStatusOne)
{
    const std::string picture = (s_dir / "picture.png").string();
    const std::vector<std::string> open = {"open", "1001", "--screenshot", picture};
    const std::vector<std::string> list = {"--screenshot", picture};
    const std::vector<std::string> accounts = {"accounts"};
    const ExitCase cases[] = {
        {{"no-users", "DROP TABLE user_rights; DROP TABLE users;"},
         {{open, "is damaged: its tables do not match a ledger (no such table: users)"},
          {list, "no such table: users"},
          {accounts, ""}}},
        {{"text-in-a-number-column", kNoStrictAccounts},
         {{open, "is damaged: table accounts, column currency_id holds \"abc\" where a whole number belongs"},
          {list, "table accounts, column currency_id holds \"abc\""},
          {accounts, "table accounts, column currency_id holds \"abc\""}}},
        {{"no-fiscal", "DELETE FROM fiscal;"}, {{open, "has no fiscal set-up"}, {list, "has no fiscal set-up"}}},
        // The editor reports this one in a message box; the picture run
        // answers it and tells.
        {{"no-currency", "UPDATE accounts SET currency_id = 9 WHERE number = '1001';"},
         {{open, "budget-host: message: The ledger does not hold a record this needs"}}},
    };
    for (const auto& c : cases) {
        const fs::path ledger = damaged(c.damage);
        const std::string before = readFile(ledger);
        for (const auto& way : c.ways) {
            SCOPED_TRACE(std::string(c.damage.name) + ": " + way.args.front());
            const HostRun r = run(ledger, way.args);
            EXPECT_EQ(r.status, *way.says ? 1 : 0) << r.err;
            if (*way.says) {
                // Qt may add notices of its own on other lines.
                const auto at = r.err.find(way.says);
                EXPECT_NE(at, std::string::npos) << r.err;
                const auto lineStart = r.err.rfind('\n', at);
                if (at != std::string::npos) {
                    EXPECT_EQ(r.err.compare(lineStart == std::string::npos ? 0 : lineStart + 1, 13, "budget-host: "), 0)
                        << r.err;
                }
            }
            for (const char* never : {"terminate", "stoll", "double free", "Aborted"})
                EXPECT_EQ(r.err.find(never), std::string::npos) << r.err;
            EXPECT_EQ(readFile(ledger), before) << "the ledger is left as it was";
        }
    }
}

// A picture run never writes its picture over the ledger's own files: the
// ledger or its log is refused with a sentence naming it, status 1, and the
// ledger is left as it was.
TEST_F(HostExits, APictureIsNeverWrittenOverTheLedger)
{
    const fs::path ledger = damaged({"pictured", ""});
    const std::string before = readFile(ledger);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--screenshot", ledger.string()},
          std::vector<std::string>{"open", "1001", "--screenshot", ledger.string() + "-wal"}}) {
        const HostRun r = run(ledger, args);
        const std::string& file = args.back();
        EXPECT_EQ(r.status, 1) << file << ": " << r.err;
        EXPECT_NE(r.err.find("budget-host: " + file + " is the ledger's own file; name another file"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(ledger), before) << file;
        EXPECT_FALSE(fs::exists(ledger.string() + "-wal")) << file;
    }
    const HostRun check = run(ledger, {"check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Every outcome of a posting has an exit status of its own, through the
// program itself: 0 within every limit (or past one that is ignored), 3
// refused, 4 recorded past the warning share, 5 recorded past a limit under
// warn, 1 for a user without the right.
TEST_F(HostExits, EveryOutcomeOfAPostingHasItsExitStatus)
{
    const fs::path ledger = s_dir / "posting.sqlite";
    fs::copy_file(s_dir / "demo.sqlite", ledger, fs::copy_options::overwrite_existing);
    struct Step {
        std::vector<std::string> args;
        int status;
    };
    const Step steps[] = {
        {{"--user", "clerk", "post", "6602.03", "12", "C", "400"}, 0},
        {{"--user", "clerk", "post", "6602.03", "9", "D", "999999"}, 3},
        {{"--user", "clerk", "post", "--on-exceed", "warn", "6602.03", "9", "D", "100"}, 5},
        {{"--user", "clerk", "post", "--on-exceed", "ignore", "6602.03", "9", "D", "100"}, 0},
        {{"control", "6602.03", "--warn-at", "2"}, 0},
        {{"--user", "clerk", "post", "6602.03", "12", "C", "400"}, 4},  // 800.00 of 20100.00: past 2 %
        {{"post", "6602.03", "12", "C", "400"}, 1},
    };
    for (const Step& step : steps) {
        std::string words;
        for (const auto& w : step.args)
            words += w + " ";
        SCOPED_TRACE(words);
        const HostRun r = run(ledger, step.args);
        EXPECT_EQ(r.status, step.status) << r.err;
    }
}

// Without a home the ledger has no default place: never a shared temporary
// folder, where another local user could plant one.
TEST_F(HostExits, NoHomeNamesNoLedger)
{
    for (const char* command : {"accounts", "demo", "open 1001"}) {
        SCOPED_TRACE(command);
        const std::string err = (s_dir / "err").string();
        const std::string cmd = "env -u HOME -u XDG_DATA_HOME -u BUDGET_DB QT_QPA_PLATFORM=offscreen " +
                                std::string(BUDGET_HOST_PATH) + " --user manager " + command + " >/dev/null 2>'" + err +
                                "'";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(readFile(err).find("budget-host: no ledger is named: pass --db or set BUDGET_DB"), std::string::npos)
            << readFile(err);
    }
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "budget" / "ledger.sqlite"));
}

}  // namespace
