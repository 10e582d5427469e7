// Saving a budget record: the checks that refuse a bad record without
// writing anything, what a good record stores, and saves that run at once or
// die halfway.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/DemoLedger.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <thread>

namespace storetest {
namespace {

using store::Cents;
using store::ErrorKind;
using store::KeyRecord;
using store::Limit;
using store::PeriodRecord;

// A period record whose sixteen fields read base - 0.01 * field index,
// original and local alike, so that every field lands in its own place and
// each highest limit lies above its lowest.
PeriodRecord periodRecord(int period, double base)
{
    PeriodRecord r;
    r.FPeriod = period;
    for (std::size_t i = 0; i < store::kPeriodFields.size(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", base - 0.01 * static_cast<double>(i));
        store::kPeriodFields[i].of(r) = text;
    }
    return r;
}

KeyRecord record(int accountId, int currencyId, std::vector<std::pair<std::string, std::int32_t>> items,
                 int firstPeriod, int lastPeriod, double base)
{
    KeyRecord k;
    k.FAccountID = accountId;
    k.FCurrencyID = currencyId;
    k.Items = std::move(items);
    for (int p = firstPeriod; p <= lastPeriod; ++p)
        k.FBudgetFor.push_back(periodRecord(p, base + p));
    return k;
}

class SaveTest : public StoreTest {
protected:
    void setUpOnStore() override { m_ledger = demoLedger(); }

    int account(std::string_view number) { return m_ledger->accountByNumber(number).value().id; }
    int item(int classId, std::string_view number) { return m_ledger->itemByNumber(classId, number).value().id; }
    std::string itemKey(int classId) { return std::to_string(classId); }

    // The travel account's sales-one / Zhang Wei / Shanghai combination, the
    // one every case below starts from.
    KeyRecord travelRecord(double base = 1000)
    {
        return record(account("6602.02"), store::kLocalCurrency,
                      {{"2", item(store::kClassDepartment, "03.01")},
                       {"3", item(store::kClassEmployee, "001")},
                       {"1", item(store::kClassCustomer, "01.001")}},
                      1, 12, base);
    }

    std::unique_ptr<store::Ledger> m_ledger;
};

TEST_P(SaveTest, StoresEveryFieldOfEveryPeriod)
{
    const KeyRecord k = travelRecord(500);
    m_ledger->saveBudget(store::demo::kManager, k);

    store::KeyRecord key = k;
    key.FBudgetFor.clear();
    const auto f = reopen()->figures(key);
    for (int p = 1; p <= 12; ++p)
        for (std::size_t limit = 0; limit < store::kLimitCount; ++limit) {
            // Measure 15 + k holds limit k: "For" field 2k, local field 2k + 1.
            const auto& got = f.at(15 + static_cast<int>(limit), p);
            EXPECT_EQ(got.original, (500 + p) * 100 - 2 * static_cast<long>(limit)) << p << "/" << limit;
            EXPECT_EQ(got.local, (500 + p) * 100 - 2 * static_cast<long>(limit) - 1) << p << "/" << limit;
        }
}

TEST_P(SaveTest, ReplacesOnlyThePeriodsGiven)
{
    const int office = account("6602.03");
    const auto before = m_ledger->figures(office, store::kLocalCurrency);
    m_ledger->saveBudget(store::demo::kManager, record(office, 1, {}, 4, 5, 70));
    const auto after = m_ledger->figures(office, store::kLocalCurrency);
    for (int p = 1; p <= 12; ++p) {
        if (p == 4 || p == 5)
            EXPECT_EQ(after.at(15, p).original, (70 + p) * 100) << p;
        else
            EXPECT_EQ(after.at(15, p), before.at(15, p)) << p;
        // Last year's budgets and the actual figures stay.
        EXPECT_EQ(after.at(2, p), before.at(2, p)) << p;
        EXPECT_EQ(after.at(9, p), before.at(9, p)) << p;
    }
}

TEST_P(SaveTest, FiguresAreReadExactly)
{
    const int office = account("6602.03");
    KeyRecord k = record(office, 1, {}, 1, 1, 0);
    auto& p = k.FBudgetFor[0];
    p.original[Limit::Budget] = "9999999999999.99";
    p.local[Limit::Budget] = "-0.005";  // halves round away from zero
    p.original[Limit::MinBudget] = " 12.345 ";
    p.local[Limit::MinBudget] = "-9999999999999.99";
    p.original[Limit::BudgetDebit] = "";  // an empty cell is zero
    p.local[Limit::BudgetDebit] = "1.5E+3";
    p.original[Limit::BudgetCredit] = "0.1";
    p.local[Limit::BudgetCredit] = "100";
    m_ledger->saveBudget(store::demo::kManager, k);

    const auto f = m_ledger->figures(office, 1);
    EXPECT_EQ(f.at(15, 1).original, 999999999999999);
    EXPECT_EQ(f.at(15, 1).local, -1);
    EXPECT_EQ(f.at(16, 1).original, 1235);
    EXPECT_EQ(f.at(16, 1).local, -999999999999999);
    EXPECT_EQ(f.at(17, 1).original, 0);
    EXPECT_EQ(f.at(17, 1).local, 150000);
    EXPECT_EQ(f.at(18, 1).original, 10);
    EXPECT_EQ(f.at(18, 1).local, 10000);
}

TEST_P(SaveTest, ZeroBudgetDropsTheCombination)
{
    const int travel = account("6602.02");
    ASSERT_EQ(m_ledger->budgetCombinations(travel, 1).size(), 2u);
    // The editor deletes an item row by saving zeros for its combination.
    KeyRecord k = travelRecord();
    for (auto& p : k.FBudgetFor)
        for (const auto& field : store::kPeriodFields)
            field.of(p) = "0";
    m_ledger->saveBudget(store::demo::kManager, k);
    const auto combos = m_ledger->budgetCombinations(travel, 1);
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0][0].number, "03.02");
    KeyRecord key = k;
    key.FBudgetFor.clear();
    const auto f = m_ledger->figures(key);
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(f.at(15, p), store::Figure{}) << p;
}

// Zeros for some periods of a budget remove their rows, the other periods
// of the same save are stored, and the history holds every period it
// changed, the emptied ones with their old figures.
TEST_P(SaveTest, ASaveThatEmptiesSomePeriodsStoresTheOthers)
{
    const int travel = account("6602.02");
    m_ledger->saveBudget(store::demo::kManager, travelRecord(500));
    const std::size_t historyBefore = m_ledger->budgetHistory({travel, 0, {}}).size();
    KeyRecord k = travelRecord(700);
    for (auto& p : k.FBudgetFor)
        if (p.FPeriod <= 4)
            for (const auto& field : store::kPeriodFields)
                field.of(p) = "0";
    const std::int64_t revision = m_ledger->saveBudget(store::demo::kManager, k);

    std::set<std::pair<int, int>> items;  // (class, item) of the record's combination
    for (const auto& [classText, itemId] : k.Items)
        items.emplace(std::stoi(classText), itemId);
    const auto ledger = reopen();
    const int year = ledger->fiscal().currentYear;
    std::set<int> stored;
    for (const auto& b : ledger->budgets()) {
        std::set<std::pair<int, int>> its;
        for (const auto& pair : b.items)
            its.emplace(pair.classId, pair.itemId);
        if (b.accountId == travel && b.year == year && its == items)
            stored.insert(b.period);
    }
    EXPECT_EQ(stored, (std::set<int>{5, 6, 7, 8, 9, 10, 11, 12}));
    const auto history = ledger->budgetHistory({travel, 0, {}});
    ASSERT_EQ(history.size(), historyBefore + 12);
    for (std::size_t i = historyBefore; i < history.size(); ++i) {
        const auto& e = history[i];
        EXPECT_EQ(e.saved.revision, revision);
        EXPECT_NE(e.oldOriginal, store::Limits{}) << "period " << e.period << " held the first save";
        EXPECT_EQ(e.newOriginal == store::Limits{}, e.period <= 4) << "period " << e.period;
    }
}

TEST_P(SaveTest, AnAllCurrencyAccountTakesAnyCurrency)
{
    const int receivable = account("1122");
    const int customer = item(store::kClassCustomer, "03");
    m_ledger->saveBudget(store::demo::kManager, record(receivable, store::demo::kJpy, {{"1", customer}}, 1, 12, 40));
    const auto combos = m_ledger->budgetCombinations(receivable, store::demo::kJpy);
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0][0].itemId, customer);
    EXPECT_EQ(m_ledger->figures(receivable, store::demo::kJpy, {{1, customer}}).at(15, 12).original, 5200);
}

