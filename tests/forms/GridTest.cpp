// The spreadsheet grid: number formatting and ranges, styles, locks and the
// read-only mode, and the events of a person's editing and moving.

#include <gtest/gtest.h>

#include "automation/Error.h"
#include "automation/NumberLocale.h"
#include "forms/Forms.h"
#include "support/EventLog.h"
#include "support/RowNames.h"

namespace forms::test {
namespace {

// The widest magnitude a budget cell takes; one cent more, 10000000000000, is refused by the
// number cases below.
constexpr double kMax = 9999999999999.99;
constexpr Color kIvory = rgb(255, 255, 240);

// Number cells from -kMax to kMax with two decimals; the last flag turns thousands separators on,
// as the cases with false (shown as "1234.50") and true (shown as "1,234.50") show.
CellType budgetNumber()
{
    return CellType::number(-kMax, kMax, 2, true);
}

// ---- formatting ----

struct FormatCase {
    const char* typed;
    CellType type;
    const char* displayed;
    const char* value;
};
// Googletest prints a failing parameter with this, so a failure names its case by the typed text
// in quotes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

// Each case builds its own one-cell grid, so no case sees what another typed.
class GridFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(GridFormat, ShowsTheFormattedTextAndKeepsTheUnformattedValue)
{
    const FormatCase& c = GetParam();
    Grid g("vaSp1");
    g.setMaxCols(1);
    g.setMaxRows(1);
    g.setCellType(Cells::all(), c.type);
    // setText returns false when the text is refused, and ASSERT ends the case there, since the
    // display and value checks would mean nothing.
    ASSERT_TRUE(g.setText(1, 1, c.typed)) << c.typed;
    EXPECT_EQ(g.text(1, 1), c.displayed) << c.typed;
    EXPECT_EQ(g.value(1, 1), c.value) << c.typed;
}

// Rounding shows in three cases: "0.125" keeps 0.13, "-0.001" rounds to zero and shows "0.00" with
// no minus, and "12.6" in a cell with no decimals becomes 13. "1e3" is taken here as 1000.
INSTANTIATE_TEST_SUITE_P(
    Grid, GridFormat,
    ::testing::Values(FormatCase{"1234.5", budgetNumber(), "1,234.50", "1234.5"},
                      FormatCase{"-1234567.891", budgetNumber(), "-1,234,567.89", "-1234567.89"},
                      FormatCase{"0", budgetNumber(), "0.00", "0"}, FormatCase{"", budgetNumber(), "", ""},
                      FormatCase{"  12 ", budgetNumber(), "12.00", "12"},
                      FormatCase{"1,000", budgetNumber(), "1,000.00", "1000"},
                      FormatCase{"1e3", budgetNumber(), "1,000.00", "1000"},
                      FormatCase{"-0.001", budgetNumber(), "0.00", "0"},
                      FormatCase{"0.125", budgetNumber(), "0.13", "0.13"},
                      FormatCase{"9999999999999.99", budgetNumber(), "9,999,999,999,999.99", "9999999999999.99"},
                      FormatCase{"-9999999999999.99", budgetNumber(), "-9,999,999,999,999.99", "-9999999999999.99"},
                      FormatCase{"1234.5", CellType::number(0, 1e6, 2, false), "1234.50", "1234.5"},
                      FormatCase{"12.6", CellType::number(0, 100, 0, true), "13", "13"},
                      FormatCase{"部门 A", CellType::text(), "部门 A", "部门 A"}),
    testsupport::RowNames());

TEST(GridNumbers, TextThatIsNoNumberOrOutOfRangeIsRefusedAndTheCellKeepsItsValue)
{
    Grid g("vaSp1");
    g.setMaxCols(1);
    g.setMaxRows(1);
    g.setCellType(Cells::all(), budgetNumber());
    ASSERT_TRUE(g.setValue(1, 1, 650));
    // "1.2.3" has two points, and "10000000000000" lies 0.01 above kMax; each is refused, and the
    // cell still holds 650 afterwards.
    for (const char* bad : {"abc", "12abc", "1.2.3", "10000000000000", "-10000000000000.5", "--1"}) {
        EXPECT_FALSE(g.setText(1, 1, bad)) << bad;
        EXPECT_EQ(g.value(1, 1), "650") << bad;
    }
    // A number set by code is range-checked too: setValue returns false and number() still gives
    // 650.
    EXPECT_FALSE(g.setValue(1, 1, 1e14));
    EXPECT_EQ(g.number(1, 1), 650.0);
    // A number with more decimals is kept rounded to the cell's places.
    ASSERT_TRUE(g.setValue(1, 1, 135850000.0 * 1.10000002384185791015625));
    EXPECT_EQ(g.value(1, 1), "149435003.24");
    EXPECT_EQ(g.text(1, 1), "149,435,003.24");
}

TEST(GridNumbers, TheUsersNumberFormatShapesTheTextBothWays)
{
    // The number locale is process-wide, so it is saved here and put back at the end. No ASSERT
    // stands between, so a failed check still reaches the restore.
    const automation::NumberLocale saved = automation::numberLocale();
    // The first string is the decimal point and the second the thousands separator, so "1.234,5"
    // reads as 1234.5.
    automation::setNumberLocale({",", "."});
    Grid g("vaSp1");
    g.setMaxCols(1);
    g.setMaxRows(1);
    g.setCellType(Cells::all(), budgetNumber());
    EXPECT_TRUE(g.setText(1, 1, "1.234,5"));
    EXPECT_EQ(g.text(1, 1), "1.234,50");
    // Only the shown text follows the locale; the stored value keeps a point and no separators, so
    // code reading it is unaffected.
    EXPECT_EQ(g.value(1, 1), "1234.5");  // the unformatted value is the general format
    EXPECT_TRUE(g.setValue(1, 1, 0.25));
    EXPECT_EQ(g.text(1, 1), "0,25");
    automation::setNumberLocale(saved);
}

// The texts are set before the cell type. Switching to numbers empties the text that is no number
// and rounds "1,500.256" to 1500.26.
TEST(GridNumbers, ChangingACellToANumberCellKeepsOnlyNumbers)
{
    Grid g("vaSp2");
    g.setMaxCols(2);
    g.setMaxRows(1);
    g.setText(1, 1, "销售部");
    g.setText(2, 1, "1,500.256");
    g.setCellType(Cells::all(), budgetNumber());
    EXPECT_EQ(g.value(1, 1), "");
    EXPECT_EQ(g.value(2, 1), "1500.26");
}

// Row 0 holds the column headers and column 0 the row numbers. Column headers count in letters: 26
// is Z, so 27 is AA.
TEST(GridHeaders, HeaderCellsShowTheirTextOrTheGridsOwnNumbering)
{
    Grid g("vaSp1");
    g.setMaxCols(28);
    g.setMaxRows(12);
    EXPECT_EQ(g.text(1, 0), "A");
    EXPECT_EQ(g.text(27, 0), "AA");
    EXPECT_EQ(g.text(0, 12), "12");
    g.setText(1, 0, "上年实际余额");
    g.setText(28, 0, "3");
    EXPECT_EQ(g.text(1, 0), "上年实际余额");
    EXPECT_EQ(g.value(28, 0), "3");
    // Reading outside the grid gives empty text, but writing there throws.
    EXPECT_EQ(g.text(29, 1), "");  // outside: nothing
    // A try block rather than EXPECT_THROW, so the error's number can be checked as well.
    try {
        g.setText(29, 1, "x");
        ADD_FAILURE() << "no error";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), err::InvalidPropertyValue);
    }
}

