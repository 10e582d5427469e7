// The list view in report view: lines, the one selected line, keyboard
// moves with ItemClick, and key-down messages sent to it by code.

#include <gtest/gtest.h>

#include "automation/Error.h"
#include "forms/Forms.h"
#include "support/EventLog.h"
#include "support/RowNames.h"

namespace forms::test {
namespace {

// The class list of the item dialog: ten lines, eight to a page.
class ClassList : public HeadlessFixture {
protected:
    // Window events come first because KeyPreview is set, as the key tests' logs show. There are
    // ten lines keyed K1 to K10 with tags "1" to "10". The window is shown before watchAll, so its
    // showing is not logged.
    ClassList()
    {
        w = std::make_shared<Window>("frmEntry");
        w->setKeyPreview(true);
        images = w->add<ImageList>("ImageList1");
        images->add("Item", "icons/item.png");
        lv = w->add<ListView>("lv");
        lv->move(0, 90, 6045, 2385);
        lv->setSmallIcons(images);
        for (const char* h : {"类别", "项目", "详细信息"})
            lv->addColumn(h, 1440);
        for (int i = 1; i <= 10; ++i) {
            const int line = lv->addItem("K" + std::to_string(i), "类别" + std::to_string(i), "Item");
            lv->setItemTag(line, std::to_string(i));
        }
        txtItem = w->add<TextBox>("txtItem");
        w->show();
        log.watchAll(*w);
    }
    // The window is unloaded when each test ends.
    ~ClassList() override { w->unload(); }

    std::shared_ptr<Window> w;
    std::shared_ptr<ImageList> images;
    std::shared_ptr<ListView> lv;
    std::shared_ptr<TextBox> txtItem;
    EventLog log;
};

TEST_F(ClassList, LinesColumnsAndTheFirstLineSelected)
{
    EXPECT_EQ(lv->count(), 10);
    EXPECT_EQ(lv->selectedIndex(), 1);
    EXPECT_EQ(lv->linesPerPage(), 8);
    // With three columns of 1440, column 3 starts after the first two: 2 × 1440 = 2880.
    EXPECT_EQ(lv->columnLeft(3), 2880);
    EXPECT_EQ(lv->findKey("K7"), 7);
    EXPECT_EQ(lv->item(7).tag, "7");
    EXPECT_EQ(lv->item(7).key.substr(1), "7");  // the class number is the key without its first character
    // A sub-item that was never set reads as an empty string.
    EXPECT_EQ(lv->subItem(7, 1), "");
    lv->setSubItem(7, 1, "销售部");
    EXPECT_EQ(lv->subItem(7, 1), "销售部");
    EXPECT_EQ(lv->subItem(7, 2), "");
    // Image keys are found without regard to case, and images are counted from 1.
    EXPECT_EQ(images->find("item"), 1);
    EXPECT_EQ(lv->smallIcons()->image(1).source, "icons/item.png");
    EXPECT_TRUE(lv->hasFocus());
}

TEST_F(ClassList, KeysAreUniqueAndLinesAreCountedFromOne)
{
    // A duplicate key, an index past the ten lines, and index 0 must each throw automation::Error.
    for (const auto& call : std::vector<std::function<void()>>{[&] { lv->addItem("K3", "again"); },
                                                               [&] { lv->item(11); }, [&] { lv->item(0); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const automation::Error& e) {
            EXPECT_TRUE(e.number() == err::KeyNotUnique || e.number() == err::IndexOutOfBounds) << e.number();
        }
    }
    // Lines with an empty key may repeat, since the empty key is not checked for uniqueness.
    lv->addItem("", "no key");
    lv->addItem("", "no key either");  // an empty key is no key
    EXPECT_EQ(lv->count(), 12);
}

TEST_F(ClassList, RemovingOrClearingKeepsOneLineSelectedWhileThereAreLines)
{
    lv->setSelectedIndex(10);
    // When the selected last line is removed, the selection moves to the new last line.
    lv->removeItem(10);
    EXPECT_EQ(lv->selectedIndex(), 9);
    lv->setSelectedIndex(4);
    lv->removeItem(4);
    EXPECT_EQ(lv->selectedIndex(), 4);  // the line that took its place
    lv->removeItem(1);
    EXPECT_EQ(lv->selectedIndex(), 3);  // the same line, one place up
    lv->clear();
    // An empty list has no selection, shown as 0. The first line added to it is selected.
    EXPECT_EQ(lv->selectedIndex(), 0);
    lv->addItem("K1", "客户");
    EXPECT_EQ(lv->selectedIndex(), 1);
    EXPECT_EQ(log.take(), Lines{});  // code raises no ItemClick
}

TEST_F(ClassList, AKeyPressedInTheListRaisesKeyDownThenItemClick)
{
    // The window sees each key before the list. ItemClick comes between the KeyDowns and the
    // KeyUps.
    lv->pressKey(key::Down);
    EXPECT_EQ(log.take(), (Lines{"frmEntry.KeyDown 40 0", "lv.KeyDown 40 0", "lv.ItemClick 2", "frmEntry.KeyUp 40 0",
                                 "lv.KeyUp 40 0"}));
}

struct MoveCase {
    int from;
    int key;
    // When no move is expected, the test checks that the selection stays at from.
    int to;  // 0: no move and no ItemClick
};
// Google Test calls PrintTo to show a MoveCase in its messages. A key missing from the table
// prints no name.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    const std::pair<int, const char*> names[] = {{key::Down, "Down"},         {key::Up, "Up"},
                                                 {key::PageDown, "PageDown"}, {key::PageUp, "PageUp"},
                                                 {key::Home, "Home"},         {key::End, "End"},
                                                 {key::Right, "Right"}};
    *os << "key ";
    for (const auto& [code, name] : names)
        if (code == c.key)
            *os << name;
    *os << " from line " << c.from;
}

class ClassListMoves : public ClassList, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ClassListMoves, MoveTheSelectionAndRaiseItemClickOnlyWhenItMoves)
{
    const MoveCase& c = GetParam();
    lv->setSelectedIndex(c.from);
    lv->pressKey(c.key);
    Lines clicks;
    for (const auto& l : log.take())
        if (l.find("ItemClick") != std::string::npos)
            clicks.push_back(l);
    EXPECT_EQ(lv->selectedIndex(), c.to == 0 ? c.from : c.to);
    EXPECT_EQ(clicks, c.to == 0 ? Lines{} : Lines{"lv.ItemClick " + std::to_string(c.to)});
}

