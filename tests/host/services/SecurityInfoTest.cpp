// The security service's access check, and how the services find the
// session's user in its properties string.
#include "LedgerServicesFixture.h"
#include "store/Types.h"

#include <optional>

namespace servicetest {
namespace {

using automation::call;

// Names match whole entries in any case, so XUserName never counts as UserName; the value runs
// from the first '=' to the next ';', the first of two entries wins, an empty value is an empty
// string, and a name without '=' is absent.
TEST(SessionEntry, MatchesWholeEntriesOnly)
{
    const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
        {"UserName=manager;Language=CHS", "UserName", "manager"},
        {"Language=CHS;username=manager;", "UserName", "manager"},
        {"Language=CHS;USERNAME=manager", "UserName", "manager"},
        {"XUserName=clerk;UserName=manager", "UserName", "manager"},
        {"XUserName=clerk", "UserName", std::nullopt},
        {"UserName=;Language=EN", "UserName", ""},
        {"Conn=a=b;UserName=x", "Conn", "a=b"},
        {"UserName=first;UserName=second", "UserName", "first"},
        {"", "UserName", std::nullopt},
        {"UserName", "UserName", std::nullopt},
    };
    for (const auto& [props, name, want] : cases)
        EXPECT_EQ(host::sessionEntry(props, name), want) << props;
}

using SecurityInfoTest = LedgerServicesTest;

// The right that the budget editor asks for.
constexpr std::int32_t kBudgetRight = store::kRightMaintainBudgets;

// With raise false a refusal answers false instead of throwing.
Variant accessCheck(const std::string& props, std::int32_t right, bool raise = true)
{
    // The editor's call: properties, two 16-bit zeros, the right, true and
    // the translated function name.
    return call(automation::createObject("Mirrow.SecurityInfo"), "AccessCheck", props, std::int16_t{0}, std::int16_t{0},
                right, raise, "科目预算设置");
}

// Runs on both stores through the fixture's demo ledger; manager holds the budget right, with or
// without a trailing ';'.
TEST_P(SecurityInfoTest, TheBudgetRightIsGrantedOnlyToItsHolder)
{
    EXPECT_EQ(accessCheck(sessionOf("manager"), kBudgetRight), Variant(true));
    EXPECT_EQ(accessCheck("UserName=manager", kBudgetRight), Variant(true)) << "no ';' at the end";
    // A clerk who holds another right (here: users) still lacks this one.
    ledger().write([&](store::Writer& w) {
        for (const auto& u : ledger().users())
            if (u.name == "clerk")
                w.grantRight(u.id, store::kRightManageUsers);
    });
    EXPECT_EQ(accessCheck(sessionOf("clerk"), store::kRightManageUsers), Variant(true));

    // Each refusal must name the quoted user, the right's number and the function; an unknown user
    // is "not a user", and properties without a UserName entry name no user.
    const std::pair<std::string, std::vector<std::string>> refused[] = {
        {sessionOf("clerk"), {"\"clerk\"", "67108864", "\"科目预算设置\""}},
        {"XUserName=manager;UserName=clerk", {"\"clerk\"", "67108864"}},
        {sessionOf("nobody"), {"\"nobody\"", "not a user", "\"科目预算设置\""}},
        {"Language=CHS;XUserName=manager", {"names no user"}},
        {"", {"names no user"}},
    };
    for (const auto& [props, parts] : refused) {
        SCOPED_TRACE(props);
        const auto e = expectError(
            budget::ledger::kErrAccessDenied, [&] { accessCheck(props, kBudgetRight); }, parts);
        EXPECT_EQ(e.source(), "Mirrow.SecurityInfo");
        // Asked not to raise, the same check answers false.
        EXPECT_EQ(accessCheck(props, kBudgetRight, false), Variant(false));
    }
    // Even manager is refused a right he does not hold, and the message quotes the number of that
    // right.
    expectError(budget::ledger::kErrAccessDenied, [&] { accessCheck(sessionOf("manager"), 1); },
                {"\"manager\"", "the right 1 "});
}

INSTANTIATE_ON_BOTH_STORES(SecurityInfoTest);

}  // namespace
}  // namespace servicetest
