// On a shared ledger the server says who signs on: budget-host takes the
// connection's role for the user, refuses a user named otherwise, sets a
// role's password from standard input, and tells the administrator what an
// upgrade did. A ledger in a file keeps no passwords.
#include "app/Commands.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

#include "store/Users.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

using storetest::Backend;

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

class ServerSignOnTest : public storetest::StoreTest {
protected:
    void setUpOnStore() override
    {
        demoLedger();
        m_name = testsupport::uniqueName("anna");
    }

    // The ledger's address as a role with its password, over TCP, where the
    // test server asks for one.
    std::string urlAs(const std::string& role, const std::string& password)
    {
        const std::string& place = m_place->url();
        const std::size_t query = place.find('?');
        const std::size_t options = place.find("options=", query);
        const std::size_t slash = place.find('/', place.find('@'));
        const std::string database = place.substr(slash + 1, query - slash - 1);
        const std::string server = storetest::pgServerUrl();
        const std::size_t at = server.find('@');
        const std::string tcp = envOr("BUDGET_TEST_PG_TCP", server.substr(at + 1, server.find('/', at) - at - 1));
        return "postgresql://" + role + ":" + password + "@" + tcp + "/" + database + "?" + place.substr(options);
    }

    host::Settings settings(std::string db, std::vector<std::string> args, std::string command = "users")
    {
        host::Settings s;
        s.db = std::move(db);
        s.command = std::move(command);
        s.args = std::move(args);
        s.user = "manager";
        s.userNamedBy = "--user";
        return s;
    }

    std::string m_name;
};

