// Saving budgets through the update service, read back through the budget
// information service; refused users and bad records change nothing.
#include "LedgerServicesFixture.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "store/Amount.h"

namespace servicetest {
namespace {

using automation::ByRef;
using automation::call;
using automation::get;
using foundation::KeyDict;
using foundation::ObjectList;

// Sixteen figure texts in the order of the period record.
using PeriodFigures = std::array<std::string, store::kPeriodFields.size()>;

// Builds one period record: FPeriod as an integer and the sixteen limit fields as text, named in
// kPeriodFields order.
std::shared_ptr<KeyDict> periodRecord(std::int32_t period, const PeriodFigures& figures)
{
    auto p = std::make_shared<KeyDict>();
    p->set(budget::field::kPeriod, Variant(period));
    for (std::size_t k = 0; k < figures.size(); ++k)
        p->set(store::kPeriodFields[k].name, Variant(figures[k]));
    return p;
}

// Distinct figures per period and field, each lowest limit below its
// highest: original "For" fields and local ones differ unless sameLocal, as
// the editor sends them for currencies 0, 1.
PeriodFigures figuresFor(int period, bool sameLocal)
{
    // Even positions are original figures, odd ones local. For period 2: k = 0 gives 2000.25, k =
    // 1 gives 2000.75 (or 2000.25 with sameLocal), k = 4 gives 2000 - 20 + 0.25 = 1980.25.
    PeriodFigures f;
    for (std::size_t k = 0; k < f.size(); ++k) {
        const bool local = k % 2 == 1;
        const double value =
            1000.0 * period - 10.0 * static_cast<double>(k / 2) + 0.25 + (local && !sameLocal ? 0.5 : 0.0);
        char text[32];
        // All values end in .25 or .75, which doubles hold exactly, so the read-back figures can
        // be compared with EXPECT_EQ after std::stod.
        std::snprintf(text, sizeof text, "%.2f", value);
        f[k] = text;
    }
    return f;
}

// Sixteen "0" texts; saving these for every period removes a combination, as the zeroing test
// shows.
PeriodFigures zeros()
{
    PeriodFigures f;
    f.fill("0");
    return f;
}

// The record the update service saves: account, currency, FDetailID 0 as a 16-bit integer,
// optional Items and the FBudgetFor list. With no periods it also serves as a plain key record.
std::shared_ptr<KeyDict> keyRecord(int account, int currency, const std::vector<store::ItemPair>& items,
                                   const std::vector<std::shared_ptr<KeyDict>>& periods)
{
    auto d = std::make_shared<KeyDict>();
    d->set(budget::field::kAccountID, Variant(static_cast<std::int32_t>(account)));
    d->set(budget::field::kCurrencyID, Variant(static_cast<std::int32_t>(currency)));
    // FDetailID is stored as an Int16, unlike the Int32 ids around it.
    d->set(budget::field::kDetailID, Variant(std::int16_t{0}));
    if (!items.empty()) {
        auto i = std::make_shared<KeyDict>();
        for (const auto& p : items)
            i->set(std::to_string(p.classId), Variant(static_cast<std::int32_t>(p.itemId)));
        d->set(budget::field::kItems, Variant(i));
    }
    // Period records are added in the order given; the bad-record cases rely on that order for
    // "period record 2" messages.
    auto list = std::make_shared<ObjectList>();
    for (const auto& p : periods)
        list->add(Variant(p));
    d->set(budget::field::kBudgetFor, Variant(list));
    return d;
}

// Every stored budget as text, to tell that nothing was written.
std::string budgetsText(store::Ledger& ledger)
{
    // One line per stored budget with year/period, account, currency, items and every limit pair,
    // so equal text before and after shows no budget changed.
    std::ostringstream out;
    for (const auto& b : ledger.budgets()) {
        out << b.year << '/' << b.period << ' ' << b.accountId << ' ' << b.currencyId << " [";
        for (const auto& p : b.items)
            out << p.classId << ':' << p.itemId << ' ';
        out << ']';
        for (std::size_t k = 0; k < store::kLimitCount; ++k)
            out << ' ' << b.original[k] << '/' << b.local[k];
        out << '\n';
    }
    return out.str();
}

class BudgetUpdateTest : public LedgerServicesTest {
protected:
    // A new update service per call; props is the session text, which decides the user.
    void save(const std::string& props, const std::shared_ptr<KeyDict>& record)
    {
        Variant arg(record);
        call(create(budget::service::kBudgetUpdate), budget::service::budget_update::kSave, props, ByRef(arg));
    }