// One way to spoil the travel record, and what the refusal must say.
struct BadSave {
    const char* name;
    std::function<void(SaveTest&, KeyRecord&, std::string& user)> spoil;
    ErrorKind kind;
    const char* says;
};

class SaveRefusalTest : public SaveTest {
public:
    using SaveTest::account;
    using SaveTest::item;
};

const BadSave kBadSaves[] = {
    {"period 0", [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[0].FPeriod = 0; }, ErrorKind::Invalid,
     "period 0 lies outside the periods 1 to 12 of the year"},
    {"period 13 of a 12-period year", [](auto&, KeyRecord& k, auto&) { k.FBudgetFor.push_back(periodRecord(13, 1)); },
     ErrorKind::Invalid, "period 13 lies outside the periods 1 to 12 of the year"},
    {"period twice", [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[3].FPeriod = 3; }, ErrorKind::Invalid,
     "period 3 is given twice"},
    {"foreign currency on a local account", [](auto&, KeyRecord& k, auto&) { k.FCurrencyID = store::demo::kUsd; },
     ErrorKind::Invalid, "is kept in currency 1 (RMB 人民币), not in currency 2 (USD 美元)"},
    {"the comprehensive view", [](auto&, KeyRecord& k, auto&) { k.FCurrencyID = 0; }, ErrorKind::Invalid,
     "currency 0 stands for all currencies together"},
    {"unknown currency", [](auto&, KeyRecord& k, auto&) { k.FCurrencyID = 9; }, ErrorKind::Invalid,
     "currency 9 does not exist"},
    {"summary account",
     [](SaveTest& t, KeyRecord& k, auto&) {
         k.FAccountID = static_cast<SaveRefusalTest&>(t).account("6602");
         k.Items.clear();
     },
     ErrorKind::Invalid, "account 6602 管理费用 is a summary account"},
    {"unknown account", [](auto&, KeyRecord& k, auto&) { k.FAccountID = 4711; }, ErrorKind::Invalid,
     "account 4711 does not exist"},
    {"an item class missing", [](auto&, KeyRecord& k, auto&) { k.Items.pop_back(); }, ErrorKind::Invalid,
     "account 6602.02 差旅费 needs an item of item class 001 客户"},
    {"no items on an item account", [](auto&, KeyRecord& k, auto&) { k.Items.clear(); }, ErrorKind::Invalid,
     "needs an item of item class 002 部门"},
    {"a class the account does not carry",
     [](SaveTest& t, KeyRecord& k, auto&) {
         k.FAccountID = static_cast<SaveRefusalTest&>(t).account("6602.01");
         k.Items.erase(k.Items.begin() + 2);  // department and employee remain
     },
     ErrorKind::Invalid, "account 6602.01 工资 does not carry item class 003 职员"},
    {"items on an account without classes",
     [](SaveTest& t, KeyRecord& k, auto&) { k.FAccountID = static_cast<SaveRefusalTest&>(t).account("6602.03"); },
     ErrorKind::Invalid, "account 6602.03 办公费 does not carry item class 002 部门"},
    {"a summary item",
     [](SaveTest& t, KeyRecord& k, auto&) {
         k.Items[0].second = static_cast<SaveRefusalTest&>(t).item(store::kClassDepartment, "03");
     },
     ErrorKind::Invalid, "item 03 销售部 is a summary item"},
    {"an item of another class",
     [](SaveTest& t, KeyRecord& k, auto&) {
         k.Items[0].second = static_cast<SaveRefusalTest&>(t).item(store::kClassEmployee, "002");
     },
     ErrorKind::Invalid, "item 002 王芳 belongs to item class 003 职员, not to item class 002 部门"},
    {"an unknown item", [](auto&, KeyRecord& k, auto&) { k.Items[1].second = 99999; }, ErrorKind::Invalid,
     "item 99999 of item class 003 职员 does not exist"},
    {"an item key that is no class id", [](auto&, KeyRecord& k, auto&) { k.Items[1].first = "职员"; },
     ErrorKind::Invalid, "the item key \"职员\" is not an item class id"},
    {"a class given twice", [](auto&, KeyRecord& k, auto&) { k.Items[1].first = "2"; }, ErrorKind::Invalid,
     "item class 2 is given twice"},
    {"a figure that is no number",
     [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[2].original[Limit::BudgetDebit] = "12,5"; }, ErrorKind::Invalid,
     "period 3, FBudgetDebitFor: \"12,5\" is not a number"},
    {"a figure too large",
     [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[0].local[Limit::SingMinCredit] = "10000000000000"; },
     ErrorKind::Invalid, "period 1, FSingMinCredit: 10000000000000 lies outside -9999999999999.99 to 9999999999999.99"},
    {"a figure too small",
     [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[11].local[Limit::Budget] = "-9999999999999.995"; },
     ErrorKind::Invalid, "period 12, FBudget: -9999999999999.995 lies outside"},
    {"a figure far too large", [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[0].local[Limit::Budget] = "1e40"; },
     ErrorKind::Invalid, "period 1, FBudget: 1e40 lies outside"},
    {"a lowest balance above the highest",
     [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[4].original[Limit::MinBudget] = "1e6"; }, ErrorKind::Invalid,
     "period 5: the lowest balance 1000000.00 exceeds the highest balance 82.00 (original currency)"},
    {"a lowest single debit above the highest, in local currency",
     [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[0].local[Limit::SingMinDebit] = "77.92"; }, ErrorKind::Invalid,
     "period 1: the lowest single-entry debit 77.92 exceeds the highest single-entry debit 77.91 (local currency)"},
    {"a lowest single credit above the highest",
     [](auto&, KeyRecord& k, auto&) { k.FBudgetFor[11].original[Limit::SingMaxCredit] = "-5"; }, ErrorKind::Invalid,
     "period 12: the lowest single-entry credit 88.86 exceeds the highest single-entry credit -5.00 (original "
     "currency)"},
    {"a user without the budget right", [](auto&, auto&, std::string& user) { user = store::demo::kClerk; },
     ErrorKind::AccessDenied, "user \"clerk\" may not maintain account budgets (the right \"budgets\" is not granted)"},
    {"an unknown user", [](auto&, auto&, std::string& user) { user = "nobody"; }, ErrorKind::AccessDenied,
     "user \"nobody\" is not a user of this ledger"},
};

