// Blocks of cells: the clipboard's text in and out, clearing, filling down,
// and undoing and redoing what changed the cells.

#include <algorithm>

#include "automation/NumberLocale.h"
#include "forms/Grid.h"
#include "forms/Text.h"

namespace forms {

namespace {

// Blanks around and inside a pasted figure: space, tab, no-break space and
// the narrow no-break space some spreadsheets group digits with.
constexpr std::string_view PasteBlanks[] = {" ", "\t", "\u00A0", "\u202F"};
// Currency signs a pasted figure may carry before or after its digits.
constexpr std::string_view CurrencySigns[] = {"US$", "HK$", "$", "\u00A5", "\uFFE5", "\u20AC", "\u00A3"};

// Removes the prefix only when the text starts with it and reports whether it did; otherwise the
// text is left untouched.
bool takePrefix(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

bool takeSuffix(std::string_view& text, std::string_view suffix)
{
    if (!text.ends_with(suffix))
        return false;
    text.remove_suffix(suffix.size());
    return true;
}

// Loops until a whole pass removes nothing. In one pass each blank is taken from the front or,
// only if the front fails, from the back, because the || stops at the first success. So " 5 "
// loses its leading space in the first pass and its trailing space in the second.
void trimBlanks(std::string_view& text)
{
    for (bool more = true; more;) {
        more = false;
        for (const std::string_view blank : PasteBlanks)
            more = takePrefix(text, blank) || takeSuffix(text, blank) || more;
    }
}

// Takes at most one sign, the first in list order that matches at either end. "US$" is listed
// before "$" so that "US$5" loses the whole sign rather than leaving "US". Blanks the sign left
// exposed are trimmed.
bool takeCurrencySign(std::string_view& text)
{
    for (const std::string_view sign : CurrencySigns)
        if (takePrefix(text, sign) || takeSuffix(text, sign)) {
            trimBlanks(text);
            return true;
        }
    return false;
}

// Only ASCII digits count; other scripts' digits make the figure unreadable.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The rows of a clipboard text and the cells of each: tabs part cells, line
// breaks (LF or CR LF) end rows, and a last line break ends the text. A cell
// in double quotes loses them, and "" inside stands for one quote.
std::vector<std::vector<std::string>> readTable(std::string_view text)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // A CR LF line break leaves a CR after splitting at LF; it is dropped here so it does not
        // end up in the last cell.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string> cells;
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = line.find('\t', from);
            std::string_view cell = line.substr(from, tab == std::string_view::npos ? line.size() - from : tab - from);
            std::string value;
            // A cell counts as quoted only when it is at least two characters long and both ends
            // are quotes; a lone quote stays literal.
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
                cell = cell.substr(1, cell.size() - 2);
                for (std::size_t i = 0; i < cell.size(); ++i) {
                    value += cell[i];
                    // Of a doubled quote only the first is kept and the second skipped, so "a""b"
                    // becomes a"b.
                    if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"')
                        ++i;
                }
            } else {
                value = std::string(cell);
            }
            cells.push_back(std::move(value));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        rows.push_back(std::move(cells));
        // When the last line has no break, end equals the size and the loop stops. A final line
        // break therefore adds no empty row, and empty text gives no rows at all.
        at = end + 1;
    }
    return rows;
}

}  // namespace

// Clamps the selection to columns 1 through m_cols and skips hidden columns. The result is empty
// when the selection lies wholly outside the grid.
std::vector<int> Grid::selectedShownCols() const
{
    std::vector<int> cols;
    for (int c = std::max(m_selColFirst, 1); c <= std::min(m_selColLast, m_cols); ++c)
        if (!columnHidden(c))
            cols.push_back(c);
    return cols;
}

