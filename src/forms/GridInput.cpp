// The grid's part of a person's input: clicks, typing into cells and keys.

#include "forms/Grid.h"

#include <algorithm>

#include "forms/Keys.h"
#include "forms/Text.h"
#include "forms/Toolkit.h"
#include "forms/Window.h"

namespace forms {

// ---- a person's actions ----

bool Grid::moveActive(int col, int row, bool extend)
{
    // Leaving the cell commits any edit first. A handler of onLeaveCell may cancel, in which case
    // nothing moves and false is returned, though the edit stays committed.
    if (col != m_activeCol || row != m_activeRow) {
        const auto hold = weak_from_this().lock();
        if (m_editing)
            finishEdit(true);
        bool cancel = false;
        onLeaveCell.emit(m_activeCol, m_activeRow, col, row, cancel);
        if (cancel)
            return false;
        m_activeCol = col;
        m_activeRow = row;
        gridNotify(Property::ActiveCell);
    }
    leaveTotals();
    // Extending spans from the anchor to the new cell: anchor row 5 moved to row 2 selects rows
    // 2..5. Otherwise the cell becomes both the selection and the new anchor.
    if (extend) {
        m_selFirst = std::min(m_selAnchor, row);
        m_selLast = std::max(m_selAnchor, row);
        m_selColFirst = std::min(m_selColAnchor, col);
        m_selColLast = std::max(m_selColAnchor, col);
    } else {
        m_selFirst = m_selLast = m_selAnchor = row;
        m_selColFirst = m_selColLast = m_selColAnchor = col;
    }
    gridNotify(Property::SelectedRows);
    return true;
}

void Grid::click(int col, int row, int shiftState)
{
    // Clicks outside the grid, on a hidden column, or on a hidden or unusable grid are ignored.
    if (!isShown() || !isUsable() || !inside(col, row) || (col > 0 && columnHidden(col)))
        return;
    const auto hold = weak_from_this().lock();
    const auto holdWindow = window()->weak_from_this().lock();
    // Taking focus can run handlers that hide the grid, so the click stops if it is no longer
    // shown.
    if (!hasFocus()) {
        setFocus();
        if (!isShown())
            return;
    }
    if (row == 0) {
        if (m_editing)
            finishEdit(true);
    } else {
        // Column 0 keeps the active column and only changes the row; Shift extends the selection.
        moveActive(col == 0 ? m_activeCol : col, row, (shiftState & shift::Shift) != 0);
    }
    if (isShown())
        onClick.emit(col, row);
}

void Grid::doubleClick(int col, int row)
{
    if (!isShown() || !isUsable() || !inside(col, row) || (col > 0 && columnHidden(col)))
        return;
    const auto hold = weak_from_this().lock();
    click(col, row);
    completeDoubleClick(col, row);
}

void Grid::completeDoubleClick(int col, int row)
{
    if (!isShown() || !isUsable() || !inside(col, row) || (col > 0 && columnHidden(col)))
        return;
    const auto hold = weak_from_this().lock();
    onDblClick.emit(col, row);
    // An edit starts only if the handlers left the grid shown, started no edit of their own, and
    // the click actually made this cell active.
    if (isShown() && !m_editing && col == m_activeCol && row == m_activeRow && canEnter(col, row))
        startEdit(value(col, row));
}

void Grid::rightClick(int col, int row, int x, int y)
{
    if (!isShown() || !isUsable() || !inside(col, row))
        return;
    const auto hold = weak_from_this().lock();
    onRightClick.emit(0, col, row, x, y);
}

// Acts as a person would: clicks into the cell unless it already has focus there, types the text
// (or Backspace for empty text), then confirms. Returns false when the cell is still being edited
// afterwards.
bool Grid::typeIntoCell(int col, int row, std::string_view text, Confirm confirm)
{
    if (!isShown() || !isUsable())
        return false;
    const auto hold = weak_from_this().lock();
    const auto holdWindow = window()->weak_from_this().lock();
    if (!(hasFocus() && col == m_activeCol && row == m_activeRow)) {
        click(col, row);
        if (!hasFocus() || col != m_activeCol || row != m_activeRow)
            return false;
    }
    const bool enterable = canEnter(col, row);
    // Cleared first so that only an acceptance during this call makes the result true.
    m_lastAccepted = false;
    if (text.empty())
        pressKey(key::Back);
    else
        typeText(text);
    switch (confirm.kind) {
    case Confirm::Kind::Enter:
        if (hasFocus())
            pressKey(key::Return);
        break;
    case Confirm::Kind::Tab:
        if (hasFocus())
            pressKey(key::Tab);
        break;
    case Confirm::Kind::LeaveTo:
        click(confirm.col, confirm.row);
        break;
    }
    if (m_editing && m_activeCol == col && m_activeRow == row)
        return false;
    return enterable && m_lastAccepted;
}

// Returns 0 when no shown column lies that way. Starting from 0 or m_cols + 1 searches from either
// end; with column 2 hidden, nextShownCol(3, -1) gives 1.
int Grid::nextShownCol(int col, int step) const
{
    for (int c = col + step; c >= 1 && c <= m_cols; c += step)
        if (!columnHidden(c))
            return c;
    return 0;
}

bool Grid::wantsKey(int keyCode, int /*shiftState*/) const
{
    // Tab is wanted only when m_processTab is set, and Escape only while a cell is being edited.
    switch (keyCode) {
    case key::Tab:
        return m_processTab;
    case key::Return:
        return true;
    case key::Escape:
        return m_editing;
    default:
        return false;
    }
}

bool Grid::actsBeforeKeyDown(int keyCode, int /*shiftState*/) const
{
    switch (keyCode) {
    case key::Tab:
        return m_processTab;
    case key::Return:
    case key::Escape:
    case key::Left:
    case key::Right:
    case key::Up:
    case key::Down:
    case key::PageUp:
    case key::PageDown:
    case key::Home:
    case key::End:
    case key::F2:
        return true;
    default:
        return false;
    }
}

void Grid::keyDownAction(int keyCode, int shiftState)
{
    // The totals line takes no entry: with it selected only the copy acts.
    if (m_totalsSelected && shiftState == shift::Ctrl &&
        (keyCode == key::A + ('V' - 'A') || keyCode == key::A + ('D' - 'A')))
        return;
    if (m_totalsSelected && (keyCode == key::Delete || (keyCode == key::Insert && shiftState == shift::Shift)))
        return;
    const bool withShift = (shiftState & shift::Shift) != 0;
    const int rowTwips = std::max(1, rowHeightToTwips(m_newRowHeight));
    // The page is the number of new rows that fit below row 0, and at least 1. Height 3000 twips,
    // row 0 of 300 and rows of 240 give a page of 11.
    const int page = std::max(1, (height() - rowHeightToTwips(rowHeight(0))) / rowTwips);
    switch (keyCode) {
    case key::Return:
        if (m_editing)
            finishEdit(true);
        // Return commits and moves down one row, except on the last row or when Ctrl or Alt is
        // held.
        if (m_enterMovesDown && m_activeRow < m_rows && (shiftState & (shift::Ctrl | shift::Alt)) == 0)
            moveActive(m_activeCol, m_activeRow + 1, false);
        break;
    case key::Escape:
        if (m_editing)
            finishEdit(false);
        break;
    case key::Tab: {
        int col = nextShownCol(m_activeCol, withShift ? -1 : 1);
        int row = m_activeRow;
        // Past the last shown column, Tab wraps to the first shown column of the next row, and
        // Shift+Tab to the last shown column of the row before. At either end of the grid it only
        // commits the edit.
        if (col == 0) {
            row += withShift ? -1 : 1;
            col = nextShownCol(withShift ? m_cols + 1 : 0, withShift ? -1 : 1);
        }
        if (col != 0 && row >= 1 && row <= m_rows)
            moveActive(col, row, false);
        else if (m_editing)
            finishEdit(true);
        break;
    }
    case key::Left:
    case key::Right:
    case key::Home:
    case key::End: {
        if (m_editing)
            break;  // the caret moves inside the editor
        int col = 0;
        if (keyCode == key::Left)
            col = nextShownCol(m_activeCol, -1);
        else if (keyCode == key::Right)
            col = nextShownCol(m_activeCol, 1);
        else if (keyCode == key::Home)
            col = nextShownCol(0, 1);
        else
            col = nextShownCol(m_cols + 1, -1);
        if (col != 0 && m_activeRow <= m_rows)
            moveActive(col, m_activeRow, withShift && (keyCode == key::Left || keyCode == key::Right));
        break;
    }
    case key::Up:
    case key::Down:
    case key::PageUp:
    case key::PageDown: {
        const int step = keyCode == key::Up ? -1 : keyCode == key::Down ? 1 : keyCode == key::PageUp ? -page : page;
        // The row is clamped to 1..m_rows, so paging past either end stops at the first or last
        // row. Page keys never extend the selection.
        const int row = std::clamp(m_activeRow + step, 1, std::max(m_rows, 1));
        if (m_rows > 0 && row != m_activeRow)
            moveActive(m_activeCol, row, withShift && (keyCode == key::Up || keyCode == key::Down));
        break;
    }
    case key::F2:
        if (!m_editing && canEnter(m_activeCol, m_activeRow))
            startEdit(value(m_activeCol, m_activeRow));
        break;
    case key::Delete:
        if (!m_editing && shiftState == 0)
            clearSelection();
        break;
    case key::Insert:
        if (m_editing)
            break;
        if (shiftState == shift::Ctrl)
            toolkit().setClipboardText(copyText());
        else if (shiftState == shift::Shift)
            pasteText(toolkit().clipboardText());
        break;
    case key::A + ('C' - 'A'):
        if (!m_editing && shiftState == shift::Ctrl)
            toolkit().setClipboardText(copyText());
        break;
    case key::A + ('V' - 'A'):
        if (!m_editing && shiftState == shift::Ctrl)
            pasteText(toolkit().clipboardText());
        break;
    case key::A + ('D' - 'A'):
        if (!m_editing && shiftState == shift::Ctrl)
            fillDown();
        break;
    case key::A + ('Z' - 'A'):
        if (!m_editing && shiftState == shift::Ctrl)
            undo();
        else if (!m_editing && shiftState == (shift::Ctrl | shift::Shift))
            redo();
        break;
    case key::A + ('Y' - 'A'):
        if (!m_editing && shiftState == shift::Ctrl)
            redo();
        break;
    default:
        break;
    }
}

void Grid::characterAction(int ch)
{
    // Backspace while editing drops the last character as counted by text::length. Outside an edit
    // it starts an empty edit, which replaces the cell's content.
    if (ch == 8) {
        if (m_editing) {
            const std::size_t n = text::length(m_editText);
            if (n > 0)
                setEditText(text::mid(m_editText, 0, n - 1));
        } else if (canEnter(m_activeCol, m_activeRow)) {
            startEdit({});
        }
        return;
    }
    // Other control characters and DEL are ignored.
    if (ch < 32 || ch == 127)
        return;
    const std::string typed = text::encode(static_cast<char32_t>(ch));
    // A printable character starts an edit holding just that character, replacing the cell's
    // content. During an edit it is appended.
    if (!m_editing) {
        if (canEnter(m_activeCol, m_activeRow))
            startEdit(typed);
        return;
    }
    setEditText(m_editText + typed);
}

void Grid::focusLeaving()
{
    // Focus moving away commits the edit rather than discarding it.
    if (m_editing)
        finishEdit(true);
}

}  // namespace forms