TEST_P(SaveRefusalTest, BadRecordsAreRefusedWithTheReasonAndWriteNothing)
{
    const auto before = m_ledger->budgets();
    ASSERT_FALSE(before.empty());
    for (const auto& bad : kBadSaves) {
        SCOPED_TRACE(bad.name);
        KeyRecord k = travelRecord(77);
        std::string user(store::demo::kManager);
        bad.spoil(*this, k, user);
        const std::string said = refusal([&] { m_ledger->saveBudget(user, k); }, bad.kind);
        EXPECT_TRUE(holds(said, bad.says)) << said;
        EXPECT_EQ(m_ledger->budgets().size(), before.size());
    }
    // Not one figure changed, seen from another client as well.
    const auto after = reopen()->budgets();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].original, before[i].original) << i;
        EXPECT_EQ(after[i].local, before[i].local) << i;
    }
    // And the same record unspoilt goes through.
    EXPECT_NO_THROW(m_ledger->saveBudget(store::demo::kManager, travelRecord(77)));
}

TEST_P(SaveRefusalTest, EveryProblemOfARecordIsNamed)
{
    KeyRecord k = travelRecord();
    k.FBudgetFor[0].FPeriod = 20;
    k.FBudgetFor[1].local[Limit::Budget] = "x";
    k.Items.pop_back();
    const std::string text = refusal([&] { m_ledger->saveBudget(store::demo::kManager, k); });
    EXPECT_EQ(text.rfind("the budget was not saved: ", 0), 0u) << text;
    EXPECT_TRUE(holds(text, "needs an item of item class 001")) << text;
    EXPECT_TRUE(holds(text, "period 20 lies outside")) << text;
    EXPECT_TRUE(holds(text, "period 2, FBudget: \"x\"")) << text;
}

