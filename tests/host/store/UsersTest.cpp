// The users of a ledger and their rights, as the host's commands keep them:
// managing users takes a right of its own, which a ledger never loses.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/Users.h"

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

namespace storetest {
namespace {

class UsersTest : public StoreTest {};

TEST_P(UsersTest, RightsAreGrantedRevokedAndGoWithTheirUser)
{
    auto ledger = demoLedger();
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& u : ledger->users())
            out.push_back(u.name + ":" + std::to_string(u.rights.size()));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"clerk:1", "director:1", "manager:2"}));

    int id = 0;
    ledger->write([&](store::Writer& w) {
        id = w.addUser("Anna");
        w.grantRight(id, store::kRightMaintainBudgets);
        w.grantRight(id, store::kRightMaintainBudgets);
    });
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna:1", "clerk:1", "director:1", "manager:2"}))
        << "byte order, granted once";
    EXPECT_TRUE(reopen()->hasRight("Anna", store::kRightMaintainBudgets));

    ledger->write([&](store::Writer& w) {
        w.revokeRight(id, store::kRightMaintainBudgets);
        w.revokeRight(id, store::kRightMaintainBudgets);
    });
    EXPECT_FALSE(reopen()->hasRight("Anna", store::kRightMaintainBudgets));
    ledger->write([&](store::Writer& w) {
        w.grantRight(id, 5);
        w.removeUser(id);
    });
    EXPECT_FALSE(reopen()->userExists("Anna"));
    EXPECT_EQ(names(), (std::vector<std::string>{"clerk:1", "director:1", "manager:2"}));

    // A sign-on would never match a name with blanks at its ends, and both
    // stores must keep the name as it is.
    for (const char* bad : {"", "a;b", "a=b", "tab\there", " anna", "anna ", "   ", "\u3000anna", "anna\u00A0",
                            "\xC3\x28", "\xED\xA0\x80", "\xC0\xAF"}) {
        EXPECT_THROW(ledger->write([&](store::Writer& w) { w.addUser(bad); }), store::StoreError) << bad;
    }
    EXPECT_THROW(ledger->write([&](store::Writer& w) { w.removeUser(id); }), store::StoreError);
    EXPECT_EQ(names(), (std::vector<std::string>{"clerk:1", "director:1", "manager:2"}));
    EXPECT_NO_THROW(ledger->write([&](store::Writer& w) { w.addUser("安娜 Li"); })) << "blanks inside a name";
}

// Only a holder of the right users adds, removes, grants and revokes; the
// demo gives it to the manager.
TEST_P(UsersTest, ManagingUsersTakesTheRightUsers)
{
    auto ledger = demoLedger();
    using store::UserChange;
    const auto change = [&](std::string_view by, UserChange c, std::string_view name, std::int32_t right = 0) {
        store::changeUsers(*ledger, by, c, name, right);
    };
    for (const auto& [c, right] : {std::pair(UserChange::Add, 0), std::pair(UserChange::Remove, 0),
                                   std::pair(UserChange::Grant, store::kRightMaintainBudgets),
                                   std::pair(UserChange::Revoke, store::kRightManageUsers)}) {
        EXPECT_NE(refusal([&] { change(store::demo::kClerk, c, c == UserChange::Add ? "eve" : "manager", right); },
                          store::ErrorKind::AccessDenied)
                      .find("user \"clerk\" may not manage the users of this ledger (that takes the right users)"),
                  std::string::npos);
        EXPECT_NE(refusal([&] { change("stranger", c, "clerk", right); }, store::ErrorKind::AccessDenied)
                      .find("user \"stranger\" is not a user of this ledger"),
                  std::string::npos);
    }
    EXPECT_FALSE(reopen()->userExists("eve"));
    EXPECT_FALSE(reopen()->hasRight(store::demo::kClerk, store::kRightMaintainBudgets));

    change(store::demo::kManager, UserChange::Add, "anna");
    change(store::demo::kManager, UserChange::Grant, "anna", store::kRightMaintainBudgets);
    EXPECT_TRUE(reopen()->hasRight("anna", store::kRightMaintainBudgets));
    EXPECT_THROW(change("anna", UserChange::Remove, "clerk"), store::StoreError) << "budgets is not users";
    change(store::demo::kManager, UserChange::Grant, "anna", store::kRightManageUsers);
    change("anna", UserChange::Remove, "clerk");
    EXPECT_FALSE(reopen()->userExists(store::demo::kClerk));
    EXPECT_NE(refusal([&] { change("anna", UserChange::Grant, "nobody", store::kRightManageUsers); },
                      store::ErrorKind::NotFound)
                  .find("\"nobody\" is not a user of this ledger"),
              std::string::npos);
}

// A ledger that nobody may manage the users of yet (one made without a
// holder of users) lets any user of it do so, and whoever opens it while it
// has no users at all; a name that is no user of a ledger with users never.
TEST_P(UsersTest, ALedgerWithoutAHolderOfUsers)
{
    auto ledger = emptyLedger();
    ledger->write([](store::Writer& w) { w.setFiscal({2025, 12}); });
    using store::UserChange;
    store::changeUsers(*ledger, "whoever", UserChange::Add, "anna");
    EXPECT_NE(refusal([&] { store::changeUsers(*ledger, "whoever", UserChange::Add, "bo"); },
                      store::ErrorKind::AccessDenied)
                  .find("user \"whoever\" is not a user of this ledger"),
              std::string::npos);
    store::changeUsers(*ledger, "anna", UserChange::Grant, "anna", store::kRightManageUsers);
    EXPECT_THROW(store::changeUsers(*ledger, "bo", UserChange::Add, "bo"), store::StoreError);
    EXPECT_EQ(reopen()->users().size(), 1u);
}