// ---- styles ----

TEST(GridStyles, TheLastSettingHoldsWhereverItWasApplied)
{
    Grid g("vaSp1");
    g.setMaxCols(4);
    g.setMaxRows(2);
    // Order matters here: the grid-wide settings come first, so the column and cell settings after
    // them override them.
    g.setLocked(Cells::all(), false);
    g.setBackColor(Cells::all(), colors::White);
    g.setLocked(Cells::column(1), true);
    g.setBackColor(Cells::column(1), kIvory);
    g.setBackColor(Cells::cell(2, 2), kIvory);
    EXPECT_TRUE(g.locked(1, 2));
    EXPECT_FALSE(g.locked(2, 2));
    EXPECT_EQ(g.backColor(1, 1), kIvory);
    EXPECT_EQ(g.backColor(2, 2), kIvory);
    EXPECT_EQ(g.backColor(3, 1), colors::White);

    // The whole grid again: every cell, whatever its column or cell said.
    g.setBackColor(Cells::all(), kIvory);
    // The column setting comes after the grid-wide ivory, so column 3 is white while cell 2,2
    // keeps ivory.
    g.setBackColor(Cells::column(3), colors::White);
    EXPECT_EQ(g.backColor(2, 2), kIvory);
    EXPECT_EQ(g.backColor(3, 2), colors::White);
    // Rows added later take the column and grid settings.
    g.setMaxRows(5);
    EXPECT_TRUE(g.locked(1, 5));
    EXPECT_EQ(g.backColor(3, 5), colors::White);
    // Numbers align right, texts left, unless set.
    g.setCellType(Cells::column(4), budgetNumber());
    EXPECT_EQ(g.alignment(4, 1), Alignment::Right);
    EXPECT_EQ(g.alignment(1, 1), Alignment::Left);
}