TEST_P(ServerSignOnTest, TheUserIsTheServersRoleAndLogsInWithItsOwnPassword)
{
    // The owner (the role of the test server) named as the demo's manager
    // is someone else.
    host::Settings asManager = settings(m_place->url(), {});
    std::ostringstream err;
    EXPECT_EQ(host::signOn(asManager, err), 1);
    EXPECT_NE(err.str().find("; --user manager is someone else"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << "one sentence: " << err.str();

    // Without a name the user is the role, which owns the ledger and may
    // add a user and set the user's password.
    host::Settings owner = settings(m_place->url(), {"add", m_name});
    owner.userNamedBy.clear();
    owner.user = "nobody-in-particular";
    err.str("");
    ASSERT_EQ(host::signOn(owner, err), 0) << err.str();
    EXPECT_NE(owner.user, "nobody-in-particular");
    std::ostringstream out;
    ASSERT_EQ(host::runUsers(owner, out, err), 0) << err.str();
    owner.args = {"password", m_name};
    std::istringstream typed("Correct-Horse-1\nnot read\n");
    ASSERT_EQ(host::runUsers(owner, out, err, typed), 0) << err.str();
    EXPECT_EQ(out.str().find("Correct-Horse-1"), std::string::npos);
    EXPECT_EQ(err.str().find("Correct-Horse-1"), std::string::npos);

    // The new user signs on by the password alone, as itself.
    host::Settings anna = settings(urlAs(m_name, "Correct-Horse-1"), {});
    anna.userNamedBy.clear();
    err.str("");
    ASSERT_EQ(host::signOn(anna, err), 0) << err.str();
    EXPECT_EQ(anna.user, m_name);
    anna.user = m_name;
    anna.userNamedBy = "BUDGET_USER";
    EXPECT_EQ(host::signOn(anna, err), 0) << err.str();
    host::Settings wrong = settings(urlAs(m_name, "Wrong-Horse-1"), {});
    err.str("");
    EXPECT_EQ(host::signOn(wrong, err), 1);
    EXPECT_EQ(err.str().find("Wrong-Horse-1"), std::string::npos) << err.str();
}

TEST_P(ServerSignOnTest, AnUpgradeGivesUsersRolesAndSaysWhoCannotLogInYet)
{
    // A ledger of the version before, with a user the server has no role
    // for.
    storetest::runSql(GetParam(), m_place->url(),
                      "INSERT INTO users (name) VALUES ('" + m_name + "'); UPDATE meta SET value = '12' WHERE name = "
                      "'schema_version'");
    host::Settings owner = settings(m_place->url(), {});
    owner.userNamedBy.clear();
    std::ostringstream err;
    ASSERT_EQ(host::signOn(owner, err), 0) << err.str();
    EXPECT_NE(err.str().find("cannot log in until a password is set"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(m_name), std::string::npos) << err.str();
    // Done once: the next client is told nothing.
    err.str("");
    ASSERT_EQ(host::signOn(owner, err), 0);
    EXPECT_EQ(err.str(), "");
}

// Each command as a role of its own, signed on by its password: the holder
// of the right gets it done, a role without it is refused by budget-host's
// words before the server would refuse it too.
TEST_P(ServerSignOnTest, EachCommandWorksForTheRoleThatHoldsItsRight)
{
    host::Settings owner = settings(m_place->url(), {});
    owner.userNamedBy.clear();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(host::signOn(owner, err), 0) << err.str();
    const std::string tag = testsupport::uniqueName("");
    std::map<std::string, std::string> roles;
    for (const auto& [kind, right] : {std::pair{"keeper", "budgets"}, {"poster", "post"}, {"approver", "approve"},
                                      {"admin", "users"}, {"reader", ""}}) {
        const std::string name = std::string(kind) + "_" + tag;
        roles[kind] = name;
        owner.args = {"add", name};
        ASSERT_EQ(host::runUsers(owner, out, err), 0) << err.str();
        if (*right) {
            owner.args = {"grant", name, right};
            ASSERT_EQ(host::runUsers(owner, out, err), 0) << err.str();
        }
        owner.args = {"password", name};
        std::istringstream typed("pw-" + name + "\n");
        ASSERT_EQ(host::runUsers(owner, out, err, typed), 0) << err.str();
    }
    using Command = int (*)(const host::Settings&, std::ostream&, std::ostream&);
    struct Case {
        const char* what;
        Command command;
        std::vector<std::string> args;
        const char* holder;
    };
    const Case cases[] = {
        {"a warning share", host::runControl, {"6602.03"}, "keeper"},
        {"a posting", host::runPost, {"1001", "3", "D", "10"}, "poster"},
        {"a submission", host::runApproval, {"6602.03", "submit"}, "keeper"},
        {"an approval", host::runApproval, {"6602.03", "approve"}, "approver"},
        {"a right", host::runUsers, {"grant", roles.at("reader"), "post"}, "admin"},
    };
    for (const Case& c : cases) {
        for (const char* as : {"reader", c.holder}) {
            host::Settings s = settings(urlAs(roles.at(as), "pw-" + roles.at(as)), c.args, "");
            s.userNamedBy.clear();
            s.warnAt = "75";
            out.str("");
            err.str("");
            ASSERT_EQ(host::signOn(s, err), 0) << err.str();
            const int status = c.command(s, out, err);
            if (std::string(as) == "reader") {
                EXPECT_EQ(status, 1) << c.what << " by a role without the right";
                EXPECT_NE(err.str().find(roles.at("reader")), std::string::npos) << err.str();
            } else {
                EXPECT_EQ(status, 0) << c.what << " by " << as << ": " << err.str();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerSignOnTest, ::testing::Values(Backend::Postgres),
                         storetest::backendParamName);

TEST(FileSignOn, ALedgerInAFileKeepsNoPasswords)
{
    testsupport::TempDir dir("signon");
    const std::string file = (dir.path() / "ledger.sqlite").string();
    storetest::copyDemoLedger(file);
    host::Settings s;
    s.db = file;
    s.command = "users";
    s.user = "manager";
    s.userNamedBy = "--user";
    std::ostringstream err;
    EXPECT_EQ(host::signOn(s, err), 0);
    EXPECT_EQ(s.user, "manager");
    s.args = {"password", "clerk"};
    std::ostringstream out;
    std::istringstream typed("secret\n");
    EXPECT_EQ(host::runUsers(s, out, err, typed), 1);
    EXPECT_NE(err.str().find("keeps no passwords"), std::string::npos) << err.str();
}

}  // namespace
