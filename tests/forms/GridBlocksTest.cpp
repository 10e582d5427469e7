// Blocks of cells in the spreadsheet grid: the clipboard's text in and out,
// clearing, filling down, undo and redo, and the keys that do them.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "automation/NumberLocale.h"
#include "forms/Forms.h"
#include "support/EventLog.h"

namespace forms::test {
namespace {

constexpr double kMax = 9999999999999.99;

// Columns 1 and 2 are locked reference figures, column 3 is hidden, 4 to 6
// take entries; four rows.
class GridBlocks : public HeadlessFixture {
protected:
    GridBlocks()
    {
        w = std::make_shared<Window>("frmBudget");
        grid = w->add<Grid>("vaSp1");
        grid->move(30, 1560, 9405, 3405);
        grid->setMaxCols(6);
        grid->setMaxRows(4);
        grid->setCellType(Cells::all(), CellType::number(-kMax, kMax, 2, true));
        grid->setLocked(Cells::column(1), true);
        grid->setLocked(Cells::column(2), true);
        grid->setColWidth(3, 0);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 6; ++c)
                grid->setValue(c, r, 10 * r + c);
        grid->onPasteRefused.connect([this](int kind, int col, int row, const std::string& text) {
            refusals.push_back(std::to_string(kind) + " " + std::to_string(col) + " " + std::to_string(row) + " " +
                               text);
        });
        w->show();
        grid->setFocus();
        log.watchAll(*w);
    }
    ~GridBlocks() override { w->unload(); }

    // The values of columns 4 to 6 of every row, a row a line.
    std::string entries() const
    {
        std::string out;
        for (int r = 1; r <= 4; ++r) {
            for (int c = 4; c <= 6; ++c)
                out += (c > 4 ? " " : "") + grid->value(c, r);
            out += "\n";
        }
        return out;
    }

