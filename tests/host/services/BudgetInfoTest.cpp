// The budget information service: the stored combinations and the 22
// measures, checked against sums this test works out from the ledger's
// postings and budgets one by one.
#include "LedgerServicesFixture.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include <libpq-fe.h>
#include <sqlite3.h>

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
using store::Cents;

// Sums of one measure and period: original and local cents.
struct Sum {
    Cents original = 0;
    Cents local = 0;
};
using Expected = std::array<std::vector<Sum>, store::kMeasureCount>;

// Every account under accountId, following the parent links.
std::set<int> subtree(store::Ledger& ledger, int accountId)
{
    std::map<int, int> parentOf;
    for (const auto& a : ledger.accounts())
        parentOf[a.id] = a.parentId;
    std::set<int> out;
    for (const auto& [id, parent] : parentOf) {
        int at = id;
        while (at != 0 && at != accountId)
            at = parentOf[at];
        if (at == accountId)
            out.insert(id);
    }
    return out;
}

bool containsPairs(const std::vector<store::ItemPair>& have, const std::vector<store::ItemPair>& want)
{
    for (const auto& w : want)
        if (std::find(have.begin(), have.end(), w) == have.end())
            return false;
    return true;
}

Expected expectedMeasures(store::Ledger& ledger, int accountId, int currencyId,
                          const std::vector<store::ItemPair>& items)
{
    const auto fiscal = ledger.fiscal();
    const int year = fiscal.currentYear;
    const int n = fiscal.periodCount;
    Expected e;
    for (auto& m : e)
        m.assign(static_cast<std::size_t>(n), Sum{});
    const auto accounts = subtree(ledger, accountId);
    const bool anyCurrency = currencyId == store::kAllCurrencies;
    const auto take = [&](int measure, int period, Cents original, Cents local) {
        Sum& s = e[static_cast<std::size_t>(measure - 1)][static_cast<std::size_t>(period - 1)];
        s.original += anyCurrency ? local : original;
        s.local += local;
    };

    for (const auto& p : ledger.postings()) {
        if (!accounts.count(p.accountId) || (!anyCurrency && p.currencyId != currencyId) ||
            !containsPairs(p.items, items))
            continue;
        const int sign = p.side == store::Side::Debit ? 1 : -1;
        for (int j = 1; j <= n; ++j) {
            // b1: last year's balance at the end of j; b4: this year's.
            if (p.year < year - 1 || (p.year == year - 1 && p.period <= j))
                take(1, j, sign * p.amount, sign * p.localAmount);
            if (p.year < year || (p.year == year && p.period <= j))
                take(4, j, sign * p.amount, sign * p.localAmount);
        }
        if (p.period >= 1 && (p.year == year - 1 || p.year == year)) {
            const int measure = (p.year == year ? 9 : 5) + (sign > 0 ? 0 : 1);
            take(measure, p.period, p.amount, p.localAmount);
        }
    }
    const int lastYearMeasures[store::kLimitCount] = {2, 3, 7, 8, 11, 12, 13, 14};
    for (const auto& b : ledger.budgets()) {
        if (!accounts.count(b.accountId) || (!anyCurrency && b.currencyId != currencyId) ||
            !containsPairs(b.items, items) || (b.year != year && b.year != year - 1))
            continue;
        for (std::size_t k = 0; k < store::kLimitCount; ++k)
            take(b.year == year ? 15 + static_cast<int>(k) : lastYearMeasures[k], b.period, b.original[k], b.local[k]);
    }
    return e;
}

std::shared_ptr<KeyDict> keyDictOf(const Variant& v)
{
    auto d = std::dynamic_pointer_cast<KeyDict>(v.toObject());
    if (!d)
        throw std::runtime_error("not a KeyDict");
    return d;
}

struct BalanceCase {
    const char* name;
    const char* account;
    int currency;
    std::vector<std::pair<int, const char*>> items;  // class id, item code
    int minimumMeasures;                             // measures with figures, so that zeros cannot pass
};