TEST(GridSizes, WidthsAndHeightsInTheGridsUnitsAndZeroHides)
{
    Grid g("vaSp1");
    g.setMaxCols(3);
    g.setMaxRows(2);
    // Height -1 sets the height rows take by default: row 4, added later, gets 10. Row 0, the
    // header row, gets 30.
    g.setRowHeight(-1, 10);
    g.setRowHeight(0, 30);
    g.setColWidth(1, 9);
    // A width of zero hides the column; any other width, such as 12, leaves it shown.
    g.setColWidth(2, 0);
    g.setColWidth(3, 12);
    g.setMaxRows(4);
    EXPECT_EQ(g.rowHeight(4), 10);
    EXPECT_EQ(g.rowHeight(0), 30);
    EXPECT_TRUE(g.columnHidden(2));
    EXPECT_FALSE(g.columnHidden(3));
    // The conversions are linear in the unit constants. Twips to width gives a fraction, so 4995
    // twips is compared as a double.
    EXPECT_EQ(Grid::colWidthToTwips(12), 12 * Grid::TwipsPerColumnUnit);
    EXPECT_DOUBLE_EQ(Grid::twipsToColWidth(4995), 4995.0 / Grid::TwipsPerColumnUnit);
    EXPECT_EQ(Grid::rowHeightToTwips(10), 10 * Grid::TwipsPerRowUnit);
}

TEST(GridRedraw, ChangesAreHeldBackWhileRedrawIsOff)
{
    Grid g("vaSp1");
    std::vector<Property> seen;
    // Only property changes are recorded, so the test can tell held-back changes from reported
    // ones.
    ScopedConnection c = g.propertyChanged.connect([&](const Change& ch) { seen.push_back(ch.property); });
    g.setRedraw(false);
    g.setMaxCols(44);
    g.setMaxRows(12);
    g.setCellType(Cells::all(), budgetNumber());
    g.setText(3, 4, "5");
    EXPECT_TRUE(seen.empty());
    g.setRedraw(true);
    // Every change made while redraw was off comes out as one Everything notice once it is back
    // on.
    EXPECT_EQ(seen, std::vector<Property>{Property::Everything});
    seen.clear();
    g.setText(3, 4, "6");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Property::CellText);
}

// ---- a person's editing ----