    // Asks the information service as "manager" and casts the answer to a KeyDict; an answer of
    // another type gives null.
    std::shared_ptr<KeyDict> balance(int account, int currency, const std::vector<store::ItemPair>& items = {})
    {
        auto key = std::make_shared<KeyDict>();
        key->set(budget::field::kAccountID, Variant(static_cast<std::int32_t>(account)));
        key->set(budget::field::kCurrencyID, Variant(static_cast<std::int32_t>(currency)));
        if (!items.empty()) {
            auto i = std::make_shared<KeyDict>();
            for (const auto& p : items)
                i->set(std::to_string(p.classId), Variant(static_cast<std::int32_t>(p.itemId)));
            key->set(budget::field::kItems, Variant(i));
        }
        Variant arg(key);
        return std::dynamic_pointer_cast<KeyDict>(call(create(budget::service::kBudgetInfo),
                                                       budget::service::budget_info::kGetBudgetBalance,
                                                       sessionOf("manager"), ByRef(arg))
                                                      .toObject());
    }

    // Reads one figure: measure number, then a period key such as "3" for original or "3b" for
    // local.
    static double figure(const std::shared_ptr<KeyDict>& answer, int measure, const std::string& key)
    {
        return std::dynamic_pointer_cast<KeyDict>(answer->get(budget::field::measureKey(measure)).toObject())
            ->get(key)
            .toDouble();
    }

    // Ids in class order department, employee, customer, the same order the stored combinations
    // use.
    std::vector<store::ItemPair> travelCombination(const char* dept, const char* employee, const char* customer)
    {
        return {{store::kClassDepartment, itemId(store::kClassDepartment, dept)},
                {store::kClassEmployee, itemId(store::kClassEmployee, employee)},
                {store::kClassCustomer, itemId(store::kClassCustomer, customer)}};
    }
};

TEST_P(BudgetUpdateTest, SavedLimitsComeBackInTheBalance)
{
    struct Case {
        const char* name;
        const char* account;
        int currency;
        std::vector<std::pair<int, const char*>> items;
        bool sameLocal;  // the editor repeats the original figure when no local column is shown
    };
    // One case each for a foreign currency, the local currency, a yen budget on one customer and a
    // combination not stored before.
    const Case cases[] = {
        {"foreign currency", "1002.02", store::demo::kUsd, {}, false},
        {"local currency", "1001", store::kLocalCurrency, {}, true},
        {"all-currency account in yen, one customer",
         "1122",
         store::demo::kJpy,
         {{store::kClassCustomer, "03"}},
         false},
        {"new combination of three classes",
         "6602.02",
         store::kLocalCurrency,
         {{store::kClassDepartment, "03.02"}, {store::kClassEmployee, "002"}, {store::kClassCustomer, "02.001"}},
         true},
    };
    const int periods = ledger().fiscal().periodCount;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int account = accountId(c.account);
        std::vector<store::ItemPair> items;
        for (const auto& [classId, code] : c.items)
            items.push_back({classId, itemId(classId, code)});
        // Taken before saving, to show the save leaves measures b1..b14 unchanged.
        const auto before = balance(account, c.currency, items);

        std::vector<std::shared_ptr<KeyDict>> records;
        // Every period is sent, so each of b15..b22 must then equal what was sent.
        for (int p = 1; p <= periods; ++p)
            records.push_back(periodRecord(p, figuresFor(p, c.sameLocal)));
        save(sessionOf("manager"), keyRecord(account, c.currency, items, records));

        const auto after = balance(account, c.currency, items);
        for (int p = 1; p <= periods; ++p) {
            const PeriodFigures sent = figuresFor(p, c.sameLocal);
            // Limit k comes from fields 2k (original) and 2k + 1 (local) and shows up as measure
            // 15 + k; k = 0 is FBudgetFor and FBudget in b15.
            for (std::size_t k = 0; k < store::kLimitCount; ++k) {
                const int measure = 15 + static_cast<int>(k);
                EXPECT_EQ(figure(after, measure, budget::field::periodKey(p, false)), std::stod(sent[2 * k]))
                    << "b" << measure << " " << p;
                EXPECT_EQ(figure(after, measure, budget::field::periodKey(p, true)), std::stod(sent[2 * k + 1]))
                    << "b" << measure << " " << p << "b";
            }
            // Postings and last year's limits are not touched by a save, so b1..b14 must read as
            // before.
            for (int measure = 1; measure <= 14; ++measure)
                for (const auto& key : {budget::field::periodKey(p, false), budget::field::periodKey(p, true)})
                    EXPECT_EQ(figure(after, measure, key), figure(before, measure, key))
                        << "b" << measure << " " << key;
        }
    }

