// Text box, buttons, drop-down list, labels, frames and the toolbar: their
// states, the events a person's actions and code raise, and the change
// notifications an observer follows.

#include <gtest/gtest.h>

#include "automation/Error.h"
#include "forms/Forms.h"
#include "support/ErrorExpect.h"
#include "support/EventLog.h"

namespace forms::test {
namespace {

using testsupport::expectError;

// Each test gets a fresh window named frm on the headless toolkit that HeadlessFixture installs.
// Tests add controls to it and watch them with the log.
class Controls : public HeadlessFixture {
protected:
    Controls() { w = std::make_shared<Window>("frm"); }
    // Unloading the window at the end keeps a test from leaving it open on the toolkit.
    ~Controls() override { w->unload(); }
    std::shared_ptr<Window> w;
    EventLog log;
};

// ---- text box ----

TEST_F(Controls, TextBoxRaisesChangeOnEveryRealChangeWhoeverMakesIt)
{
    auto t = w->add<TextBox>("txtItem");
    w->show();
    // The log records only from here on, so adding and showing leave no lines in it.
    log.watch(*t);

    t->setText("A01");
    t->setText("A01");  // the same text: no change
    // Setting Text through automation counts as a change, just like setText. The repeated setText
    // raises nothing, so the three Change lines come from setText, put and setSelText.
    automation::put(automation::Variant(t), "Text", automation::Variant("A02"));
    t->select(1, 2);
    // select(1, 2) covers from index 1 to the end of "A02", so replacing it with "9" leaves "A9".
    t->setSelText("9");
    EXPECT_EQ(t->text(), "A9");
    EXPECT_EQ(log.take(), (Lines{"txtItem.Change", "txtItem.Change", "txtItem.Change"}));

    // Typing at the caret, Backspace and Delete.
    t->setFocus();
    // The caret is at index 1 of "A9". Typing x gives "Ax9" and Back takes it out again, giving
    // "A9". Home moves the caret to 0 and Delete removes the A, leaving "9".
    t->select(1, 0);
    log.take();
    t->typeChar(U'x');
    t->pressKey(key::Back);
    t->pressKey(key::Home);
    t->pressKey(key::Delete);
    EXPECT_EQ(t->text(), "9");
    // KeyDown and KeyUp carry the key code and shift state, while KeyPress carries the character
    // code. Home raises neither KeyPress nor Change, and Delete raises Change without a KeyPress.
    EXPECT_EQ(log.take(), (Lines{"txtItem.KeyDown 88 0", "txtItem.KeyPress 120", "txtItem.Change", "txtItem.KeyUp 88 0",
                                 "txtItem.KeyDown 8 0", "txtItem.KeyPress 8", "txtItem.Change", "txtItem.KeyUp 8 0",
                                 "txtItem.KeyDown 36 0", "txtItem.KeyUp 36 0", "txtItem.KeyDown 46 0", "txtItem.Change",
                                 "txtItem.KeyUp 46 0"}));
}

TEST_F(Controls, ALockedTextBoxRaisesItsKeysButKeepsItsText)
{
    auto t = w->add<TextBox>("txt");
    t->setText("abc");
    t->setLocked(true);
    w->show();
    log.watch(*t);
    // Locked blocks only a person's edits. The key events still arrive but no Change does, and
    // setText below still works.
    t->typeText("x");
    t->pressKey(key::Delete);
    EXPECT_EQ(t->text(), "abc");
    EXPECT_EQ(log.take(),
              (Lines{"txt.KeyDown 88 0", "txt.KeyPress 120", "txt.KeyUp 88 0", "txt.KeyDown 46 0", "txt.KeyUp 46 0"}));
    t->setText("code may");
    EXPECT_EQ(t->text(), "code may");
}

TEST_F(Controls, EnterTextReplacesEverythingOneChangePerKeystroke)
{
    auto other = w->add<TextBox>("txtOther");
    auto t = w->add<TextBox>("txtPer");
    t->setText("0");
    t->setMaxLength(4);
    w->show();
    log.watch(*other);
    log.watch(*t);

    // The first character replaces the whole "0", so 1 to 4 give four Changes. The fifth character
    // is dropped by the limit of 4 and raises no Change.
    t->enterText("12345");  // the fifth character exceeds the maximum length
    EXPECT_EQ(t->text(), "1234");
    const Lines got = log.take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "txtPer.Change"), 4);
    // Entering text first takes the focus from txtOther, which held it after show, and clicks the
    // box before any key.
    EXPECT_EQ(got[0], "txtOther.LostFocus");
    EXPECT_EQ(got[1], "txtPer.GotFocus");
    EXPECT_EQ(got[2], "txtPer.Click");