    std::shared_ptr<Window> w;
    std::shared_ptr<Grid> grid;
    EventLog log;
    std::vector<std::string> refusals;
};

TEST_F(GridBlocks, CopyGivesTheUnformattedValuesOfTheShownColumnsOfTheBlock)
{
    grid->setValue(2, 1, 1234567.5);
    grid->setActiveCell(2, 1);
    grid->pressKey(key::Right, shift::Shift);  // skips the hidden column 3
    grid->pressKey(key::Down, shift::Shift);
    EXPECT_EQ(grid->selBlockCol(), 2);
    EXPECT_EQ(grid->selBlockCol2(), 4);
    EXPECT_EQ(grid->selBlockRow2(), 2);
    EXPECT_EQ(grid->copyText(), "1234567.5\t14\n22\t24\n");
    grid->pressKey(key::A + ('C' - 'A'), shift::Ctrl);
    EXPECT_EQ(tk.clipboardText(), "1234567.5\t14\n22\t24\n");
}

struct PasteCase {
    const char* what;
    int col, row, col2, row2;  // the selected block
    const char* text;
    bool pasted;
    const char* entries;  // columns 4 to 6 afterwards
    const char* refusal;  // kind, col, row, text
};

TEST_F(GridBlocks, PasteFillsTheCellsThatTakeEntriesOrNothing)
{
    const char* untouched = "14 15 16\n24 25 26\n34 35 36\n44 45 46\n";
    const PasteCase cases[] = {
        {"a column of a spreadsheet, CR LF and a last line break", 4, 1, 4, 1, "1\r\n2\r\n3\r\n4\r\n", true,
         "1 15 16\n2 25 26\n3 35 36\n4 45 46\n", ""},
        {"a block from the second row, thousands separators and blanks", 5, 2, 5, 2, "1,000.5\t 2 \n3\t4\n", true,
         "14 15 16\n24 1000.5 2\n34 3 4\n44 45 46\n", ""},
        {"an empty value empties its cell", 4, 1, 4, 1, "\t7\n", true, " 7 16\n24 25 26\n34 35 36\n44 45 46\n", ""},
        {"locked columns are passed over, the hidden one is not counted", 1, 1, 1, 1, "x\ty\t5\t6\n", true,
         "5 6 16\n24 25 26\n34 35 36\n44 45 46\n", ""},
        {"a quoted value", 6, 4, 6, 4, "\"9\"", true, "14 15 16\n24 25 26\n34 35 36\n44 45 9\n", ""},
        {"one value fills the selected block", 4, 2, 5, 3, "0", true, "14 15 16\n0 0 26\n0 0 36\n44 45 46\n", ""},
        {"text that is no number refuses everything", 4, 1, 4, 1, "1\n2\nabc\n4\n", false, untouched, "1 4 3 abc"},
        {"a value beyond the range refuses everything", 4, 1, 4, 1, "1\t10000000000000\n", false, untouched,
         "1 5 1 10000000000000"},
        {"rows beyond the grid refuse everything", 4, 3, 4, 3, "1\n2\n3\n", false, untouched, "2 4 3 "},
        {"columns beyond the grid refuse everything", 6, 1, 6, 1, "1\t2\n", false, untouched, "2 6 1 "},
        {"empty cells beyond the grid are dropped", 6, 4, 6, 4, "8\t\n\n", true,
         "14 15 16\n24 25 26\n34 35 36\n44 45 8\n", ""},
        {"only locked cells: nothing takes the paste", 1, 1, 1, 1, "5\n", false, untouched, "3 1 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int r = 1; r <= 4; ++r)
            for (int col = 4; col <= 6; ++col)
                grid->setValue(col, r, 10 * r + col);
        refusals.clear();
        grid->setActiveCell(c.col, c.row);
        grid->selectBlock(c.col, c.row, c.col2, c.row2);
        EXPECT_EQ(grid->pasteText(c.text), c.pasted);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(refusals, c.refusal[0] ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    }
}

// Figures as accountants and spreadsheets write them are read; what could be
// read two ways is refused rather than guessed.
TEST(PastedFigure, AccountingFormatsAreReadAndAmbiguousOnesRefused)
{
    const automation::NumberLocale was = automation::numberLocale();
    automation::setNumberLocale({".", ","});
    const struct {
        const char* text;
        std::optional<std::string> figure;
    } cases[] = {
        {"1234.5", "1234.5"},
        {" -12 ", "-12"},
        {"", ""},
        {"(500.00)", "-500.00"},
        {"( 1,234.50 )", "-1234.50"},
        {"$1,234.50", "1234.50"},
        {"-$75", "-75"},
        {"$-75", "-75"},
        {"($75.10)", "-75.10"},
        {"\u00A5 2,000", "2000"},
        {"2,000.00 \u20AC", "2000.00"},
        {"US$9.99", "9.99"},
        {"1 234 567.80", "1234567.80"},
        {"1\u00A0234.5", "1234.5"},
        {"1,234,567", "1234567"},
        {".5", "0.5"},
        {"12,5", std::nullopt},
        {"1.234", std::nullopt},
        {"1,23,456", std::nullopt},
        {"1234,567", std::nullopt},
        {"1,234 567", std::nullopt},
        {"(-500)", std::nullopt},
        {"(500", std::nullopt},
        {"500-", std::nullopt},
        {"1E+3", std::nullopt},
        {"abc", std::nullopt},
        {"$", std::nullopt},
        {"--5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readPastedFigure(c.text), c.figure) << c.text;

    // Where the comma is the decimal point, it is the point of a pasted figure too.
    automation::setNumberLocale({",", "."});
    EXPECT_EQ(readPastedFigure("(1.234,50)"), std::optional<std::string>("-1234,50"));
    EXPECT_EQ(readPastedFigure("12.5"), std::nullopt);
    automation::setNumberLocale(was);
}

TEST_F(GridBlocks, APastedAccountingFigureIsEnteredAsItsNumber)
{
    grid->setActiveCell(4, 1);
    grid->selectBlock(4, 1, 4, 1);
    EXPECT_TRUE(grid->pasteText("(500.00)\t$1,234.50\n"));
    EXPECT_EQ(grid->value(4, 1), "-500");
    EXPECT_EQ(grid->value(5, 1), "1234.5");
    EXPECT_FALSE(grid->pasteText("7\t12,5\n"));
    EXPECT_EQ(refusals, std::vector<std::string>{"1 5 1 12,5"});
    EXPECT_EQ(grid->value(4, 1), "-500") << "nothing of a refused paste is entered";
}

TEST_F(GridBlocks, APasteEntersEachCellAsTypedAndEndsOnTheFirstWithTheBlockSelected)
{
    grid->setActiveCell(5, 1);
    grid->setValue(5, 2, 7);
    log.take();
    ASSERT_TRUE(grid->pasteText("1\t2\n7\t3\n"));
    EXPECT_EQ(gridEvents(log.take()), (Lines{
                                          "vaSp1.EditMode 5 1 enter",
                                          "vaSp1.EditMode 5 1 leave changed",
                                          "vaSp1.Change 5 1",
                                          "vaSp1.LeaveCell 5 1 -> 6 1",
                                          "vaSp1.EditMode 6 1 enter",
                                          "vaSp1.EditMode 6 1 leave changed",
                                          "vaSp1.Change 6 1",
                                          "vaSp1.LeaveCell 6 1 -> 5 2",
                                          "vaSp1.EditMode 5 2 enter",
                                          "vaSp1.EditMode 5 2 leave",  // held 7 already
                                          "vaSp1.LeaveCell 5 2 -> 6 2",
                                          "vaSp1.EditMode 6 2 enter",
                                          "vaSp1.EditMode 6 2 leave changed",
                                          "vaSp1.Change 6 2",
                                          "vaSp1.LeaveCell 6 2 -> 5 1",
                                      }));
    EXPECT_EQ(grid->activeCol(), 5);
    EXPECT_EQ(grid->activeRow(), 1);
    EXPECT_EQ(grid->selBlockCol2(), 6);
    EXPECT_EQ(grid->selBlockRow2(), 2);
    EXPECT_FALSE(grid->isEditing());
}

TEST_F(GridBlocks, KeysPasteClearFillUndoAndRedoButNotWhileEditing)
{
    // Ctrl+V pastes the clipboard; while a cell is edited it belongs to the editor.
    tk.setClipboardText("1\n2\n3\n4\n");
    grid->setActiveCell(4, 1);
    grid->pressKey(key::F2);
    grid->pressKey(key::A + ('V' - 'A'), shift::Ctrl);
    EXPECT_EQ(grid->value(4, 2), "24");
    grid->pressKey(key::Escape);
    grid->pressKey(key::A + ('V' - 'A'), shift::Ctrl);
    EXPECT_EQ(entries(), "1 15 16\n2 25 26\n3 35 36\n4 45 46\n");

    // Delete clears the selected cells that take entries.
    grid->setActiveCell(4, 1);
    grid->pressKey(key::Right, shift::Shift);
    grid->pressKey(key::Delete);
    EXPECT_EQ(entries(), "  16\n2 25 26\n3 35 36\n4 45 46\n");

    // Ctrl+D fills from the first selected row down.
    grid->setActiveCell(5, 2);
    grid->pressKey(key::Down, shift::Shift);
    grid->pressKey(key::Down, shift::Shift);
    grid->pressKey(key::A + ('D' - 'A'), shift::Ctrl);
    EXPECT_EQ(entries(), "  16\n2 25 26\n3 25 36\n4 25 46\n");
    // One row selected: from the row above.
    grid->setActiveCell(6, 2);
    grid->pressKey(key::A + ('D' - 'A'), shift::Ctrl);
    EXPECT_EQ(grid->value(6, 2), "16");

    // Each was one step.
    const char* steps[] = {
        "  16\n2 25 26\n3 25 36\n4 25 46\n",
        "  16\n2 25 26\n3 35 36\n4 45 46\n",
        "1 15 16\n2 25 26\n3 35 36\n4 45 46\n",
        "14 15 16\n24 25 26\n34 35 36\n44 45 46\n",
    };
    for (const char* before : steps) {
        grid->pressKey(key::A + ('Z' - 'A'), shift::Ctrl);
        EXPECT_EQ(entries(), before);
    }
    EXPECT_FALSE(grid->canUndo());
    grid->pressKey(key::A + ('Y' - 'A'), shift::Ctrl);
    grid->pressKey(key::A + ('Z' - 'A'), shift::Ctrl | shift::Shift);
    EXPECT_EQ(entries(), steps[1]);
}

TEST_F(GridBlocks, AnUndoStepHoldsAPersonsEditAndWhatTheOwnerDidAboutIt)
{
    // The owner doubles every typed figure into column 6 when its cell is left.
    grid->onLeaveCell.connect([this](int col, int row, int, int, bool&) {
        if (col == 5)
            grid->setValue(6, row, 2 * grid->number(5, row).value_or(0));
    });
    std::vector<std::string> restored;
    grid->onUndoRedo.connect([&](bool redo, bool active) {
        restored.push_back(std::string(redo ? "redo" : "undo") + (active ? " active" : ""));
    });
    grid->openUndoStep();  // code's own step: a compile
    grid->setValue(4, 4, 1);
    ASSERT_TRUE(grid->typeIntoCell(5, 1, "100", Confirm::leaveTo(5, 2)));
    ASSERT_TRUE(grid->typeIntoCell(5, 2, "7", Confirm::Enter));
    EXPECT_EQ(entries(), "14 100 200\n24 7 26\n34 35 36\n1 45 46\n");

    EXPECT_TRUE(grid->undo());  // 7, its cell not left yet
    EXPECT_EQ(entries(), "14 100 200\n24 25 26\n34 35 36\n1 45 46\n");
    EXPECT_TRUE(grid->undo());  // 100 and its double
    EXPECT_EQ(entries(), "14 15 16\n24 25 26\n34 35 36\n1 45 46\n");
    EXPECT_TRUE(grid->undo());  // the compile
    EXPECT_EQ(entries(), "14 15 16\n24 25 26\n34 35 36\n44 45 46\n");
    EXPECT_FALSE(grid->undo());
    EXPECT_TRUE(grid->redo());
    EXPECT_TRUE(grid->redo());
    EXPECT_EQ(entries(), "14 100 200\n24 25 26\n34 35 36\n1 45 46\n");
    EXPECT_EQ(restored, (std::vector<std::string>{"undo active", "undo", "undo", "redo", "redo"}));

    // A new edit drops what could be redone; clearUndo forgets every step.
    ASSERT_TRUE(grid->typeIntoCell(4, 2, "5", Confirm::Enter));
    EXPECT_FALSE(grid->canRedo());
    grid->clearUndo();
    grid->setValue(4, 3, 0);  // a reload: not recorded
    EXPECT_FALSE(grid->canUndo());
    EXPECT_FALSE(grid->undo());
}

TEST_F(GridBlocks, EnterMovesDownWhenAsked)
{
    grid->setEnterMovesDown(true);
    ASSERT_TRUE(grid->typeIntoCell(4, 3, "1", Confirm::Enter));
    EXPECT_EQ(grid->activeRow(), 4);
    log.take();
    ASSERT_TRUE(grid->typeIntoCell(4, 4, "2", Confirm::Enter));
    EXPECT_EQ(grid->activeRow(), 4) << "the last row stays";
    EXPECT_EQ(gridEvents(log.take()),
              (Lines{"vaSp1.EditMode 4 4 enter", "vaSp1.EditMode 4 4 leave changed", "vaSp1.Change 4 4"}));
    grid->setActiveCell(4, 1);
    log.take();
    grid->pressKey(key::Return);
    EXPECT_EQ(gridEvents(log.take()), (Lines{"vaSp1.LeaveCell 4 1 -> 4 2"}));
}

// The totals line stands under the data rows without being one of them: code
// puts its numbers, shown in the format of its column; a click selects it,
// Ctrl+C copies it as one line, and nothing a person does enters it.
TEST_F(GridBlocks, TheTotalsLineIsShownCopiedAndNeverEntered)
{
    grid->setTotalsLine(true, "Total");
    EXPECT_EQ(grid->maxRows(), 4) << "the line is no data row";
    EXPECT_EQ(grid->totalsRow(), 5);
    grid->setTotal(4, 1234567.5);
    grid->setTotal(5, -0.004);
    grid->setTotal(6, 2.345);
    EXPECT_EQ(grid->totalText(4), "1,234,567.50");
    EXPECT_EQ(grid->totalText(5), "0.00") << "rounded to the column's decimals";
    EXPECT_EQ(grid->totalValue(6), "2.35");
    EXPECT_EQ(grid->totalText(1), "") << "a column without a total";
    EXPECT_THROW(grid->setTotal(7, 1.0), automation::Error);

    // A click on a total selects it; Shift extends the selection; the label
    // selects the whole line. The hidden column is not copied.
    grid->clickTotals(2);
    grid->clickTotals(4, shift::Shift);
    EXPECT_TRUE(grid->totalsSelected());
    EXPECT_EQ(grid->totalsSelCol(), 2);
    EXPECT_EQ(grid->totalsSelCol2(), 4);
    grid->pressKey(key::A + ('C' - 'A'), shift::Ctrl);
    EXPECT_EQ(tk.clipboardText(), "\t1234567.5\n");
    grid->clickTotals(0);
    EXPECT_EQ(grid->copyText(), "\t\t1234567.5\t0\t2.35\n");

    // Keys that enter cells leave the totals and the data rows alone.
    const std::string before = entries();
    tk.setClipboardText("9");
    for (const auto& [keyCode, shiftState] : std::vector<std::pair<int, int>>{
             {key::A + ('V' - 'A'), shift::Ctrl}, {key::Delete, 0}, {key::A + ('D' - 'A'), shift::Ctrl},
             {key::Insert, shift::Shift}}) {
        grid->pressKey(keyCode, shiftState);
        EXPECT_EQ(entries(), before) << keyCode;
        EXPECT_EQ(grid->totalValue(4), "1234567.5") << keyCode;
    }

    // A click on a data cell, or a key that moves, selects in the rows again.
    grid->click(5, 2);
    EXPECT_FALSE(grid->totalsSelected());
    EXPECT_EQ(grid->copyText(), "25\n");
    grid->clickTotals(5);
    grid->pressKey(key::Down);
    EXPECT_FALSE(grid->totalsSelected());
    EXPECT_EQ(grid->activeRow(), 3);

    // Rows and columns may change under it; the line goes with setTotalsLine(false).
    grid->setMaxRows(2);
    EXPECT_EQ(grid->totalsRow(), 3);
    EXPECT_EQ(grid->totalValue(4), "1234567.5");
    grid->setTotalsLine(false);
    EXPECT_FALSE(grid->hasTotals());
    EXPECT_EQ(grid->totalText(4), "");
}

}  // namespace
}  // namespace forms::test
