/*
 * Shows a grid model in a QTableView whose horizontal header wraps and balances long column
 * titles. A second, one-row QTableView shares the cell model and selection model, and is laid over
 * the foot of the cells while the table's own totals row is scrolled out of view. Model changes
 * arrive through apply and applyAll. Those push sizes, the active cell, the selection, the editor
 * and the left column into Qt under an ApplyGuard, so the Qt signals they cause are not taken as
 * user actions. Presses and keys go back to the model through click, rightClick and deliverKey.
 * Grid columns and rows count from 1, while Qt indices are one less.
 */
#include "forms/qt/GridView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTimer>
#include <QBrush>
#include <QHash>
#include <QHeaderView>
#include <QTextLayout>
#include <QItemSelection>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "forms/Keys.h"
#include "forms/Window.h"
#include "forms/qt/QtToolkit.h"
#include "forms/qt/WindowView.h"

namespace forms::qt {

// ---- wrapped header texts ----

TextWrap wrapOf(const QFont& font, const QString& text, int width)
{
    // Each line is given the full width. lastLine is overwritten on every line, so it ends as the
    // trimmed length of the final line. widest can exceed width when a word cannot be broken.
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    TextWrap wrap;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++wrap.lines;
        // Trimmed so that blanks left at a break do not count as characters.
        wrap.lastLine = text.mid(line.textStart(), line.textLength()).trimmed().size();
        wrap.widest = std::max(wrap.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return wrap;
}

int balancedWrapWidth(const QFont& font, const QString& text, int width)
{
    const TextWrap at = wrapOf(font, text, width);
    // Single-line texts and texts whose last line holds two or more characters keep the width they
    // were given.
    if (at.lines < 2 || at.lastLine > 1)
        return width;
    // The narrowest room that keeps the number of lines, and every line
    // within it, evens the lines out.
    int best = width;
    // For example, at 100 the text takes 2 lines with 1 character last. At 90 it is still 2 lines
    // with 2 last, so best becomes 90. At 80 it is 2 lines with 3 last, so best becomes 80. At 70
    // it takes 3 lines, so the loop stops and 80 is returned. The search never goes below width /
    // 2.
    for (int narrower = width - 1; narrower >= width / 2; --narrower) {
        const TextWrap wrap = wrapOf(font, text, narrower);
        if (wrap.lines != at.lines || wrap.widest > narrower)
            break;
        if (wrap.lastLine > 1)
            best = narrower;
    }
    return best;
}

// ---- GridView ----

namespace {

// Column headers whose texts break into lines within the header's height, as
// long measure names need.
class WrappingHeader final : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    // CE_HeaderSection draws only the section's frame and background, so the title is drawn here
    // with the balanced width.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        painter->save();
        painter->setFont(font());
        painter->setPen(palette().color(QPalette::ButtonText));
        // Broken as evenly as it goes: never one character alone on a line.
        const QRect area = rect.adjusted(2, 1, -2, -1);
        // The key joins font, text and room, so a change in any of them measures afresh.
        // balancedWrapWidth can lay the text out many times, which is why results are kept.
        const QString key = font().key() + QLatin1Char('\n') + text + QLatin1Char('\n') + QString::number(area.width());
        int width = m_widths.value(key, -1);
        if (width < 0) {
            // The cache is dropped whole once it passes 512 entries, which bounds its size.
            if (m_widths.size() > 512)
                m_widths.clear();
            width = balancedWrapWidth(font(), text, area.width());
            m_widths.insert(key, width);
        }
        // The spare room is split evenly on both sides. For example, an area of 100 and a width of
        // 80 give an inset of 10 each side. When nothing narrower was found, the inset is 0.
        const int inset = (area.width() - width) / 2;
        painter->drawText(area.adjusted(inset, 0, -inset, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
        painter->restore();
    }

private:
    // The width each text was broken at, by font, text and room.
    mutable QHash<QString, int> m_widths;
};

}  // namespace

GridView::GridView(WindowView& owner, std::shared_ptr<Grid> model, QWidget* parent)
    : ControlView(owner, model, new QTableView(parent))
{
    m_table = static_cast<QTableView*>(widget());
    // The header is installed before setModel, so the model is attached to it too.
    m_table->setHorizontalHeader(new WrappingHeader(Qt::Horizontal, m_table));
    m_cells = new GridTableModel(model, m_table);
    m_delegate = new GridDelegate(model, m_table);
    m_table->setModel(m_cells);
    m_table->setItemDelegate(m_delegate);
    // Qt neither opens editors nor selects by itself. showEditor opens the editor, and
    // showSelection writes the selection model directly, which NoSelection still allows.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // With this off, Tab is not used for moving between cells and reaches the key path to the
    // model.
    m_table->setTabKeyNavigation(false);
    // Per-pixel horizontal scrolling lets showLeftCol put a column's left edge exactly at the
    // viewport's edge.
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    for (QHeaderView* h : {m_table->horizontalHeader(), m_table->verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        // A minimum of 1 lets the model's small widths and heights be honoured. Zero sizes are
        // hidden instead.
        h->setMinimumSectionSize(1);
        h->setSectionsClickable(false);
        h->setHighlightSections(true);
        h->setFocusPolicy(Qt::NoFocus);
    }
    // The viewport takes no focus, so focus stays on the table or the cell editor.
    m_table->viewport()->setFocusPolicy(Qt::NoFocus);

    // The pinned totals line: the same cells and selection, one row shown.
    m_pinned = new QTableView(m_table);
    m_pinned->setObjectName(QStringLiteral("pinnedTotals"));
    m_pinned->setAccessibleName(QStringLiteral("totals"));
    m_pinned->setModel(m_cells);
    // Sharing the selection model makes the pinned row show the same highlighted totals cells.
    m_pinned->setSelectionModel(m_table->selectionModel());
    m_pinned->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pinned->setSelectionMode(QAbstractItemView::NoSelection);
    m_pinned->setFocusPolicy(Qt::NoFocus);
    m_pinned->viewport()->setFocusPolicy(Qt::NoFocus);
    m_pinned->setFrameShape(QFrame::NoFrame);
    m_pinned->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The pinned table has no scroll bars of its own. It is scrolled only by the connection below
    // and by placePinnedTotals.
    m_pinned->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinned->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinned->setWordWrap(false);
    m_pinned->setCornerButtonEnabled(false);
    m_pinned->horizontalHeader()->hide();
    for (QHeaderView* h : {m_pinned->horizontalHeader(), m_pinned->verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setMinimumSectionSize(1);
        h->setSectionsClickable(false);
        h->setFocusPolicy(Qt::NoFocus);
    }
    // It stays hidden until placePinnedTotals finds the totals row out of view.
    m_pinned->hide();
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_pinned->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePinnedTotals(); });
    connect(m_table->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placePinnedTotals(); });
    // Viewport resizes are watched to re-place the pinned line.
    m_table->viewport()->installEventFilter(this);
}

GridView::~GridView() = default;

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    // The move is deferred by a zero timer so it runs after layout, when the viewport's geometry
    // is final. The event is never consumed here.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { placePinnedTotals(); });
    return ControlView::eventFilter(watched, event);
}