// Two clients save the same account and combination at once, each its own
// half of the year, over and over; a reader watches. No period is lost and no
// reader sees a half-written save.
TEST_P(SaveTest, ConcurrentSavesLoseNoPeriod)
{
    const KeyRecord base = travelRecord();
    constexpr int kRounds = 25;
    std::atomic<bool> failed{false};
    std::atomic<int> writersDone{0};
    std::atomic<bool> go{false};
    const auto writer = [&](int first, int last, double value) {
        try {
            auto client = reopen();
            while (!go)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                KeyRecord k = base;
                k.FBudgetFor.clear();
                for (int p = first; p <= last; ++p)
                    k.FBudgetFor.push_back(periodRecord(p, value + round + p));
                client->saveBudget(store::demo::kManager, k);
            }
        } catch (const std::exception& e) {
            failed = true;
            ADD_FAILURE() << e.what();
        }
        ++writersDone;
    };
    // Each half starts out as one save of its own.
    {
        KeyRecord k = base;
        k.FBudgetFor.clear();
        for (int p = 1; p <= 12; ++p)
            k.FBudgetFor.push_back(periodRecord(p, (p <= 6 ? 1000 : 5000) - 1 + p));
        m_ledger->saveBudget(store::demo::kManager, k);
    }
    std::thread a(writer, 1, 6, 1000);
    std::thread b(writer, 7, 12, 5000);

    // Within one save every period carries the same round; a reader must never
    // see two rounds within one half.
    KeyRecord key = base;
    key.FBudgetFor.clear();
    auto reader = reopen();
    int reads = 0;
    do {
        store::Figures f;
        try {
            f = reader->figures(key);
        } catch (const std::exception& e) {
            failed = true;
            ADD_FAILURE() << "reading: " << e.what();
        }
        go = true;
        if (failed)
            break;
        for (int half = 0; half < 2; ++half) {
            const int first = half ? 7 : 1;
            const Cents start = f.at(15, first).original - first * 100;
            for (int p = first + 1; p <= first + 5; ++p)
                EXPECT_EQ(f.at(15, p).original - p * 100, start) << "period " << p << " of read " << reads;
        }
        ++reads;
    } while (writersDone < 2);
    a.join();
    b.join();
    ASSERT_FALSE(failed);

    const auto f = reopen()->figures(key);
    for (int p = 1; p <= 12; ++p) {
        const double last = (p <= 6 ? 1000 : 5000) + kRounds - 1 + p;
        EXPECT_EQ(f.at(15, p).original, static_cast<Cents>(last * 100)) << "period " << p;
    }
}