    // The new combination is now one of the account's stored ones.
    Variant travel(static_cast<std::int32_t>(accountId("6602.02")));
    // Currency id 1 is passed here as a plain number.
    Variant local(std::int32_t{1});
    const Variant combinations =
        call(create(budget::service::kBudgetInfo), budget::service::budget_info::kGetBudgetItem, sessionOf("manager"),
             ByRef(travel), ByRef(local));
    // The two demo combinations plus the one saved in the last case.
    EXPECT_EQ(get(combinations, "Count").toInt32(), 3);
}

TEST_P(BudgetUpdateTest, PeriodsNotSentKeepTheirLimitsAndZerosRemoveACombination)
{
    const int usd = accountId("1002.02");
    const auto before = balance(usd, store::demo::kUsd);
    // Only period 2 is sent; other periods of this key must keep their stored limits.
    save(sessionOf("manager"), keyRecord(usd, store::demo::kUsd, {}, {periodRecord(2, figuresFor(2, false))}));
    const auto after = balance(usd, store::demo::kUsd);
    // 2000.25 is figuresFor(2) at k = 0: 1000 × 2 - 0 + 0.25.
    EXPECT_EQ(figure(after, 15, "2"), 2000.25);
    for (const char* key : {"1", "1b", "3", "3b", "4"})
        EXPECT_EQ(figure(after, 15, key), figure(before, 15, key)) << key;
    // Guards that the unchanged period 1 has a real figure, so its equality above is not a case of
    // 0 equal to 0.
    EXPECT_NE(figure(after, 15, "1"), 0.0);

    // Zeroing every period of one of the two travel combinations takes it off
    // the stored list, as deleting its item row in the editor does.
    const auto combination = travelCombination("03.02", "003", "03");
    // Twelve zeroed periods, one for each period of the demo ledger.
    std::vector<std::shared_ptr<KeyDict>> records;
    for (int p = 1; p <= 12; ++p)
        records.push_back(periodRecord(p, zeros()));
    save(sessionOf("manager"), keyRecord(accountId("6602.02"), 1, combination, records));
    const Variant left = call(create(budget::service::kBudgetInfo), budget::service::budget_info::kGetBudgetItem,
                              sessionOf("manager"), static_cast<std::int32_t>(accountId("6602.02")), std::int32_t{1});
    // Only the 03.01 combination is left, read below through its first item's number.
    ASSERT_EQ(get(left, "Count").toInt32(), 1);
    EXPECT_EQ(get(get(get(left, "Item", std::int32_t{1}), "Item", std::int32_t{1}), "Value", budget::field::kNumber)
                  .toString(),
              "03.01");
    // Reading the removed combination's balance gives zero limits rather than an error.
    const auto zeroed = balance(accountId("6602.02"), 1, combination);
    for (int measure = 15; measure <= 22; ++measure)
        EXPECT_EQ(figure(zeroed, measure, "1"), 0.0) << measure;
}

// The revision read with the balance guards the save: a save over it answers
// the next revision, a second save over the same one is refused with who
// saved since, and the budget information service tells who that was.
TEST_P(BudgetUpdateTest, TheRevisionReadGuardsTheSave)
{
    const int usd = accountId("1002.02");
    // The revision that comes back with the balance is the one later saves are guarded with.
    const std::int32_t read = balance(usd, store::demo::kUsd)->get(budget::field::kRevision).toInt32();
    // Sets the first limit's original and local figures for period 4 and attaches the given
    // revision.
    const auto guarded = [&](const std::string& figure, Variant revision) {
        PeriodFigures f = zeros();
        f[0] = f[1] = figure;
        auto record = keyRecord(usd, store::demo::kUsd, {}, {periodRecord(4, f)});
        record->set(budget::field::kRevision, revision);
        Variant arg(record);
        return call(create(budget::service::kBudgetUpdate), budget::service::budget_update::kSave, sessionOf("manager"),
                    ByRef(arg));
    };
    // A save over the revision read answers the next one, which the balance then reports too.
    EXPECT_EQ(guarded("10", Variant(read)).toInt32(), read + 1);
    EXPECT_EQ(balance(usd, store::demo::kUsd)->get(budget::field::kRevision).toInt32(), read + 1);

    // Snapshot taken before the stale save, to show the refusal writes nothing.
    const std::string stored = budgetsText(ledger());
    // The second save still carries the old revision, so it is refused; the text names the user
    // who saved and the revision now held.
    const auto e = expectError(budget::ledger::kErrBudgetChanged, [&] { guarded("20", Variant(read)); },
                               {"\"manager\" saved it at", "holds revision " + std::to_string(read + 1)});
    // The error number is checked as this exact value.
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040000u + 1008u));
    EXPECT_EQ(budgetsText(ledger()), stored) << "nothing was written";

    // A key with an empty period list, used to ask who saved the budget last.
    auto key = keyRecord(usd, store::demo::kUsd, {}, {});
    Variant arg(key);
    const Variant who = call(create(budget::service::kBudgetInfo), budget::service::budget_info::kGetBudgetRevision,
                             sessionOf("manager"), ByRef(arg));
    EXPECT_EQ(get(who, "Value", budget::field::kRevision).toInt32(), read + 1);
    EXPECT_EQ(get(who, "Value", budget::field::kUserName).toString(), "manager");
    // The saved-at text is expected to be exactly 24 characters long.
    EXPECT_EQ(get(who, "Value", budget::field::kSavedAt).toString().size(), 24u);

    // A revision given as text is refused as a bad record.
    expectError(budget::ledger::kErrBadRecord, [&] { guarded("20", Variant("one")); },
                {"\"FRevision\" must be a whole number of 0 or more"});

    // Told who saved since, the caller may save over that revision on
    // purpose: the history records it as an overwrite of that revision. An
    // overwrite of an older revision than the one stored is still refused.
    const auto overwriting = [&](const std::string& figure, Variant revision, Variant overwrite) {
        PeriodFigures f = zeros();
        f[0] = f[1] = figure;
        auto record = keyRecord(usd, store::demo::kUsd, {}, {periodRecord(4, f)});
        // An empty Variant leaves FRevision out, to test FOverwrite without it.
        if (!revision.isEmpty())
            record->set(budget::field::kRevision, revision);
        record->set(budget::field::kOverwrite, overwrite);
        Variant sent(record);
        return call(create(budget::service::kBudgetUpdate), budget::service::budget_update::kSave, sessionOf("manager"),
                    ByRef(sent));
    };
    // Overwriting still needs the current revision; the original read is one behind and is
    // refused.
    expectError(budget::ledger::kErrBudgetChanged, [&] { overwriting("20", Variant(read), Variant(true)); },
                {"holds revision " + std::to_string(read + 1)});
    expectError(budget::ledger::kErrBadRecord, [&] { overwriting("20", Variant(), Variant(true)); },
                {"\"FOverwrite\" needs \"FRevision\""});
    expectError(budget::ledger::kErrBadRecord, [&] { overwriting("20", Variant(read + 1), Variant("yes")); },
                {"\"FOverwrite\" must be true or false"});
    // None of the three refusals above wrote anything.
    EXPECT_EQ(budgetsText(ledger()), stored) << "nothing was written";
    // Overwriting the current revision succeeds and answers the next revision; the history entry
    // records which revision it overwrote.
    EXPECT_EQ(overwriting("20", Variant(read + 1), Variant(true)).toInt32(), read + 2);
    const auto history = ledger().budgetHistory({usd, 0, {}});
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().saved.revision, read + 2);
    EXPECT_EQ(history.back().saved.overwrote, read + 1);
    // With FOverwrite false the save is an ordinary guarded one, recorded with overwrote 0.
    EXPECT_EQ(overwriting("21", Variant(read + 2), Variant(false)).toInt32(), read + 3);
    EXPECT_EQ(ledger().budgetHistory({usd, 0, {}}).back().saved.overwrote, 0);

    // Without a revision the save replaces what is stored, as it always did.
    PeriodFigures f = zeros();
    // No FRevision at all: the save goes through unguarded and its figure of 30 replaces what
    // period 4 held.
    f[0] = f[1] = "30";
    save(sessionOf("manager"), keyRecord(usd, store::demo::kUsd, {}, {periodRecord(4, f)}));
    EXPECT_EQ(figure(balance(usd, store::demo::kUsd), 15, "4"), 30.0);
}

