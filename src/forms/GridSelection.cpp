// The active cell and the selection of a grid: a cell, rows, a block.

#include <algorithm>
#include <string>

#include "forms/Grid.h"

namespace forms {

void Grid::setActiveCell(int col, int row)
{
    // The upper bound is at least 1, so a grid with no columns or rows still accepts (1, 1) as its
    // active cell.
    if (col < 1 || row < 1 || col > std::max(m_cols, 1) || row > std::max(m_rows, 1))
        raiseInvalidValue("active cell (" + std::to_string(col) + ", " + std::to_string(row) + ")");
    // Moving to another cell first ends an edit in progress, passing true, before the position
    // changes; setting the same cell again keeps the edit open.
    if (m_editing && (col != m_activeCol || row != m_activeRow))
        finishEdit(true);
    m_activeCol = col;
    m_activeRow = row;
    // The selection collapses onto the new cell: rows and columns both become a one-by-one range
    // anchored there, and any totals selection is dropped.
    m_selFirst = m_selLast = m_selAnchor = row;
    m_selColFirst = m_selColLast = m_selColAnchor = col;
    m_totalsSelected = false;
    gridNotify(Property::ActiveCell);
    gridNotify(Property::SelectedRows);
}

void Grid::selectRows(int first, int last)
{
    if (first < 1 || last < first)
        raiseInvalidValue("selected rows", "1 <= first <= last");
    m_totalsSelected = false;
    m_selFirst = first;
    m_selLast = last;
    m_selAnchor = first;
    // A row selection keeps only the active column, anchored there.
    m_selColFirst = m_selColLast = m_selColAnchor = m_activeCol;
    gridNotify(Property::SelectedRows);
}

void Grid::selectBlock(int col, int row, int col2, int row2)
{
    if (col < 1 || row < 1 || col2 < col || row2 < row)
        raiseInvalidValue("selected block", "1 <= first <= last");
    m_totalsSelected = false;
    // Row and column anchors are both set to the top-left corner of the block.
    m_selColFirst = m_selColAnchor = col;
    m_selColLast = col2;
    m_selFirst = m_selAnchor = row;
    m_selLast = row2;
    gridNotify(Property::SelectedRows);
}

void Grid::setMarksActiveRow(bool on)
{
    if (m_marksActiveRow == on)
        return;
    m_marksActiveRow = on;
    gridNotify(Property::CellStyle, -1, -1);
}

void Grid::setLeftCol(int col)
{
    if (col < 1 || col > std::max(m_cols, 1))
        raiseInvalidValue("LeftCol", "a column of the grid");
    m_leftCol = col;
    gridNotify(Property::LeftCol);
}

bool Grid::canEnter(int col, int row) const
{
    // Unlike setActiveCell, this uses the real counts, so a grid with no rows or columns has no
    // cell to enter.
    return m_mode == OperationMode::Normal && col >= 1 && row >= 1 && col <= m_cols && row <= m_rows &&
           !locked(col, row) && !columnHidden(col);
}

}  // namespace forms