// The budget grid on a window with key preview: columns 1 to 4 locked and
// ivory, 5 and 6 open, column 2 hidden; three period rows.
class GridEditing : public HeadlessFixture {
protected:
    // Key preview on the window makes the form see each key before the grid does, as the logged
    // order below shows.
    GridEditing()
    {
        w = std::make_shared<Window>("frmBudget");
        w->setKeyPreview(true);
        grid = w->add<Grid>("vaSp1");
        grid->move(30, 1560, 9405, 3405);
        // A control beside the grid, so a click on it can take focus away in the Escape test.
        after = w->add<CommandButton>("btnExit");
        grid->setMaxCols(6);
        grid->setMaxRows(3);
        grid->setCellType(Cells::all(), budgetNumber());
        for (int c = 1; c <= 6; ++c) {
            // Columns 1 to 4 are locked and ivory; 5 and 6 take entries.
            grid->setLocked(Cells::column(c), c <= 4);
            grid->setBackColor(Cells::column(c), c <= 4 ? kIvory : colors::White);
        }
        grid->setColWidth(2, 0);
        w->show();
        // Watching starts after setup, so building the form logs nothing.
        log.watchAll(*w);
    }
    ~GridEditing() override { w->unload(); }

    std::shared_ptr<Window> w;
    std::shared_ptr<Grid> grid;
    std::shared_ptr<CommandButton> after;
    EventLog log;
};

// The typed "10" enters edit mode on the first key's press, before its KeyUp. Tab's commit
// (EditMode leave, Change, LeaveCell) falls between the form's KeyDown and the grid's.
TEST_F(GridEditing, TypingAndTabRaiseEveryEventInOrder)
{
    EXPECT_TRUE(grid->typeIntoCell(5, 1, "10", Confirm::Tab));
    EXPECT_EQ(log.take(), (Lines{
                              "vaSp1.LeaveCell 1 1 -> 5 1",
                              "vaSp1.Click 5 1",
                              "frmBudget.KeyDown 49 0",
                              "vaSp1.KeyDown 49 0",
                              "frmBudget.KeyPress 49",
                              "vaSp1.KeyPress 49",
                              "vaSp1.EditMode 5 1 enter",
                              "frmBudget.KeyUp 49 0",
                              "vaSp1.KeyUp 49 0",
                              "frmBudget.KeyDown 48 0",
                              "vaSp1.KeyDown 48 0",
                              "frmBudget.KeyPress 48",
                              "vaSp1.KeyPress 48",
                              "frmBudget.KeyUp 48 0",
                              "vaSp1.KeyUp 48 0",
                              "frmBudget.KeyDown 9 0",
                              "vaSp1.EditMode 5 1 leave changed",
                              "vaSp1.Change 5 1",
                              "vaSp1.LeaveCell 5 1 -> 6 1",
                              "vaSp1.KeyDown 9 0",
                              "frmBudget.KeyUp 9 0",
                              "vaSp1.KeyUp 9 0",
                          }));
    // Two decimals with separators give "10.00", and Tab has moved on to column 6.
    EXPECT_EQ(grid->text(5, 1), "10.00");
    EXPECT_EQ(grid->activeCol(), 6);
}

// A description, an optional setup on the grid, the column typed into in row 1, the text, how it
// is confirmed, whether typeIntoCell accepts it, the grid events expected and the stored value
// afterwards.
struct EditCase {
    const char* what;
    std::function<void(Grid&)> setup;
    int col;
    const char* typed;
    Confirm confirm;
    bool accepted;
    Lines events;
    const char* valueAfter;
};
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.what;
}

// Gives each parameter the full editing fixture.
class GridEdits : public GridEditing, public ::testing::WithParamInterface<EditCase> {};

TEST_P(GridEdits, RaiseTheGridEventsInOrder)
{
    const EditCase& c = GetParam();
    // Setup is null in the cases that need none.
    if (c.setup)
        c.setup(*grid);
    // Drops what setup logged, so only the edit's own events are compared.
    log.take();
    EXPECT_EQ(grid->typeIntoCell(c.col, 1, c.typed, c.confirm), c.accepted) << c.what;
    // The expected lists hold only the grid's cell, click and edit events; the key events of the
    // keys typed are not part of them.
    EXPECT_EQ(gridEvents(log.take()), c.events) << c.what;
    EXPECT_EQ(grid->value(c.col, 1), c.valueAfter) << c.what;
}

