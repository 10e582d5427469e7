// The users of a ledger and their rights, as the host's commands keep them.
#include "support/StoreFixture.h"

namespace storetest {
namespace {

// Fixture with no members; each case opens a ledger through StoreTest.
class UsersTest : public StoreTest {};

TEST_P(UsersTest, RightsAreGrantedRevokedAndGoWithTheirUser)
{
    auto ledger = demoLedger();
    // Lists the users as "name:number of rights", in the order users() returns them.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& u : ledger->users())
            out.push_back(u.name + ":" + std::to_string(u.rights.size()));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"clerk:2", "manager:1"}));

    int id = 0;
    ledger->write([&](store::Writer& w) {
        id = w.addUser("Anna");
        w.grantRight(id, store::kRightMaintainBudgets);
        // Granting the same right twice stores it once, so the list shows "Anna:1".
        w.grantRight(id, store::kRightMaintainBudgets);
    });
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna:1", "clerk:2", "manager:1"})) << "byte order, granted once";
    EXPECT_TRUE(reopen()->hasRight("Anna", store::kRightMaintainBudgets));

    ledger->write([&](store::Writer& w) {
        w.revokeRight(id, store::kRightMaintainBudgets);
        // Revoking a right that is already gone does not throw.
        w.revokeRight(id, store::kRightMaintainBudgets);
    });
    EXPECT_FALSE(reopen()->hasRight("Anna", store::kRightMaintainBudgets));
    ledger->write([&](store::Writer& w) {
        // Rights granted just before removal go away with the user; the list returns to the two
        // demo users.
        w.grantRight(id, 5);
        w.removeUser(id);
    });
    EXPECT_FALSE(reopen()->userExists("Anna"));
    EXPECT_EQ(names(), (std::vector<std::string>{"clerk:2", "manager:1"}));

    // The empty name and names containing ";", "=" or a tab are refused.
    for (const char* bad : {"", "a;b", "a=b", "tab\there"}) {
        EXPECT_THROW(ledger->write([&](store::Writer& w) { w.addUser(bad); }), store::StoreError) << bad;
    }
    // Removing a user that no longer exists throws and changes nothing.
    EXPECT_THROW(ledger->write([&](store::Writer& w) { w.removeUser(id); }), store::StoreError);
    EXPECT_EQ(names(), (std::vector<std::string>{"clerk:2", "manager:1"}));
}

INSTANTIATE_ON_BOTH_STORES(UsersTest);

}  // namespace
}  // namespace storetest
