// The GL data service over a demo ledger: every member as the editor and the
// item dialog call it, checked against the ledger's own rows.
#include "LedgerServicesFixture.h"

#include <cmath>
#include <vector>

#include "foundation/Recordset.h"

namespace servicetest {
namespace {

using automation::ByRef;
using automation::call;
using automation::get;

using GLDataTest = LedgerServicesTest;

// Expected fields of one demo account. withItems is seen through the returned DetailID, which is
// nonzero only for an account that carries item classes.
struct AccountCase {
    const char* number;
    bool detail;
    bool withItems;
    int currency;
    const char* fullName;
};

// Covers detail and non-detail accounts, local, foreign and all-currency accounts, and accounts
// with and without items. Each 1002 child's full name is 1002's name joined to its own with an
// underscore.
const AccountCase kAccounts[] = {
    {"1001", true, false, store::kLocalCurrency, "库存现金"},
    {"1002", false, false, store::kAllCurrencies, "银行存款"},
    {"1002.02", true, false, store::demo::kUsd, "银行存款_中国银行美元户"},
    {"1002.03", true, false, store::demo::kJpy, "银行存款_中国银行日元户"},
    {"1122", true, true, store::kAllCurrencies, "应收账款"},
    {"6602.02", true, true, store::kLocalCurrency, "管理费用_差旅费"},
};

TEST_P(GLDataTest, GetAccountByNumberOrIdAnswersTheSameAccount)
{
    const Variant gl = create("Corvane.GLData");
    for (const auto& c : kAccounts) {
        SCOPED_TRACE(c.number);
        const int id = accountId(c.number);
        // The editor passes the key as the host gave it, by reference, and
        // then the account id as a 32-bit integer by reference.
        Variant key(c.number);
        Variant idKey(static_cast<std::int32_t>(id));
        // The number string and the 32-bit id pass through the same checks, so both kinds of key
        // must yield an identical set of fields.
        for (Variant* k : {&key, &idKey}) {
            const Variant account = call(gl, "GetAccount", ByRef(*k));
            ASSERT_FALSE(account.isNothing());
            EXPECT_EQ(get(account, "AccountID"), Variant(static_cast<std::int32_t>(id)));
            EXPECT_EQ(get(account, "Number").toString(), c.number);
            EXPECT_EQ(get(account, "Detail"), Variant(c.detail));
            EXPECT_EQ(get(account, "CurrencyID"), Variant(static_cast<std::int32_t>(c.currency)));
            EXPECT_EQ(get(account, "FullName").toString(), c.fullName);
            const std::int32_t detailId = get(account, "DetailID").toInt32();
            EXPECT_EQ(detailId != 0, c.withItems) << "DetailID " << detailId;
        }
        EXPECT_EQ(key, Variant(c.number)) << "the key is left as it was";
        EXPECT_EQ(call(gl, "GetAccountFullName", ByRef(idKey)).toString(), c.fullName);
    }
    // Other widths of a number name the same account.
    const int id = accountId("6602.02");
    EXPECT_EQ(get(call(gl, "GetAccount", static_cast<std::int16_t>(id)), "Number").toString(), "6602.02");
    EXPECT_EQ(get(call(gl, "GetAccount", static_cast<double>(id)), "Number").toString(), "6602.02");
}

TEST_P(GLDataTest, UnknownAccountKeysAnswerNothing)
{
    const Variant gl = create("Corvane.GLData");
    // An absent number, an empty string, an unknown id, id 0, a non-integral 1.5 and an empty
    // Variant all make GetAccount answer Nothing rather than raise. GetAccountFullName, in
    // contrast, raises not-found, and a Boolean key raises a type mismatch.
    const Variant unknown[] = {Variant("9999"),          Variant(""),  Variant(std::int32_t{99999}),
                               Variant(std::int32_t{0}), Variant(1.5), Variant()};
    for (const Variant& key : unknown)
        EXPECT_TRUE(call(gl, "GetAccount", key).isNothing()) << key.toString();

    expectError(budget::ledger::kErrNotFound, [&] { call(gl, "GetAccountFullName", std::int32_t{99999}); },
                {"account 99999 does not exist"});
    expectError(automation::err::TypeMismatch, [&] { call(gl, "GetAccount", true); }, {"GetAccount"});
}

TEST_P(GLDataTest, CurrenciesGiveTheRateThatTurnsPostingsIntoLocalCurrency)
{
    const Variant gl = create("Corvane.GLData");
    for (const auto& stored : ledger().currencies()) {
        SCOPED_TRACE(stored.name);
        // The local currency is asked as the 16-bit integer 1, others by id.
        const Variant currency = stored.id == store::kLocalCurrency
                                     ? call(gl, "GetCurrency", std::int16_t{1})
                                     : call(gl, "GetCurrency", static_cast<std::int32_t>(stored.id));
        EXPECT_EQ(get(currency, "CurrencyID"), Variant(static_cast<std::int32_t>(stored.id)));
        EXPECT_EQ(get(currency, "Name").toString(), stored.name);
        EXPECT_EQ(get(currency, "Number").toString(), stored.number);
        const std::string op = get(currency, "Operator").toString();
        const double rate = get(currency, "ExchangeRate").toDouble();
        EXPECT_EQ(op, stored.op);
        // Compared exactly, so any recomputation that changes even the last bits of the stored
        // rate fails here.
        EXPECT_EQ(rate, stored.rate) << "the rate as the ledger keeps it";

        // The editor's factor from original to local currency must reproduce
        // the local amounts of the ledger's own postings.
        const double factor = op == "*" ? rate : 1.0 / rate;
        // At least eleven postings per currency must be checked, so a currency barely used in the
        // demo ledger cannot pass without ever testing the factor.
        int checked = 0;
        for (const auto& p : ledger().postings()) {
            if (p.currencyId != stored.id)
                continue;
            // Local amounts are whole cents, hence the half-cent margin. For example, an amount of
            // 1999 at "/" 20 gives 99.95, which is within 0.5 of a stored 100.
            EXPECT_NEAR(static_cast<double>(p.amount) * factor, static_cast<double>(p.localAmount), 0.5 + 1e-6)
                << p.amount;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
    const Variant usd = call(gl, "GetCurrency", static_cast<std::int32_t>(store::demo::kUsd));
    // The demo's USD multiplies by 7.1 and its JPY divides by 20, so a yen amount of 2000 becomes
    // 100 in local currency.
    EXPECT_EQ(get(usd, "ExchangeRate").toDouble(), 7.1);
    const Variant jpy = call(gl, "GetCurrency", static_cast<std::int32_t>(store::demo::kJpy));
    EXPECT_EQ(get(jpy, "Operator").toString(), "/");
    EXPECT_EQ(get(jpy, "ExchangeRate").toDouble(), 20.0) << "shown as kept, never inverted";

    // An unknown currency id raises not-found, unlike GetAccount, which answers Nothing for an
    // unknown key.
    expectError(budget::ledger::kErrNotFound, [&] { call(gl, "GetCurrency", std::int32_t{0}); },
                {"currency 0 does not exist"});
}

struct ItemCase {
    int classId;
    const char* code;
    bool found;
    bool detail;
    const char* name;
};

// Item codes are scoped to their class. 01 is both a customer group and a department, and the
// customer code 01.001 finds nothing among employees.
const ItemCase kItems[] = {
    {store::kClassCustomer, "01.001", true, true, "上海明达贸易有限公司"},
    {store::kClassCustomer, "01", true, false, "华东区客户"},
    {store::kClassDepartment, "01", true, true, "总经办"},
    {store::kClassDepartment, "03", true, false, "销售部"},
    {store::kClassEmployee, "004", true, true, "刘洋"},
    {store::kClassCustomer, "99", false, false, ""},
    {store::kClassCustomer, "", false, false, ""},
    {store::kClassEmployee, "01.001", false, false, ""},
};

TEST_P(GLDataTest, GetItemByCodeAsTheItemDialogTypesIt)
{
    const Variant gl = create("Corvane.GLData");
    for (const auto& c : kItems) {
        SCOPED_TRACE(std::to_string(c.classId) + " " + c.code);
        Variant classId(static_cast<std::int32_t>(c.classId));
        // With the id argument missing, the code in the third argument selects the item, as the
        // item dialog calls it.
        const Variant item = call(gl, "GetItem", classId, Variant::missing(), std::string(c.code));
        ASSERT_EQ(!item.isNothing(), c.found);
        if (!c.found)
            continue;
        const auto stored = ledger().itemByNumber(c.classId, c.code);
        ASSERT_TRUE(stored);
        EXPECT_EQ(get(item, "ItemID"), Variant(static_cast<std::int32_t>(stored->id)));
        EXPECT_EQ(get(item, "Number").toString(), c.code);
        EXPECT_EQ(get(item, "Name").toString(), c.name);
        EXPECT_EQ(get(item, "Detail"), Variant(c.detail));
        EXPECT_EQ(get(item, "ItemClassID"), classId);

        // The second argument finds the same item by id, but only in its class.
        const Variant byId = call(gl, "GetItem", classId, static_cast<std::int32_t>(stored->id));
        EXPECT_EQ(get(byId, "Number").toString(), c.code);
        const Variant otherClass =
            call(gl, "GetItem", static_cast<std::int32_t>(c.classId % 3 + 1), static_cast<std::int32_t>(stored->id));
        EXPECT_TRUE(otherClass.isNothing());
    }
}

// The ids of a recordset's FITEMCLASSID field, walking it from the start.
std::vector<std::int32_t> classIdsOf(const Variant& rs)
{
    std::vector<std::int32_t> ids;
    // Starting with MoveFirst makes the result independent of where an earlier Find left the
    // cursor. An empty recordset is already at EOF and yields an empty vector.
    call(rs, "MoveFirst");
    while (!get(rs, "EOF").toBool()) {
        ids.push_back(get(rs, "Collect", "FITEMCLASSID").toInt32());
        call(rs, "MoveNext");
    }
    return ids;
}

TEST_P(GLDataTest, AccountItemClassesFollowTheAccountsOrder)
{
    const Variant gl = create("Corvane.GLData");
    // The expected order is the account's own class order, not class id order. 6602.02, for
    // example, lists department, then employee, then customer. 1001 and 6602 carry no classes and
    // give empty recordsets.
    const std::pair<const char*, std::vector<std::int32_t>> cases[] = {
        {"6602.02", {store::kClassDepartment, store::kClassEmployee, store::kClassCustomer}},
        {"6001", {store::kClassCustomer, store::kClassDepartment}},
        {"1122", {store::kClassCustomer}},
        {"1001", {}},
        {"6602", {}},
    };
    for (const auto& [number, classes] : cases) {
        SCOPED_TRACE(number);
        Variant id(static_cast<std::int32_t>(accountId(number)));
        const Variant rs = call(gl, "GetAccountItem", ByRef(id));
        EXPECT_EQ(get(rs, "RecordCount").toInt32(), static_cast<std::int32_t>(classes.size()));
        EXPECT_EQ(classIdsOf(rs), classes);
        for (const std::int32_t classId : classes) {
            // The item dialog's account test: a forward search by class id.
            call(rs, "MoveFirst");
            call(rs, "Find", "FItemClassID = " + std::to_string(classId), std::int32_t{0});
            EXPECT_FALSE(get(rs, "EOF").toBool()) << classId;
            EXPECT_EQ(get(rs, "Collect", "FNAME").toString(), ledger().itemClass(classId)->name);
        }
        call(rs, "MoveFirst");
        // A class the account does not carry leaves the cursor at EOF, and that is the signal the
        // dialog's account test relies on.
        call(rs, "Find", "FItemClassID = 99", std::int32_t{0});
        EXPECT_TRUE(get(rs, "EOF").toBool());
    }
    expectError(budget::ledger::kErrNotFound, [&] { call(gl, "GetAccountItem", std::int32_t{99999}); },
                {"account 99999"});
}

TEST_P(GLDataTest, ItemClassesOneByOneAndAsASet)
{
    const Variant gl = create("Corvane.GLData");
    const auto classes = ledger().itemClasses();
    ASSERT_EQ(classes.size(), 3u);
    for (const auto& c : classes) {
        const Variant itemClass = call(gl, "GetItemClass", static_cast<std::int32_t>(c.id));
        EXPECT_EQ(get(itemClass, "Name").toString(), c.name);
        EXPECT_EQ(get(itemClass, "Number").toString(), c.number);
        EXPECT_EQ(get(itemClass, "ItemClassID"), Variant(static_cast<std::int32_t>(c.id)));
    }
    expectError(budget::ledger::kErrNotFound, [&] { call(gl, "GetItemClass", std::int32_t{42}); }, {"item class 42"});

    // The item dialog clones the set's recordset and walks the clone.
    const Variant set = get(gl, "ItemClassSet");
    const Variant shared = get(set, "Recordset");
    EXPECT_EQ(get(set, "Recordset"), shared) << "one recordset per set object";
    // The shared recordset is moved to its second row before cloning. After the clone has been
    // walked to EOF, the shared one must still be on classes[1], which shows that the clone keeps
    // its own cursor.
    call(shared, "MoveNext");
    const Variant clone = call(shared, "Clone");
    std::size_t k = 0;
    // The clone must yield the classes in itemClasses() order, field by field. ASSERT_LT stops an
    // overlong clone before classes[k] runs past the end.
    for (call(clone, "MoveFirst"); !get(clone, "EOF").toBool(); call(clone, "MoveNext"), ++k) {
        ASSERT_LT(k, classes.size());
        EXPECT_EQ(get(clone, "Collect", "FITEMCLASSID"), Variant(static_cast<std::int32_t>(classes[k].id)));
        EXPECT_EQ(get(clone, "Collect", "FNumber").toString(), classes[k].number);
        EXPECT_EQ(get(clone, "Collect", "FName").toString(), classes[k].name);
    }
    EXPECT_EQ(k, classes.size());
    EXPECT_EQ(get(shared, "Collect", "FITEMCLASSID").toInt32(), classes[1].id) << "the shared one kept its place";
}

TEST_P(GLDataTest, SystemProfileReadsTheFiscalSetUp)
{
    // The profile object is fetched once and kept across the ledger switch below. Its answers must
    // therefore come from the ledger current at call time.
    const Variant profile = get(create("Corvane.GLData"), "SystemProfile");
    EXPECT_EQ(call(profile, "GLGetPeriodCount"), Variant(std::int32_t{12}));
    EXPECT_EQ(call(profile, "GLGetCurrentYear"), Variant(std::int32_t{2025}));

    // A ledger of 13 periods, opened in place of the first one: the profile
    // read before reads the new ledger.
    storetest::LedgerPlace place(GetParam());
    std::shared_ptr<store::Ledger> thirteen = store::openLedger(place.url(), store::OpenMode::Create);
    store::DemoOptions options;
    options.periodCount = 13;
    options.currentYear = 2030;
    store::buildDemoLedger(*thirteen, options);
    // The 13-period ledger becomes the one the services read. It is unset and released at the end
    // so that later tests do not find it open.
    host::setLedger(thirteen);
    EXPECT_EQ(call(profile, "GLGetPeriodCount"), Variant(std::int32_t{13}));
    EXPECT_EQ(call(profile, "GLGetCurrentYear"), Variant(std::int32_t{2030}));
    host::setLedger(nullptr);
    thirteen.reset();
}

INSTANTIATE_ON_BOTH_STORES(GLDataTest);

TEST(GLDataWithoutLedger, EveryCallSaysThatNoLedgerIsOpen)
{
    host::registerHostServices();
    // With no ledger set, every call below raises the no-ledger error. The first call also checks
    // that the error's source is the GL data object's class name.
    host::setLedger(nullptr);
    const Variant gl(automation::createObject("Corvane.GLData"));
    EXPECT_EQ(errorOf([&] { call(gl, "GetAccountItem", std::int32_t{1}); }).source(), "Corvane.GLData");
    const std::function<void()> calls[] = {
        [&] { call(gl, "GetAccount", "1001"); },
        [&] { call(gl, "GetCurrency", std::int16_t{1}); },
        [&] { get(gl, "ItemClassSet"); },
        [&] { call(get(gl, "SystemProfile"), "GLGetPeriodCount"); },
        [&] {
            // A member of another service object is included, so the no-ledger error is shown
            // beyond the GL data object.
            call(automation::createObject("Teskel.BudgetInfo"), "GetBudgetItem", "", std::int32_t{1}, std::int32_t{1});
        },
    };
    for (const auto& work : calls)
        expectError(budget::ledger::kErrNoLedger, work, {"no ledger is open"});
}

}  // namespace
}  // namespace servicetest