// Every case starts with the active cell at 1,1, hence the first LeaveCell. In the read-only and
// cancelled cases the value stays empty because setup set none.
INSTANTIATE_TEST_SUITE_P(
    Grid, GridEdits,
    ::testing::Values(EditCase{"Enter keeps the cell active",
                               nullptr,
                               5,
                               "100",
                               Confirm::Enter,
                               true,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1", "vaSp1.EditMode 5 1 enter",
                                "vaSp1.EditMode 5 1 leave changed", "vaSp1.Change 5 1"},
                               "100"},
                      EditCase{"a click on another cell confirms, then leaves",
                               nullptr,
                               5,
                               "100",
                               Confirm::leaveTo(6, 2),
                               true,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1", "vaSp1.EditMode 5 1 enter",
                                "vaSp1.EditMode 5 1 leave changed", "vaSp1.Change 5 1", "vaSp1.LeaveCell 5 1 -> 6 2",
                                "vaSp1.Click 6 2"},
                               "100"},
                      EditCase{"the value the cell holds already: no change made",
                               [](Grid& g) { g.setValue(5, 1, 100); },
                               5,
                               "100.00",
                               Confirm::Enter,
                               true,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1", "vaSp1.EditMode 5 1 enter",
                                "vaSp1.EditMode 5 1 leave"},
                               "100"},
                      EditCase{"clearing a cell is a change to empty",
                               [](Grid& g) { g.setValue(5, 1, 300); },
                               5,
                               "",
                               Confirm::Enter,
                               true,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1", "vaSp1.EditMode 5 1 enter",
                                "vaSp1.EditMode 5 1 leave changed", "vaSp1.Change 5 1"},
                               ""},
                      EditCase{"text that is no number is refused",
                               [](Grid& g) { g.setValue(5, 1, 300); },
                               5,
                               "abc",
                               Confirm::Tab,
                               false,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1", "vaSp1.EditMode 5 1 enter",
                                "vaSp1.EditMode 5 1 leave", "vaSp1.LeaveCell 5 1 -> 6 1"},
                               "300"},
                      EditCase{"a number above the maximum is refused",
                               [](Grid& g) { g.setValue(5, 1, 300); },
                               5,
                               "10000000000000",
                               Confirm::Enter,
                               false,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1", "vaSp1.EditMode 5 1 enter",
                                "vaSp1.EditMode 5 1 leave"},
                               "300"},
                      EditCase{"a locked cell cannot be entered",
                               [](Grid& g) { g.setValue(3, 1, 7); },
                               3,
                               "100",
                               Confirm::Enter,
                               false,
                               {"vaSp1.LeaveCell 1 1 -> 3 1", "vaSp1.Click 3 1"},
                               "7"},
                      EditCase{"a read-only grid cannot be entered",
                               [](Grid& g) { g.setOperationMode(OperationMode::ReadOnly); },
                               5,
                               "100",
                               Confirm::Enter,
                               false,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1"},
                               ""},
                      EditCase{"a cancelled LeaveCell keeps the old cell active and nothing is typed there",
                               [](Grid& g) {
                                   // Every leave is cancelled through the bool, so the active cell
                                   // never reaches 5,1 and nothing is typed.
                                   g.onLeaveCell.connect([](int, int, int, int, bool& cancel) { cancel = true; });
                               },
                               5,
                               "100",
                               Confirm::Enter,
                               false,
                               {"vaSp1.LeaveCell 1 1 -> 5 1", "vaSp1.Click 5 1"},
                               ""}),
    testsupport::RowNames());

