/*
 * Exercises late-bound access through automation::get, put and call on a Dispatch-based Account:
 * case-insensitive member lookup, plain and indexed properties, the default member, optional and
 * open-ended argument counts, by-reference arguments, and the error number and description raised
 * for each kind of bad call. Account registers all its members once in describe(), giving each
 * method its least and greatest argument count. makeAccount wraps a new Account in a Variant, so
 * each test starts from the default name and id and no test sees another's writes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "automation/Object.h"

namespace {

using automation::Args;
using automation::ByRef;
using automation::Error;
using automation::Variant;

// A test object with the kinds of member the component calls.
class Account final : public automation::Dispatch<Account> {
public:
    // The errors test expects this text as an error's source, and typeName() returns it too.
    static constexpr std::string_view className = "Test.Account";

    static void describe(automation::Members<Account>& m)
    {
        m.property(
            "Name", [](Account& a, const Args&) { return Variant(a.name); },
            [](Account& a, const Args&, const Variant& v) { a.name = v.toString(); });
        // Only a getter is given, so a put raises NotSupported, and any argument raises
        // WrongArgumentCount; both cases are in the failure table.
        m.property("AccountID", [](Account& a, const Args&) { return Variant(a.id); });
        m.method("Rename", 1, 2, [](Account& a, const Args& args) {
            // given(1) is false when the second argument is Variant::missing(), so "A" alone sets
            // the name to "A", and "A", "B" sets it to "AB".
            a.name = args.string(0) + (args.given(1) ? args.string(1) : std::string());
            return Variant();
        });
        // Swaps its two by-reference arguments.
        m.method("Swap", 2, 2, [](Account&, const Args& args) {
            // args[0] and args[1] are assignable, and the swap reaches a caller's variable only
            // when it was passed ByRef. With ByRef(c)=1 and d=2, c becomes 2 and d keeps 2.
            std::swap(args[0], args[1]);
            return Variant(true);
        });
        // With id 7, Scale(3) gives 21. Text that is not a number raises TypeMismatch, and an
        // omitted argument raises ArgumentNotOptional.
        m.method("Scale", 1, 1, [](Account& a, const Args& args) { return Variant(a.id * args.number(0)); });
        m.method("Echo", 0, -1,
                 [](Account&, const Args& args) { return Variant(static_cast<std::int32_t>(args.size())); });
        m.property(
            "Label", [](Account& a, const Args& args) { return Variant(a.name + "#" + args.string(0)); }, {}, 1);
        // Converting the object itself, and a get with an empty member name, both read Name.
        m.defaultMember("Name");
    }

    std::string name = "银行存款";
    std::int32_t id = 7;
};

Variant makeAccount()
{
    return Variant(std::make_shared<Account>());
}

TEST(LateBinding, NamesIgnoreCase)
{
    const Variant acct = makeAccount();
    EXPECT_EQ(automation::get(acct, "name").toString(), "银行存款");
    EXPECT_EQ(automation::get(acct, "NAME").toString(), "银行存款");
    EXPECT_EQ(automation::call(acct, "accountid").toInt32(), 7);
}

TEST(LateBinding, PropertiesReadAndWrite)
{
    const Variant acct = makeAccount();
    automation::put(acct, "Name", "应收账款");
    EXPECT_EQ(automation::get(acct, "Name").toString(), "应收账款");
    EXPECT_EQ(automation::get(acct, "Label", "x").toString(), "应收账款#x");
    EXPECT_EQ(acct.toString(), "应收账款") << "an object converts through its default member";
    EXPECT_EQ(automation::get(acct, "").toString(), "应收账款");
}

TEST(LateBinding, OptionalAndMissingArguments)
{
    const Variant acct = makeAccount();
    automation::call(acct, "Rename", "A", Variant::missing());
    EXPECT_EQ(automation::get(acct, "Name").toString(), "A");
    automation::call(acct, "Rename", "A", "B");
    EXPECT_EQ(automation::get(acct, "Name").toString(), "AB");
    EXPECT_EQ(automation::call(acct, "Echo", 1, 2, 3, 4, 5).toInt32(), 5);
}

TEST(LateBinding, ByReferenceArgumentsReachTheCaller)
{
    const Variant acct = makeAccount();
    Variant a(std::int16_t{1});
    Variant b("two");
    automation::call(acct, "Swap", ByRef(a), ByRef(b));
    EXPECT_EQ(a, Variant("two"));
    EXPECT_EQ(b, Variant(std::int16_t{1}));

    Variant c(1);
    const Variant d(2);
    automation::call(acct, "Swap", ByRef(c), d);
    EXPECT_EQ(c, Variant(2)) << "the by-reference side changes";
    EXPECT_EQ(d, Variant(2)) << "the by-value side is a copy";
}

struct FailureCase {
    const char* what;
    std::function<void(const Variant&)> run;
    std::int32_t number;
    const char* named;  // text the description must hold
};

// Each row runs one bad call against a fresh Account and expects an Error with that number and the
// member's name inside the description.
TEST(LateBinding, FailuresAreRunTimeErrorsNamingTheMember)
{
    const FailureCase cases[] = {
        {"unknown member", [](const Variant& o) { automation::call(o, "Balance"); }, automation::err::NotSupported,
         "Balance"},
        {"too few arguments", [](const Variant& o) { automation::call(o, "Swap", 1); },
         automation::err::WrongArgumentCount, "Swap"},
        {"too many arguments", [](const Variant& o) { automation::call(o, "Rename", 1, 2, 3); },
         automation::err::WrongArgumentCount, "Rename"},
        {"argument to a plain property", [](const Variant& o) { automation::get(o, "AccountID", 1); },
         automation::err::WrongArgumentCount, "AccountID"},
        {"write to a read-only property", [](const Variant& o) { automation::put(o, "AccountID", 3); },
         automation::err::NotSupported, "AccountID"},
        {"wrong argument type", [](const Variant& o) { automation::call(o, "Scale", "lots"); },
         automation::err::TypeMismatch, "Scale"},
        {"omitted required argument", [](const Variant& o) { automation::call(o, "Scale", Variant::missing()); },
         automation::err::ArgumentNotOptional, "Scale"},
        {"call on nothing", [](const Variant&) { automation::call(Variant::nothing(), "Name"); },
         automation::err::ObjectNotSet, "Name"},
        {"call on a number", [](const Variant&) { automation::call(Variant(3), "Name"); },
         automation::err::ObjectRequired, "Name"},
    };
    const Variant acct = makeAccount();
    for (const auto& c : cases) {
        try {
            c.run(acct);
            // ADD_FAILURE rather than FAIL, so a row that raises nothing does not stop the
            // remaining rows from running.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.what << ": " << e.description();
            EXPECT_NE(e.description().find(c.named), std::string::npos) << c.what << ": " << e.description();
        }
    }
}

TEST(LateBinding, ErrorsCarryTheObjectAsSource)
{
    try {
        // The call is made on a temporary object, and the error still names the class as its
        // source.
        automation::call(makeAccount(), "Nope");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.source(), "Test.Account");
    }
}

TEST(LateBinding, MembersAreListedAndFound)
{
    const auto acct = std::make_shared<Account>();
    // hasMember ignores case as calls do, so "rename" finds Rename.
    EXPECT_TRUE(acct->hasMember("rename"));
    EXPECT_FALSE(acct->hasMember("Delete"));
    EXPECT_EQ(acct->typeName(), "Test.Account");
}

}  // namespace