void GridView::sizePinnedTotals()
{
    const int rows = m_cells->rowCount();
    const int cols = m_cells->columnCount();
    // Every column copies the table's hidden state and width, so the pinned cells line up under
    // the table's columns.
    for (int c = 0; c < cols; ++c) {
        m_pinned->setColumnHidden(c, m_table->isColumnHidden(c));
        m_pinned->setColumnWidth(c, m_table->columnWidth(c));
    }
    // Only the table's last row, the totals, is shown.
    for (int r = 0; r < rows; ++r)
        m_pinned->setRowHidden(r, r + 1 < rows);
    if (rows > 0)
        m_pinned->setRowHeight(rows - 1, m_table->rowHeight(rows - 1));
    QHeaderView* numbers = m_pinned->verticalHeader();
    numbers->setVisible(!m_table->verticalHeader()->isHidden());
    numbers->setFixedWidth(m_table->verticalHeader()->width());
    numbers->setFont(m_table->verticalHeader()->font());
    m_pinned->setFont(m_table->font());
    placePinnedTotals();
}

void GridView::keepClearOfPinned(const QModelIndex& at)
{
    placePinnedTotals();
    // A cell scrolled to the foot of the cells would be under the pinned
    // line: a row further, until it is clear or the table's own totals
    // line is in view and the pinned one gone.
    QScrollBar* bar = m_table->verticalScrollBar();
    while (m_pinned->isVisible() && bar->value() < bar->maximum()) {
        // Both geometries are in the table's coordinates, so this gives the pinned line's top
        // within the viewport.
        const int pinnedTop = m_pinned->geometry().top() - m_table->viewport()->geometry().top();
        if (m_table->visualRect(at).bottom() < pinnedTop)
            break;
        // Vertical scrolling is per item here, so each step is one row. setValue emits
        // valueChanged, which calls placePinnedTotals. That may hide the pinned line and so end
        // the loop.
        bar->setValue(bar->value() + 1);
    }
}