std::string Grid::copyText() const
{
    std::string out;
    // With the totals line selected, the copy is that one line of shown totals. It gets no line
    // break when no column was written.
    if (m_totalsSelected) {
        bool first = true;
        for (int c = std::max(m_totalsSelFirst, 1); c <= std::min(m_totalsSelLast, m_cols); ++c) {
            if (columnHidden(c))
                continue;
            if (!first)
                out += '\t';
            first = false;
            out += totalValue(c);
        }
        if (!first)
            out += '\n';
        return out;
    }
    const std::vector<int> cols = selectedShownCols();
    if (cols.empty())
        return out;
    // Each selected row becomes one line with its cells separated by tabs, and every line ends
    // with a line break, the shape readTable reads back.
    for (int r = std::max(m_selFirst, 1); r <= std::min(m_selLast, m_rows); ++r) {
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (i > 0)
                out += '\t';
            out += value(cols[i], r);
        }
        out += '\n';
    }
    return out;
}

// Enters each edit through the same path typing takes, moving there, starting and then finishing
// an edit. All of it goes into one undo step, so the block undoes as one. The loop stops at the
// first cell that cannot be left or entered, and cells already entered stay. An empty list returns
// before an undo step is opened.
void Grid::enterCells(const std::vector<CellEdit>& cells, int firstCol, int firstRow, int lastCol, int lastRow)
{
    if (cells.empty())
        return;
    // Keeps the grid alive while event handlers run during the moves and edits.
    const auto hold = weak_from_this().lock();
    if (m_editing)
        finishEdit(true);
    openUndoStep();
    m_enteringBlock = true;
    for (const CellEdit& e : cells) {
        if (!moveActive(e.col, e.row, false) || !canEnter(e.col, e.row))
            break;
        startEdit(e.after);
        finishEdit(true);
    }
    // moveActive collapses the selection to one cell, so the block's selection has to be set again
    // afterwards.
    moveActive(firstCol, firstRow, false);
    m_enteringBlock = false;
    gridNotify(Property::EditState);
    m_selColFirst = m_selColAnchor = firstCol;
    m_selColLast = lastCol;
    m_selFirst = m_selAnchor = firstRow;
    m_selLast = lastRow;
    gridNotify(Property::SelectedRows);
}

// Turns pasted text into a plain figure: an optional minus, the integer digits, and the locale
// decimal with at most two decimals. Blank text gives an empty string, and anything ambiguous
// gives nullopt. With "," for thousands and "." for decimals, "($1,234.5)" is negative from its
// parentheses, loses "$", and reads as digits 1234 and fraction 5, giving "-1234.5".
std::optional<std::string> readPastedFigure(std::string_view text)
{
    const automation::NumberLocale& loc = automation::numberLocale();
    trimBlanks(text);
    if (text.empty())
        return std::string();
    bool negative = false;
    if (text.starts_with("(") && text.ends_with(")")) {
        text = text.substr(1, text.size() - 2);
        trimBlanks(text);
        negative = true;
    }
    // A sign is also accepted after the currency sign, and a currency sign after the minus, so
    // both "$-5" and "-$5" read as -5.
    takeCurrencySign(text);
    if (text.starts_with("-") || text.starts_with("+")) {
        // "(-500)" says minus twice: which one is meant is anybody's guess.
        if (negative)
            return std::nullopt;
        negative = text.front() == '-';
        text.remove_prefix(1);
        trimBlanks(text);
        takeCurrencySign(text);
    }

    // The integer part in groups: the first of one to three digits, every
    // other of three, all parted by the same separator (the user's thousands
    // separator or a blank). Anything else might be read two ways.
    std::string digits;
    std::string separator;
    std::size_t group = 0;
    bool grouped = false;
    while (!text.empty()) {
        if (isDigit(text.front())) {
            digits += text.front();
            ++group;
            text.remove_prefix(1);
            continue;
        }
        if (!loc.decimal.empty() && text.starts_with(loc.decimal))
            break;
        std::string_view found;
        if (!loc.thousands.empty() && text.starts_with(loc.thousands))
            found = loc.thousands;
        for (const std::string_view blank : PasteBlanks)
            if (found.empty() && text.starts_with(blank))
                found = blank;
        // Refuses a separator with no digit before it, a first group longer than three, or a later
        // group that is not exactly three. For example, "1234,567" fails here because its first
        // group has 4 digits.
        if (found.empty() || group == 0 || (grouped ? group != 3 : group > 3))
            return std::nullopt;
        // Mixing separators, such as "1,234 567", is refused.
        if (grouped && separator != found)
            return std::nullopt;
        separator = found;
        grouped = true;
        group = 0;
        text.remove_prefix(found.size());
    }
    // The last group must also have three digits, so "12,34" is refused.
    if (grouped && group != 3)
        return std::nullopt;
    std::string fraction;
    if (!loc.decimal.empty() && takePrefix(text, loc.decimal))
        while (!text.empty() && isDigit(text.front())) {
            fraction += text.front();
            text.remove_prefix(1);
        }
    // A figure of cents has at most two decimals: "1.234" is more likely a
    // thousand written with another point than a figure to round.
    if (!text.empty() || (digits.empty() && fraction.empty()) || fraction.size() > 2)
        return std::nullopt;
    std::string plain = negative ? "-" : "";
    // A figure with only decimals, such as ".5", becomes "0.5".
    plain += digits.empty() ? "0" : digits;
    if (!fraction.empty())
        plain += loc.decimal + fraction;
    return plain;
}