// Another program's look at a SQLite ledger, through the sqlite3 program:
// the rows of its budgets' history. Like any program it opens the file,
// reads and closes it.
long long historyRowsSeenElsewhere(const std::string& file)
{
    const std::string command = "sqlite3 '" + file + "' 'SELECT count(*) FROM budget_history' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    return read && status == 0 ? std::atoll(line) : -1;
}

// Code of the saving process that opens and closes the ledger file by other
// means (a file dialog that reads files to tell their kind) drops every lock
// the process holds on it. The next program that closes the ledger then
// takes itself for the last one and removes the write-ahead log the ledger
// still has open. A save after that reaches the ledger file all the same.
TEST_P(SaveTest, ASaveAfterTheProcessDroppedItsFileLocksReachesOtherPrograms)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "file locks and the write-ahead log are a SQLite ledger's";
    const std::string file = m_place->url();
    m_ledger->saveBudget(store::demo::kManager, travelRecord(1000));
    const long long before = historyRowsSeenElsewhere(file);
    ASSERT_GT(before, 0);

    ::close(::open(file.c_str(), O_RDONLY));
    ASSERT_EQ(historyRowsSeenElsewhere(file), before);
    ASSERT_FALSE(std::filesystem::exists(file + "-wal")) << "the other program did not remove the log: no case";

    m_ledger->saveBudget(store::demo::kManager, travelRecord(2000));
    EXPECT_EQ(historyRowsSeenElsewhere(file), before + 12) << "the save reached the ledger file";
    m_ledger->saveBudget(store::demo::kManager, travelRecord(3000));
    EXPECT_EQ(historyRowsSeenElsewhere(file), before + 24);
    KeyRecord key = travelRecord();
    key.FBudgetFor.clear();
    EXPECT_EQ(reopen()->figures(key).at(15, 1).original, 300100);
}