TEST_F(GridEditing, ArrowsMoveTheActiveCellBeforeTheGridsKeyDown)
{
    grid->click(5, 1);
    std::vector<int> rowsSeen;
    // The handler records the active row while the grid's KeyDown runs; a 2 proves the move came
    // before it.
    grid->onKeyDown.connect([&](int&, int&) { rowsSeen.push_back(grid->activeRow()); });
    log.take();
    grid->pressKey(key::Down);
    EXPECT_EQ(log.take(), (Lines{"frmBudget.KeyDown 40 0", "vaSp1.LeaveCell 5 1 -> 5 2", "vaSp1.KeyDown 40 0",
                                 "frmBudget.KeyUp 40 0", "vaSp1.KeyUp 40 0"}));
    EXPECT_EQ(rowsSeen, std::vector<int>{2});

    // At the edge nothing moves and no LeaveCell is raised.
    grid->pressKey(key::Down);
    // The first Down moves from 2 to 3; the second finds row 3 at the edge and logs nothing.
    grid->pressKey(key::Down);
    EXPECT_EQ(gridEvents(log.take()), (Lines{"vaSp1.LeaveCell 5 2 -> 5 3"}));
    EXPECT_EQ(grid->activeRow(), 3);

    // Left skips the hidden column 2; Home goes to the first shown column.
    grid->pressKey(key::Left);
    // From column 5, two Lefts reach 3 through 4.
    grid->pressKey(key::Left);
    EXPECT_EQ(grid->activeCol(), 3);
    // Column 2 has zero width, so Left from 3 lands on 1.
    grid->pressKey(key::Left);
    EXPECT_EQ(grid->activeCol(), 1);
    // End goes to the last column, 6.
    grid->pressKey(key::End);
    EXPECT_EQ(grid->activeCol(), 6);
}

TEST_F(GridEditing, TabWrapsToTheNextRowAndShiftArrowsExtendTheSelectedRows)
{
    grid->click(6, 1);
    // Tab from the last column wraps to column 1 of the next row; Shift+Tab from there wraps back
    // to 6,1.
    grid->pressKey(key::Tab);
    EXPECT_EQ(grid->activeCol(), 1);
    EXPECT_EQ(grid->activeRow(), 2);
    grid->pressKey(key::Tab, shift::Shift);
    EXPECT_EQ(grid->activeCol(), 6);
    EXPECT_EQ(grid->activeRow(), 1);

    // The block grows from the anchor row 1 to row 3. A Shift+click on row 2 shrinks it to 1–2,
    // and a plain click makes row 3 the whole block.
    grid->pressKey(key::Down, shift::Shift);
    grid->pressKey(key::Down, shift::Shift);
    EXPECT_EQ(grid->selBlockRow(), 1);
    EXPECT_EQ(grid->selBlockRow2(), 3);
    grid->click(4, 2, shift::Shift);
    EXPECT_EQ(grid->selBlockRow2(), 2);
    grid->click(4, 3);
    EXPECT_EQ(grid->selBlockRow(), 3);
    EXPECT_EQ(grid->selBlockRow2(), 3);
}

TEST_F(GridEditing, EscapeDropsTheEditAndLeavingTheGridEndsIt)
{
    grid->click(5, 2);
    // Typing a character into a cell that takes entries starts editing with that character as the
    // edit text.
    grid->typeChar(U'7');
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->editText(), "7");
    grid->pressKey(key::Escape);
    EXPECT_FALSE(grid->isEditing());
    // The cell held nothing before the dropped edit, so it stays empty.
    EXPECT_EQ(grid->value(5, 2), "");

    // The button click ends the edit: the commit and Change come before the grid's LostFocus.
    grid->typeText("8");
    log.take();
    after->click();
    EXPECT_EQ(log.take(), (Lines{"vaSp1.EditMode 5 2 leave changed", "vaSp1.Change 5 2", "vaSp1.LostFocus",
                                 "btnExit.GotFocus", "btnExit.Click"}));
    EXPECT_EQ(grid->value(5, 2), "8");
}

TEST_F(GridEditing, HeaderClicksDoubleClicksAndRightClicks)
{
    grid->click(5, 0);  // a column header: only Click
    // A row number moves the active cell to that row in the active column, which is still column
    // 1.
    grid->click(0, 2);  // a row number: that row in the active column
    grid->doubleClick(5, 3);
    // A right click on 3,1 is reported with its position, and the active cell stays 5,3.
    grid->rightClick(3, 1, 120, 45);
    EXPECT_EQ(gridEvents(log.take()), (Lines{"vaSp1.Click 5 0", "vaSp1.LeaveCell 1 1 -> 1 2", "vaSp1.Click 0 2",
                                             "vaSp1.LeaveCell 1 2 -> 5 3", "vaSp1.Click 5 3", "vaSp1.DblClick 5 3",
                                             "vaSp1.EditMode 5 3 enter", "vaSp1.RightClick 0 3 1 120 45"}));
    EXPECT_EQ(grid->activeCol(), 5);  // a right click moves nothing
    // Ends the edit the double click began, so the fixture's unload finds no open edit.
    grid->cancelEdit();
}

