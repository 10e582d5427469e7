// The grid's table model and its delegate: what Qt's view shows of a grid
// model, and the editor it opens in a cell.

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

// ---- GridTableModel ----

GridTableModel::GridTableModel(std::weak_ptr<Grid> grid, QObject* parent)
    : QAbstractTableModel(parent), m_grid(std::move(grid))
{
}

// The grid counts rows and columns from 1, Qt from 0; the table is flat, so any valid parent has
// no rows. Ten data rows with totals make 11 Qt rows.
int GridTableModel::rowCount(const QModelIndex& parent) const
{
    const auto g = grid();
    // The totals line shows as a row after the data rows.
    return g && !parent.isValid() ? g->maxRows() + (g->hasTotals() ? 1 : 0) : 0;
}

int GridTableModel::columnCount(const QModelIndex& parent) const
{
    const auto g = grid();
    return g && !parent.isValid() ? g->maxCols() : 0;
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const
{
    const auto g = grid();
    if (!g || !index.isValid())
        return {};
    // Model cells count from 1, leaving row 0 and column 0 for the headers, which headerData reads
    // as text(c, 0) and text(0, r).
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    // The totals row takes its text, value and colour from the totals accessors and is always
    // right-aligned and bold.
    if (g->hasTotals() && row == g->totalsRow()) {
        switch (role) {
        case Qt::DisplayRole:
            return toQString(g->totalText(col));
        case Qt::EditRole:
            return toQString(g->totalValue(col));
        case Qt::BackgroundRole:
            return QBrush(toQColor(g->totalsBackColor()));
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole: {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return toQString(g->text(col, row));
    case Qt::EditRole:
        return toQString(g->value(col, row));
    case Qt::BackgroundRole: {
        const QColor back = toQColor(g->backColor(col, row));
        // Rows other than the active one, or every row when marking is off, show the cell's own
        // colour unchanged.
        if (!g->marksActiveRow() || row != g->activeRow())
            return QBrush(back);
        // The marked row: the highlight laid lightly over the cell's own
        // colour, so that its text stays as readable as in the other rows.
        const QColor mark = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        // The highlight weighs 35%: a highlight red of 0 over a white cell gives 0 × 0.35 + 255 ×
        // 0.65 = 165.75, truncated to 165.
        constexpr double share = 0.35;
        const auto mix = [&](int over, int under) { return static_cast<int>(over * share + under * (1 - share)); };
        return QBrush(
            QColor(mix(mark.red(), back.red()), mix(mark.green(), back.green()), mix(mark.blue(), back.blue())));
    }
    case Qt::TextAlignmentRole:
        return static_cast<int>(toQtAlignment(g->alignment(col, row)));
    default:
        return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto g = grid();
    if (!g)
        return {};
    // The totals row's header shows the totals label rather than the grid's header text.
    if (role == Qt::DisplayRole && orientation == Qt::Vertical && g->hasTotals() && section + 1 == g->totalsRow())
        return toQString(g->totalsLabel());
    if (role == Qt::DisplayRole)
        return toQString(orientation == Qt::Horizontal ? g->text(section + 1, 0) : g->text(0, section + 1));
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const
{
    const auto g = grid();
    if (!g || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The totals row can be selected but never edited.
    if (g->hasTotals() && index.row() + 1 == g->totalsRow())
        return f;
    if (g->canEnter(index.column() + 1, index.row() + 1))
        f |= Qt::ItemIsEditable;
    return f;
}

void GridTableModel::reset()
{
    // An empty reset makes every attached view read rows, columns and data afresh.
    beginResetModel();
    endResetModel();
}

// A row or column of 0 means its header, below 0 all of them; e.g. (3, -1) updates horizontal
// header section 2 and Qt column 2 in every row.
void GridTableModel::cellsChanged(int col, int row)
{
    const int cols = columnCount();
    const int rows = rowCount();
    if (row <= 0 && cols > 0) {
        const int first = col >= 1 ? col - 1 : 0;
        // A column beyond the table makes first greater than last, so no header signal is sent.
        const int last = col >= 1 ? std::min(col, cols) - 1 : cols - 1;
        if (first <= last)
            Q_EMIT headerDataChanged(Qt::Horizontal, first, last);
    }
    if ((col <= 0) && rows > 0) {
        const int first = row >= 1 ? row - 1 : 0;
        const int last = row >= 1 ? std::min(row, rows) - 1 : rows - 1;
        if (first <= last)
            Q_EMIT headerDataChanged(Qt::Vertical, first, last);
    }
    // A change to header cells alone stops here, as does an empty table.
    if (row == 0 || col == 0 || rows == 0 || cols == 0)
        return;
    const int c0 = col >= 1 ? col - 1 : 0;
    const int c1 = col >= 1 ? col - 1 : cols - 1;
    const int r0 = row >= 1 ? row - 1 : 0;
    const int r1 = row >= 1 ? row - 1 : rows - 1;
    // A single cell out of range sends no dataChanged.
    if (c0 < cols && r0 < rows)
        Q_EMIT dataChanged(index(r0, c0), index(std::min(r1, rows - 1), std::min(c1, cols - 1)));
}

// ---- GridDelegate ----

GridDelegate::GridDelegate(std::weak_ptr<Grid> grid, QObject* parent)
    : QStyledItemDelegate(parent), m_grid(std::move(grid))
{
}

// The editor never takes the focus, so keys keep going to the grid, which holds the text being
// entered.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("cellEditor"));
    editor->setFrame(false);
    editor->setFocusPolicy(Qt::NoFocus);
    editor->setAutoFillBackground(true);
    if (const auto g = m_grid.lock())
        editor->setAlignment(toQtAlignment(g->alignment(index.column() + 1, index.row() + 1)));
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& /*index*/) const
{
    // The editor shows the grid's edit text only while the grid is editing; otherwise its text
    // stays as it was.
    if (const auto g = m_grid.lock(); g && g->isEditing())
        static_cast<QLineEdit*>(editor)->setText(toQString(g->editText()));
}

void GridDelegate::setModelData(QWidget* /*editor*/, QAbstractItemModel* /*model*/, const QModelIndex& /*index*/) const
{
    // The grid model holds the editor's text all along (Grid::setEditText)
    // and decides on ending the edit whether the cell takes it.
}

bool GridDelegate::eventFilter(QObject* /*watched*/, QEvent* /*event*/)
{
    // Every event passes through untouched, so the base delegate's handling of Tab, Enter, Escape
    // and focus loss never commits or closes the editor; the grid decides that.
    return false;
}

}  // namespace forms::qt
