#pragma once

// The spreadsheet grid.
//
// Coordinates: columns 1 .. maxCols() and rows 1 .. maxRows() hold data; row 0
// is the column-header row and column 0 the row-number column. Header cells
// show their text when one is set, else the column's letters ("A", "B", …
// "AA") and the row's number.
//
// Cell types: text, or a floating-point number with a minimum, a maximum,
// decimal places and thousands separators. A number cell holds a number
// rounded to its decimal places, or nothing. Its displayed text is formatted
// ("1,234.50"; decimal point and separator of the user's number format); its
// value is the unformatted number in the general format ("1234.5"). A text
// that is no number, or a number outside the range, cannot be put into a
// number cell, by a person or by code: the cell keeps what it held.
//
// Styles (type, lock, back colour, alignment) are set for a cell, a whole
// column or the whole grid; a cell takes its own setting, else its column's,
// else the grid's. Setting a style for a column or the whole grid drops the
// more particular settings of that style below it, so that the last setting
// holds everywhere it was applied.
//
// Sizes are in the grid's own units: column widths in character widths of
// TwipsPerColumnUnit twips, row heights in units of TwipsPerRowUnit twips. A
// column of width 0 is hidden.
//
// A person can enter a cell when the grid is in normal operation mode, the
// cell is a data cell, not locked, and its column is not hidden.
//
// Events (a person's actions; code that sets cells, styles or the active
// cell raises nothing, except that ending an edit by code raises what
// ending it by a person raises):
//   click(col, row) on a data cell:
//       [LostFocus of the focused control, GotFocus] [an edit in progress ends:
//       EditMode(leave), Change] [another cell was active: LeaveCell(col, row of the
//       old cell, new col, new row, cancel); unless cancelled the active cell moves and
//       the selection becomes that row] Click(col, row)
//   click on a column header (row 0): [focus] [edit ends] Click(col, 0)
//   click on a row number (col 0): as a data cell in the active column, with Click(0, row)
//   doubleClick(col, row): the events of click(col, row), DblClick(col, row), then when
//       the cell can be entered EditMode(col, row, enter, false)
//   rightClick(col, row, x, y): RightClick(0, col, row, x, y); nothing else
//   a character typed with the focus on a cell that can be entered:
//       KeyDown, KeyPress, [not editing yet: EditMode(enter, false); the
//       character replaces the cell's text in the editor; else it is added], KeyUp
//   Backspace when not editing starts an empty edit; F2 starts an edit of the
//       cell's value.
//   keys the grid acts on itself before raising its KeyDown (after the
//   window's preview KeyDown):
//       Enter: [editing: EditMode(leave, changed), Change when changed]
//           [enterMovesDown on and not on the last row: LeaveCell(old, the cell
//           below, cancel); move unless cancelled] KeyDown KeyUp
//       Escape while editing: EditMode(leave, false) KeyDown KeyUp
//       Tab / Shift+Tab (processTab on), arrows, PageUp, PageDown, Home, End:
//           [edit ends as Enter] [LeaveCell(old, new, cancel); move unless
//           cancelled] KeyDown KeyUp. Tab moves to the next shown column,
//           then to the first one of the next row; arrows stop at the edges
//           (no LeaveCell there); Shift with an arrow extends the selected
//           block of cells.
//   keys the grid acts on after its KeyDown (not while editing; a KeyDown
//   handler that sets the key code to 0 keeps them from the grid):
//       Ctrl+C, Ctrl+Insert: the selected block goes to the clipboard (copyText)
//       Ctrl+V, Shift+Insert: the clipboard's text is pasted (pasteText)
//       Delete: the selected cells are cleared (clearSelection)
//       Ctrl+D: the selected block is filled down (fillDown)
//       Ctrl+Z: undo; Ctrl+Y, Ctrl+Shift+Z: redo
//   A paste, a clearing and a fill enter each cell the way a person types
//   into it and confirms with a click on the next: for each cell in turn
//   [LeaveCell(active, the cell)] EditMode(enter, false) EditMode(leave,
//   changed) [Change]; in the end LeaveCell(the last cell, the first) makes
//   the first cell of the block active again and the block stays selected.
//   Cells that cannot be entered are passed over.
//   focus leaving the grid while editing: EditMode(leave, changed), [Change],
//       LostFocus
// EditMode's change-made argument is true when the edit changed the cell;
// Change follows it then. A refused entry (no number, out of range) ends
// the edit with change-made false and leaves the cell as it was; EntryRefused
// (col, row, the refused text) follows that EditMode, so that the owner can
// tell the person why the entry did not take.
//
// While redraw is off the grid holds back its change notifications and
// sends one Everything when redraw is switched on again.
//
// Undo: every change of cell contents made by a person (an edit that
// changed its cell, a paste, a clearing, a fill) opens an undo step, and
// whatever the owner or code changes in the cells afterwards joins that step
// until the next one opens (so the reactions of an owner to an edit are
// undone with it). Code opens a step of its own with openUndoStep and
// forgets every step with clearUndo, which leaves changes unrecorded until
// the next step opens. Undo and redo put the cells back by code and raise
// UndoRedo(redo, whether the active cell was among them).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Control.h"