// The last holder of users can neither lose it nor be removed; once another
// holds it, either may go.
TEST_P(UsersTest, TheLastHolderOfUsersStays)
{
    auto ledger = demoLedger();
    using store::UserChange;
    const std::string kManager(store::demo::kManager);
    for (const auto c : {UserChange::Revoke, UserChange::Remove})
        EXPECT_NE(refusal([&] { store::changeUsers(*ledger, kManager, c, kManager, store::kRightManageUsers); },
                          store::ErrorKind::Invalid)
                      .find("user \"manager\" is the last who may manage users (the right users); grant it to "
                            "another user first"),
                  std::string::npos);
    EXPECT_TRUE(reopen()->hasRight(kManager, store::kRightManageUsers));
    // Revoking budgets from the last holder of users is no loss of users.
    store::changeUsers(*ledger, kManager, UserChange::Revoke, kManager, store::kRightMaintainBudgets);

    store::changeUsers(*ledger, kManager, UserChange::Add, "anna");
    store::changeUsers(*ledger, kManager, UserChange::Grant, "anna", store::kRightManageUsers);
    store::changeUsers(*ledger, "anna", UserChange::Remove, kManager);
    EXPECT_FALSE(reopen()->userExists(kManager));
    EXPECT_THROW(store::changeUsers(*ledger, "anna", UserChange::Revoke, "anna", store::kRightManageUsers),
                 store::StoreError);
    EXPECT_TRUE(reopen()->hasRight("anna", store::kRightManageUsers));
}

// Two clients take the right from the last two holders at the same moment:
// one of them is refused, whichever comes second.
TEST_P(UsersTest, TwoClientsCannotTakeUsersFromTheLastTwoHolders)
{
    auto ledger = demoLedger();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string a = "a" + std::to_string(round);
        const std::string b = "b" + std::to_string(round);
        ledger->write([&](store::Writer& w) {
            w.grantRight(w.addUser(a), store::kRightManageUsers);
            w.grantRight(w.addUser(b), store::kRightManageUsers);
        });
        for (const auto& u : ledger->users())
            if (u.name != a && u.name != b)
                ledger->write([&](store::Writer& w) { w.revokeRight(u.id, store::kRightManageUsers); });
        std::latch start(2);
        std::atomic<int> refused = 0;
        std::vector<std::thread> clients;
        for (const std::string* name : {&a, &b})
            clients.emplace_back([&, name] {
                auto own = reopen();
                start.arrive_and_wait();
                try {
                    store::changeUsers(*own, *name, store::UserChange::Revoke, *name, store::kRightManageUsers);
                } catch (const store::StoreError& e) {
                    if (e.kind() == store::ErrorKind::Invalid)
                        ++refused;
                }
            });
        for (auto& c : clients)
            c.join();
        auto check = reopen();
        const bool holds = check->hasRight(a, store::kRightManageUsers) || check->hasRight(b, store::kRightManageUsers);
        EXPECT_TRUE(holds) << "somebody may still manage users";
        EXPECT_EQ(refused.load(), 1);
        if (!holds)
            return;
    }
}

// A ledger of the previous version, where whoever opened it managed its
// users, gives users to every holder of budgets when it is brought up to date.
TEST_P(UsersTest, AnUpgradedLedgerGivesUsersToTheHoldersOfBudgets)
{
    auto ledger = demoLedger();
    ledger->write([](store::Writer& w) {
        w.grantRight(w.addUser("lisi"), store::kRightMaintainBudgets);
        w.addUser("wangwu");
    });
    ledger.reset();
    runSql(GetParam(), m_place->url(),
           "DELETE FROM user_rights WHERE right_code = " + std::to_string(store::kRightManageUsers) +
               "; " + asVersion3Sql(GetParam(), 2));
    auto upgraded = reopen();
    EXPECT_TRUE(upgraded->hasRight(store::demo::kManager, store::kRightManageUsers));
    EXPECT_TRUE(upgraded->hasRight("lisi", store::kRightManageUsers));
    EXPECT_FALSE(upgraded->hasRight("wangwu", store::kRightManageUsers));
    EXPECT_FALSE(upgraded->hasRight(store::demo::kClerk, store::kRightManageUsers));
}

// A ledger of the version before the right post, where anyone who opened
// it recorded postings, gives post to every user it has when it is brought
// up to date, so that none of them loses what the ledger let them do.
TEST_P(UsersTest, AnUpgradedLedgerGivesPostToEveryUser)
{
    auto ledger = demoLedger();
    ledger->write([](store::Writer& w) { w.addUser("wangwu"); });
    ledger.reset();
    runSql(GetParam(), m_place->url(),
           "DELETE FROM user_rights WHERE right_code = " + std::to_string(store::kRightPost) +
               "; DROP TABLE ledger_settings; UPDATE meta SET value = '11' WHERE name = 'schema_version';");
    auto upgraded = reopen();
    for (const auto& u : upgraded->users())
        EXPECT_TRUE(upgraded->hasRight(u.name, store::kRightPost)) << u.name;
    EXPECT_EQ(upgraded->users().size(), 4u);
    EXPECT_FALSE(upgraded->hasRight("nobody", store::kRightPost));
    EXPECT_FALSE(upgraded->settings().selfApproval) << "the settings hold their defaults";
    EXPECT_EQ(upgraded->changeSettings(store::demo::kManager, {true}), store::LedgerSettings{true});
}

INSTANTIATE_ON_BOTH_STORES(UsersTest);

}  // namespace
}  // namespace storetest