// Refused while editing or when the grid has no rows or columns. Every cell is checked and
// converted before any is entered, so a refusal leaves the grid unchanged and reports the cell
// that failed.
bool Grid::pasteText(std::string_view text)
{
    if (m_editing || m_rows == 0 || m_cols == 0)
        return false;
    const auto table = readTable(text);
    if (table.empty())
        return false;
    const auto hold = weak_from_this().lock();
    const int top = m_selFirst;
    const int left = m_selColFirst;
    // Pasted columns land on shown columns only, so a table pasted across a hidden column goes on
    // in the next shown one.
    std::vector<int> cols;  // the shown columns from the first selected one on
    for (int c = left; c <= m_cols; ++c)
        if (!columnHidden(c))
            cols.push_back(c);

    // One value fills the selected block; a table goes from its first cell on.
    std::vector<CellEdit> cells;
    const bool single = table.size() == 1 && table[0].size() == 1;
    int lastCol = left;
    int lastRow = top;
    if (single) {
        for (int r = top; r <= m_selLast && r <= m_rows; ++r)
            for (int c : selectedShownCols())
                cells.push_back(CellEdit{c, r, {}, table[0][0]});
        // The block reported as entered is at least the top-left cell, even when the selection
        // ends before it.
        lastCol = std::max(m_selColLast, left);
        lastRow = std::max(m_selLast, top);
    } else {
        for (std::size_t i = 0; i < table.size(); ++i) {
            for (std::size_t j = 0; j < table[i].size(); ++j) {
                const int row = top + static_cast<int>(i);
                // A cell is outside when its row is past the last row or there are more pasted
                // columns than shown columns from the first selected one on.
                const bool outside = row > m_rows || j >= cols.size();
                if (outside) {
                    // Blank cells beyond the grid are ignored, so padding around a copied table
                    // does not refuse the paste.
                    if (text::trim(table[i][j]).empty())
                        continue;
                    onPasteRefused.emit(PasteDoesNotFit, left, top, std::string());
                    return false;
                }
                cells.push_back(CellEdit{cols[j], row, {}, table[i][j]});
                lastCol = std::max(lastCol, cols[j]);
                lastRow = std::max(lastRow, row);
            }
        }
    }
    // Cells that cannot be entered are dropped without a word. The paste is refused only when none
    // are left.
    std::erase_if(cells, [&](const CellEdit& e) { return !canEnter(e.col, e.row); });
    if (cells.empty()) {
        onPasteRefused.emit(PasteNoCell, left, top, std::string());
        return false;
    }
    for (CellEdit& e : cells) {
        // Text cells take the pasted text as it is. Other cells must read as a figure, and
        // contentFor must accept the result.
        const auto figure =
            cellType(e.col, e.row).kind == CellKind::Text ? std::optional(e.after) : readPastedFigure(e.after);
        if (!figure || !contentFor(e.col, e.row, *figure)) {
            onPasteRefused.emit(PasteNotTaken, e.col, e.row, e.after);
            return false;
        }
        e.after = *figure;
    }
    enterCells(cells, left, top, lastCol, lastRow);
    return true;
}