    // With the focus already on the box, clearing it takes a single Delete and raises no focus or
    // Click lines.
    t->enterText("");
    EXPECT_EQ(t->text(), "");
    EXPECT_EQ(log.take(), (Lines{"txtPer.KeyDown 46 0", "txtPer.Change", "txtPer.KeyUp 46 0"}));
}

TEST_F(Controls, TextIsCountedInCharacters)
{
    auto t = w->add<TextBox>("txt");
    // Length counts characters, not bytes, so the two wide characters and A make 3.
    t->setText("部门A");
    EXPECT_EQ(t->length(), 3);
    t->select(1, 1);
    EXPECT_EQ(t->selText(), "门");
    // A selection past the end is cut at the end. From index 2 only one character remains.
    t->select(2, 99);
    EXPECT_EQ(t->selLength(), 1);
}

// ---- buttons ----

TEST_F(Controls, CheckBoxValueCyclesAndEveryChangeRaisesClick)
{
    auto c = w->add<CheckBox>("chkItem");
    w->show();
    log.watch(*c);
    // Setting the value by code raises Click just as a click does.
    c->setValue(CheckBox::Grayed);
    EXPECT_EQ(log.take(), (Lines{"chkItem.Click"}));
    // A click goes from Grayed to Unchecked, and the next one goes to Checked.
    c->click();  // grey -> unticked
    EXPECT_EQ(c->value(), CheckBox::Unchecked);
    c->click();
    EXPECT_EQ(c->value(), CheckBox::Checked);
    c->setValue(CheckBox::Checked);  // no change, no Click
    EXPECT_EQ(log.take(), (Lines{"chkItem.Click", "chkItem.Click"}));
    // Only the three states are accepted, so 3 raises InvalidPropertyValue.
    expectError(err::InvalidPropertyValue, [&] { c->setValue(3); });
    // A disabled check box ignores clicks.
    c->setEnabled(false);
    c->click();
    EXPECT_EQ(c->value(), CheckBox::Checked);
}

TEST_F(Controls, OptionButtonsFormOneGroupPerContainer)
{
    auto frame = w->add<Frame>("Frame1");
    // The two buttons inside the frame form one group. optOut, placed on the window itself, forms
    // another.
    auto a = w->add<OptionButton>("OptB1", frame.get());
    auto b = w->add<OptionButton>("OptB2", frame.get());
    auto outside = w->add<OptionButton>("optOut");
    outside->setValue(true);
    a->setValue(true);
    w->show();
    log.watch(*a);
    log.watch(*b);
    // Choosing OptB2 clears OptB1 in its group and raises Click on OptB2 only.
    b->setValue(true);
    EXPECT_FALSE(a->value());
    EXPECT_TRUE(outside->value());  // another group
    // The expected lines show that OptB1 held the focus, and that clicking the chosen button
    // raises no second Click.
    b->click();                     // already chosen: only the focus moves
    a->setValue(false);             // no event
    EXPECT_EQ(log.take(), (Lines{"OptB2.Click", "OptB1.LostFocus", "OptB2.GotFocus"}));
}