namespace forms {

enum class CellKind : std::uint8_t { Text = 0, Float = 1 };

struct CellType {
    CellKind kind = CellKind::Text;
    double min = 0;
    double max = 0;
    int decimals = 0;
    bool thousands = false;

    static CellType text() { return {}; }
    static CellType number(double min, double max, int decimals, bool thousands)
    {
        return CellType{CellKind::Float, min, max, decimals, thousands};
    }
    bool operator==(const CellType&) const = default;
};

enum class OperationMode : std::uint8_t { Normal = 0, ReadOnly = 1 };

// The cells a style applies to: one cell, one whole column, or all cells.
struct Cells {
    int col = -1;
    int row = -1;

    static Cells all() { return {-1, -1}; }
    static Cells column(int col) { return {col, -1}; }
    static Cells cell(int col, int row) { return {col, row}; }
    // Every cell of one row (set cell by cell).
    static Cells wholeRow(int row) { return {-1, row}; }
};

// How a person confirms what was typed into a cell: Enter (the cell stays
// active, or the next row becomes active where Enter moves down), Tab (to
// the next cell), or a click on another cell.
struct Confirm {
    enum class Kind : std::uint8_t { Enter, Tab, LeaveTo };
    Kind kind = Kind::Enter;
    int col = 0;
    int row = 0;

    static const Confirm Enter;
    static const Confirm Tab;
    static Confirm leaveTo(int col, int row) { return Confirm{Kind::LeaveTo, col, row}; }
};
inline const Confirm Confirm::Enter{Confirm::Kind::Enter, 0, 0};
inline const Confirm Confirm::Tab{Confirm::Kind::Tab, 0, 0};

// Reads a figure pasted into a number cell as accountants and spreadsheets
// write it: "(500.00)" for -500, a currency sign before or after the digits,
// blanks around it, and digits grouped in threes by the user's thousands
// separator or by blanks ("1,234.50", "1 234.50"). Answers the figure in the
// user's number format without grouping ("-500.00", "1234.50"), "" for a
// blank text, and nothing for a text that is no figure or that could be read
// two ways ("12,5", "1.234": groups of other sizes, more than two decimals).
std::optional<std::string> readPastedFigure(std::string_view text);
// A number with fixed decimals, the user's decimal point and, when asked,
// thousands separators, as a number cell shows it: "-1,234.50".
std::string formatFixed(double v, int decimals, bool thousands);

class Grid final : public Bound<Grid, Control> {
public:
    static constexpr std::string_view className = "Grid";
    static void describe(automation::Members<Grid>& m);

    // A column unit holds about one and a half digits of a 9-point font, so
    // that a column of 9 units shows an amount such as "1,234,567.89" whole.
    static constexpr int TwipsPerColumnUnit = 150;
    static constexpr int TwipsPerRowUnit = 30;
    static constexpr double DefaultColWidth = 9.0;
    static constexpr double DefaultRowHeight = 10.0;

    // EditMode's mode argument.
    static constexpr int EditLeave = 0;
    static constexpr int EditEnter = 1;

    explicit Grid(std::string name);

    // ---- size ----
    int maxCols() const { return m_cols; }
    void setMaxCols(int n);
    int maxRows() const { return m_rows; }
    void setMaxRows(int n);