TEST_F(GridEditing, ADoubleClickReportedAfterItsClickRaisesWhatADoubleClickRaises)
{
    // The events of a plain double click, kept to compare with below.
    grid->doubleClick(5, 3);
    const Lines whole = log.take();
    grid->cancelEdit();
    // Back to 1,1, so the second run logs the same "LeaveCell 1 1 -> 5 3" as the first.
    grid->click(1, 1);
    log.take();

    grid->click(5, 3);
    // A double click reported after its click adds what was still owed, DblClick and entering edit
    // mode, so the two logs match.
    grid->completeDoubleClick(5, 3);
    EXPECT_EQ(log.take(), whole);
    EXPECT_TRUE(grid->isEditing());
    grid->cancelEdit();
}

TEST_F(GridEditing, ABindingsEditorFeedsTheSameEventsAsTyping)
{
    grid->click(6, 3);
    log.take();
    // Edit text set and committed this way goes through the same commit as typed text, with the
    // same events and formatting.
    ASSERT_TRUE(grid->beginEdit(""));
    grid->setEditText("1,234.5");
    EXPECT_TRUE(grid->commitEdit());
    EXPECT_EQ(log.take(), (Lines{"vaSp1.EditMode 6 3 enter", "vaSp1.EditMode 6 3 leave changed", "vaSp1.Change 6 3"}));
    EXPECT_EQ(grid->text(6, 3), "1,234.50");
    grid->setActiveCell(1, 3);
    // Column 1 is locked, so beginEdit refuses even with text given.
    EXPECT_FALSE(grid->beginEdit("5"));  // locked
}

TEST_F(GridEditing, EditModeByCodeOnALockedCellDoesNothing)
{
    grid->setActiveCell(3, 2);
    log.take();
    // On the locked cell 3,2 nothing happens and nothing is logged; only the two events from 5,2
    // appear below.
    grid->setEditMode(true);
    EXPECT_FALSE(grid->isEditing());
    grid->setActiveCell(5, 2);
    grid->setEditMode(true);
    EXPECT_TRUE(grid->isEditing());
    grid->setEditMode(false);
    EXPECT_EQ(log.take(), (Lines{"vaSp1.EditMode 5 2 enter", "vaSp1.EditMode 5 2 leave"}));
}

// ---- rows ----

TEST(GridRows, DeletingRowsMovesTheRowsBelowUpAndKeepsActiveAndSelectedRowsTogether)
{
    Grid g("vaSp2");
    g.setMaxCols(1);
    g.setMaxRows(3);
    for (int r = 1; r <= 3; ++r)
        g.setText(1, r, "行" + std::to_string(r));
    g.setActiveCell(1, 3);
    // Row 3 moves up to become row 2, and the active row follows it from 3 to 2.
    g.deleteRows(2);
    EXPECT_EQ(g.maxRows(), 2);
    EXPECT_EQ(g.text(1, 2), "行3");
    EXPECT_EQ(g.activeRow(), 2);  // the same row, moved up
    EXPECT_EQ(g.selBlockRow(), 2);

    g.setActiveCell(1, 2);
    // The active row 2 is deleted and no row lies below it, so the active and selected rows move
    // up to 1.
    g.deleteRows(2);
    EXPECT_EQ(g.activeRow(), 1);
    EXPECT_EQ(g.selBlockRow2(), 1);
    g.deleteRows(1);
    EXPECT_EQ(g.maxRows(), 0);
    // With no rows left, the selection still names row 1.
    EXPECT_EQ(g.selBlockRow(), 1);  // names a row beyond the count while the grid has none
    // Deleting from a grid with no rows throws.
    EXPECT_THROW(g.deleteRows(1), automation::Error);
}

}  // namespace
}  // namespace forms::test