void GridView::placePinnedTotals()
{
    const auto hold = lockModel();
    if (!hold)
        return;
    const Grid& g = static_cast<const Grid&>(*hold);
    // Qt's data rows are 0 to maxRows-1, so Qt row maxRows is the totals line.
    const int row = g.maxRows();  // Qt's row of the totals line
    if (!g.hasTotals() || g.maxCols() < 1 || row >= m_cells->rowCount() || !m_table->isVisible()) {
        m_pinned->hide();
        return;
    }
    const QRect cells = m_table->viewport()->geometry();
    const int height = m_table->rowHeight(row);
    const int top = m_table->rowViewportPosition(row);
    // The pinned line is hidden when the totals row lies wholly inside the viewport, has no
    // height, or when the viewport is shorter than two rows. For example, with a viewport height
    // of 100, a row height of 20 and top = 85, the row reaches 105, so it is pinned.
    if ((top >= 0 && top + height <= cells.height()) || height <= 0 || cells.height() < 2 * height) {
        m_pinned->hide();
        return;
    }
    const int numbers = m_table->verticalHeader()->isHidden() ? 0 : m_table->verticalHeader()->width();
    // The line reaches left over the row-number header and sits flush with the viewport's bottom.
    // For example, with a viewport bottom of 129 and a height of 20, it starts at y 110.
    m_pinned->setGeometry(cells.left() - numbers, cells.bottom() + 1 - height, cells.width() + numbers, height);
    m_pinned->horizontalScrollBar()->setValue(m_table->horizontalScrollBar()->value());
    m_pinned->scrollTo(m_cells->index(row, 0), QAbstractItemView::PositionAtTop);
    // This is set again because scrollTo, in showing column 0, can move the pinned table's
    // horizontal scroll.
    m_pinned->horizontalScrollBar()->setValue(m_table->horizontalScrollBar()->value());
    m_pinned->show();
    // raise keeps it above the table's viewport, which it overlaps.
    m_pinned->raise();
}

void GridView::applyAll()
{
    // The marked row starts as the active row, so the next ActiveCell change repaints the right
    // rows.
    m_markedRow = grid().activeRow();
    m_cells->reset();
    // Sizes come before the active cell, so scrolling works on final sizes. The left column comes
    // last, so its scroll replaces the horizontal scroll done by scrollTo.
    showSizes();
    showActiveCell();
    showSelection();
    showEditor();
    showLeftCol();
}

void GridView::showLeftCol()
{
    const Grid& g = grid();
    // A leftCol outside 1 to maxCols is ignored.
    if (g.leftCol() < 1 || g.leftCol() > g.maxCols())
        return;
    const ApplyGuard guard(m_applying);
    const auto scroll = [this] {
        // The lambda locks the model again because the timer can fire after the model is gone. The
        // column is also checked again against Qt's columns.
        const auto hold = lockModel();
        if (!hold)
            return;
        const int col = static_cast<const Grid&>(*hold).leftCol();
        if (col >= 1 && col <= m_cells->columnCount())
            m_table->horizontalScrollBar()->setValue(m_table->horizontalHeader()->sectionPosition(col - 1));
    };
    scroll();
    // Before the table is laid out its scroll range is empty: once more then.
    QTimer::singleShot(0, m_table, scroll);
}

