// The GL view's item lookup window over the demo ledger's departments,
// driven headless: the script types a search and picks while the window is
// modal.
#include "LedgerServicesFixture.h"

#include <string>
#include <vector>

#include "WindowServicesFixture.h"
#include "forms/Forms.h"

namespace servicetest {
namespace {

// The item class id whose lookup lists the demo departments, as the captions and lines below show.
constexpr std::int32_t kDepartments = 2;

class ItemLookupTest : public SignedOnServicesTest {
protected:
    // Each lookup uses a new view. The call blocks while the window is modal and returns an object
    // with ReturnOK, Modified and ReturnObject.
    Variant lookup(std::int32_t classId) { return automation::call(create("Corvane.GLView"), "ItemLookup", classId); }

    static std::vector<std::string> lines(forms::Window& w)
    {
        std::vector<std::string> out;
        const auto& list = w.control<forms::ListView>("lvItems");
        // ListView items are numbered from 1. Each line is the number, then subitem 1 (the name),
        // then subitem 2 (detail or summary).
        for (int i = 1; i <= list.count(); ++i)
            out.push_back(list.item(i).text + " " + list.subItem(i, 1) + " " + list.subItem(i, 2));
        return out;
    }

    // whenShown scripts run while ItemLookup is still waiting on its modal window, so every check
    // on the window has to happen inside a script.
    ScriptedToolkit m_tk;
};

TEST_P(ItemLookupTest, TheSearchNarrowsTheListAndOKPicksTheDetailItem)
{
    m_tk->whenShown("frmItemLookup", [](forms::Window& w) {
        EXPECT_EQ(w.caption(), "项目查询 - 部门");
        // Before any search, all five departments show in number order, the summary 03 included.
        EXPECT_EQ(lines(w), (std::vector<std::string>{"01 总经办 明细", "02 财务部 明细", "03 销售部 汇总",
                                                      "03.01 销售一部 明细", "03.02 销售二部 明细"}));
        EXPECT_TRUE(w.control<forms::TextBox>("txtSearch").hasFocus());
        // The search matches names and keeps the summary 03 in the list.
        w.typeText("销售");
        EXPECT_EQ(lines(w), (std::vector<std::string>{"03 销售部 汇总", "03.01 销售一部 明细", "03.02 销售二部 明细"}));
        w.pressKey(forms::key::Down);
        w.pressKey(forms::key::Down);
        w.pressKey(forms::key::Up);
        EXPECT_EQ(w.control<forms::ListView>("lvItems").selectedIndex(), 2);
        // Enter acts as OK on the selected line.
        w.pressEnter();
    });
    const Variant result = lookup(kDepartments);
    EXPECT_TRUE(automation::get(result, "ReturnOK").toBool());
    EXPECT_FALSE(automation::get(result, "Modified").toBool());
    const Variant item = automation::get(result, "ReturnObject");
    EXPECT_EQ(automation::get(item, "Number").toString(), "03.01");
    EXPECT_EQ(automation::get(item, "Name").toString(), "销售一部");
    // The returned ItemID must equal the store's own id for 03.01.
    EXPECT_EQ(automation::get(item, "ItemID").toInt32(), itemId(kDepartments, "03.01"));
    EXPECT_TRUE(automation::get(item, "Detail").toBool());
    // Only this one window was shown modally during the lookup.
    EXPECT_EQ(m_tk->modalWindows(), (std::vector<std::string>{"frmItemLookup"}));
}

TEST_P(ItemLookupTest, ASummaryItemIsRefusedAndTheWindowStaysOpen)
{
    m_tk->whenShown("frmItemLookup", [](forms::Window& w) {
        w.control<forms::TextBox>("txtSearch").enterText("03");
        w.control<forms::ListView>("lvItems").clickItem(1);  // 03 销售部, a summary item
        w.control<forms::CommandButton>("btnOK").click();
        EXPECT_TRUE(w.isShown()) << "a summary item cannot be picked";
        w.control<forms::ListView>("lvItems").clickItem(3);
        w.control<forms::CommandButton>("btnOK").click();
    });
    const Variant result = lookup(kDepartments);
    // The refusal shows exactly one message, naming the summary item by number and name.
    ASSERT_EQ(m_tk->messages().size(), 1u);
    EXPECT_NE(m_tk->messages()[0].text.find("只能选择明细项目"), std::string::npos) << m_tk->messages()[0].text;
    EXPECT_NE(m_tk->messages()[0].text.find("03 销售部"), std::string::npos) << m_tk->messages()[0].text;
    EXPECT_TRUE(automation::get(result, "ReturnOK").toBool());
    EXPECT_EQ(automation::get(automation::get(result, "ReturnObject"), "Number").toString(), "03.02");
}

TEST_P(ItemLookupTest, ADoubleClickPicksTheLine)
{
    m_tk->whenShown("frmItemLookup", [](forms::Window& w) {
        w.control<forms::ListView>("lvItems").doubleClickItem(2);  // 02 财务部
    });
    const Variant result = lookup(kDepartments);
    EXPECT_TRUE(automation::get(result, "ReturnOK").toBool());
    EXPECT_EQ(automation::get(automation::get(result, "ReturnObject"), "Number").toString(), "02");
}

TEST_P(ItemLookupTest, CancelPicksNothing)
{
    // Each way of leaving the window must give ReturnOK false, no ReturnObject and Modified false.
    const std::pair<const char*, std::function<void(forms::Window&)>> ways[] = {
        {"Cancel", [](forms::Window& w) { w.control<forms::CommandButton>("btnCancel").click(); }},
        {"Escape", [](forms::Window& w) { w.pressEscape(); }},
        {"close box", [](forms::Window& w) { w.closeBox(); }},
        {"OK on an empty list",
         [](forms::Window& w) {
             // A search that matches nothing leaves the list empty, so OK keeps the window open
             // and shows no message, as the check after the loop confirms.
             w.control<forms::TextBox>("txtSearch").enterText("没有这个项目");
             w.control<forms::CommandButton>("btnOK").click();
             EXPECT_TRUE(w.isShown());
             w.closeBox();
         }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        m_tk->whenShown("frmItemLookup", close);
        const Variant result = lookup(kDepartments);
        EXPECT_FALSE(automation::get(result, "ReturnOK").toBool());
        EXPECT_TRUE(automation::get(result, "ReturnObject").isNothing());
        EXPECT_FALSE(automation::get(result, "Modified").toBool());
    }
    EXPECT_TRUE(m_tk->messages().empty());
}

TEST_P(ItemLookupTest, TheWindowSpeaksTheSessionLanguage)
{
    // With an English session the window's own texts change, but the class name in the caption
    // stays as the ledger stores it.
    signOn("EN");
    m_tk->whenShown("frmItemLookup", [](forms::Window& w) {
        EXPECT_EQ(w.caption(), "Item lookup - 部门");
        EXPECT_EQ(w.control<forms::ListView>("lvItems").columnText(1), "Number");
        EXPECT_EQ(w.control<forms::CommandButton>("btnCancel").caption(), "Cancel");
        EXPECT_EQ(w.control<forms::ListView>("lvItems").subItem(3, 2), "summary");
        EXPECT_EQ(w.font().name, "DejaVu Sans");
        w.control<forms::CommandButton>("btnCancel").click();
    });
    lookup(kDepartments);
}

TEST_P(ItemLookupTest, AnUnknownClassIsAnErrorAndShowsNoWindow)
{
    // An unknown class fails with kErrNotFound before any window opens, and the message names the
    // class.
    expectError(budget::ledger::kErrNotFound, [&] { lookup(99); }, {"item class 99"});
    EXPECT_TRUE(m_tk->modalWindows().empty());
}

// The window reads the items through the store like every ledger service;
// one store is enough for its own behaviour.
INSTANTIATE_TEST_SUITE_P(Sqlite, ItemLookupTest, ::testing::Values(storetest::Backend::Sqlite),
                         storetest::backendParamName);

}  // namespace
}  // namespace servicetest