// The posting check through the budget information service: the broken
// limits with their fields, scope, figures and words; nothing is written.
TEST_P(BudgetUpdateTest, CheckPostingNamesTheBrokenLimits)
{
    const int usd = accountId("1002.02");
    PeriodFigures f = zeros();
    f[8] = "300";   // FSingMaxDebitFor
    f[9] = "2130";  // FSingMaxDebit
    // Limits stored for period 9 only; the checks below post in that period.
    save(sessionOf("manager"), keyRecord(usd, store::demo::kUsd, {}, {periodRecord(9, f)}));
    // CheckPosting must not add postings; the count is compared at the end.
    const auto postings = ledger().postings().size();
    // A posting described as a key record plus FPeriod, FSide and FAmount, checked as "clerk", who
    // may check a posting though not save a budget.
    const auto check = [&](const char* side, Variant amount) {
        auto posting = keyRecord(usd, store::demo::kUsd, {}, {});
        posting->set(budget::field::kPeriod, Variant(std::int32_t{9}));
        posting->set("FSide", Variant(side));
        posting->set("FAmount", amount);
        Variant arg(posting);
        return call(create(budget::service::kBudgetInfo), "CheckPosting", sessionOf("clerk"), ByRef(arg));
    };
    // 300.01 dollars at 7.1 gives 2130.071, reported as 2130.07 in local currency, above the local
    // limit of 2130.
    const Variant over = check("D", Variant("300.01"));
    EXPECT_EQ(get(over, "Value", "FLocalAmount").toDouble(), 2130.07);
    const Variant breaks = get(over, "Value", "Breaks");
    // Both the original and the local single-debit maximum are broken, the original listed first.
    ASSERT_EQ(get(breaks, "Count").toInt32(), 2);
    const Variant first = get(breaks, "Item", 1);
    EXPECT_EQ(get(first, "Value", "FLimit").toString(), "FSingMaxDebitFor");
    EXPECT_EQ(get(first, "Value", "FScope").toString(), "account");
    EXPECT_EQ(get(first, "Value", "FLimitValue").toDouble(), 300.0);
    EXPECT_EQ(get(first, "Value", "FActual").toDouble(), 300.01);
    EXPECT_EQ(get(get(breaks, "Item", 2), "Value", "FLimit").toString(), "FSingMaxDebit");
    // A posting of exactly the limit is no break.
    EXPECT_EQ(get(get(check("D", Variant(300.0)), "Value", "Breaks"), "Count").toInt32(), 0);
    // A credit is not held to the debit maximum, even well above it.
    EXPECT_EQ(get(get(check("C", Variant(5000.0)), "Value", "Breaks"), "Count").toInt32(), 0);
    expectError(budget::ledger::kErrBadRecord, [&] { check("X", Variant(1.0)); }, {"\"FSide\""});
    EXPECT_EQ(ledger().postings().size(), postings);
}