void Grid::clearSelection()
{
    // Only cells with content become edits. Clearing an empty selection enters nothing and opens
    // no undo step.
    std::vector<CellEdit> cells;
    for (int r = m_selFirst; r <= std::min(m_selLast, m_rows); ++r)
        for (int c : selectedShownCols())
            if (canEnter(c, r) && !cell(c, r).content.empty())
                cells.push_back(CellEdit{c, r, {}, {}});
    enterCells(cells, m_selColFirst, m_selFirst, m_selColLast, m_selLast);
}

void Grid::fillDown()
{
    // With one row selected, the row above is copied into it. With several, the first selected row
    // is copied into the rest: rows 4..4 fill from row 3, and rows 4..7 fill rows 5..7 from row 4.
    const int from = m_selFirst == m_selLast ? m_selFirst - 1 : m_selFirst;
    // Nothing is filled when row 1 alone is selected, since it has no row above.
    if (from < 1 || from > m_rows)
        return;
    std::vector<CellEdit> cells;
    for (int r = from + 1; r <= std::min(m_selLast, m_rows); ++r)
        for (int c : selectedShownCols())
            if (canEnter(c, r) && cell(c, r).content != cell(c, from).content)
                cells.push_back(CellEdit{c, r, {}, text(c, from)});
    enterCells(cells, m_selColFirst, m_selFirst, m_selColLast, m_selLast);
}

// ---- undo ----

void Grid::openUndoStep()
{
    // An empty last step is reused rather than stacking another. A new change ends the redo chain,
    // so the redo list is cleared.
    if (m_undo.empty() || !m_undo.back().empty())
        m_undo.emplace_back();
    m_redo.clear();
    m_recording = true;
}

void Grid::clearUndo()
{
    m_undo.clear();
    m_redo.clear();
    m_recording = false;
}

bool Grid::canUndo() const
{
    // Empty steps do not count, so a grid that only opened steps has nothing to undo.
    return std::any_of(m_undo.begin(), m_undo.end(), [](const UndoStep& s) { return !s.empty(); });
}

bool Grid::restore(std::vector<UndoStep>& from, std::vector<UndoStep>& to, bool redo)
{
    // Empty steps on top are dropped so the step restored is the last one that changed something.
    // Nothing is restored while a cell is being edited.
    while (!from.empty() && from.back().empty())
        from.pop_back();
    if (from.empty() || m_editing)
        return false;
    UndoStep step = std::move(from.back());
    from.pop_back();
    // What the owner does about a redone step joins it; nothing joins an
    // undone one.
    m_recording = redo;
    bool active = false;
    const auto put = [&](const CellEdit& e) {
        // Edits whose cell is no longer inside the grid are skipped.
        if (!inside(e.col, e.row))
            return;
        const std::string& content = redo ? e.after : e.before;
        Cell& c = cell(e.col, e.row);
        // Only cells whose content actually changes are notified.
        if (c.content != content) {
            c.content = content;
            gridNotify(Property::CellText, e.col, e.row);
        }
        active = active || (e.col == m_activeCol && e.row == m_activeRow);
    };
    // Undo walks the step backwards and redo forwards. A cell edited twice in one step therefore
    // ends with its first before value on undo and its last after value on redo.
    if (redo)
        std::for_each(step.begin(), step.end(), put);
    else
        std::for_each(step.rbegin(), step.rend(), put);
    to.push_back(std::move(step));
    const auto hold = weak_from_this().lock();
    // active tells the owner whether the active cell's content was among those restored.
    onUndoRedo.emit(redo, active);
    return true;
}

bool Grid::undo()
{
    return restore(m_undo, m_redo, false);
}

bool Grid::redo()
{
    return restore(m_redo, m_undo, true);
}

}  // namespace forms