    // ---- content ----
    // Displayed text (formatted number; header text). Empty outside the grid.
    std::string text(int col, int row) const;
    // Unformatted value: a number in the general format, or the text of a text cell.
    std::string value(int col, int row) const;
    // The number a cell holds; nothing for an empty cell or a text that is no number.
    std::optional<double> number(int col, int row) const;
    // Puts a text into a cell (header cells take any text). For a number
    // cell the text is read as a person's entry, in the user's number format
    // (thousands separators allowed, blank = empty); false when it is refused
    // and the cell kept its content. Code that holds a number passes it to
    // setValue instead, which does not depend on the number format. A cell
    // outside the grid raises 380.
    bool setText(int col, int row, std::string_view text);
    // Puts a number into a cell; false when refused (out of a number cell's range).
    bool setValue(int col, int row, double v);

    // ---- styles ----
    void setCellType(Cells cells, const CellType& type);
    CellType cellType(int col, int row) const;
    void setLocked(Cells cells, bool locked);
    bool locked(int col, int row) const;
    void setBackColor(Cells cells, Color color);
    Color backColor(int col, int row) const;
    void setAlignment(Cells cells, Alignment alignment);
    Alignment alignment(int col, int row) const;

    // ---- sizes ----
    double colWidth(int col) const;
    // col -1: every column, the row-number column included.
    void setColWidth(int col, double width);
    double rowHeight(int row) const;
    // row -1: every row, the header row included, and rows added later.
    void setRowHeight(int row, double height);
    bool columnHidden(int col) const { return colWidth(col) <= 0; }
    static double twipsToColWidth(int twips) { return static_cast<double>(twips) / TwipsPerColumnUnit; }
    static int colWidthToTwips(double width);
    static int rowHeightToTwips(double height);

    // ---- modes ----
    OperationMode operationMode() const { return m_mode; }
    void setOperationMode(OperationMode mode);
    bool redraw() const { return m_redraw; }
    void setRedraw(bool on);
    // Tab moves between cells (on) or to the next control (off).
    bool processTab() const { return m_processTab; }
    void setProcessTab(bool on);
    // Enter, besides confirming an edit, moves to the next row (off: the
    // cell stays active).
    bool enterMovesDown() const { return m_enterMovesDown; }
    void setEnterMovesDown(bool on) { m_enterMovesDown = on; }

    // ---- active cell and selection ----
    // The active cell is always a data address (at least 1, 1); it names a
    // row beyond maxRows() only while the grid has no rows.
    int activeCol() const { return m_activeCol; }
    int activeRow() const { return m_activeRow; }
    // By code: no LeaveCell; an edit in progress ends first (its events).
    // The selection becomes the new active row.
    void setActiveCell(int col, int row);
    // First and last selected row.
    int selBlockRow() const { return m_selFirst; }
    int selBlockRow2() const { return m_selLast; }
    // First and last selected column: the selection is a block of cells
    // that holds the active cell.
    int selBlockCol() const { return m_selColFirst; }
    int selBlockCol2() const { return m_selColLast; }
    // Selects whole rows in the active column.
    void selectRows(int first, int last);
    void selectBlock(int col, int row, int col2, int row2);
    bool canEnter(int col, int row) const;
    // The column the grid is scrolled to: the first one shown at its left,
    // beside the row numbers, which stay in view.
    int leftCol() const { return m_leftCol; }
    void setLeftCol(int col);
    // The active row shows marked as a whole, also while another control
    // has the focus: for a grid whose active row chooses what another
    // control shows.
    bool marksActiveRow() const { return m_marksActiveRow; }
    void setMarksActiveRow(bool on);

    // ---- editing ----
    bool isEditing() const { return m_editing; }
    // The text in the cell editor while editing.
    const std::string& editText() const { return m_editText; }
    // Edit mode by code: on begins an edit of the active cell with its value
    // when it can be entered (EditMode enter), off ends the edit as Enter does.
    void setEditMode(bool on);

    // ---- rows ----
    // Deletes count rows from row on: the rows below move up and the row
    // count drops by count. The active row and the selection keep naming the
    // same place (clipped to the rows left, at least row 1).
    void deleteRows(int row, int count = 1);