TEST_P(BudgetUpdateTest, RefusedUsersWriteNothing)
{
    // Each case pairs the session text with pieces of the refusal's message; in the fourth only
    // the UserName entry counts, and "clerk" is refused.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {sessionOf("clerk"), {"\"clerk\"", "67108864"}},
        {sessionOf("nobody"), {"\"nobody\"", "not a user"}},
        {"Language=CHS", {"names no user"}},
        {"XUserName=manager;UserName=clerk", {"\"clerk\""}},
        {"", {"names no user"}},
    };
    const int usd = accountId("1002.02");
    const std::string stored = budgetsText(ledger());
    for (const auto& [props, parts] : cases) {
        SCOPED_TRACE(props);
        const auto e = expectError(
            budget::ledger::kErrAccessDenied,
            [&] { save(props, keyRecord(usd, store::demo::kUsd, {}, {periodRecord(1, figuresFor(1, false))})); },
            parts);
        EXPECT_EQ(e.source(), budget::service::kBudgetUpdate);
    }
    // The right comes first: a refused user hears nothing about the record.
    expectError(budget::ledger::kErrAccessDenied, [&] { save(sessionOf("clerk"), std::make_shared<KeyDict>()); });
    EXPECT_EQ(budgetsText(ledger()), stored);
}