const BalanceCase kBalanceCases[] = {
    {"foreign-currency account, operator *", "1002.02", store::demo::kUsd, {}, 12},
    {"foreign-currency account, operator /", "1002.03", store::demo::kJpy, {}, 12},
    {"foreign-currency account, all-currency view", "1002.02", store::kAllCurrencies, {}, 12},
    {"all-currency account, all-currency view", "1122", store::kAllCurrencies, {}, 12},
    {"all-currency account in dollars", "1122", store::demo::kUsd, {}, 10},
    {"summary account over three currencies", "1002", store::kAllCurrencies, {}, 10},
    {"summary account over item accounts", "6602", store::kLocalCurrency, {}, 18},
    {"item combination of three classes",
     "6602.02",
     store::kLocalCurrency,
     {{store::kClassDepartment, "03.01"}, {store::kClassEmployee, "001"}, {store::kClassCustomer, "01.001"}},
     18},
    {"one item of a summary account's children", "6602", store::kLocalCurrency, {{store::kClassDepartment, "01"}}, 10},
    {"customer in every currency", "1122", store::kAllCurrencies, {{store::kClassCustomer, "02.001"}}, 8},
};

using BudgetInfoTest = LedgerServicesTest;

TEST_P(BudgetInfoTest, BalanceMatchesSumsOfPostingsAndBudgets)
{
    // The same service object answers every case in turn; no case writes, so all cases read the
    // same demo ledger.
    const Variant info = create(budget::service::kBudgetInfo);
    const int periods = ledger().fiscal().periodCount;
    // Each case picks an account, a currency view and an optional item filter, and requires the
    // service's 22 measures to equal the sums worked out here from raw postings and budgets.
    for (const auto& c : kBalanceCases) {
        SCOPED_TRACE(c.name);
        // pairs mirrors the Items dictionary sent to the service, so expectedMeasures filters by
        // exactly the items the service was asked for.
        std::vector<store::ItemPair> pairs;
        auto record = std::make_shared<KeyDict>();
        const int account = accountId(c.account);
        record->set(budget::field::kAccountID, Variant(static_cast<std::int32_t>(account)));
        record->set(budget::field::kCurrencyID, Variant(static_cast<std::int32_t>(c.currency)));
        if (!c.items.empty()) {
            auto items = std::make_shared<KeyDict>();
            for (const auto& [classId, code] : c.items) {
                const int item = itemId(classId, code);
                pairs.push_back({classId, item});
                // The Items dictionary is keyed by the class id written as text, with the item id
                // as its value.
                items->set(std::to_string(classId), Variant(static_cast<std::int32_t>(item)));
            }
            record->set(budget::field::kItems, Variant(items));
        }
        // The record goes by reference; the next check requires the service to leave the same
        // object in the argument rather than replace it.
        Variant recordArg(record);
        const auto answer = keyDictOf(
            call(info, budget::service::budget_info::kGetBudgetBalance, sessionOf("manager"), ByRef(recordArg)));
        EXPECT_EQ(recordArg.toObject(), record) << "the record comes back as it went";

        // want is indexed [measure - 1][period - 1], matching the b1..b22 keys read below.
        const Expected want = expectedMeasures(ledger(), account, c.currency, pairs);
        // The 22 measures and the revision of the budget read with them.
        ASSERT_EQ(answer->count(), static_cast<std::size_t>(store::kMeasureCount) + 1);
        // The one key beyond the measures is the revision, which must come back as a 32-bit
        // integer.
        EXPECT_EQ(answer->get(budget::field::kRevision).type(), automation::VarType::Int32);
        int measuresWithFigures = 0;
        for (int i = 1; i <= store::kMeasureCount; ++i) {
            const auto measure = keyDictOf(answer->get(budget::field::measureKey(i)));
            // Each measure holds two keys per period, the original figure and the local one, so 12
            // periods give 24 keys.
            ASSERT_EQ(measure->count(), static_cast<std::size_t>(2 * periods)) << "b" << i;
            bool any = false;
            for (int j = 1; j <= periods; ++j) {
                const Sum& s = want[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
                const Variant original = measure->get(budget::field::periodKey(j, false));
                const Variant local = measure->get(budget::field::periodKey(j, true));
                ASSERT_EQ(original.type(), automation::VarType::Double);
                // The expected side goes through centsToDouble, so the service must report the
                // same value the cents convert to.
                EXPECT_EQ(original.toDouble(), store::centsToDouble(s.original)) << "b" << i << " period " << j;
                EXPECT_EQ(local.toDouble(), store::centsToDouble(s.local)) << "b" << i << " period " << j << "b";
                // A measure counts as having figures if any period is non-zero in either column.
                any = any || s.original != 0 || s.local != 0;
            }
            measuresWithFigures += any ? 1 : 0;
        }
        // Without this floor a service that answered zeros everywhere would match any case whose
        // expected sums were also zero.
        EXPECT_GE(measuresWithFigures, c.minimumMeasures);
    }
}

TEST_P(BudgetInfoTest, ForeignCurrencyShowsOriginalBesideLocal)
{
    // A spot check in plain figures, beside the sums: this year's debit of
    // period 1 on the dollar account, in dollars and in yuan at 7.1.
    auto record = std::make_shared<KeyDict>();
    record->set(budget::field::kAccountID, Variant(static_cast<std::int32_t>(accountId("1002.02"))));
    record->set(budget::field::kCurrencyID, Variant(static_cast<std::int32_t>(store::demo::kUsd)));
    Variant arg(record);
    const auto answer =
        keyDictOf(call(create(budget::service::kBudgetInfo), budget::service::budget_info::kGetBudgetBalance,
                       sessionOf("manager"), ByRef(arg)));
    // By expectedMeasures, b9 is this year's debits per period; "1" is period 1 in dollars and
    // "1b" the same in local currency.
    const auto b9 = keyDictOf(answer->get("b9"));
    const double dollars = b9->get("1").toDouble();
    const double yuan = b9->get("1b").toDouble();
    EXPECT_GT(dollars, 0);
    // The tolerance of 0.01 leaves room for rounding the converted amount to cents.
    EXPECT_NEAR(yuan, dollars * 7.1, 0.01);
    // This year's stored limits of period 1: 1600000 cents scaled by limit.
    const auto b15 = keyDictOf(answer->get("b15"));
    // Figures checked in plain numbers, apart from the computed sums, so both columns of the
    // stored limit are pinned down.
    EXPECT_EQ(b15->get("1").toDouble(), 192000.00);
    EXPECT_EQ(b15->get("1b").toDouble(), 1363200.00);
    // Period 4 of b15 is expected to read 0, as no limit is stored for it.
    EXPECT_EQ(b15->get("4").toDouble(), 0.0);
}

TEST_P(BudgetInfoTest, StoredCombinationsInTheAccountsClassOrder)
{
    const Variant info = create(budget::service::kBudgetInfo);
    Variant travel(static_cast<std::int32_t>(accountId("6602.02")));
    Variant local(static_cast<std::int32_t>(store::kLocalCurrency));
    // kGetBudgetItem takes the account and currency ids by reference and answers a list of
    // combinations, each a list of item records.
    const Variant list =
        call(info, budget::service::budget_info::kGetBudgetItem, sessionOf("manager"), ByRef(travel), ByRef(local));
    // Only the two combinations stored for the travel account are expected.
    ASSERT_EQ(get(list, "Count").toInt32(), 2);

    // Both this year's combinations, sorted by their item codes in class
    // order (department, employee, customer).
    const std::vector<std::vector<std::pair<int, const char*>>> want = {
        {{store::kClassDepartment, "03.01"}, {store::kClassEmployee, "001"}, {store::kClassCustomer, "01.001"}},
        {{store::kClassDepartment, "03.02"}, {store::kClassEmployee, "003"}, {store::kClassCustomer, "03"}},
    };
    // The automation lists are 1-based, hence k and e start at 1 and index want at k - 1.
    for (std::int32_t k = 1; k <= 2; ++k) {
        const Variant combination = get(list, "Item", k);
        const auto& items = want[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(get(combination, "Count").toInt32(), static_cast<std::int32_t>(items.size()));
        // Items within a combination must come in the class order listed in want, not in storage
        // order.
        for (std::int32_t e = 1; e <= get(combination, "Count").toInt32(); ++e) {
            const auto record = keyDictOf(get(combination, "Item", e));
            const auto& [classId, code] = items[static_cast<std::size_t>(e - 1)];
            const auto item = ledger().itemByNumber(classId, code);
            SCOPED_TRACE(std::string("combination ") + std::to_string(k) + ", " + code);
            EXPECT_EQ(record->get(budget::field::kItemClassID), Variant(static_cast<std::int32_t>(classId)));
            EXPECT_EQ(record->get(budget::field::kItemID), Variant(static_cast<std::int32_t>(item->id)));
            EXPECT_EQ(record->get(budget::field::kNumber).toString(), code);
            EXPECT_EQ(record->get(budget::field::kName).toString(), item->name);
            EXPECT_EQ(record->get(budget::field::kItemClassNumber).toString(), ledger().itemClass(classId)->number);
        }
    }

    // The receivables' customers by currency; an account without budgets
    // per item answers an empty list.
    const auto customersOf = [&](int currency) {
        std::vector<std::string> codes;
        // Here the ids go by value rather than ByRef; the service is expected to accept both
        // forms.
        const Variant l = call(info, budget::service::budget_info::kGetBudgetItem, sessionOf("manager"),
                               static_cast<std::int32_t>(accountId("1122")), static_cast<std::int32_t>(currency));
        for (std::int32_t k = 1; k <= get(l, "Count").toInt32(); ++k)
            codes.push_back(
                keyDictOf(get(get(l, "Item", k), "Item", std::int32_t{1}))->get(budget::field::kNumber).toString());
        return codes;
    };
    EXPECT_EQ(customersOf(store::kLocalCurrency), std::vector<std::string>({"01.001"}));
    EXPECT_EQ(customersOf(store::demo::kUsd), std::vector<std::string>({"02.001"}));
    // The all-currency view lists the customers of both the local and the dollar budgets.
    EXPECT_EQ(customersOf(store::kAllCurrencies), std::vector<std::string>({"01.001", "02.001"}));
    EXPECT_TRUE(customersOf(store::demo::kJpy).empty());
    // Account 1001 has no per-item budgets; the answer must still be an ObjectList object, just an
    // empty one.
    const Variant none = call(info, budget::service::budget_info::kGetBudgetItem, sessionOf("manager"),
                              static_cast<std::int32_t>(accountId("1001")), std::int32_t{1});
    EXPECT_NE(std::dynamic_pointer_cast<ObjectList>(none.toObject()), nullptr);
    EXPECT_EQ(get(none, "Count").toInt32(), 0);

    // An unknown account id is reported as not found, with the account number in the text, even
    // when the call passes an empty session text.
    expectError(budget::ledger::kErrNotFound,
                [&] {
                    call(info, budget::service::budget_info::kGetBudgetItem, "", std::int32_t{99999}, std::int32_t{1});
                },
                {"account 99999"});
}

// A minimal key record for a dollar balance: account and currency only, no items.
std::shared_ptr<KeyDict> usdKey(int account)
{
    auto d = std::make_shared<KeyDict>();
    d->set(budget::field::kAccountID, Variant(static_cast<std::int32_t>(account)));
    d->set(budget::field::kCurrencyID, Variant(static_cast<std::int32_t>(store::demo::kUsd)));
    return d;
}

TEST_P(BudgetInfoTest, UnusableKeyRecordsSayWhatIsWrong)
{
    const int usd = accountId("1002.02");
    // with starts from a valid dollar key and applies one change, so each case breaks exactly one
    // thing.
    const auto with = [&](auto change) {
        auto d = usdKey(usd);
        change(*d);
        return Variant(d);
    };
    // Each case pairs the argument with the expected error number and a piece of text the error
    // must contain.
    const std::vector<std::pair<Variant, std::pair<std::int32_t, const char*>>> cases = {
        {Variant("FAccountID=3"), {budget::ledger::kErrBadRecord, "must be a KeyDict, not String"}},
        {Variant(std::make_shared<ObjectList>()), {budget::ledger::kErrBadRecord, "must be a KeyDict"}},
        {with([](KeyDict& d) { d.remove(budget::field::kAccountID); }),
         {budget::ledger::kErrBadRecord, "\"FAccountID\" is missing"}},
        {with([](KeyDict& d) { d.set(budget::field::kCurrencyID, Variant("2")); }),
         {budget::ledger::kErrBadRecord, "\"FCurrencyID\" must be a whole number, not String \"2\""}},
        {with([](KeyDict& d) { d.set(budget::field::kAccountID, Variant(3.5)); }),
         {budget::ledger::kErrBadRecord, "\"FAccountID\""}},
        {with([](KeyDict& d) { d.set(budget::field::kItems, Variant(std::int32_t{4})); }),
         {budget::ledger::kErrBadRecord, "\"Items\""}},
        {with([](KeyDict& d) {
             auto items = std::make_shared<KeyDict>();
             items->set("1", Variant("01.001"));
             d.set(budget::field::kItems, Variant(items));
         }),
         {budget::ledger::kErrBadRecord, "\"Items\" entry \"1\""}},
        {with([](KeyDict& d) {
             auto items = std::make_shared<KeyDict>();
             items->set("customer", Variant(std::int32_t{1}));
             d.set(budget::field::kItems, Variant(items));
         }),
         {budget::ledger::kErrInvalidData, "\"customer\" is not an item class id"}},
        {with([](KeyDict& d) { d.set(budget::field::kAccountID, Variant(std::int32_t{99999})); }),
         {budget::ledger::kErrNotFound, "account 99999 does not exist"}},
        {with([](KeyDict& d) { d.set(budget::field::kCurrencyID, Variant(std::int32_t{9})); }),
         {budget::ledger::kErrNotFound, "currency 9 does not exist"}},
    };
    const Variant info = create(budget::service::kBudgetInfo);
    for (const auto& [record, want] : cases) {
        // A copy, because ByRef needs a modifiable Variant and the cases are const.
        Variant arg = record;
        const auto e = expectError(want.first,
                                   [&] {
                                       call(info, budget::service::budget_info::kGetBudgetBalance, sessionOf("manager"),
                                            ByRef(arg));
                                   },
                                   {want.second});
        // Every refusal names the information service as its source.
        EXPECT_EQ(e.source(), budget::service::kBudgetInfo);
    }
}

TEST_P(BudgetInfoTest, ThirteenPeriodsGiveThirteenRowsOfFigures)
{
    // A fresh place on the same backend as the fixture, so the default 12-period ledger is left
    // untouched.
    storetest::LedgerPlace place(GetParam());
    std::shared_ptr<store::Ledger> thirteen = store::openLedger(place.url(), store::OpenMode::Create);
    store::DemoOptions options;
    options.periodCount = 13;
    store::buildDemoLedger(*thirteen, options);
    // Points the services at the 13-period ledger; it is reset at the end of the test so later
    // tests do not see it.
    host::setLedger(thirteen);
    const auto usd = thirteen->accountByNumber("1002.02")->id;
    Variant arg(usdKey(usd));
    const auto answer =
        keyDictOf(call(create(budget::service::kBudgetInfo), budget::service::budget_info::kGetBudgetBalance,
                       sessionOf("manager"), ByRef(arg)));
    for (int i = 1; i <= store::kMeasureCount; ++i) {
        const auto measure = keyDictOf(answer->get(budget::field::measureKey(i)));
        // 13 periods times two columns give 26 keys.
        EXPECT_EQ(measure->count(), 26u);
        // The local key of period 13 must exist, so the extra period is not dropped.
        EXPECT_TRUE(measure->contains(budget::field::periodKey(13, true)));
    }
    // Last year's thirteenth period carries postings.
    EXPECT_NE(keyDictOf(answer->get(budget::field::measureKey(5)))->get(budget::field::periodKey(13, false)).toDouble(),
              0.0);
    // Reached only if no ASSERT above ended the test early.
    host::setLedger(nullptr);
}

// Runs one statement on the ledger's database behind the store's back.
void damage(storetest::Backend backend, const std::string& url, const char* sql)
{
    // For SQLite the place's URL is opened directly as the database name; a second connection sees
    // the same file.
    if (backend == storetest::Backend::Sqlite) {
        sqlite3* db = nullptr;
        // ASSERT in a void helper returns from damage only, not from the calling test.
        ASSERT_EQ(sqlite3_open(url.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        return;
    }
    // For Postgres the URL is handed to libpq as its connection string.
    PGconn* conn = PQconnectdb(url.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn, sql);
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(conn);
}

TEST_P(BudgetInfoTest, DatabaseFailureIsARunTimeErrorWithoutThePassword)
{
    // The services' ledger is opened with a password in its address (the test
    // server takes any); the failure's description must not show it.
    std::string url = m_place->url();
    // A password is inserted before the '@', after the user name, so the services open the ledger
    // through a URL that carries one.
    if (GetParam() == storetest::Backend::Postgres) {
        const auto at = url.find('@');
        ASSERT_NE(at, std::string::npos) << "the test server's address names no user";
        url.insert(at, ":sekret-pass");
    }
    // Opened without Create, so it attaches to the fixture's existing ledger instead of building a
    // new one.
    std::shared_ptr<store::Ledger> withPassword = store::openLedger(url);
    host::setLedger(withPassword);
    // The account id is resolved before the table is dropped, while lookups still work.
    const int usd = accountId("1002.02");
    // The table is dropped through the password-free URL, on a separate connection from the
    // services' ledger.
    damage(GetParam(), m_place->url(), "DROP TABLE balances");

    Variant arg(usdKey(usd));
    const auto e = expectError(budget::ledger::kErrDatabase, [&] {
        call(create(budget::service::kBudgetInfo), budget::service::budget_info::kGetBudgetBalance,
             sessionOf("manager"), ByRef(arg));
    });
    EXPECT_FALSE(e.description().empty());
    // The description is searched for the inserted password text; finding it would fail the test.
    EXPECT_EQ(e.description().find("sekret"), std::string::npos) << e.description();
    EXPECT_EQ(e.source(), budget::service::kBudgetInfo);
    host::setLedger(nullptr);
}

// Runs every test of this suite once on each store backend.
INSTANTIATE_ON_BOTH_STORES(BudgetInfoTest);

}  // namespace
}  // namespace servicetest