TEST_F(Controls, AButtonPressedByCodeOrValueRaisesClickWithoutFocus)
{
    auto b = w->add<CommandButton>("btnExit");
    auto t = w->add<TextBox>("txt");
    w->show();
    t->setFocus();
    log.watch(*b);
    // press and setting Value to true both raise Click, and both leave the focus on the text box.
    b->press();
    automation::put(automation::Variant(b), "Value", automation::Variant(true));
    EXPECT_EQ(log.take(), (Lines{"btnExit.Click", "btnExit.Click"}));
    EXPECT_TRUE(t->hasFocus());
    b->setVisible(false);
    // A hidden button ignores press and raises no Click.
    b->press();
    EXPECT_EQ(log.take(), Lines{});
}

// ---- drop-down list ----

TEST_F(Controls, DropDownListEntriesCarryItemDataAndClickFollowsTheSelection)
{
    w->add<TextBox>("txtFirst");
    auto cy = w->add<DropDownList>("Combcy");
    w->show();
    log.watch(*cy);
    cy->addItem("人民币");
    // newIndex gives the index of the entry added last, so each setItemData targets the entry just
    // added.
    cy->setItemData(cy->newIndex(), 1);
    cy->addItem("(综合本位币)");
    cy->setItemData(cy->newIndex(), 0);
    // Inserting at 1 moves the comprehensive entry to 2. That is why itemData(2) is 0 and list(1)
    // is 美元.
    cy->addItem("美元", 1);  // inserted before the comprehensive entry
    cy->setItemData(cy->newIndex(), 2);
    EXPECT_EQ(cy->listCount(), 3);
    EXPECT_EQ(cy->list(1), "美元");
    EXPECT_EQ(cy->itemData(2), 0);
    // Adding entries selects nothing, so the index stays -1 and the text stays empty.
    EXPECT_EQ(cy->listIndex(), -1);
    EXPECT_EQ(cy->text(), "");

    cy->setListIndex(0);  // by code: Click
    cy->setListIndex(0);  // no change: nothing
    // choose acts as a person would, so the list takes the focus before Click. The expected lines
    // show the list did not hold the focus after show.
    cy->choose(2);        // a person: focus, Click
    cy->choose(2);        // the same entry again: nothing
    EXPECT_EQ(log.take(), (Lines{"Combcy.Click", "Combcy.GotFocus", "Combcy.Click"}));
    EXPECT_EQ(cy->text(), "(综合本位币)");

    // Removing entry 0 shifts the selection from 2 to 1. Clearing the list then resets it to -1.
    cy->removeItem(0);
    EXPECT_EQ(cy->listIndex(), 1);
    cy->clear();
    EXPECT_EQ(cy->listIndex(), -1);
    EXPECT_EQ(log.take(), Lines{});  // removing and clearing raise no Click
    // On the empty list, any index and any itemData raise InvalidPropertyValue.
    expectError(err::InvalidPropertyValue, [&] { cy->setListIndex(0); });
    expectError(err::InvalidPropertyValue, [&] { cy->itemData(0); });
}

TEST_F(Controls, DropDownListKeysMoveTheSelectionWithinTheEntries)
{
    auto cy = w->add<DropDownList>("cbo");
    for (int i = 0; i < 12; ++i)
        cy->addItem("e" + std::to_string(i));
    w->show();
    cy->setFocus();
    struct Step {
        int key;
        int expected;
    };
    // Twelve entries start with none selected. Down selects 0 and Up stays at 0. PageDown moves 8,
    // to 8, and the next PageDown stops at the last entry, 11. Home and End go to the ends, and
    // Down at the end stays at 11.
    for (const Step s : {Step{key::Down, 0}, Step{key::Up, 0}, Step{key::PageDown, 8}, Step{key::PageDown, 11},
                         Step{key::Home, 0}, Step{key::End, 11}, Step{key::Down, 11}}) {
        cy->pressKey(s.key);
        EXPECT_EQ(cy->listIndex(), s.expected) << "key " << s.key;
    }
}