TEST_P(BudgetUpdateTest, BadRecordsSayWhatIsWrongAndWriteNothing)
{
    const int usd = accountId("1002.02");
    const int travel = accountId("6602.02");
    const int receivable = accountId("1122");
    // A valid period record for period p, used around the broken parts of each case.
    const auto good = [](int p) { return periodRecord(p, figuresFor(p, false)); };
    // Replaces the field at position field in kPeriodFields with value, leaving the rest of the
    // record valid.
    const auto withFigure = [&](int p, std::size_t field, Variant value) {
        auto r = good(p);
        r->set(store::kPeriodFields[field].name, std::move(value));
        return r;
    };
    const auto sales1 = travelCombination("03.01", "001", "01.001");
    // A summary customer item, refused as a budget item.
    const int summaryCustomer = itemId(store::kClassCustomer, "01");
    // A department item put under the customer class, refused as belonging to another class.
    const int department = itemId(store::kClassDepartment, "01");

    struct Case {
        const char* name;
        std::shared_ptr<KeyDict> record;
        std::int32_t number;
        const char* says;
    };
    // Each case breaks one thing and names the error number and a piece of text the refusal must
    // contain.
    const Case cases[] = {
        {"period after the last", keyRecord(usd, 2, {}, {good(1), good(13)}), budget::ledger::kErrInvalidData,
         "period 13 lies outside the periods 1 to 12"},
        {"period 0", keyRecord(usd, 2, {}, {good(0), good(2)}), budget::ledger::kErrInvalidData,
         "period 0 lies outside"},
        {"period twice", keyRecord(usd, 2, {}, {good(1), good(1)}), budget::ledger::kErrInvalidData,
         "period 1 is given twice"},
        {"currency the account is not kept in", keyRecord(usd, store::demo::kJpy, {}, {good(1)}),
         budget::ledger::kErrInvalidData, "is kept in"},
        {"all currencies", keyRecord(usd, 0, {}, {good(1)}), budget::ledger::kErrInvalidData, "currency 0"},
        {"unknown currency", keyRecord(usd, 9, {}, {good(1)}), budget::ledger::kErrInvalidData,
         "currency 9 does not exist"},
        {"summary account", keyRecord(accountId("1002"), 1, {}, {good(1)}), budget::ledger::kErrInvalidData,
         "summary account"},
        {"summary item", keyRecord(receivable, 1, {{store::kClassCustomer, summaryCustomer}}, {good(1)}),
         budget::ledger::kErrInvalidData, "summary item"},
        {"item of another class", keyRecord(receivable, 1, {{store::kClassCustomer, department}}, {good(1)}),
         budget::ledger::kErrInvalidData, "belongs to item class 002"},
        {"item class missing", keyRecord(travel, 1, {sales1[0]}, {good(1)}), budget::ledger::kErrInvalidData,
         "needs an item of item class 003"},
        {"items on an account without classes", keyRecord(usd, 2, {sales1[2]}, {good(1)}),
         budget::ledger::kErrInvalidData, "does not carry item class 001"},
        {"no item at all", keyRecord(receivable, 1, {}, {good(1)}), budget::ledger::kErrInvalidData, "needs an item"},
        {"figure that is no number", keyRecord(usd, 2, {}, {good(1), withFigure(2, 4, Variant("12,5x"))}),
         budget::ledger::kErrInvalidData, "period 2, FBudgetDebitFor: \"12,5x\" is not a number"},
        {"negative debit limit", keyRecord(usd, 2, {}, {good(1), withFigure(2, 4, Variant("-5"))}),
         budget::ledger::kErrInvalidData, "cannot be negative: period 2, FBudgetDebitFor: -5 is below zero"},
        {"negative single-entry limit in local currency", keyRecord(usd, 2, {}, {withFigure(1, 15, Variant("-0.01"))}),
         budget::ledger::kErrInvalidData, "period 1, FSingMinCredit: -0.01 is below zero"},
        {"a move from another account",
         [&] {
             auto r = keyRecord(usd, 2, {}, {good(1)});
             // FMovedFrom names the travel account while the record saves the dollar account, so
             // the pair does not match.
             r->set(budget::field::kMovedFrom, Variant(keyRecord(travel, 2, sales1, {})));
             return r;
         }(),
         budget::ledger::kErrBadRecord, "\"FMovedFrom\" must name the account and currency saved"},
        {"figure too large", keyRecord(usd, 2, {}, {withFigure(1, 1, Variant("10000000000000"))}),
         budget::ledger::kErrInvalidData, "FBudget: 10000000000000 lies outside"},
        {"figure as a number", keyRecord(usd, 2, {}, {withFigure(1, 0, Variant(12.5))}), budget::ledger::kErrBadRecord,
         "\"FBudgetFor\" must be text, not Double"},
        {"figure missing",
         [&] {
             auto r = good(1);
             // One of the sixteen fields removed from period record 1.
             r->remove("FSingMinCredit");
             return keyRecord(usd, 2, {}, {r});
         }(),
         budget::ledger::kErrBadRecord, "period record 1: \"FSingMinCredit\" is missing"},
        {"period as text",
         [&] {
             auto r = good(1);
             // The period given as text in the second record of the list.
             r->set(budget::field::kPeriod, Variant("1"));
             return keyRecord(usd, 2, {}, {good(2), r});
         }(),
         budget::ledger::kErrBadRecord, "period record 2: \"FPeriod\" must be a whole number"},
        {"period list missing",
         [&] {
             auto r = keyRecord(usd, 2, {}, {good(1)});
             // The FBudgetFor list removed entirely.
             r->remove(budget::field::kBudgetFor);
             return r;
         }(),
         budget::ledger::kErrBadRecord, "\"FBudgetFor\", the list of period records, is missing"},
        {"period record not a record",
         [&] {
             auto r = keyRecord(usd, 2, {}, {good(1)});
             auto list = std::make_shared<ObjectList>();
             list->add(Variant(good(1)));
             // A string in the second slot where a period record should be.
             list->add(Variant("2"));
             r->set(budget::field::kBudgetFor, Variant(list));
             return r;
         }(),
         budget::ledger::kErrBadRecord, "period record 2: must be a KeyDict"},
    };
    // One snapshot for all cases: every refusal must leave the stored budgets exactly as they
    // were.
    const std::string stored = budgetsText(ledger());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectError(c.number, [&] { save(sessionOf("manager"), c.record); }, {c.says});
    }
    EXPECT_EQ(budgetsText(ledger()), stored);
}

// Runs every test of this suite once on each store backend.
INSTANTIATE_ON_BOTH_STORES(BudgetUpdateTest);

}  // namespace
}  // namespace servicetest