// With 8 lines to a page, PageDown from 1 goes to 9 and from 5 stops at the last line, 10. PageUp
// from 10 goes to 2. Up at the first line, and Down or End at the last, do not move. Right does
// not move in a list without levels.
INSTANTIATE_TEST_SUITE_P(ListView, ClassListMoves,
                         ::testing::Values(MoveCase{1, key::Down, 2}, MoveCase{1, key::Up, 0}, MoveCase{5, key::Up, 4},
                                           MoveCase{1, key::PageDown, 9}, MoveCase{5, key::PageDown, 10},
                                           MoveCase{10, key::PageUp, 2}, MoveCase{4, key::Home, 1},
                                           MoveCase{4, key::End, 10}, MoveCase{10, key::End, 0},
                                           MoveCase{10, key::Down, 0}, MoveCase{3, key::Right, 0}),
                         testsupport::RowNames());

TEST_F(ClassList, AClickRaisesItemClickEvenOnTheSelectedLine)
{
    txtItem->setFocus();
    log.take();
    lv->clickItem(1);
    lv->clickItem(3);
    EXPECT_EQ(log.take(), (Lines{"txtItem.LostFocus", "lv.GotFocus", "lv.ItemClick 1", "lv.ItemClick 3"}));
    EXPECT_EQ(lv->selectedIndex(), 3);
}

TEST_F(ClassList, ADoubleClickIsAClickThenDblClick)
{
    lv->onDblClick.connect([&](int line) { log.add("lv.DblClick " + std::to_string(line)); });
    lv->setFocus();
    log.take();
    lv->doubleClickItem(2);
    EXPECT_EQ(log.take(), (Lines{"lv.ItemClick 2", "lv.DblClick 2"}));

    // Reported as a click and the rest of a double click, it raises the same.
    lv->clickItem(3);
    // completeDoubleClick on the line the click just selected raises only DblClick.
    lv->completeDoubleClick(3);
    EXPECT_EQ(log.take(), (Lines{"lv.ItemClick 3", "lv.DblClick 3"}));
    // A line that the click did not select (a handler moved it) gets no DblClick.
    lv->completeDoubleClick(1);
    EXPECT_EQ(log.take(), Lines{});
}

TEST_F(ClassList, AKeyDownSentByCodeMovesTheSelectionWithoutTheFocus)
{
    // The code box hands navigation keys on to the list, as the item dialog does.
    txtItem->onKeyDown.connect([&](int& code, int&) {
        // Only the four navigation keys are handed on. sendKeyDown gives the list a KeyDown and
        // its ItemClick, but no KeyUp, and the focus stays in the text box.
        if (code == key::Up || code == key::Down || code == key::PageUp || code == key::PageDown)
            toolkit().sendKeyDown(*lv, code);
    });
    txtItem->setFocus();
    log.take();
    txtItem->pressKey(key::Down);
    EXPECT_EQ(log.take(), (Lines{"frmEntry.KeyDown 40 0", "txtItem.KeyDown 40 0", "lv.KeyDown 40 0", "lv.ItemClick 2",
                                 "frmEntry.KeyUp 40 0", "txtItem.KeyUp 40 0"}));
    EXPECT_TRUE(txtItem->hasFocus());
    txtItem->pressKey(key::PageDown);
    EXPECT_EQ(lv->selectedIndex(), 10);
}