void GridView::apply(const Change& change)
{
    switch (change.property) {
    case Property::CellText:
        m_cells->cellsChanged(change.col, change.row);
        // A header text (row 0), a row-number cell (col 0), or a whole row, column or grid (-1)
        // needs every size worked out again. A single cell can only widen its own column.
        if (change.row == 0 || change.col <= 0 || change.row < 0)
            showSizes();
        else
            widenFor(change.col, change.row);
        break;
    case Property::CellStyle:
        m_cells->cellsChanged(change.col, change.row);
        break;
    case Property::Font:
        ControlView::apply(change);
        showSizes();
        break;
    case Property::GridSize:
    case Property::Everything:
        // The editor closes first because its cell may not exist in the new size.
        closeEditor();
        applyAll();
        break;
    case Property::ColumnWidth:
    case Property::RowHeight:
        showSizes();
        break;
    case Property::ActiveCell:
        if (grid().marksActiveRow() && m_markedRow != grid().activeRow()) {
            // A column of -1 repaints the whole old row and then the whole new one.
            m_cells->cellsChanged(-1, m_markedRow);
            m_markedRow = grid().activeRow();
            m_cells->cellsChanged(-1, m_markedRow);
        }
        showActiveCell();
        break;
    case Property::SelectedRows:
        showSelection();
        break;
    case Property::EditState:
        showEditor();
        break;
    case Property::LeftCol:
        showLeftCol();
        break;
    case Property::Geometry: {
        // A grid made shorter (a long status message takes rows from it)
        // keeps its active cell in view, if it was.
        const QModelIndex current = m_table->currentIndex();
        // The cell counts as shown only when its whole rectangle is inside the viewport.
        const bool shown = current.isValid() && m_table->viewport()->rect().contains(m_table->visualRect(current));
        ControlView::apply(change);
        if (shown) {
            m_table->scrollTo(current);
            keepClearOfPinned(current);
        }
        break;
    }
    default:
        ControlView::apply(change);
        break;
    }
}

QModelIndex GridView::indexOf(int col, int row) const
{
    // For example, (3, 2) gives Qt row 1, column 2. Column 0 or row 0 gives an invalid index.
    return m_cells->index(row - 1, col - 1);
}

QLineEdit* GridView::editor() const
{
    // This is null when no editor index is kept or the index widget is not a QLineEdit.
    return m_editorIndex.isValid() ? qobject_cast<QLineEdit*>(m_table->indexWidget(m_editorIndex)) : nullptr;
}

QWidget* GridView::focusWidget() const
{
    if (QLineEdit* e = editor())
        return e;
    return m_table;
}

int GridView::textWidth(int col, int row) const
{
    // The cell's margins as the table's style draws them, and a pixel to spare.
    const int margin = 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) + 3;
    const Grid& g = grid();
    // The totals line is drawn bold and shows totalText, so it is measured that way.
    if (g.hasTotals() && row == g.totalsRow()) {
        QFont bold = m_table->font();
        bold.setBold(true);
        return QFontMetrics(bold).horizontalAdvance(toQString(g.totalText(col))) + margin;
    }
    return m_table->fontMetrics().horizontalAdvance(toQString(g.text(col, row))) + margin;
}

void GridView::widenFor(int col, int row)
{
    const Grid& g = grid();
    // Hidden columns (width of 0 or less) and columns out of range are left as they are.
    if (col < 1 || col > g.maxCols() || g.colWidth(col) <= 0)
        return;
    // Columns only grow here and never shrink. The pinned line gets the same width, and the
    // header's wrap is measured again.
    if (const int needed = textWidth(col, row); needed > m_table->columnWidth(col - 1)) {
        const ApplyGuard guard(m_applying);
        m_table->setColumnWidth(col - 1, needed);
        m_pinned->setColumnWidth(col - 1, needed);
        fitHeader();
    }
}

void GridView::fitHeader()
{
    // The column headers wrap within their columns; the header row grows
    // where its height would cut the longest of them.
    const Grid& g = grid();
    QHeaderView* header = m_table->horizontalHeader();
    int height = toPixels(Grid::rowHeightToTwips(g.rowHeight(0)));
    // A header height of 0 or less means the header is hidden, so nothing is fitted.
    if (height <= 0)
        return;
    const QFontMetrics metrics(header->font());
    for (int c = 1; c <= g.maxCols(); ++c) {
        if (g.colWidth(c) <= 0)
            continue;
        // The 4 matches the 2-pixel side insets that paintSection draws in. The balanced width
        // keeps the same number of lines, so measuring at the full width gives the same height.
        const int width = std::max(1, m_table->columnWidth(c - 1) - 4);
        // The very tall rectangle leaves only the width to limit the wrap.
        const QRect r = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignCenter | Qt::TextWordWrap,
                                             toQString(g.text(c, 0)));
        height = std::max(height, r.height() + 4);
    }
    header->setFixedHeight(height);
}

