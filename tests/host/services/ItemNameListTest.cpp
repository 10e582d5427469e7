// The item name list on a code box of a real window, over the demo ledger's
// departments and customers, driven by a person's typing and keys and wired
// to the box as the item entry dialog wires it.
#include "LedgerServicesFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "WindowServicesFixture.h"
#include "forms/Forms.h"
#include "services/ItemNameList.h"

namespace servicetest {
namespace {

using automation::ByRef;
using forms::key::Down;
using forms::key::Escape;
using forms::key::Return;
using forms::key::Up;

// Item class ids of the demo ledger's customers and departments, matching the lines the cases
// below expect.
constexpr std::int32_t kCustomers = 1;
constexpr std::int32_t kDepartments = 2;

// A stand-in for the item entry dialog: the code box sits in a frame, a
// button beside it can take the focus, and the box's keys are offered to the
// list first, as the dialog offers them.
class ItemNameListTest : public SignedOnServicesTest {
protected:
    void setUpOnStore() override
    {
        SignedOnServicesTest::setUpOnStore();
        // The later position test depends on this layout: the box sits inside the frame, so its
        // left and top are relative to the frame.
        m_window = std::make_shared<forms::Window>("frmEntry");
        // A manual start position keeps the window at the left and top given to move.
        m_window->setStartPosition(forms::StartPosition::Manual);
        m_window->move(1500, 1200, 6075, 3495);
        auto frame = m_window->add<forms::Frame>("frmEdit");
        frame->move(30, 2430, 6015, 1035);
        m_box = m_window->add<forms::TextBox>("txtItem", frame.get());
        m_box->move(1560, 540, 2115, 300);
        m_window->add<forms::CommandButton>("BtnSave")->move(4890, 180, 990, 300);
        // These counters let tests show that opening or closing the list neither activates nor
        // deactivates the window.
        m_window->onActivate.connect([this] { ++m_activations; });
        m_window->onDeactivate.connect([this] { ++m_deactivations; });

        // Records every Change text, so a test can tell whether picking from the list raises
        // Change the way typing does.
        m_box->onChange.connect([this] { m_changes.push_back(m_box->text()); });
        // Every KeyDown is offered to the list first, as 16-bit values by reference. A taken key
        // comes back as 0, which is written back so the box ignores it; keys the list returns
        // false for are recorded in m_keysLeft.
        m_box->onKeyDown.connect([this](int& keyCode, int& shiftState) {
            Variant k(static_cast<std::int16_t>(keyCode));
            Variant s(static_cast<std::int16_t>(shiftState));
            if (!automation::call(m_list, "ListKeyDown", ByRef(k), ByRef(s)).toBool())
                m_keysLeft.push_back(k.toInt32());
            keyCode = k.toInt32();
        });
        // The result of KeyUp is ignored, but the key it returns is still written back, so a taken
        // key's release is swallowed too.
        m_box->onKeyUp.connect([this](int& keyCode, int& shiftState) {
            Variant k(static_cast<std::int16_t>(keyCode));
            Variant s(static_cast<std::int16_t>(shiftState));
            automation::call(m_list, "ListKeyUp", ByRef(k), ByRef(s));
            keyCode = k.toInt32();
        });

        // The list is attached, reset and given its class only after the handlers are connected,
        // and before the window shows and any key arrives.
        m_list = create("SerrowLib.ItemNameList");
        Variant box{automation::ObjectRef(m_box)};
        automation::call(m_list, "Attach", ByRef(box), std::int32_t{4});
        automation::call(m_list, "ResetList", std::int16_t{0});
        m_window->show();
        // Showing the window activates it once, so the counter is reset here and tests see only
        // later activations.
        m_activations = 0;
        setItemClass(kDepartments);
    }

    void TearDown() override
    {
        // The list is released before the window unloads. Unload is guarded because a test may
        // already have unloaded the window.
        m_list = Variant();
        if (m_window)
            m_window->unload();
        SignedOnServicesTest::TearDown();
    }