// ---- labels and frames ----

TEST_F(Controls, AnAutoSizeLabelFitsItsCaptionByTheToolkitsMeasure)
{
    auto l = w->add<Label>("LbRate");
    l->move(90, 600, 585, 180);
    l->setFontSize(9);
    l->setAutoSize(true);
    // With AutoSize on, setting the caption resizes the label to the toolkit's measure of that
    // caption in the label's font. The left edge does not move.
    l->setCaption("汇率：8.27");
    const Size s = toolkit().measureText(l->font(), "汇率：8.27", 0);
    EXPECT_EQ(l->width(), s.width);
    EXPECT_EQ(l->height(), s.height);
    // At size 9 the em is 180 here. Three wide characters at 180 and four narrow ones at 90 make
    // 900.
    EXPECT_EQ(s.width, 3 * 180 + 4 * 90);  // three wide characters of one em, four narrow of half
    EXPECT_EQ(l->left(), 90);

    // With word wrap the width stays and the height takes the lines.
    l->setWordWrap(true);
    l->setWidth(400);
    // The caption is eight wide characters of 180 each. Two fit in 400 (360), so four lines make
    // 720 while the width stays at 400.
    l->setCaption("项目代码项目代码");
    EXPECT_EQ(l->width(), 400);
    EXPECT_EQ(l->height(), 4 * 180);
}

TEST_F(Controls, AFrameHidesAndDisablesWhatItHolds)
{
    auto frame = w->add<Frame>("frmEdit");
    auto t = w->add<TextBox>("txtItem", frame.get());
    w->show();
    EXPECT_TRUE(t->canFocus());
    // The frame's state reaches its children. Disabling it makes the text box unusable and
    // unfocusable, and hiding it hides the box.
    frame->setEnabled(false);
    EXPECT_FALSE(t->isUsable());
    EXPECT_FALSE(t->canFocus());
    frame->setEnabled(true);
    frame->setVisible(false);
    EXPECT_FALSE(t->isShown());
    EXPECT_EQ(frame->children(), std::vector<Control*>{t.get()});
    // Names are unique per window whatever the container, so a second txtItem throws
    // invalid_argument.
    EXPECT_THROW(w->add<TextBox>("txtItem"), std::invalid_argument);
}

// ---- observers ----

TEST_F(Controls, ObserversSeeEveryPropertyChangeOnce)
{
    auto b = w->add<CommandButton>("BtnSave");
    std::vector<Property> seen;
    ScopedConnection c = b->propertyChanged.connect([&](const Change& ch) { seen.push_back(ch.property); });
    // Setting the same caption twice reports Caption once. move reports a single Geometry for all
    // four values.
    b->setCaption("保存(&S)");
    b->setCaption("保存(&S)");
    b->setEnabled(false);
    b->move(2130, 5130, 1080, 315);
    b->setFontName("宋体");
    // The font name and the font size set through automation each report Font, so Font appears
    // twice.
    automation::put(automation::get(automation::Variant(b), "Font"), "Size", automation::Variant(10.5));
    b->setToolTip("保存");
    b->setDefault(true);
    EXPECT_EQ(seen, (std::vector<Property>{Property::Caption, Property::Enabled, Property::Geometry, Property::Font,
                                           Property::Font, Property::ToolTip, Property::Default}));
}

TEST_F(Controls, ObserversSeeTheEntriesOfADropDownListChange)
{
    auto list = w->add<DropDownList>("Combcy");
    std::vector<int> changed;
    ScopedConnection c = list->propertyChanged.connect([&](const Change& ch) {
        // Only entry changes are kept, each with the index of the entry that changed.
        if (ch.property == Property::Items)
            changed.push_back(ch.index);
    });
    list->addItem("人民币");
    list->addItem("美元");
    list->setItemData(1, 2);
    // Repeating setItemData with the same value reports nothing, so the list ends as 0, 1, 1, 0.
    list->setItemData(1, 2);
    list->setList(0, "港币");
    EXPECT_EQ(changed, (std::vector<int>{0, 1, 1, 0}));
}

