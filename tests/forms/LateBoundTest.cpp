// Windows and controls as late-bound objects, used the way the host's
// services use them: filling a drop-down list, setting the fonts of a
// window and all its controls, working on a text box.

#include <gtest/gtest.h>

#include "automation/Error.h"
#include "automation/Object.h"
#include "forms/Forms.h"
#include "support/ErrorExpect.h"
#include "support/EventLog.h"

namespace forms::test {
namespace {

using automation::Variant;

using testsupport::expectError;

// The fixture builds a window whose Label1 is a control array inside the frame, with a text box
// placed and filled. form wraps the window so that tests reach it only through late-bound get, put
// and call.
class LateBound : public HeadlessFixture {
protected:
    LateBound()
    {
        w = std::make_shared<Window>("frmEntry");
        w->setCaption("分录项目信息");
        frame = w->add<Frame>("frmEdit");
        // Two elements share the name Label1 with indexes 3 and 5. Together they make one control
        // array whose index 4 is unused.
        w->addElement<Label>("Label1", 3, frame.get())->setCaption("类别名称:");
        w->addElement<Label>("Label1", 5, frame.get())->setCaption("其他");
        txt = w->add<TextBox>("txtItem", frame.get());
        txt->move(1560, 540, 2115, 300);
        txt->setText("A01");
        list = w->add<DropDownList>("Combcy");
        grid = w->add<Grid>("vaSp2");
        w->add<ImageList>("ImageList1");
        form = Variant(w);
    }

