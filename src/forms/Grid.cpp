/*
 * Implements the grid model: a (rows+1)×(cols+1) cell matrix whose row 0 and column 0 are headers,
 * layered styles (cell over column over grid), cell types that validate content, sizes, an edit
 * session on the active cell, row deletion and an optional totals line. Float cells store a
 * general number string that text() formats with fixed decimals and locale separators, while
 * value() returns it as stored. Content changes go through store(), which records undo edits and
 * notifies. Every grid notification passes gridNotify, which holds notifications back while ReDraw
 * is off; setRedraw then sends a single Everything notification in their place.
 */
#include "forms/Grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "automation/NumberLocale.h"
#include "automation/Variant.h"
#include "forms/Keys.h"
#include "forms/Text.h"

namespace forms {

namespace {

// With decimals 1, 1.26 scales to about 12.6, rounds to 13 and gives 1.3. A result of negative
// zero, such as -0.004 at 2 decimals, becomes 0.0 so it is not written as "-0".
double roundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale;
    return r == 0 ? 0.0 : r;
}

// Reads the unformatted number a cell holds ("1234.5", "1E+15").
std::optional<double> readStored(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    double v = 0;
    const char* first = s.data();
    // from_chars does not take a leading '+', so it is skipped here. The end check refuses
    // trailing text, so "12abc" gives no value.
    if (*first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Bijective base 26, least significant letter first: 1 gives A, 26 gives Z, and 27 gives A with 1
// left over and then A again, so "AA". Column 0 gives "".
std::string columnLetters(int col)
{
    std::string s;
    while (col > 0) {
        const int d = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

}  // namespace

// A number with fixed decimals, the user's decimal point and, when asked,
// thousands separators: "-1,234.50".
std::string formatFixed(double v, int decimals, bool thousands)
{
    // to_chars reports an error when the fixed text does not fit the buffer; the general format is
    // used then.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return automation::formatGeneralNumber(v);
    std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    std::string sign;
    if (!digits.empty() && digits.front() == '-') {
        sign = "-";
        digits.remove_prefix(1);
    }
    const auto dot = digits.find('.');
    std::string_view whole = digits.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);
    const auto& locale = automation::numberLocale();
    std::string out = sign;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit that starts a group of three from the right. For
        // "1234", i = 1 leaves 3 digits, which gives "1,234".
        if (thousands && i > 0 && (whole.size() - i) % 3 == 0)
            out += locale.thousands;
        out += whole[i];
    }
    if (!fraction.empty()) {
        out += locale.decimal;
        out += fraction;
    }
    return out;
}

Grid::Grid(std::string name) : Bound(std::move(name))
{
    // Even an empty grid has the [0][0] header cell, and resize clamps the cursor and selection
    // fields to 1.
    resize(0, 0);
}

void Grid::describe(automation::Members<Grid>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::control(m);
    bind::font(m);
    m.property("MaxCols", bind::get<Grid>(&Grid::maxCols), bind::set<Grid>(&Grid::setMaxCols));
    m.property("MaxRows", bind::get<Grid>(&Grid::maxRows), bind::set<Grid>(&Grid::setMaxRows));
    m.property("ActiveCol", bind::get<Grid>(&Grid::activeCol));
    m.property("ActiveRow", bind::get<Grid>(&Grid::activeRow));
    m.property("SelBlockRow", bind::get<Grid>(&Grid::selBlockRow));
    m.property("SelBlockRow2", bind::get<Grid>(&Grid::selBlockRow2));
    m.property("ReDraw", bind::get<Grid>(&Grid::redraw), bind::set<Grid>(&Grid::setRedraw));
    m.property(
        "OperationMode", [](Grid& g, const Args&) { return Variant(static_cast<std::int32_t>(g.operationMode())); },
        [](Grid& g, const Args&, const Variant& v) {
            // Any nonzero value selects ReadOnly.
            g.setOperationMode(v.toInt32() == 0 ? OperationMode::Normal : OperationMode::ReadOnly);
        });
    m.property(
        "Text", [](Grid& g, const Args& a) { return Variant(g.text(a.int32(0), a.int32(1))); },
        [](Grid& g, const Args& a, const Variant& v) { g.setText(a.int32(0), a.int32(1), v.toString()); }, 2);
    m.property(
        "Value", [](Grid& g, const Args& a) { return Variant(g.value(a.int32(0), a.int32(1))); },
        [](Grid& g, const Args& a, const Variant& v) {
            // Strings go through setText and are parsed by the cell's type; other values are
            // stored as numbers. The false that both return on a refused value is dropped here, so
            // a refused script assignment leaves the cell unchanged.
            if (v.isString())
                g.setText(a.int32(0), a.int32(1), v.asString());
            else
                g.setValue(a.int32(0), a.int32(1), v.toDouble());
        },
        2);
    m.method("DeleteRows", 1, 2, [](Grid& g, const Args& a) {
        // Without a second argument one row is deleted.
        g.deleteRows(a.int32(0), a.given(1) ? a.int32(1) : 1);
        return Variant();
    });
}

// ---- size ----

void Grid::resize(int cols, int rows)
{
    // The +1 makes room for the header row and column. Cells inside the old and new sizes are
    // kept. New columns and rows take m_newColWidth and m_newRowHeight.
    m_cells.resize(static_cast<std::size_t>(rows) + 1);
    for (auto& r : m_cells)
        r.resize(static_cast<std::size_t>(cols) + 1);
    m_colStyles.resize(static_cast<std::size_t>(cols) + 1);
    m_colWidths.resize(static_cast<std::size_t>(cols) + 1, m_newColWidth);
    m_rowHeights.resize(static_cast<std::size_t>(rows) + 1, m_newRowHeight);
    m_cols = cols;
    m_rows = rows;
    // If the active cell falls outside, its edit is dropped without raising any edit events.
    if (m_editing && (m_activeCol > cols || m_activeRow > rows)) {
        m_editing = false;
        m_editText.clear();
    }
    // Indices are kept within 1..max(n,1), so with zero columns they stay at 1. Shrinking from 10
    // rows to 4 with row 7 active leaves row 4 active.
    auto clip = [](int& v, int n) { v = std::clamp(v, 1, std::max(n, 1)); };
    clip(m_activeCol, cols);
    clip(m_activeRow, rows);
    clip(m_selFirst, rows);
    clip(m_selLast, rows);
    clip(m_selAnchor, rows);
    clip(m_selColFirst, cols);
    clip(m_selColLast, cols);
    clip(m_selColAnchor, cols);
    clip(m_leftCol, cols);
    // The totals arrays are kept only while the totals line is on.
    if (m_totals) {
        m_totalValues.resize(static_cast<std::size_t>(cols) + 1);
        clip(m_totalsSelFirst, cols);
        clip(m_totalsSelLast, cols);
        clip(m_totalsSelAnchor, cols);
    }
}

void Grid::setMaxCols(int n)
{
    if (n < 0)
        raiseInvalidValue("MaxCols", "negative");
    if (n == m_cols)
        return;
    resize(n, m_rows);
    // Undo edits address cells by column and row, so the history is cleared whenever the size
    // changes.
    clearUndo();
    gridNotify(Property::GridSize);
}

void Grid::setMaxRows(int n)
{
    if (n < 0)
        raiseInvalidValue("MaxRows", "negative");
    if (n == m_rows)
        return;
    resize(m_cols, n);
    clearUndo();
    gridNotify(Property::GridSize);
}

void Grid::checkInside(int col, int row) const
{
    if (!inside(col, row))
        raiseInvalidValue("cell (" + std::to_string(col) + ", " + std::to_string(row) + ")",
                          "the grid has " + std::to_string(m_cols) + " columns and " + std::to_string(m_rows) +
                              " rows");
}

void Grid::gridNotify(Property p, int col, int row) const
{
    // With ReDraw off, only the fact that something changed is remembered; setRedraw(true) turns
    // it into one Everything notification.
    if (!m_redraw) {
        m_heldBack = true;
        return;
    }
    notify(p, -1, col, row);
}

// ---- content ----

std::string Grid::defaultHeader(int col, int row) const
{
    // The corner is empty, row 0 shows column letters and column 0 shows row numbers, unless a
    // header cell holds its own content.
    if (row == 0 && col == 0)
        return {};
    if (row == 0)
        return columnLetters(col);
    return std::to_string(row);
}

std::string Grid::text(int col, int row) const
{
    if (!inside(col, row))
        return {};
    const Cell& c = cell(col, row);
    if (row == 0 || col == 0)
        return c.content.empty() ? defaultHeader(col, row) : c.content;
    const CellType t = cellType(col, row);
    // Float content that does not read back as a number displays as empty.
    if (t.kind == CellKind::Float) {
        const auto v = readStored(c.content);
        return v ? formatFixed(*v, t.decimals, t.thousands) : std::string();
    }
    return c.content;
}

std::string Grid::value(int col, int row) const
{
    if (!inside(col, row))
        return {};
    if (row == 0 || col == 0)
        return text(col, row);
    return cell(col, row).content;
}

std::optional<double> Grid::number(int col, int row) const
{
    if (!inside(col, row) || row == 0 || col == 0)
        return std::nullopt;
    const std::string& content = cell(col, row).content;
    // Float cells hold the stored general form and are read as such; any other cell is read with
    // automation::parseNumber.
    if (cellType(col, row).kind == CellKind::Float)
        return readStored(content);
    double v = 0;
    if (automation::parseNumber(content, v))
        return v;
    return std::nullopt;
}

// Returns nullopt when the cell type refuses the text. With float decimals 2, min 0 and max 100: "
// 12.346 " is trimmed, rounded to 12.35 and stored as "12.35"; "150" is refused; "" or blanks
// clear the cell.
std::optional<std::string> Grid::contentFor(int col, int row, std::string_view text) const
{
    if (row == 0 || col == 0)
        return std::string(text);
    const CellType t = cellType(col, row);
    if (t.kind == CellKind::Text)
        return std::string(text);
    const std::string_view trimmed = text::trim(text);
    if (trimmed.empty())
        return std::string();
    double v = 0;
    if (!automation::parseNumber(trimmed, v))
        return std::nullopt;
    v = roundTo(v, t.decimals);
    if (v < t.min || v > t.max)
        return std::nullopt;
    return automation::formatGeneralNumber(v);
}

bool Grid::setText(int col, int row, std::string_view text)
{
    // A cell outside the grid raises 380. Text the cell type refuses returns false without
    // raising.
    checkInside(col, row);
    const auto content = contentFor(col, row, text);
    if (!content)
        return false;
    store(col, row, *content);
    return true;
}

bool Grid::setValue(int col, int row, double v)
{
    checkInside(col, row);
    std::string content;
    if (row == 0 || col == 0) {
        content = automation::formatGeneralNumber(v);
    } else if (const CellType t = cellType(col, row); t.kind == CellKind::Float) {
        // Infinity and NaN are refused for float cells. Headers and text cells store the general
        // form of any value.
        if (!std::isfinite(v))
            return false;
        const double r = roundTo(v, t.decimals);
        if (r < t.min || r > t.max)
            return false;
        content = automation::formatGeneralNumber(r);
    } else {
        content = automation::formatGeneralNumber(v);
    }
    store(col, row, std::move(content));
    return true;
}

void Grid::store(int col, int row, std::string content)
{
    Cell& c = cell(col, row);
    // Unchanged content records no undo edit and notifies nothing.
    if (c.content == content)
        return;
    // Within the open undo step, repeated edits of one cell merge: the first "before" is kept and
    // "after" is updated, so one undo restores the content from before the step.
    if (m_recording && !m_undo.empty()) {
        UndoStep& step = m_undo.back();
        const auto same =
            std::find_if(step.begin(), step.end(), [&](const CellEdit& e) { return e.col == col && e.row == row; });
        if (same != step.end())
            same->after = content;
        else
            step.push_back(CellEdit{col, row, c.content, content});
    }
    c.content = std::move(content);
    gridNotify(Property::CellText, col, row);
}

// ---- styles ----

template <class F>
void Grid::applyStyle(Cells cells, F set)
{
    // A -1 for both means the whole grid: the grid style is assigned, and every column and cell
    // override is reset, so the new value applies everywhere.
    if (cells.col == -1 && cells.row == -1) {
        set(m_gridStyle, true);
        for (auto& s : m_colStyles)
            set(s, false);
        for (auto& r : m_cells)
            for (auto& c : r)
                set(c.style, false);
    } else if (cells.row == -1) {
        // Row 0 is always inside, so this checks the column only. The column style is assigned and
        // that column's cell overrides are reset.
        checkInside(cells.col, 0);
        set(m_colStyles[static_cast<std::size_t>(cells.col)], true);
        for (auto& r : m_cells)
            set(r[static_cast<std::size_t>(cells.col)].style, false);
    } else if (cells.col == -1) {
        // There is no row level, so each cell of the row, including its header in column 0, is
        // assigned directly.
        checkInside(0, cells.row);
        for (auto& c : m_cells[static_cast<std::size_t>(cells.row)])
            set(c.style, true);
    } else {
        checkInside(cells.col, cells.row);
        set(cell(cells.col, cells.row).style, true);
    }
    gridNotify(Property::CellStyle, cells.col, cells.row);
}

void Grid::normaliseContents(Cells cells)
{
    // A -1 widens to every data row or column. The max(...,1) below skips the headers, so only
    // data cells are rewritten.
    const int c0 = cells.col == -1 ? 1 : cells.col;
    const int c1 = cells.col == -1 ? m_cols : cells.col;
    const int r0 = cells.row == -1 ? 1 : cells.row;
    const int r1 = cells.row == -1 ? m_rows : cells.row;
    for (int r = std::max(r0, 1); r <= r1; ++r)
        for (int c = std::max(c0, 1); c <= c1; ++c) {
            Cell& x = cell(c, r);
            const CellType t = cellType(c, r);
            if (t.kind != CellKind::Float || x.content.empty())
                continue;
            // A stored number is read first; other content is parsed as typed text. A value that
            // cannot be read or falls outside min..max is cleared. For example, "abc" in a column
            // newly set to float becomes empty. store() records undo and notifies each change.
            std::optional<double> v = readStored(x.content);
            if (double typed = 0; !v && automation::parseNumber(x.content, typed))
                v = typed;
            std::string content;
            if (v) {
                const double rounded = roundTo(*v, t.decimals);
                if (rounded >= t.min && rounded <= t.max)
                    content = automation::formatGeneralNumber(rounded);
            }
            store(c, r, std::move(content));
        }
}

void Grid::setCellType(Cells cells, const CellType& type)
{
    // The type is checked before any style changes, so an invalid type leaves the grid as it was.
    if (type.kind == CellKind::Float && (type.decimals < 0 || type.decimals > 15 || type.min > type.max))
        raiseInvalidValue("CellType", "decimals 0 to 15 and a minimum not above the maximum");
    applyStyle(cells, [&](Style& s, bool assign) {
        if (assign)
            s.type = type;
        else
            s.type.reset();
    });
    // Runs after the styles are applied, so cellType already returns the new type.
    normaliseContents(cells);
}

CellType Grid::cellType(int col, int row) const
{
    if (inside(col, row)) {
        // The lookup order is the cell's own type, then its column's, then the grid's, and plain
        // text otherwise. Cells outside the grid use the grid style only.
        if (const auto& t = cell(col, row).style.type)
            return *t;
        if (const auto& t = m_colStyles[static_cast<std::size_t>(col)].type)
            return *t;
    }
    return m_gridStyle.type.value_or(CellType::text());
}

void Grid::setLocked(Cells cells, bool locked)
{
    applyStyle(cells, [&](Style& s, bool assign) {
        if (assign)
            s.locked = locked;
        else
            s.locked.reset();
    });
}

bool Grid::locked(int col, int row) const
{
    if (inside(col, row)) {
        if (const auto& v = cell(col, row).style.locked)
            return *v;
        if (const auto& v = m_colStyles[static_cast<std::size_t>(col)].locked)
            return *v;
    }
    return m_gridStyle.locked.value_or(false);
}

void Grid::setBackColor(Cells cells, Color color)
{
    applyStyle(cells, [&](Style& s, bool assign) {
        if (assign)
            s.back = color;
        else
            s.back.reset();
    });
}

Color Grid::backColor(int col, int row) const
{
    if (inside(col, row)) {
        if (const auto& v = cell(col, row).style.back)
            return *v;
        if (const auto& v = m_colStyles[static_cast<std::size_t>(col)].back)
            return *v;
    }
    return m_gridStyle.back.value_or(colors::White);
}

void Grid::setAlignment(Cells cells, Alignment alignment)
{
    applyStyle(cells, [&](Style& s, bool assign) {
        if (assign)
            s.align = alignment;
        else
            s.align.reset();
    });
}

Alignment Grid::alignment(int col, int row) const
{
    if (inside(col, row)) {
        if (const auto& v = cell(col, row).style.align)
            return *v;
        if (const auto& v = m_colStyles[static_cast<std::size_t>(col)].align)
            return *v;
    }
    if (m_gridStyle.align)
        return *m_gridStyle.align;
    // Without any explicit alignment, float cells align right and all others left.
    return cellType(col, row).kind == CellKind::Float ? Alignment::Right : Alignment::Left;
}

// ---- sizes ----

double Grid::colWidth(int col) const
{
    // A column outside 0..cols has width 0.
    return col >= 0 && col <= m_cols ? m_colWidths[static_cast<std::size_t>(col)] : 0.0;
}

void Grid::setColWidth(int col, double width)
{
    // The negated test rejects NaN as well as negative widths.
    if (!(width >= 0))
        raiseInvalidValue("ColWidth", "negative");
    // -1 sets every column, headers included, and also the width that later added columns get. It
    // always notifies, even when nothing changed.
    if (col == -1) {
        m_newColWidth = width;
        std::fill(m_colWidths.begin(), m_colWidths.end(), width);
    } else {
        checkInside(col, 0);
        if (m_colWidths[static_cast<std::size_t>(col)] == width)
            return;
        m_colWidths[static_cast<std::size_t>(col)] = width;
    }
    // Setting the edited column's width to 0 cancels the edit and discards its text.
    if (width == 0 && m_editing && (col == -1 || col == m_activeCol))
        finishEdit(false);
    gridNotify(Property::ColumnWidth, col);
}

double Grid::rowHeight(int row) const
{
    return row >= 0 && row <= m_rows ? m_rowHeights[static_cast<std::size_t>(row)] : 0.0;
}

void Grid::setRowHeight(int row, double height)
{
    if (!(height >= 0))
        raiseInvalidValue("RowHeight", "negative");
    if (row == -1) {
        m_newRowHeight = height;
        std::fill(m_rowHeights.begin(), m_rowHeights.end(), height);
    } else {
        checkInside(0, row);
        if (m_rowHeights[static_cast<std::size_t>(row)] == height)
            return;
        m_rowHeights[static_cast<std::size_t>(row)] = height;
    }
    gridNotify(Property::RowHeight, -1, row);
}

int Grid::colWidthToTwips(double width)
{
    // Rounded to the nearest twip.
    return static_cast<int>(std::lround(width * TwipsPerColumnUnit));
}

int Grid::rowHeightToTwips(double height)
{
    return static_cast<int>(std::lround(height * TwipsPerRowUnit));
}

// ---- modes ----

void Grid::setOperationMode(OperationMode mode)
{
    if (mode == m_mode)
        return;
    // Switching to ReadOnly cancels an open edit and discards its text.
    if (mode == OperationMode::ReadOnly && m_editing)
        finishEdit(false);
    m_mode = mode;
    gridNotify(Property::OperationMode);
}

void Grid::setRedraw(bool on)
{
    if (on == m_redraw)
        return;
    m_redraw = on;
    // Calls notify directly because redraw is on again. If nothing was held back, no notification
    // is sent.
    if (on && m_heldBack) {
        m_heldBack = false;
        notify(Property::Everything);
    }
}

void Grid::setProcessTab(bool on)
{
    m_processTab = on;
}

// ---- editing ----

bool Grid::startEdit(std::string text)
{
    const int col = m_activeCol;
    const int row = m_activeRow;
    m_editing = true;
    m_editText = std::move(text);
    // While m_enteringBlock is set, the EditState notification here and in finishEdit is skipped,
    // and so is the undo step.
    if (!m_enteringBlock)
        gridNotify(Property::EditState);
    // Holds a strong reference while the event runs, so a handler that drops the last reference
    // does not destroy the grid mid-call.
    const auto hold = weak_from_this().lock();
    onEditMode.emit(col, row, EditEnter, false);
    return true;
}

bool Grid::finishEdit(bool keep)
{
    // Captured before any event, so the events report the edited cell even if a handler moves the
    // active cell.
    const int col = m_activeCol;
    const int row = m_activeRow;
    m_editing = false;
    bool accepted = false;
    bool changed = false;
    // With keep false, or the cell outside the grid, the text is discarded and the result is
    // false.
    if (keep && inside(col, row)) {
        if (const auto content = contentFor(col, row, m_editText)) {
            accepted = true;
            // Accepted text that equals the stored content stores nothing and raises no Change.
            changed = cell(col, row).content != *content;
            if (changed) {
                if (!m_enteringBlock)
                    openUndoStep();
                store(col, row, *content);
            }
        }
    }
    m_lastAccepted = accepted;
    std::string refused;
    // The refused text is kept so that EntryRefused can report it after m_editText is cleared.
    if (keep && !accepted)
        refused = std::move(m_editText);
    m_editText.clear();
    if (!m_enteringBlock)
        gridNotify(Property::EditState);
    const auto hold = weak_from_this().lock();
    // Events come in this order: EditMode leave, then Change if the cell changed, then
    // EntryRefused if the text was refused.
    onEditMode.emit(col, row, EditLeave, changed);
    if (changed)
        onChange.emit(col, row);
    if (keep && !accepted && inside(col, row))
        onEntryRefused.emit(col, row, refused);
    return accepted;
}

void Grid::setEditMode(bool on)
{
    if (on) {
        // Starts an edit with the cell's stored value, not its formatted text; turning the mode
        // off commits.
        if (!m_editing && canEnter(m_activeCol, m_activeRow))
            startEdit(value(m_activeCol, m_activeRow));
    } else if (m_editing) {
        finishEdit(true);
    }
}

bool Grid::beginEdit(std::string_view initialText)
{
    // During an edit this only replaces the text, and still returns true.
    if (m_editing) {
        setEditText(initialText);
        return true;
    }
    if (!canEnter(m_activeCol, m_activeRow))
        return false;
    return startEdit(std::string(initialText));
}

void Grid::setEditText(std::string_view text)
{
    if (!m_editing || m_editText == text)
        return;
    m_editText = std::string(text);
    gridNotify(Property::EditState);
}

bool Grid::commitEdit()
{
    if (!m_editing)
        return false;
    return finishEdit(true);
}

void Grid::cancelEdit()
{
    if (m_editing)
        finishEdit(false);
}

// ---- rows ----

void Grid::deleteRows(int row, int count)
{
    // A count of 0 or less returns before the row check, so even an invalid row does not raise
    // then.
    if (count <= 0)
        return;
    if (row < 1 || row > m_rows)
        raiseInvalidValue("row " + std::to_string(row), "the grid has " + std::to_string(m_rows) + " rows");
    // The count is clipped to the rows that exist: with 10 rows, row 8 and count 5 delete 3 rows.
    count = std::min(count, m_rows - row + 1);
    // If the active row is deleted, its edit is dropped without events.
    if (m_editing && m_activeRow >= row && m_activeRow < row + count) {
        m_editing = false;
        m_editText.clear();
    }
    m_cells.erase(m_cells.begin() + row, m_cells.begin() + row + count);
    m_rowHeights.erase(m_rowHeights.begin() + row, m_rowHeights.begin() + row + count);
    m_rows -= count;
    clearUndo();
    // Indices below the block move up by count; indices inside it stay where they are. Deleting
    // rows 3–4 turns active row 6 into 4. The clamp keeps the result within the remaining rows, or
    // at 1 when none remain.
    auto place = [&](int& v) {
        if (v >= row + count)
            v -= count;
        v = std::clamp(v, 1, std::max(m_rows, 1));
    };
    place(m_activeRow);
    place(m_selFirst);
    place(m_selLast);
    place(m_selAnchor);
    gridNotify(Property::GridSize);
    gridNotify(Property::CellText);
    gridNotify(Property::ActiveCell);
    gridNotify(Property::SelectedRows);
}

}  // namespace forms

namespace forms {

// ---- the totals line ----

void Grid::setTotalsLine(bool on, std::string label, Color back)
{
    // GridSize is notified on every call. Turning the line off drops the totals and their
    // selection.
    m_totals = on;
    m_totalsLabel = std::move(label);
    m_totalsBack = back;
    if (!on) {
        m_totalValues.clear();
        m_totalsSelected = false;
    }
    gridNotify(Property::GridSize);
}

void Grid::setTotal(int col, std::optional<double> v)
{
    if (!m_totals || col < 1 || col > m_cols)
        raiseInvalidValue("total of column " + std::to_string(col), "a column of a grid with a totals line");
    // A non-finite total counts as no total.
    if (v && !std::isfinite(*v))
        v.reset();
    if (v) {
        // A float total is rounded to the decimals of the column's cell type as seen in row 1.
        const CellType t = cellType(col, std::max(1, std::min(1, m_rows)));
        if (t.kind == CellKind::Float)
            v = roundTo(*v, t.decimals);
    }
    m_totalValues.resize(static_cast<std::size_t>(m_cols) + 1);
    auto& held = m_totalValues[static_cast<std::size_t>(col)];
    // An equal value, including no value both times, notifies nothing. Otherwise the change is
    // notified at row m_rows+1, the totals line.
    if (held == v)
        return;
    held = v;
    gridNotify(Property::CellText, col, m_rows + 1);
}

std::optional<double> Grid::total(int col) const
{
    // Columns beyond the stored totals, or a grid without a totals line, give no value.
    if (!m_totals || col < 1 || static_cast<std::size_t>(col) >= m_totalValues.size())
        return std::nullopt;
    return m_totalValues[static_cast<std::size_t>(col)];
}

std::string Grid::totalText(int col) const
{
    const auto v = total(col);
    if (!v)
        return {};
    // The display follows row 1's cell type; a grid without rows uses a default CellType instead.
    const CellType t = m_rows >= 1 ? cellType(col, 1) : CellType{};
    return t.kind == CellKind::Float ? formatFixed(*v, t.decimals, t.thousands) : automation::formatGeneralNumber(*v);
}

std::string Grid::totalValue(int col) const
{
    const auto v = total(col);
    return v ? automation::formatGeneralNumber(*v) : std::string();
}

void Grid::selectTotals(int col, int col2)
{
    // Raises 380 unless the line is on and 1 <= col <= col2 <= columns; the first column becomes
    // the anchor.
    if (!m_totals || col < 1 || col2 < col || col2 > m_cols)
        raiseInvalidValue("selected totals", "1 <= first <= last <= columns");
    m_totalsSelected = true;
    m_totalsSelFirst = m_totalsSelAnchor = col;
    m_totalsSelLast = col2;
    gridNotify(Property::SelectedRows);
}

void Grid::clickTotals(int col, int shiftState)
{
    // Clicks are ignored without a totals line, while hidden or unusable, on a hidden column, on a
    // column out of range, or when the grid has no columns.
    if (!m_totals || !isShown() || !isUsable() || col < 0 || col > m_cols || (col > 0 && columnHidden(col)) ||
        m_cols == 0)
        return;
    const auto hold = weak_from_this().lock();
    if (!hasFocus()) {
        // Taking focus can run handlers that hide the grid; the click is dropped then.
        setFocus();
        if (!isShown())
            return;
    }
    // An open edit is committed first; the click goes on even if the text is refused.
    if (m_editing)
        finishEdit(true);
    // Column 0, the label cell, selects every column. Shift with an existing selection extends it
    // from the anchor. Any other click selects a single column.
    if (col == 0) {
        selectTotals(1, m_cols);
    } else if ((shiftState & shift::Shift) != 0 && m_totalsSelected) {
        m_totalsSelFirst = std::min(m_totalsSelAnchor, col);
        m_totalsSelLast = std::max(m_totalsSelAnchor, col);
        gridNotify(Property::SelectedRows);
    } else {
        selectTotals(col, col);
    }
    // Click reports row m_rows+1, the totals line.
    if (isShown())
        onClick.emit(col, m_rows + 1);
}

void Grid::leaveTotals()
{
    // Without a totals selection this is a no-op and notifies nothing.
    if (!m_totalsSelected)
        return;
    m_totalsSelected = false;
    gridNotify(Property::SelectedRows);
}

}  // namespace forms