// ---- toolbar ----

class Bar : public Controls {
protected:
    // Each band gets its own copies of the bar's tools by name. RowBand's copies get new tooltips,
    // while the pop-up band PopRow keeps the bar's. The bar is watched only after show.
    Bar()
    {
        bar = w->add<Toolbar>("Bar");
        bar->addTool("newrow", "新增一行", "新增一行");
        bar->addTool("delrow", "删除当前行", "删除当前行");
        Band& rows = bar->addBand("RowBand", "行编辑", BandKind::Normal);
        rows.addTool("newrow").setToolTip("新增核算项目");
        rows.addTool("delrow").setToolTip("删除当前核算项目");
        Band& pop = bar->addBand("PopRow", "", BandKind::Popup);
        pop.addTool("newrow");
        pop.addTool("delrow");
        w->show();
        log.watch(*bar);
    }
    std::shared_ptr<Toolbar> bar;
};

TEST_F(Bar, BandsCarryTheirOwnCopiesOfTheTools)
{
    // Band and tool names are looked up without regard to case. The bar's own tool keeps its
    // tooltip while the band's copy has another.
    EXPECT_EQ(bar->band("rowband")->tool(0).toolTip(), "新增核算项目");
    EXPECT_EQ(bar->tool("newrow")->toolTip(), "新增一行");
    EXPECT_EQ(bar->band("PopRow")->findTool("DELROW")->caption(), "删除当前行");
    // A band can copy only a tool the bar already has.
    EXPECT_THROW(bar->band("PopRow")->addTool("nosuch"), std::invalid_argument);
}

TEST_F(Bar, AClickOnAToolRaisesToolClickWithThatTool)
{
    std::string tip;
    bar->onToolClick.connect([&](Tool& t) { tip = t.toolTip(); });
    // Clicking by tool name alone reaches the copy on RowBand, not the bar's own tool.
    EXPECT_TRUE(bar->clickTool("delrow"));
    EXPECT_EQ(tip, "删除当前核算项目");  // the band's tool, not the bar's own
    bar->band("RowBand")->findTool("newrow")->setEnabled(false);
    // A disabled tool, or a tool on a pop-up band, is not clicked. clickTool returns false and
    // raises nothing.
    EXPECT_FALSE(bar->clickTool("RowBand", "newrow"));
    EXPECT_FALSE(bar->clickTool("PopRow", "newrow"));  // a pop-up band is not clicked on the bar
    EXPECT_EQ(log.take(), (Lines{"Bar.ToolClick delrow"}));
}

TEST_F(Bar, APopUpBandRaisesToolClickBeforePopupBandReturns)
{
    // The headless toolkit is scripted to answer the next pop-up of PopRow with delrow.
    tk.whenPopup("PopRow", "delrow");
    bar->onToolClick.connect([&](Tool&) { log.add("inside the handler"); });
    // ToolClick runs inside popupBand, so its lines come before the line added after it returns.
    // The log's handler was connected in the fixture, before this one, so its line comes first.
    bar->popupBand("PopRow", -1, -1);
    log.add("popupBand returned");
    // With no script left, the pop-up is dismissed without a ToolClick, yet the toolkit still
    // records it.
    bar->popupBand("PopRow");  // not scripted: dismissed
    EXPECT_EQ(log.take(), (Lines{"Bar.ToolClick delrow", "inside the handler", "popupBand returned"}));
    EXPECT_EQ(tk.popups(), (Lines{"PopRow", "PopRow"}));
    // Only a pop-up band can be popped up, so RowBand raises InvalidCall.
    expectError(err::InvalidCall, [&] { bar->popupBand("RowBand"); });
}

}  // namespace
}  // namespace forms::test
