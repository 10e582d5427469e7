/*
 * Tests ObjectList, a 1-based list of Variants used both late-bound and through its C++ members.
 * Elements are mostly KeyDict entries made by entry and read back by classAt, so an element's
 * class id shows where it now sits. The error suite fills a list with three entries, triggers one
 * misuse, and then checks that the count and order are unchanged. Range errors must also name the
 * index and the count in their description.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "automation/Object.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "support/ErrorExpect.h"
#include "support/RowNames.h"

namespace {

using automation::Variant;
using foundation::KeyDict;
using foundation::ObjectList;
using testsupport::expectError;

// An item entry as the component keeps them: a KeyDict with a class id.
Variant entry(std::int32_t classId)
{
    auto e = std::make_shared<KeyDict>();
    // Stored as a 32-bit integer, which classAt reads back with toInt32.
    e->set("FItemClassID", classId);
    return Variant(e);
}

std::int32_t classAt(const Variant& list, std::int32_t i)
{
    // Reads Item(i) and then that dictionary's FItemClassID, so it works only on positions that
    // hold an entry.
    return automation::get(automation::get(list, "Item", i), "Value", "FItemClassID").toInt32();
}

TEST(ObjectList, AddItemReplaceRemoveAreOneBased)
{
    const Variant list(std::make_shared<ObjectList>());
    EXPECT_EQ(automation::get(list, "Count"), Variant(0));
    const Variant first = entry(1);
    automation::call(list, "Add", first);
    automation::call(list, "Add", entry(2));
    automation::call(list, "Add", entry(3));
    EXPECT_EQ(automation::get(list, "Count"), Variant(3));
    // Item returns the stored Variant, so the object compares equal to the one that was added.
    EXPECT_EQ(automation::get(list, "Item", 1), first) << "element 1 is the first added, the same instance";
    EXPECT_EQ(classAt(list, 3), 3);

    automation::call(list, "Replace", 2, entry(20));
    EXPECT_EQ(classAt(list, 2), 20);
    EXPECT_EQ(automation::get(list, "Count"), Variant(3));

    // Removing position 1 shifts 20 and 3 up to positions 1 and 2.
    automation::call(list, "Remove", 1);
    EXPECT_EQ(automation::get(list, "Count"), Variant(2));
    EXPECT_EQ(classAt(list, 1), 20) << "later elements move up";
    EXPECT_EQ(classAt(list, 2), 3);

    automation::call(list, "Remove", 2);
    // The last element is removed first so that position 1 is still valid for the second call.
    automation::call(list, "Remove", 1);
    EXPECT_EQ(automation::get(list, "Count"), Variant(0));
}

TEST(ObjectList, ItemIsTheWritableDefaultMember)
{
    const Variant list(std::make_shared<ObjectList>());
    // Values that are not objects are accepted too; they are replaced below before classAt reads
    // position 2.
    automation::call(list, "Add", std::int16_t{0});
    automation::call(list, "Add", "x");
    // An empty member name writes through Item, replacing position 2 with an entry.
    automation::putAt(list, "", entry(5), 2);
    EXPECT_EQ(classAt(list, 2), 5);
    automation::putAt(list, "Item", 2.5, 1);
    EXPECT_EQ(automation::get(list, "", 1), Variant(2.5));
    // Text that reads as a number is taken as a position, so "2" reaches the entry at 2.
    EXPECT_TRUE(automation::get(list, "Item", "2").isObject()) << "a numeric text is a position";
}

TEST(ObjectList, ValuesKeepTheirType)
{
    ObjectList list;
    list.add(std::int16_t{0});
    // Nothing and Null are kept as they are rather than turned into Empty.
    list.add(Variant::nothing());
    list.add(Variant::null());
    EXPECT_EQ(list.item(1).type(), automation::VarType::Int16);
    EXPECT_TRUE(list.item(2).isNothing());
    EXPECT_TRUE(list.item(3).isNull());
}

struct RangeCase {
    const char* what;
    std::function<void(const Variant&)> call;
    std::int32_t number;
    std::string index;  // expected in the description, with the count 3
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.what;
}

class ObjectListErrors : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ObjectListErrors, RaiseByNumberAndLeaveTheListAlone)
{
    auto held = std::make_shared<ObjectList>();
    for (std::int32_t i = 1; i <= 3; ++i)
        held->add(entry(i));
    const Variant list(held);
    const auto& c = GetParam();
    // Only range errors are checked for the index and count text; the other numbers are checked by
    // number alone.
    if (c.number == 9)
        expectError(c.number, [&] { c.call(list); }, {"index " + c.index, "count 3"});
    else
        expectError(c.number, [&] { c.call(list); });
    // ASSERT stops the test before classAt if the count changed, because a shorter list would
    // raise on the reads that follow.
    ASSERT_EQ(held->count(), 3u);
    for (std::int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(classAt(list, i), i);
}

// The fractional 0.4 is not rounded into range and appears in the description as written, and
// Empty counts as index 0. Non-numeric text, including "", raises a different number from a range
// error. Calls missing their argument raise a third number, and writing Count is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectListErrors,
    ::testing::Values(
        RangeCase{"Item(0)", [](const Variant& l) { automation::get(l, "Item", 0); }, 9, "0"},
        RangeCase{"Item(4)", [](const Variant& l) { automation::get(l, "Item", 4); }, 9, "4"},
        RangeCase{"Item(-1)", [](const Variant& l) { automation::get(l, "Item", -1); }, 9, "-1"},
        RangeCase{"Item(0.4)", [](const Variant& l) { automation::get(l, "", 0.4); }, 9, "0.4"},
        RangeCase{"Item(4) = x", [](const Variant& l) { automation::putAt(l, "Item", 1, 4); }, 9, "4"},
        RangeCase{"Replace(0, x)", [](const Variant& l) { automation::call(l, "Replace", 0, 1); }, 9, "0"},
        RangeCase{"Replace(4, x)", [](const Variant& l) { automation::call(l, "Replace", 4, 1); }, 9, "4"},
        RangeCase{"Remove(0)", [](const Variant& l) { automation::call(l, "Remove", 0); }, 9, "0"},
        RangeCase{"Remove(4)", [](const Variant& l) { automation::call(l, "Remove", std::int16_t{4}); }, 9, "4"},
        RangeCase{"Item(Empty)", [](const Variant& l) { automation::get(l, "Item", Variant()); }, 9, "0"},
        RangeCase{"Item(\"abc\")", [](const Variant& l) { automation::get(l, "Item", "abc"); }, 13, ""},
        RangeCase{"Remove(\"\")", [](const Variant& l) { automation::call(l, "Remove", ""); }, 13, ""},
        RangeCase{"Item()", [](const Variant& l) { automation::get(l, "Item"); }, 450, ""},
        RangeCase{"Add()", [](const Variant& l) { automation::call(l, "Add"); }, 450, ""},
        RangeCase{"Count = 1", [](const Variant& l) { automation::put(l, "Count", 1); }, 438, ""}),
    testsupport::RowNames());

TEST(ObjectList, EmptyListHasNoFirstElement)
{
    ObjectList list;
    // An empty list has no valid position, so every indexed operation raises, and the description
    // reports count 0.
    expectError(9, [&] { (void)list.item(1); }, {"index 1", "count 0"});
    expectError(9, [&] { list.remove(1); });
    expectError(9, [&] { list.replace(1, 0); });
}

TEST(ObjectList, ErrorsNameTheListAsSource)
{
    const Variant list(std::make_shared<ObjectList>());
    try {
        automation::get(list, "Item", 1);
        FAIL() << "no error";
    } catch (const automation::Error& e) {
        // The error source is the type name, not the member that failed.
        EXPECT_EQ(e.source(), "ObjectList");
    }
}

}  // namespace
