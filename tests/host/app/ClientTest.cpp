/*
 * Runs the client's sign-on and budget windows against a copy of the demo ledger, with a headless
 * toolkit standing in for the screen and a class registry file in each test's own folder. SetUp
 * points the registry at that file, and TearDown points it back to no path, so no later test sees
 * a class this one registered. The budget component is absent from the registry until
 * registerComponent runs the registration program, which lets one test see opening fail before
 * registration and succeed after it. Callbacks given to whenShown act on a window when it appears
 * and close it, so each modal call returns.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/AccountList.h"
#include "app/Client.h"
#include "automation/ClassRegistry.h"
#include "forms/HeadlessToolkit.h"
#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A demo ledger file and a class registry of the test's own, into which the
// component library is registered by the registration program.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storetest::copyDemoLedger(m_dir / "ledger.sqlite");
        registry = m_dir / "classes.ini";
        automation::ClassRegistry::instance().setRegistryPath(registry);
        settings.db = (m_dir / "ledger.sqlite").string();
        settings.user = "manager";
        settings.lang = "CHS";
        // Any problem the toolkit reports is turned into a failure of the running test, so a
        // window that misbehaves cannot go unnoticed.
        tk.setProblemHandler([](const std::string& p) { ADD_FAILURE() << p; });
    }
    void TearDown() override { automation::ClassRegistry::instance().setRegistryPath({}); }

    void registerComponent()
    {
        // The registry and component paths are wrapped in single quotes so that the shell passes a
        // path holding blanks as one word; the program's output is discarded, and only its exit
        // status is checked.
        const std::string cmd = std::string(REGSVR_PATH) + " --registry '" + registry.string() + "' '" +
                                BUDGET_COMPONENT_PATH + "' >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    testsupport::TempDir m_dir{"client"};
    fs::path registry;
    host::Settings settings;
    forms::HeadlessToolkit tk;
    // Members are built in the order they are declared, so tk already exists when use is built
    // from it; swapping the two lines would hand an unbuilt toolkit to use.
    forms::ScopedToolkit use{tk};
};

TEST_F(ClientTest, SignOnChecksTheLedgerAndTheUser)
{
    const struct {
        const char* what;
        std::string db;
        const char* user;
        const char* says;
    } cases[] = {
        {"unknown user", settings.db, "nobody", "no user of the ledger"},
        {"no user", settings.db, "", "pass --user"},
        {"a user name that would forge a property", settings.db, "manager;Language=CHS", "no user name"},
        {"missing ledger", (m_dir / "missing.sqlite").string(), "manager", "does not exist"},
    };
    for (const auto& c : cases) {
        // Each case starts from a copy of the fixture's settings, so a case's ledger and user
        // never carry over into the next case.
        host::Settings s = settings;
        s.db = c.db;
        s.user = c.user;
        try {
            host::Client client(s);
            ADD_FAILURE() << c.what << ": signed on";
        } catch (const host::ClientError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST_F(ClientTest, OpeningABudgetNeedsTheRegisteredComponent)
{
    host::Client client(settings);
    try {
        client.openBudget("1001");
        // Reaching this line means openBudget returned even though no class is registered yet.
        FAIL() << "the component is not registered yet";
    } catch (const host::ClientError& e) {
        EXPECT_NE(std::string(e.what()).find("Budget.BudgetSet is not registered"), std::string::npos) << e.what();
    }

    registerComponent();
    std::string caption;
    // The callback reads the caption and then closes the window, so openBudget's modal call
    // returns and the caption can be compared.
    tk.whenShown("frmBudget", [&](forms::Window& w) {
        caption = w.caption();
        w.closeBox();
    });
    client.openBudget("1001");
    EXPECT_EQ(caption, "科目预算 : 库存现金 - 1001 - 2025年");
}

TEST_F(ClientTest, AnUnknownAccountShowsNoEditorAndIsReported)
{
    registerComponent();
    host::Client client(settings);
    EXPECT_THROW(client.openBudget("9999"), host::ClientError);
    // An unknown account throws before any editor is shown, so no modal window is left open.
    EXPECT_TRUE(tk.modalWindows().empty());
}

TEST_F(ClientTest, TheAccountListOpensTheBudgetOfTheLineDoubleClicked)
{
    registerComponent();
    host::Client client(settings);
    auto list = std::make_shared<host::AccountList>(client);
    std::string opened;
    tk.whenShown("frmBudget", [&](forms::Window& w) {
        opened = w.caption();
        w.closeBox();
    });
    tk.whenShown("frmAccounts", [&](forms::Window& w) {
        auto& accounts = dynamic_cast<host::AccountList&>(w);
        EXPECT_EQ(accounts.lvAccounts->count(), static_cast<int>(client.ledger().accounts().size()));
        // Keys in the list are the account number after an "A"; a found line is above 0, and the
        // ASSERT stops the callback before it double-clicks a line that was not found.
        const int line = accounts.lvAccounts->findKey("A1002.02");
        ASSERT_GT(line, 0);
        accounts.lvAccounts->doubleClickItem(line);
        // Closing the list ends showModal; the budget window opened by the double click was
        // already closed by its own callback.
        accounts.btnClose->click();
    });
    list->showModal();
    EXPECT_EQ(opened, "科目预算 : 银行存款_中国银行美元户 - 1002.02 - 2025年");
}

}  // namespace

#include "automation/RegistryFile.h"

namespace {

TEST_F(ClientTest, TheComponentRegistersItsClassInterfaceAndTypeLibrary)
{
    registerComponent();
    const auto file = automation::RegistryFile::load(registry);
    // The registry file is followed from the ProgID to its CLSID, and from the CLSID's section to
    // its type library and interface, whose names and version are then checked.
    const auto clsid = file.value("ProgID:Budget.BudgetSet", "CLSID");
    ASSERT_TRUE(clsid);
    const auto typeLib = file.value("CLSID:" + *clsid, "TypeLib");
    const auto iid = file.value("CLSID:" + *clsid, "Interface");
    ASSERT_TRUE(typeLib && iid);
    EXPECT_EQ(file.value("Interface:" + *iid, "Name"), "_BudgetSet");
    EXPECT_EQ(file.value("TypeLib:" + *typeLib, "Name"), "Budget");
    EXPECT_EQ(file.value("TypeLib:" + *typeLib, "Version"), "1.0");
    EXPECT_EQ(file.value("CLSID:" + *clsid, "Library"), fs::canonical(BUDGET_COMPONENT_PATH).string());

    // "-u" unregisters, which removes the ProgID and interface sections that the registration
    // wrote.
    const std::string cmd = std::string(REGSVR_PATH) + " -u --registry '" + registry.string() + "' '" +
                            BUDGET_COMPONENT_PATH + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto after = automation::RegistryFile::load(registry);
    EXPECT_FALSE(after.find("ProgID:Budget.BudgetSet"));
    EXPECT_FALSE(after.find("Interface:" + *iid));
}

}  // namespace