void GridView::showSizes()
{
    const Grid& g = grid();
    const ApplyGuard guard(m_applying);
    // A column is never narrower than its widest amount: a figure whose
    // digits were cut would read as another figure.
    for (int c = 1; c <= g.maxCols(); ++c) {
        const double w = g.colWidth(c);
        m_table->setColumnHidden(c - 1, w <= 0);
        if (w <= 0)
            continue;
        int width = toPixels(Grid::colWidthToTwips(w));
        // The rows checked run through the totals line, maxRows + 1, when the grid has totals.
        for (int r = 1; r <= g.maxRows() + (g.hasTotals() ? 1 : 0); ++r)
            width = std::max(width, textWidth(c, r));
        m_table->setColumnWidth(c - 1, width);
    }
    for (int r = 1; r <= g.maxRows(); ++r) {
        const double h = g.rowHeight(r);
        m_table->setRowHidden(r - 1, h <= 0);
        if (h > 0)
            m_table->setRowHeight(r - 1, toPixels(Grid::rowHeightToTwips(h)));
    }
    if (g.hasTotals()) {
        // The totals line takes the last data row's height. It falls back to the default when
        // there are no rows or that row is hidden (height of 0 or less).
        const double h = g.maxRows() >= 1 ? g.rowHeight(g.maxRows()) : Grid::DefaultRowHeight;
        m_table->setRowHidden(g.maxRows(), false);
        m_table->setRowHeight(g.maxRows(), toPixels(Grid::rowHeightToTwips(h > 0 ? h : Grid::DefaultRowHeight)));
    }
    const int headerHeight = toPixels(Grid::rowHeightToTwips(g.rowHeight(0)));
    m_table->horizontalHeader()->setVisible(headerHeight > 0);
    m_table->horizontalHeader()->setFixedHeight(headerHeight);
    fitHeader();
    const int numberWidth = toPixels(Grid::colWidthToTwips(g.colWidth(0)));
    m_table->verticalHeader()->setVisible(numberWidth > 0);
    m_table->verticalHeader()->setFixedWidth(numberWidth);
    // The pinned line is sized last, after every column and row is settled.
    sizePinnedTotals();
}

void GridView::showActiveCell()
{
    const Grid& g = grid();
    const QModelIndex at = indexOf(g.activeCol(), g.activeRow());
    if (!at.isValid())
        return;
    const ApplyGuard guard(m_applying);
    // NoUpdate moves the current cell without touching the selection.
    m_table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    m_table->scrollTo(at);
    keepClearOfPinned(at);
}

void GridView::showSelection()
{
    const Grid& g = grid();
    const ApplyGuard guard(m_applying);
    const int rows = g.maxRows();
    const int cols = g.maxCols();
    QItemSelection block;
    if (g.hasTotals() && g.totalsSelected() && cols > 0) {
        // The column ends are clamped to cols. For example, totals columns 2 to 9 with cols = 5
        // select Qt columns 1 to 4 of the totals row.
        block.select(m_cells->index(rows, std::min(g.totalsSelCol(), cols) - 1),
                     m_cells->index(rows, std::min(g.totalsSelCol2(), cols) - 1));
        m_table->selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
        return;
    }
    // A block of cells shows as selected; a single cell is the active one.
    const bool oneCell = g.selBlockRow2() == g.selBlockRow() && g.selBlockCol2() == g.selBlockCol();
    if (!oneCell && rows > 0 && cols > 0)
        block.select(m_cells->index(std::min(g.selBlockRow(), rows) - 1, std::min(g.selBlockCol(), cols) - 1),
                     m_cells->index(std::min(g.selBlockRow2(), rows) - 1, std::min(g.selBlockCol2(), cols) - 1));
    // ClearAndSelect with an empty block, as for a single cell, clears any earlier selection.
    m_table->selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
}