// Clients forked from one process, and the process itself, each save: the
// mark every write leaves on a server names that one transaction, never the
// one a forked child or its parent wrote before (a client whose COMMIT lost
// its connection would take another's mark for its own).
TEST_P(SaveTest, ClientsForkedFromOneProcessEachWriteTheirOwnSave)
{
    const KeyRecord base = travelRecord();
    KeyRecord key = base;
    key.FBudgetFor.clear();
    const std::int64_t first = m_ledger->budgetRevision(key).revision;
    m_ledger->saveBudget(store::demo::kManager, travelRecord(1000));
    const std::string url = m_place->url();
    for (int child = 1; child <= 2; ++child) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            try {
                store::openLedger(url)->saveBudget(store::demo::kManager, travelRecord(1000 + child));
                _exit(0);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child %d: %s\n", child, e.what());
                _exit(3);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child << " saved, status " << status;
    }
    EXPECT_NO_THROW(m_ledger->saveBudget(store::demo::kManager, travelRecord(2000)));
    EXPECT_EQ(m_ledger->budgetRevision(key).revision, first + 4);
}

// A client killed in the middle of its saves leaves, for every period, the
// figures of one complete save.
TEST_P(SaveTest, AKilledClientLeavesOneWholeSave)
{
    const KeyRecord base = travelRecord();
    const std::string url = m_place->url();
    m_ledger.reset();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child saves round after round until it is killed.
        try {
            auto client = store::openLedger(url);
            for (int round = 1;; ++round) {
                KeyRecord k = base;
                for (auto& p : k.FBudgetFor)
                    p = periodRecord(p.FPeriod, 100000 + round);
                client->saveBudget(store::demo::kManager, k);
            }
        } catch (...) {
            _exit(3);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() == Backend::Sqlite ? 400 : 800));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving client ended by itself, status " << status;

    KeyRecord key = base;
    key.FBudgetFor.clear();
    const auto f = reopen()->figures(key);
    const Cents saved = f.at(15, 1).original / 100 - 100000;
    EXPECT_GT(saved, 0) << "some saves went through before the kill";
    for (int p = 1; p <= 12; ++p)
        for (int measure = 15; measure <= 22; ++measure)
            EXPECT_EQ(f.at(measure, p).original, (100000 + saved) * 100 - 2 * (measure - 15))
                << "measure " << measure << ", period " << p;
}

INSTANTIATE_ON_ALL_STORES(SaveTest);
INSTANTIATE_ON_ALL_STORES(SaveRefusalTest);

}  // namespace
}  // namespace storetest
