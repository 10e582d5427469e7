/*
 * Exercises KeyDict both late-bound, through get, putAt and call on a Variant, and through its C++
 * members, and checks that the two views agree. Member names match in any case, but keys match
 * only exactly as spelled. Entries keep the order of first insertion, values keep their Variant
 * type, and objects are held as the same instance. Parameterised suites cover key lookups, value
 * types and the error number raised by each misuse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "automation/Object.h"
#include "foundation/KeyDict.h"
#include "support/ErrorExpect.h"
#include "support/RowNames.h"

namespace {

using automation::Variant;
using automation::VarType;
using foundation::KeyDict;
using testsupport::expectError;

// Entries are added in list order, so keysOf on the result gives the keys in that order, which the
// removal test relies on.
std::shared_ptr<KeyDict> makeDict(std::initializer_list<std::pair<std::string_view, Variant>> entries)
{
    return std::make_shared<KeyDict>(entries);
}

// Reads Count first and then Key(i) for i from 1 to Count, so it depends on Key being 1-based; the
// error cases show that Key(0) and Key(Count+1) raise.
std::vector<std::string> keysOf(const Variant& dict)
{
    std::vector<std::string> keys;
    const auto n = automation::get(dict, "Count").toInt32();
    for (std::int32_t i = 1; i <= n; ++i)
        keys.push_back(automation::get(dict, "Key", i).toString());
    return keys;
}

TEST(KeyDict, SettingAgainReplacesInPlaceAndKeepsOrder)
{
    auto dict = std::make_shared<KeyDict>();
    const Variant d(dict);
    // putAt takes the value before the key, so this stores 1 under "FPeriod".
    automation::putAt(d, "Value", 1, "FPeriod");
    automation::putAt(d, "Value", 2, "FBudget");
    automation::call(d, "SetValue", "FBudgetFor", 3);
    // The member name is written in lower case and still reaches Value, because only keys are
    // case-sensitive. Writing FBudget again replaces 2 with 20 without moving it behind
    // FBudgetFor.
    automation::putAt(d, "value", 20, "FBudget");
    // SetValue on an existing key also replaces the value in place, and it may change the value's
    // type from integer to text.
    automation::call(d, "SetValue", "FPeriod", "x");

    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"FPeriod", "FBudget", "FBudgetFor"}));
    EXPECT_EQ(automation::get(d, "Count"), Variant(3));
    EXPECT_EQ(automation::get(d, "Value", "FBudget"), Variant(20));
    EXPECT_EQ(automation::get(d, "Value", "FPeriod"), Variant("x"));

    std::vector<std::string> direct;
    // A range-for over the dictionary walks the same entries that the Key member numbers.
    for (const auto& e : *dict)
        direct.push_back(e.key);
    EXPECT_EQ(direct, keysOf(d)) << "the direct view shows the same order";
}

struct LookupCase {
    const char* stored;  // the one key set (to 1)
    Variant asked;       // the key argument of a lookup
    // When found is false, Value must read Empty and GetValue must return its default.
    bool found;
};

// Lets gtest print a row readably in failure messages instead of dumping its bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << "\"" << c.stored << "\" asked " << testsupport::describe(c.asked);
}

class KeyDictLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeyDictLookup, KeysMatchExactlyAsSpelled)
{
    const auto& c = GetParam();
    const Variant d(std::make_shared<KeyDict>());
    automation::putAt(d, "Value", 1, c.stored);
    // Exists, Value and GetValue must all agree on whether the key is there; the -1 passed to
    // GetValue shows whether its default was taken.
    EXPECT_EQ(automation::call(d, "Exists", c.asked), Variant(c.found));
    EXPECT_EQ(automation::get(d, "Value", c.asked), c.found ? Variant(1) : Variant());
    EXPECT_EQ(automation::call(d, "GetValue", c.asked, -1), c.found ? Variant(1) : Variant(-1));
}

// Nothing is trimmed or case-folded: a leading or trailing space, a change of case or a longer key
// all miss, while the empty key is an ordinary key. Numeric arguments, 32-bit or 16-bit, find the
// key stored as their decimal text, so 3 finds "3".
INSTANTIATE_TEST_SUITE_P(Cases, KeyDictLookup,
                         ::testing::Values(LookupCase{"FItemID", "FItemID", true},
                                           LookupCase{"FItemID", "FItemId", false},
                                           LookupCase{"FItemID", "fitemid", false},
                                           LookupCase{"FItemID", " FItemID", false}, LookupCase{"借方 ", "借方 ", true},
                                           LookupCase{"借方 ", "借方", false}, LookupCase{"it's", "it's", true},
                                           LookupCase{"", "", true}, LookupCase{"3", 3, true},
                                           LookupCase{"3", std::int16_t{3}, true}, LookupCase{"b1", "b1", true},
                                           LookupCase{"b1", "b10", false}),
                         testsupport::RowNames());

TEST(KeyDict, KeysDifferingInCaseAreSeparateEntries)
{
    const Variant d(std::make_shared<KeyDict>());
    automation::putAt(d, "Value", 1, "FName");
    automation::putAt(d, "Value", 2, "FNAME");
    // Two keys that differ only in case give a count of 2, so no folding happens on write either.
    EXPECT_EQ(automation::get(d, "Count"), Variant(2));
    EXPECT_EQ(automation::get(d, "Value", "FName"), Variant(1));
    EXPECT_EQ(automation::get(d, "Value", "FNAME"), Variant(2));
}

TEST(KeyDict, ValueIsTheDefaultMember)
{
    const Variant d(std::make_shared<KeyDict>());
    // An empty member name addresses the default member, which is Value, for both writing and
    // reading.
    automation::putAt(d, "", "客户", "FName");
    EXPECT_EQ(automation::get(d, "", "FName"), Variant("客户"));
    EXPECT_EQ(automation::get(d, "Value", "FName"), Variant("客户"));
    EXPECT_EQ(automation::get(d, "", "FNumber"), Variant()) << "an absent key reads as Empty";
}

TEST(KeyDict, GetValueFallsBackOnlyWhenAbsent)
{
    const Variant d(std::make_shared<KeyDict>());
    // Zero and Empty are stored as real entries so that GetValue has to tell a stored falsy value
    // apart from an absent key.
    automation::putAt(d, "Value", 0.0, "b1");
    automation::putAt(d, "Value", Variant(), "empty");
    EXPECT_EQ(automation::call(d, "GetValue", "b1", 5), Variant(0.0)) << "a stored 0 is not absent";
    EXPECT_EQ(automation::call(d, "GetValue", "empty", 5), Variant()) << "a stored Empty is not absent";
    EXPECT_EQ(automation::call(d, "GetValue", "b2", 5), Variant(5));
    EXPECT_EQ(automation::call(d, "GetValue", "b2"), Variant());
    // A Nothing default comes back as Nothing rather than being turned into Empty.
    EXPECT_TRUE(automation::call(d, "GetValue", "b2", Variant::nothing()).isNothing());
    // A missing argument counts as no default, so the result is Empty, the same as the
    // two-argument call above.
    EXPECT_EQ(automation::call(d, "GetValue", "b2", Variant::missing()), Variant()) << "an omitted default";
}

class KeyDictValueType : public ::testing::TestWithParam<Variant> {};

TEST_P(KeyDictValueType, ValuesKeepTheirVariantType)
{
    const Variant d(std::make_shared<KeyDict>());
    // Each row is round-tripped through one key. The separate type check catches a value that
    // comes back converted, for example an Int16 0 read back as a 32-bit 0.
    automation::putAt(d, "Value", GetParam(), "k");
    const Variant back = automation::get(d, "Value", "k");
    EXPECT_EQ(back.type(), GetParam().type());
    EXPECT_EQ(back, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Types, KeyDictValueType,
                         ::testing::Values(Variant(std::int16_t{0}), Variant(0), Variant(0.0), Variant(false),
                                           Variant("0"), Variant(""), Variant::null(), Variant(),
                                           Variant(std::int16_t{-32768}), Variant(1.5e-7)),
                         testsupport::RowNames());

TEST(KeyDict, HoldsObjectsByReference)
{
    auto inner = std::make_shared<KeyDict>();
    const Variant d(std::make_shared<KeyDict>());
    // The dictionary stores the object Variant itself, so a write through the retrieved object
    // must show up in inner.
    automation::putAt(d, "Value", Variant(inner), "Items");
    automation::putAt(automation::get(d, "Value", "Items"), "Value", 7, "3");
    EXPECT_EQ(inner->get("3"), Variant(7)) << "the stored object is the same instance";
}

TEST(KeyDict, RemoveKeepsTheOrderAndLookupsOfTheRest)
{
    // dict is a reference for the direct C++ calls, while d drives the same instance late-bound,
    // so both sets of checks see one state.
    const auto held = makeDict({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    KeyDict& dict = *held;
    const Variant d(held);
    // Remove returns true when a key was removed and false when the key was absent.
    EXPECT_EQ(automation::call(d, "Remove", "b"), Variant(true));
    EXPECT_EQ(automation::call(d, "Remove", "b"), Variant(false)) << "removing an absent key changes nothing";
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"a", "c", "d"}));
    // After b is removed, c and d must still be found, so lookups must not depend on positions
    // fixed before the removal.
    EXPECT_EQ(dict.get("c"), Variant(3));
    EXPECT_EQ(dict.get("d"), Variant(4));
    dict.set("d", 40);
    // "b" was removed, so setting it again adds a new key after d, while setting d again keeps its
    // place.
    dict.set("b", 20);
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"a", "c", "d", "b"})) << "a key set again after removal goes last";
    EXPECT_EQ(dict.get("d"), Variant(40));
    EXPECT_TRUE(dict.remove("a"));
    EXPECT_EQ(dict.get("b"), Variant(20));
    EXPECT_FALSE(dict.contains("a"));
    EXPECT_EQ(dict.count(), 3u);
}

TEST(KeyDict, DirectApi)
{
    KeyDict dict;
    dict.set("FItemClassID", std::int16_t{0});
    // set stores the value as given, so the Int16 type survives.
    EXPECT_EQ(dict.get("FItemClassID").type(), VarType::Int16);
    EXPECT_EQ(dict.get("missing"), Variant());
    // getOr returns the fallback only for an absent key; a stored 0 comes back as stored, with its
    // Int16 type.
    EXPECT_EQ(dict.getOr("missing", 0), Variant(0));
    EXPECT_EQ(dict.getOr("FItemClassID", 9), Variant(std::int16_t{0}));
    EXPECT_TRUE(dict.contains("FItemClassID"));
    EXPECT_FALSE(dict.contains("fitemclassid"));
    // find returns a pointer to the entry, or nullptr when the key is absent; like contains, it is
    // case-sensitive.
    ASSERT_NE(dict.find("FItemClassID"), nullptr);
    EXPECT_EQ(dict.find("x"), nullptr);
}

struct ErrorCase {
    const char* what;
    std::function<void(const Variant&)> call;
    std::int32_t number;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.what;
}

class KeyDictErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KeyDictErrors, RaiseByNumber)
{
    // The dictionary has two entries, so Key accepts only 1 and 2; Key(3), Key(0) and Key(-1) all
    // raise the same number.
    const Variant d(makeDict({{"a", 1}, {"b", 2}}));
    // expectError runs the lambda once and checks only the number, with no description fragments.
    expectError(GetParam().number, [&] { GetParam().call(d); });
}

// Text as a Key index raises a different number from an out-of-range integer. Value and GetValue
// without a key, and SetValue without a value, share one number; a bare conversion of the
// dictionary to text raises that same number, since it reads the default member with no key.
// Writing Count and reading Item are refused as members the dictionary does not support.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyDictErrors,
    ::testing::Values(ErrorCase{"Key(0)", [](const Variant& d) { automation::get(d, "Key", 0); }, 9},
                      ErrorCase{"Key(3)", [](const Variant& d) { automation::get(d, "Key", 3); }, 9},
                      ErrorCase{"Key(-1)", [](const Variant& d) { automation::get(d, "Key", -1); }, 9},
                      ErrorCase{"Key(\"x\")", [](const Variant& d) { automation::get(d, "Key", "x"); }, 13},
                      ErrorCase{"Value()", [](const Variant& d) { automation::get(d, "Value"); }, 450},
                      ErrorCase{"Value(Null)", [](const Variant& d) { automation::get(d, "Value", Variant::null()); },
                                94},
                      ErrorCase{"GetValue()", [](const Variant& d) { automation::call(d, "GetValue"); }, 450},
                      ErrorCase{"SetValue(k)", [](const Variant& d) { automation::call(d, "SetValue", "k"); }, 450},
                      ErrorCase{"Count = 1", [](const Variant& d) { automation::put(d, "Count", 1); }, 438},
                      ErrorCase{"Item(1)", [](const Variant& d) { automation::get(d, "Item", 1); }, 438},
                      ErrorCase{"conversion to text", [](const Variant& d) { (void)d.toString(); }, 450}),
    testsupport::RowNames());

}  // namespace