void GridView::showEditor()
{
    const Grid& g = grid();
    const QModelIndex at = g.isEditing() ? indexOf(g.activeCol(), g.activeRow()) : QModelIndex();
    if (!at.isValid()) {
        closeEditor();
        return;
    }
    const ApplyGuard guard(m_applying);
    // When the editor is already open on this cell, only its text and focus are brought up to
    // date.
    if (m_editorIndex != at) {
        closeEditor();
        m_table->scrollTo(at);
        keepClearOfPinned(at);
        m_table->openPersistentEditor(at);
        m_editorIndex = at;
        if (QLineEdit* e = editor()) {
            // Qt selects an opened line editor's text; the caret goes after it.
            e->end(false);
            // Each opening makes a new editor, so this connects once per editor.
            connect(e, &QLineEdit::textEdited, this, [this](const QString& text) {
                // Edits that do not come as keys (the context menu's paste or undo).
                if (applying())
                    return;
                if (const auto hold = lockModel())
                    userAction([&] { static_cast<Grid&>(*hold).setEditText(toUtf8(text)); });
            });
        }
    }
    QLineEdit* e = editor();
    if (!e)
        return;
    // setText does not emit textEdited, so this does not feed back into the model.
    if (const QString text = toQString(g.editText()); e->text() != text)
        e->setText(text);
    // Focus is taken only while the model has focus and the table is shown.
    if (g.hasFocus() && m_table->isVisible())
        e->setFocus(Qt::OtherFocusReason);
}

void GridView::closeEditor()
{
    if (!m_editorIndex.isValid()) {
        m_editorIndex = QPersistentModelIndex();
        return;
    }
    const QModelIndex at = m_editorIndex;
    // The index is cleared before closing, so editor() returns null during the close.
    m_editorIndex = QPersistentModelIndex();
    // Focus is checked before closing, because closing removes the editor that may hold it.
    const bool hadFocus = m_table->isAncestorOf(QApplication::focusWidget());
    m_table->closePersistentEditor(at);
    if (hadFocus)
        m_table->setFocus(Qt::OtherFocusReason);
}

bool GridView::mouseEvent(QWidget* receiver, QMouseEvent* event)
{
    QHeaderView* columns = m_table->horizontalHeader();
    QHeaderView* rows = m_table->verticalHeader();
    const bool onCells = receiver == m_table->viewport();
    const bool onColumns = receiver == columns || receiver == columns->viewport();
    const bool onRows = receiver == rows || receiver == rows->viewport();
    const bool onPinned = receiver == m_pinned->viewport();
    const bool onPinnedLabel = receiver == m_pinned->verticalHeader() || receiver == m_pinned->verticalHeader()->viewport();
    // A true return means the event was consumed. A false return lets Qt handle it.
    if (!onCells && !onColumns && !onRows && !onPinned && !onPinnedLabel)
        return false;  // the scroll bars and the cell editor act themselves
    const auto hold = lockModel();
    if (!hold)
        return true;
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Releases and moves are swallowed, so Qt does not select by itself.
    if (!press && !doubleClick)
        return true;
    const QPoint at = event->position().toPoint();
    int col = -1;
    int row = -1;
    if (onPinned || onPinnedLabel) {
        row = grid().totalsRow();
        col = onPinnedLabel ? 0 : m_pinned->columnAt(at.x()) + 1;
        // A press on the pinned line past its last column is swallowed.
        if (!onPinnedLabel && col < 1)
            return true;
    } else if (onCells) {
        const QModelIndex index = m_table->indexAt(at);
        if (index.isValid()) {
            col = index.column() + 1;
            row = index.row() + 1;
        }
    } else if (onColumns) {
        if (const int section = columns->logicalIndexAt(at.x()); section >= 0) {
            col = section + 1;
            row = 0;
        }
    } else if (const int section = rows->logicalIndexAt(at.y()); section >= 0) {
        col = 0;
        row = section + 1;
    }
    Grid& g = grid();
    // On the totals row, only a left press acts, and it passes Shift alone.
    if (g.hasTotals() && row == g.totalsRow()) {
        if (event->button() == Qt::LeftButton && press) {
            int shiftState = 0;
            if (event->modifiers() & Qt::ShiftModifier)
                shiftState |= shift::Shift;
            g.clickTotals(col, shiftState);
        }
        return true;
    }
    // A press that hits no cell or header section goes to the base handler.
    if (col < 0) {
        ControlView::mouseEvent(receiver, event);
        return true;
    }
    if (event->button() == Qt::RightButton && press) {
        // The point is mapped to the table and converted to twips for the model.
        const QPoint inGrid = receiver->mapTo(m_table, at);
        g.rightClick(col, row, toTwips(inGrid.x()), toTwips(inGrid.y()));
    } else if (event->button() == Qt::LeftButton && press) {
        int shiftState = 0;
        if (event->modifiers() & Qt::ShiftModifier)
            shiftState |= shift::Shift;
        if (event->modifiers() & Qt::ControlModifier)
            shiftState |= shift::Ctrl;
        g.click(col, row, shiftState);
    } else if (event->button() == Qt::LeftButton && doubleClick) {
        g.completeDoubleClick(col, row);
    }
    return true;
}