TEST_F(ClassList, EscapeIsACharacterKeyOfTheList)
{
    lv->onKeyPress.connect([&](int& ch) {
        // Escape reaches the list as character 27 in KeyPress. Unloading there means no KeyUp is
        // logged after Unload.
        if (ch == 27)
            w->unload();
    });
    lv->pressKey(key::Escape);
    EXPECT_EQ(log.take(), (Lines{"frmEntry.KeyDown 27 0", "lv.KeyDown 27 0", "frmEntry.KeyPress 27", "lv.KeyPress 27",
                                 "frmEntry.Unload"}));
    EXPECT_FALSE(w->isLoaded());
}

}  // namespace
}  // namespace forms::test

namespace forms::test {
namespace {

// An outline of accounts: 1002 folds over 1002.01 and 1002.02, which folds
// over 1002.02.01.
class Outline : public HeadlessFixture {
protected:
    Outline()
    {
        w = std::make_shared<Window>("frmAccounts");
        lv = w->add<ListView>("lv");
        lv->move(0, 0, 6000, 3000);
        lv->addColumn("科目代码", 1440);
        const std::pair<const char*, int> lines[] = {{"1001", 0},    {"1002", 0},       {"1002.01", 1},
                                                     {"1002.02", 1}, {"1002.02.01", 2}, {"1122", 0}};
        for (const auto& [number, level] : lines)
            lv->setItemLevel(lv->addItem(std::string("A") + number, number), level);
        lv->onExpand.connect([this](int i) { events.push_back("Expand " + std::to_string(i)); });
        lv->onCollapse.connect([this](int i) { events.push_back("Collapse " + std::to_string(i)); });
        w->show();
    }
    ~Outline() override { w->unload(); }

    // shown() lists the lines now displayed, counted from 1, that are neither folded away nor
    // hidden.
    std::vector<int> shown() const
    {
        std::vector<int> out;
        for (int i = 1; i <= lv->count(); ++i)
            if (lv->isLineShown(i))
                out.push_back(i);
        return out;
    }

    std::shared_ptr<Window> w;
    std::shared_ptr<ListView> lv;
    Lines events;
};

// A line's parent is the nearest line above it with a smaller level, or 0 for a line at level 0. A
// line has children when the line below it has a greater level.
TEST_F(Outline, ALineOfAGreaterLevelBelongsToTheLineAboveIt)
{
    const struct {
        int line, parent;
        bool children;
    } cases[] = {{1, 0, false}, {2, 0, true}, {3, 2, false}, {4, 2, true}, {5, 4, false}, {6, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(lv->parentOf(c.line), c.parent) << "line " << c.line;
        EXPECT_EQ(lv->hasChildren(c.line), c.children) << "line " << c.line;
    }
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Outline, LeftFoldsOrGoesUpRightUnfoldsOrGoesDownAndMovesSkipFoldedLines)
{
    lv->setSelectedIndex(2);
    lv->pressKey(key::Left);
    EXPECT_EQ(events, (Lines{"Collapse 2"}));
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 6}));
    lv->pressKey(key::Down);
    EXPECT_EQ(lv->selectedIndex(), 6) << "the folded lines are passed over";
    lv->pressKey(key::Up);
    lv->pressKey(key::Right);
    EXPECT_EQ(events, (Lines{"Collapse 2", "Expand 2"}));
    EXPECT_EQ(lv->selectedIndex(), 2);
    lv->pressKey(key::Right);
    EXPECT_EQ(lv->selectedIndex(), 3) << "an unfolded line: Right goes to its first child";
    lv->setSelectedIndex(5);
    lv->pressKey(key::Left);
    EXPECT_EQ(lv->selectedIndex(), 4) << "a line without children: Left goes to its parent";
    lv->pressKey(key::Left);
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4, 6}));
    lv->toggleExpanded(6);
    EXPECT_EQ(events.back(), "Collapse 4") << "a line without children does not fold";
}

TEST_F(Outline, TheSelectionLeavesALineThatIsFoldedAwayOrHidden)
{
    lv->setSelectedIndex(5);
    lv->setExpanded(2, false);
    EXPECT_EQ(lv->selectedIndex(), 2) << "to the nearest shown parent";
    EXPECT_TRUE(events.empty()) << "folding by code raises nothing";
    lv->setExpanded(2, true);

    // A filter leaves 1002.02 and the line above it.
    for (int i : {1, 3, 5, 6})
        lv->setItemHidden(i, true);
    lv->setSelectedIndex(2);
    EXPECT_EQ(shown(), (std::vector<int>{2, 4}));
    lv->pressKey(key::End);
    EXPECT_EQ(lv->selectedIndex(), 4);
    lv->pressKey(key::Home);
    EXPECT_EQ(lv->selectedIndex(), 2);
    lv->setItemHidden(2, true);
    EXPECT_EQ(shown(), (std::vector<int>{})) << "a hidden parent hides its lines";
    EXPECT_EQ(lv->selectedIndex(), 0);
    lv->pressKey(key::Down);
    EXPECT_EQ(lv->selectedIndex(), 0);
    lv->setItemHidden(6, false);
    EXPECT_EQ(lv->selectedIndex(), 6) << "the first line shown again is selected";
}

}  // namespace
}  // namespace forms::test