    // ---- a person's actions ----
    using Control::click;
    void click(int col, int row, int shiftState = 0);
    void doubleClick(int col, int row);
    // The rest of doubleClick(col, row) after its click, for a toolkit
    // binding whose window system reports the first press of a double click
    // as a click of its own (already passed to click()): DblClick, then the
    // edit when the cell can be entered.
    void completeDoubleClick(int col, int row);
    void rightClick(int col, int row, int x = 0, int y = 0);
    // Clicks the cell unless it is active with the focus, types text (an
    // empty text clears the cell with Backspace) and confirms. True when the
    // cell took the typed entry; false when it could not be entered, a
    // LeaveCell handler kept the focus elsewhere, or the entry was refused.
    bool typeIntoCell(int col, int row, std::string_view text, Confirm confirm = Confirm::Enter);

    // For a toolkit binding whose own editor held the text: begins an edit
    // of the active cell with initialText in the editor (EditMode enter);
    // false when it cannot be entered.
    bool beginEdit(std::string_view initialText);
    // Replaces the editor's text while editing.
    void setEditText(std::string_view text);
    // Ends the edit keeping editText(): EditMode(leave, changed), Change when
    // changed; false when the entry was refused or nothing was being edited.
    bool commitEdit();
    // Ends the edit dropping it: EditMode(leave, false).
    void cancelEdit();

    // ---- blocks of cells and the clipboard ----
    // The selected block as text for the clipboard: the unformatted values
    // of its shown columns, cells parted by tabs and rows ended by line
    // breaks, as spreadsheets exchange them.
    std::string copyText() const;
    // Pastes such a text from the first cell of the selected block on: the
    // columns of the text go to the shown columns from there, its rows to
    // the rows. A single value fills the whole selected block. Every cell
    // that can be entered is entered as typed (see the events above);
    // cells that cannot are passed over. Nothing is pasted, and PasteRefused
    // tells why, when a value that would go into a cell is refused by it,
    // when a value falls outside the grid, or when no cell could take one.
    // False then.
    bool pasteText(std::string_view text);
    // The selected cells that can be entered and hold something become
    // empty, as typed.
    void clearSelection();
    // Every column of the selected block takes the value of its first
    // selected row in the rows below it (one row selected: that of the row
    // above), as typed.
    void fillDown();

    // ---- the totals line ----
    // A line under the data rows and outside them (maxRows() does not count
    // it, and nothing of editing, pasting, filling or undo reaches it): its
    // label stands in the row-number column, and each of its cells holds a
    // number that code puts there, shown in the number format of its
    // column's first row. It scrolls with the columns. A person's click on it
    // selects its cells (on its label: all of them), Ctrl+C then copies the
    // shown ones as one line of tab-separated values; a click on a data cell,
    // or moving the active cell, selects in the data rows again.
    bool hasTotals() const { return m_totals; }
    void setTotalsLine(bool on, std::string label = {}, Color back = Color{255, 255, 255});
    const std::string& totalsLabel() const { return m_totalsLabel; }
    Color totalsBackColor() const { return m_totalsBack; }
    // The row a toolkit binding shows the line in: maxRows() + 1.
    int totalsRow() const { return m_rows + 1; }
    void setTotal(int col, std::optional<double> v);
    std::optional<double> total(int col) const;
    std::string totalText(int col) const;   // formatted ("120,000.00"); "" for none
    std::string totalValue(int col) const;  // unformatted ("120000")
    bool totalsSelected() const { return m_totalsSelected; }
    int totalsSelCol() const { return m_totalsSelFirst; }
    int totalsSelCol2() const { return m_totalsSelLast; }
    void selectTotals(int col, int col2);
    // A person's click on the totals line: column 0 is its label.
    void clickTotals(int col, int shiftState = 0);

    // ---- undo ----
    bool canUndo() const;
    bool canRedo() const { return !m_redo.empty(); }
    bool undo();
    bool redo();
    void openUndoStep();
    void clearUndo();

    // PasteRefused's kind.
    static constexpr int PasteNotTaken = 1;    // col, row: the cell refused the text
    static constexpr int PasteDoesNotFit = 2;  // col, row: the first cell of the block
    static constexpr int PasteNoCell = 3;      // col, row: the first cell of the block