void GridView::keyEvent(Window& window, const KeyInput& key, QKeyEvent* event)
{
    const auto hold = lockModel();
    Grid& g = grid();
    QLineEdit* e = editor();
    // Without an open editor, the key goes straight to the model.
    if (!g.isEditing() || !e) {
        window.deliverKey(key.keyCode, key.shift, key.character);
        return;
    }
    const int col = g.activeCol();
    const int row = g.activeRow();
    // The editor's state is taken before delivery, because the model's handlers may change its
    // text or end the edit.
    const std::string before = g.editText();
    const QString text = e->text();
    const int cursor = e->cursorPosition();
    const int selStart = e->selectionStart();
    const int selLength = static_cast<int>(e->selectedText().size());

    window.deliverKey(key.keyCode, key.shift, key.character);

    // Nothing more happens if the model is gone, the window is hidden, the edit ended, or the
    // active cell moved, because the editor belonged to the old cell.
    if (!model() || !window.isShown() || !g.isEditing() || g.activeCol() != col || g.activeRow() != row)
        return;
    e = editor();
    if (!e)
        return;
    // For example, with "1234" and the caret at 2, typing '5' leaves the model with "12345". The
    // editor goes back to "1234" at 2 and inserts there, giving "12534", which is passed back to
    // the model.
    if (g.editText() != before) {
        // The model took the character (or Backspace) at the end of its
        // text; the editor puts it at its caret instead.
        const ApplyGuard guard(m_applying);
        e->setText(text);
        if (selLength > 0)
            e->setSelection(selStart, selLength);
        else
            e->setCursorPosition(cursor);
        // Code 8 is a backspace at the caret, and codes from 32 up are inserted as one code point.
        // Other codes are not inserted.
        if (key.character == 8) {
            e->backspace();
        } else if (key.character >= 32) {
            const char32_t ch = static_cast<char32_t>(key.character);
            e->insert(QString::fromUcs4(&ch, 1));
        }
        g.setEditText(toUtf8(e->text()));
        return;
    }
    // Keys that only move the caret or select in the editor, and the
    // clipboard: the editor acts on them after the model's key events.
    const bool ctrl = (key.shift & shift::Ctrl) != 0;
    const bool caretKey = key.keyCode == key::Left || key.keyCode == key::Right || key.keyCode == key::Home ||
                          key.keyCode == key::End || key.keyCode == key::Delete;
    // Ctrl with key::A, with the codes at the listed offsets from it, or with Insert.
    const bool clipboardKey =
        ctrl && (key.keyCode == key::A || key.keyCode == key::A + 2 || key.keyCode == key::A + 21 ||
                 key.keyCode == key::A + 23 || key.keyCode == key::A + 25 || key.keyCode == key::Insert);
    // This needs Shift exactly, without Ctrl, together with Insert.
    const bool pasteKey = key.shift == shift::Shift && key.keyCode == key::Insert;
    // When no Qt event came with the key, nothing is forwarded.
    if (event && (caretKey || clipboardKey || pasteKey))
        m_owner.toolkit().sendNatively(e, event);
}

}  // namespace forms::qt