    void setItemClass(std::int32_t classId) { automation::call(m_list, "SetItemClass", classId); }
    host::ItemNameList& list() { return *std::dynamic_pointer_cast<host::ItemNameList>(m_list.toObject()); }
    forms::ListView& lines() { return list().popup()->control<forms::ListView>("lvNames"); }

    // The numbers and names the open list shows; empty when it is closed.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        // A closed list gives an empty vector, so an expected {} means the list must be closed.
        if (!list().isOpen())
            return out;
        for (int i = 1; i <= lines().count(); ++i)
            out.push_back(lines().item(i).text + " " + lines().subItem(i, 1));
        return out;
    }
    // Gives the number of the selected line.
    std::string selected() { return lines().item(lines().selectedIndex()).text; }

    ScriptedToolkit m_tk;
    std::shared_ptr<forms::Window> m_window;
    std::shared_ptr<forms::TextBox> m_box;
    Variant m_list;
    std::vector<std::string> m_changes;
    std::vector<int> m_keysLeft;
    int m_activations = 0;
    int m_deactivations = 0;
};

using Lines = std::vector<std::string>;

TEST_P(ItemNameListTest, TheListNarrowsAsTheUserTypes)
{
    struct Case {
        std::int32_t classId;
        const char* typed;
        Lines lines;
    };
    // Only detail items are offered. "03.01" matches exactly one item, so no list opens. With "2",
    // both customers only contain the text, so they keep number order.
    const Case cases[] = {
        // Detail items only: the summary department 03 is never offered.
        {kDepartments, "0", {"01 总经办", "02 财务部", "03.01 销售一部", "03.02 销售二部"}},
        {kDepartments, "03", {"03.01 销售一部", "03.02 销售二部"}},
        {kDepartments, "03.0", {"03.01 销售一部", "03.02 销售二部"}},
        {kDepartments, "销售", {"03.01 销售一部", "03.02 销售二部"}},
        {kDepartments, "二", {"03.02 销售二部"}},
        {kDepartments, "03.01", {}},  // names exactly the one item
        {kDepartments, "9", {}},
        // Numbers that start with the text first, then those that hold it.
        {kCustomers,
         "0",
         {"01.001 上海明达贸易有限公司", "01.002 杭州恒信科技有限公司", "02.001 北京远航物流有限公司",
          "03 广州南方电器有限公司"}},
        {kCustomers, "001", {"01.001 上海明达贸易有限公司", "02.001 北京远航物流有限公司"}},
        {kCustomers, "2", {"01.002 杭州恒信科技有限公司", "02.001 北京远航物流有限公司"}},
        {kCustomers,
         "有限",
         {"01.001 上海明达贸易有限公司", "01.002 杭州恒信科技有限公司", "02.001 北京远航物流有限公司",
          "03 广州南方电器有限公司"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        setItemClass(c.classId);
        m_box->enterText(c.typed);
        EXPECT_EQ(shown(), c.lines);
        // An opened list always selects its first line.
        if (!c.lines.empty()) {
            EXPECT_EQ(lines().selectedIndex(), 1);
        }
    }
    // Clearing the box closes the list.
    m_box->enterText("");
    EXPECT_FALSE(list().isOpen()) << "an empty box shows no list";
}

TEST_P(ItemNameListTest, UpDownAndEnterChooseAnItemAndOnlyThoseKeysAreTaken)
{
    m_box->enterText("0");
    ASSERT_TRUE(list().isOpen());
    m_keysLeft.clear();
    m_box->pressKey(Down);
    m_box->pressKey(Down);
    EXPECT_EQ(selected(), "03.01");
    m_box->pressKey(Down);
    m_box->pressKey(Down);
    EXPECT_EQ(selected(), "03.02") << "the selection stops at the last line";
    m_box->pressKey(Up);
    EXPECT_EQ(selected(), "03.01");
    // Left and Shift+Down are not taken, so the selection stays on 03.01.
    m_box->pressKey(forms::key::Left);
    m_box->pressKey(Down, forms::shift::Shift);
    EXPECT_EQ(selected(), "03.01");
    EXPECT_EQ(m_keysLeft, (std::vector<int>{forms::key::Left, Down})) << "only plain Up and Down were taken";

    m_changes.clear();
    m_box->pressKey(Return);
    EXPECT_FALSE(list().isOpen());
    EXPECT_EQ(m_box->text(), "03.01");
    EXPECT_EQ(m_changes, (std::vector<std::string>{"03.01"})) << "the chosen code reaches Change like typing";
    // The caret stands at 5, the length of "03.01".
    EXPECT_EQ(m_box->selStart(), 5) << "the caret stands after the code";

    // Closed, the list takes nothing.
    m_keysLeft.clear();
    // Once the list is closed, even Up, Down, Return and Escape all reach the box.
    for (const int key : {Up, Down, Return, Escape})
        m_box->pressKey(key);
    EXPECT_EQ(m_keysLeft, (std::vector<int>{Up, Down, Return, Escape}));
}

TEST_P(ItemNameListTest, TakenKeysComeBackAsZeroUpAndDown)
{
    m_box->enterText("03");
    // open is read before ListKeyDown. Escape closes the list, yet its KeyUp still returns true
    // and 0, because a key the list took is also swallowed on release.
    for (const int key : {Down, Escape}) {
        SCOPED_TRACE(key);
        Variant k(static_cast<std::int16_t>(key));
        Variant s(std::int16_t{0});
        const bool open = list().isOpen();
        EXPECT_EQ(automation::call(m_list, "ListKeyDown", ByRef(k), ByRef(s)).toBool(), open);
        EXPECT_EQ(k, Variant(static_cast<std::int16_t>(open ? 0 : key)));
        Variant up(static_cast<std::int16_t>(key));
        EXPECT_EQ(automation::call(m_list, "ListKeyUp", ByRef(up), ByRef(s)).toBool(), open);
        EXPECT_EQ(up, Variant(static_cast<std::int16_t>(open ? 0 : key)));
    }
    EXPECT_FALSE(list().isOpen()) << "Escape closed the list";
    EXPECT_EQ(m_box->text(), "03") << "Escape leaves the text";
    // Key 65 with the list closed comes back unchanged and reports false.
    Variant other(std::int16_t{65});
    Variant s(std::int16_t{0});
    EXPECT_FALSE(automation::call(m_list, "ListKeyUp", ByRef(other), ByRef(s)).toBool());
    EXPECT_EQ(other, Variant(std::int16_t{65}));
}

TEST_P(ItemNameListTest, TheListOpensUnderTheBoxWithoutTakingTheActivation)
{
    m_box->enterText("0");
    ASSERT_TRUE(list().isOpen());
    const auto& popup = *list().popup();
    const forms::Margins m = forms::toolkit().frameMargins(*m_window);
    const auto& frame = m_window->control<forms::Frame>("frmEdit");
    // The popup sits directly below the box in screen coordinates: window left 1500 plus the frame
    // margin, frame left 30 and box left 1560, with the box height added to the top.
    EXPECT_EQ(popup.left(), m_window->left() + m.left + frame.left() + m_box->left());
    EXPECT_EQ(popup.top(), m_window->top() + m.top + frame.top() + m_box->top() + m_box->height());
    EXPECT_GE(popup.width(), m_box->width());
    // The popup has no border and two columns; the first column header is "代码".
    EXPECT_EQ(popup.borderStyle(), forms::WindowBorder::None);
    EXPECT_EQ(lines().columnCount(), 2);
    EXPECT_EQ(lines().columnText(1), "代码");

    // The box's window stays active and the box keeps the focus, so typing can go on while the
    // list is open.
    EXPECT_EQ(forms::activeWindow(), m_window.get()) << "the box's window stays the active one";
    EXPECT_TRUE(m_box->hasFocus());
    EXPECT_EQ(m_activations, 0);
    EXPECT_EQ(m_deactivations, 0);
    m_box->pressKey(Escape);
    EXPECT_EQ(m_activations, 0) << "closing the list does not activate the window again";
}

TEST_P(ItemNameListTest, TheListFollowsOnlyWhatIsTypedIntoTheFocusedBox)
{
    m_window->control<forms::CommandButton>("BtnSave").setFocus();
    // Text set from code while the box lacks focus does not open the list; only typing into the
    // focused box does.
    m_box->setText("0");
    EXPECT_FALSE(list().isOpen()) << "a text set while the box has no focus";

    m_box->enterText("03");
    ASSERT_TRUE(list().isOpen());
    // The click moves the focus away from the box, which closes the list.
    m_window->control<forms::CommandButton>("BtnSave").click();
    EXPECT_FALSE(list().isOpen()) << "the box lost the focus";

    m_box->enterText("0");
    ASSERT_TRUE(list().isOpen());
    // Changing the class closes the list, and class 0 keeps it closed.
    setItemClass(kCustomers);
    EXPECT_FALSE(list().isOpen()) << "another class";
    setItemClass(0);
    m_box->enterText("03");
    EXPECT_FALSE(list().isOpen()) << "no class, no list";

    setItemClass(kDepartments);
    m_box->enterText("0");
    ASSERT_TRUE(list().isOpen());
    // Unloading the box's window closes the list too.
    m_window->unload();
    EXPECT_FALSE(list().isOpen()) << "the window went";
}

TEST_P(ItemNameListTest, ResetListReadsTheItemsAnew)
{
    m_box->enterText("0");
    EXPECT_EQ(shown().size(), 4u);
    // The new department 04 is added after the list has already read the class's items.
    ledger().write([](store::Writer& w) { w.addItem({kDepartments, "04", "行政部", true, 0}); });
    // "03" and then "0" make the list filter again, yet it still shows only the items it read
    // before.
    m_box->enterText("03");
    m_box->enterText("0");
    EXPECT_EQ(shown().size(), 4u) << "the class's items are read once";
    // ResetList closes the list and forces the next filter to read the items again, so 04 now
    // shows as the last line.
    automation::call(m_list, "ResetList", std::int16_t{0});
    EXPECT_FALSE(list().isOpen());
    m_box->enterText("03");
    m_box->enterText("0");
    ASSERT_EQ(shown().size(), 5u);
    EXPECT_EQ(shown().back(), "04 行政部");
}

TEST_P(ItemNameListTest, DetachLetsGoOfTheBox)
{
    m_box->enterText("0");
    ASSERT_TRUE(list().isOpen());
    // After Detach the list ignores typing and takes no keys, so Down reaches the box.
    automation::call(m_list, "Detach");
    EXPECT_FALSE(list().isOpen());
    m_box->enterText("03");
    EXPECT_FALSE(list().isOpen());
    m_keysLeft.clear();
    m_box->pressKey(Down);
    EXPECT_EQ(m_keysLeft, (std::vector<int>{Down}));
}

TEST_P(ItemNameListTest, WithoutALedgerTheListStaysClosedAndTypingGoesOn)
{
    // With no ledger the list stays closed, and typing neither throws nor loses its text.
    host::setLedger(nullptr);
    EXPECT_NO_THROW(m_box->enterText("03"));
    EXPECT_EQ(m_box->text(), "03");
    EXPECT_FALSE(list().isOpen());
}

TEST_P(ItemNameListTest, OnlyATextBoxCanBeAttached)
{
    // Attaching a command button fails with TypeMismatch, and the message names Attach and a text
    // box.
    Variant button{automation::ObjectRef(m_window->find("BtnSave")->shared_from_this())};
    expectError(automation::err::TypeMismatch,
                [&] { automation::call(create("SerrowLib.ItemNameList"), "Attach", ByRef(button), 4); },
                {"Attach", "text box"});
}

// The list reads items through the store like every ledger service; one
// store is enough for its own behaviour.
INSTANTIATE_TEST_SUITE_P(Sqlite, ItemNameListTest, ::testing::Values(storetest::Backend::Sqlite),
                         storetest::backendParamName);

}  // namespace
}  // namespace servicetest