    std::shared_ptr<Window> w;
    std::shared_ptr<Frame> frame;
    std::shared_ptr<TextBox> txt;
    std::shared_ptr<DropDownList> list;
    std::shared_ptr<Grid> grid;
    Variant form;
};

// What a currency-list service does with the list it is given.
void fillCurrencyList(const Variant& combo)
{
    // Clear comes first, so items already in the list, such as the one the test adds, do not stay.
    automation::call(combo, "Clear");
    const std::pair<const char*, std::int32_t> currencies[] = {{"人民币", 1}, {"美元", 2}, {"全部币别", 99}};
    for (const auto& [name, id] : currencies) {
        automation::call(combo, "AddItem", name);
        // NewIndex is read after each AddItem, so each ItemData value goes to the item just added.
        automation::putAt(combo, "ItemData", Variant(id), automation::get(combo, "NewIndex"));
    }
}

TEST_F(LateBound, AServiceFillsTheDropDownListAndTheSelectionRaisesClick)
{
    EventLog log;
    log.watch(*list);
    list->addItem("旧");
    fillCurrencyList(Variant(list));
    const Variant combo(list);
    const std::int32_t n = automation::get(combo, "ListCount").toInt32();
    ASSERT_EQ(n, 3);
    // n - 1 is the last of the three items, so its ItemData of 99 becomes 0.
    automation::putAt(combo, "ItemData", Variant(0), n - 1);
    // Setting ListIndex by a late call raises Click once. The log shows Clear, AddItem and the
    // ItemData puts raise nothing.
    automation::put(combo, "ListIndex", Variant(0));
    EXPECT_EQ(automation::get(combo, "ItemData", 0).toInt32(), 1);
    EXPECT_EQ(automation::get(combo, "ItemData", 2).toInt32(), 0);
    EXPECT_EQ(automation::get(combo, "List", 1).toString(), "美元");
    EXPECT_EQ(automation::get(combo, "Text").toString(), "人民币");
    EXPECT_EQ(log.take(), (Lines{"Combcy.Click"}));
    // Index 3 is one past the three items and is refused.
    expectError(err::InvalidPropertyValue, [&] { automation::get(combo, "ItemData", 3); });
}

// What a font service does: the window's font, then every control that has one.
void setFormFonts(const Variant& frm, const std::string& name, double formSize, double controlSize)
{
    // The Font object returned is live: the puts on it change the window's own font, as the test
    // checks.
    const Variant font = automation::get(frm, "Font");
    automation::put(font, "Name", Variant(name));
    automation::put(font, "Size", Variant(formSize));
    automation::put(font, "Charset", Variant(134));
    const Variant controls = automation::get(frm, "Controls");
    const std::int32_t n = automation::get(controls, "Count").toInt32();
    for (std::int32_t i = 0; i < n; ++i) {
        const Variant c = automation::call(controls, "Item", i);
        // Controls that have no Font member, such as the image list, are passed over rather than
        // failing the put.
        if (!c.toObject()->hasMember("Font"))
            continue;
        const Variant f = automation::get(c, "Font");
        automation::put(f, "Name", Variant(name));
        automation::put(f, "Size", Variant(controlSize));
        automation::put(f, "Charset", Variant(134));
    }
}

TEST_F(LateBound, AFontServiceReachesTheWindowAndEveryControl)
{
    int fontChanges = 0;
    ScopedConnection c = txt->propertyChanged.connect([&](const Change& ch) {
        if (ch.property == Property::Font)
            ++fontChanges;
    });
    setFormFonts(form, "宋体", 11.25, 9);
    EXPECT_EQ(w->font(), (FontInfo{"宋体", 11.25, false, false, false, 134}));
    for (const auto& ctl : w->controls()) {
        // The image list has no font, just as the service skips it.
        if (dynamic_cast<ImageList*>(ctl.get()))
            continue;
        EXPECT_EQ(ctl->font().name, "宋体") << ctl->name();
        EXPECT_EQ(ctl->font().size, 9) << ctl->name();
        EXPECT_EQ(ctl->font().charset, 134) << ctl->name();
    }
    // Only the name and the character set changed the text box's font, so only those changes raise
    // a Font change.
    EXPECT_EQ(fontChanges, 2);  // name and character set; 9 points it had already

    // The shortcuts and a bold label.
    const Variant label = automation::get(form, "Label1", 3);
    automation::put(label, "FontBold", Variant(true));
    EXPECT_TRUE(w->control<Label>("Label1", 3).font().bold);
    EXPECT_EQ(automation::get(label, "FontName").toString(), "宋体");
    // Assigning a font object copies its values.
    automation::put(Variant(grid), "Font", automation::get(label, "Font"));
    EXPECT_TRUE(grid->font().bold);
    // A font size of zero is refused.
    expectError(err::InvalidPropertyValue, [&] { automation::put(Variant(grid), "FontSize", Variant(0.0)); });
}

TEST_F(LateBound, ControlsAreFoundByNameInAnyCaseAndArraysByIndex)
{
    EXPECT_EQ(automation::get(form, "TXTITEM").toObject().get(), txt.get());
    EXPECT_EQ(automation::get(form, "label1", 5).toObject().get(), &w->control<Label>("Label1", 5));
    EXPECT_EQ(automation::get(automation::get(form, "Label1", 3), "Caption").toString(), "类别名称:");
    const Variant array = automation::get(form, "Label1");
    EXPECT_EQ(automation::get(array, "Count").toInt32(), 2);
    EXPECT_EQ(automation::get(array, "LBound").toInt32(), 3);
    EXPECT_EQ(automation::get(array, "UBound").toInt32(), 5);
    // An empty member name with an index reaches the array's default member, its element at that
    // index.
    EXPECT_EQ(automation::get(array, "", 5).toObject().get(), &w->control<Label>("Label1", 5));
    // The default member of a control: form.txtItem = "B02" sets its text.
    automation::put(form, "txtItem", Variant("B02"));
    EXPECT_EQ(txt->text(), "B02");
    EXPECT_EQ(automation::get(automation::call(automation::get(form, "Controls"), "Item", "combcy"), "Name").toString(),
              "Combcy");

    // Index 4 lies between the bounds but has no element: ElementNotFound. An unknown name gives
    // NotSupported instead, and an index past Controls' count gives SubscriptOutOfRange.
    expectError(err::ElementNotFound, [&] { automation::get(form, "Label1", 4); });
    expectError(automation::err::NotSupported, [&] { automation::get(form, "txtNothing"); });
    expectError(automation::err::SubscriptOutOfRange,
                [&] { automation::call(automation::get(form, "Controls"), "Item", 99); });
    EXPECT_EQ(automation::get(form, "Caption").toString(), "分录项目信息");
    EXPECT_EQ(automation::get(Variant(txt), "Parent").toObject().get(), w.get());
}

TEST_F(LateBound, AHostObjectWorksOnTheTextBoxItIsGiven)
{
    const Variant ref(txt);
    // Attach reads the place and the text.
    EXPECT_EQ(automation::get(ref, "Left").toInt32(), 1560);
    EXPECT_EQ(automation::get(ref, "Top").toInt32(), 540);
    EXPECT_EQ(automation::get(ref, "Width").toInt32(), 2115);
    EXPECT_EQ(automation::get(ref, "Text").toString(), "A01");
    // The focus helper selects the whole text.
    automation::put(ref, "SelStart", Variant(0));
    automation::put(ref, "SelLength", Variant(3));
    EXPECT_EQ(txt->selText(), "A01");
    // A change it makes is a Change like typing.
    EventLog log;
    log.watch(*txt);
    // The put replaces the selection, so the whole text becomes "B", and it raises Change just as
    // typing does.
    automation::put(ref, "SelText", Variant("B"));
    EXPECT_EQ(txt->text(), "B");
    EXPECT_EQ(log.take(), (Lines{"txtItem.Change"}));
    // And it may listen to the box's keys.
    std::vector<int> keys;
    // The host turns the late-bound object back into a TextBox to connect a typed handler to its
    // events.
    auto* typed = dynamic_cast<TextBox*>(ref.toObject().get());
    ASSERT_NE(typed, nullptr);
    // KeyDown hands over the key code and the shift state by reference, so a handler may change
    // them.
    ScopedConnection listen = typed->onKeyDown.connect([&](int& k, int&) { keys.push_back(k); });
    w->show();
    txt->setFocus();
    txt->typeText("c");
    EXPECT_EQ(keys, std::vector<int>{67});
    w->unload();
}

TEST_F(LateBound, GridCellsAndModalDisplayThroughLateCalls)
{
    const Variant g(grid);
    automation::put(g, "MaxCols", Variant(2));
    automation::put(g, "MaxRows", Variant(3));
    // The first index is the column and the second the row: DeleteRows 1 moves row 2's text up to
    // row 1.
    automation::putAt(g, "Text", Variant("销售部"), 1, 2);
    EXPECT_EQ(automation::get(g, "Text", 1, 2).toString(), "销售部");
    EXPECT_EQ(automation::get(g, "MaxRows").toInt32(), 3);
    automation::call(g, "DeleteRows", 1);
    EXPECT_EQ(grid->text(1, 1), "销售部");

    tk.whenShown("frmEntry", [](Window& shown) { shown.closeBox(); });
    // Show with 1 displays the window modally. The step's closeBox unloads it, which ends the
    // display.
    automation::call(form, "Show", 1);
    EXPECT_FALSE(w->isLoaded());
    EXPECT_EQ(tk.modalWindows(), (Lines{"frmEntry"}));
}

}  // namespace
}  // namespace forms::test