    // ---- events ----
    Signal<int, int> onChange;                      // col, row
    Signal<int, int, int, bool> onEditMode;         // col, row, mode, change made
    Signal<int, int, int, int, bool&> onLeaveCell;  // col, row, new col, new row, cancel
    Signal<int, int> onClick;                       // col, row
    Signal<int, int> onDblClick;
    Signal<int, int, int, int, int> onRightClick;       // kind (0: a click), col, row, x, y
    Signal<int, int, std::string> onEntryRefused;       // col, row, the refused text
    Signal<int, int, int, std::string> onPasteRefused;  // kind, col, row, the refused text
    Signal<bool, bool> onUndoRedo;                      // redo, the active cell was restored

protected:
    bool wantsKey(int keyCode, int shiftState) const override;
    bool actsBeforeKeyDown(int keyCode, int shiftState) const override;
    void keyDownAction(int keyCode, int shiftState) override;
    void characterAction(int ch) override;
    void focusLeaving() override;

private:
    struct Style {
        std::optional<CellType> type;
        std::optional<bool> locked;
        std::optional<Color> back;
        std::optional<Alignment> align;
    };
    struct Cell {
        std::string content;  // number cells: the unformatted number or ""
        Style style;
    };

    struct CellEdit {
        int col;
        int row;
        std::string before;
        std::string after;
    };
    using UndoStep = std::vector<CellEdit>;

    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col <= m_cols && row <= m_rows; }
    void checkInside(int col, int row) const;
    Cell& cell(int col, int row) { return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    const Cell& cell(int col, int row) const
    {
        return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    }
    template <class F>
    void applyStyle(Cells cells, F set);
    void normaliseContents(Cells cells);
    // The content a number or text cell takes for text; nothing when refused.
    std::optional<std::string> contentFor(int col, int row, std::string_view text) const;
    void resize(int cols, int rows);
    void gridNotify(Property p, int col = -1, int row = -1) const;
    std::string defaultHeader(int col, int row) const;
    // Changes a cell's content, with its notification and its undo record.
    void store(int col, int row, std::string content);
    bool restore(std::vector<UndoStep>& from, std::vector<UndoStep>& to, bool redo);
    // The shown columns of the selected block, and the selected rows.
    std::vector<int> selectedShownCols() const;
    // Enters each (col, row, text) as typed and ends on the first cell.
    void enterCells(const std::vector<CellEdit>& cells, int firstCol, int firstRow, int lastCol, int lastRow);

    // Ends an edit: keep (commit) or drop it; answers whether the entry was accepted.
    bool finishEdit(bool keep);
    bool startEdit(std::string text);
    // Moves the active cell as a person does, with LeaveCell; false when cancelled.
    bool moveActive(int col, int row, bool extend);
    int nextShownCol(int col, int step) const;

    int m_cols = 0;
    int m_rows = 0;
    std::vector<std::vector<Cell>> m_cells;  // [row][col], 0 .. m_rows, 0 .. m_cols
    std::vector<Style> m_colStyles;          // 0 .. m_cols
    Style m_gridStyle;
    std::vector<double> m_colWidths;   // 0 .. m_cols
    std::vector<double> m_rowHeights;  // 0 .. m_rows
    double m_newRowHeight = DefaultRowHeight;
    OperationMode m_mode = OperationMode::Normal;
    bool m_redraw = true;
    mutable bool m_heldBack = false;
    bool m_processTab = true;
    int m_activeCol = 1;
    int m_activeRow = 1;
    int m_selFirst = 1;
    int m_selLast = 1;
    int m_selAnchor = 1;
    int m_selColFirst = 1;
    int m_selColLast = 1;
    int m_selColAnchor = 1;
    bool m_enterMovesDown = false;
    bool m_marksActiveRow = false;
    int m_leftCol = 1;
    std::vector<UndoStep> m_undo;
    std::vector<UndoStep> m_redo;
    bool m_recording = false;
    // Set while a block of cells is entered: their edits make one step.
    bool m_enteringBlock = false;
    bool m_editing = false;
    bool m_lastAccepted = false;
    std::string m_editText;
    double m_newColWidth = DefaultColWidth;
    bool m_totals = false;
    std::string m_totalsLabel;
    Color m_totalsBack{255, 255, 255};
    std::vector<std::optional<double>> m_totalValues;  // 0 .. m_cols
    bool m_totalsSelected = false;
    int m_totalsSelFirst = 1;
    int m_totalsSelLast = 1;
    int m_totalsSelAnchor = 1;
    // Back to the data rows: a selection of the totals ends.
    void leaveTotals();
};

}  // namespace forms
