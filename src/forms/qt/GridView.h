#pragma once

// The spreadsheet grid as a QTableView over a table model adapter of the
// grid model. Qt's columns and rows 0 .. n-1 are the grid's data columns and
// rows 1 .. n; the grid's header row is the horizontal header and its
// row-number column the vertical header.
//
// Editing belongs to the grid model: the view opens its cell editor while
// the model is editing and closes it when the model's edit ends. A person's
// keys go to the model window (Window::deliverKey) as every key does; while
// the editor is open the model decides whether a typed character goes in
// (KeyPress handlers may discard it) and the editor decides where (at its
// caret), and the editor's text is passed back with Grid::setEditText. So
// Enter, Tab, arrows and clicks on other cells end the edit through the
// model, which refuses a number out of the cell's range or a text that is
// no number, and the cell keeps its value.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "forms/Grid.h"
#include "forms/qt/ControlViews.h"

class QLineEdit;

namespace forms::qt {

// How a text wraps at a width: its lines, and the characters on the last
// one (blanks at its ends aside).
struct TextWrap {
    int lines = 0;
    qsizetype lastLine = 0;
    qreal widest = 0;  // the widest line
};
TextWrap wrapOf(const QFont& font, const QString& text, int width);
// For a text that wraps at width with one character alone on its last line
// (Chinese breaks between any two characters, so a name's last character
// can end up so): the narrowest width that keeps its lines as many and
// each within it, which evens them out. width itself for any other text,
// or when no narrower width does.
int balancedWrapWidth(const QFont& font, const QString& text, int width);

class GridTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridTableModel(std::weak_ptr<Grid> grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid changed as a whole (its size, or everything after redraw).
    void reset();
    // Cells of the grid's col, row changed (-1: a whole column, row or grid).
    void cellsChanged(int col, int row);

private:
    std::shared_ptr<Grid> grid() const { return m_grid.lock(); }
    std::weak_ptr<Grid> m_grid;
};

// Makes the cell editor; everything else of editing is the grid view's.
class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(std::weak_ptr<Grid> grid, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    // Qt's delegate commits and closes editors on Tab, Enter, Escape and
    // focus loss; here the grid model does that.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<Grid> m_grid;
};

class GridView final : public ControlView {
    Q_OBJECT
public:
    GridView(WindowView& owner, std::shared_ptr<Grid> model, QWidget* parent);
    ~GridView() override;

    QTableView* table() const { return m_table; }
    // The totals line pinned to the foot of the cells: a one-row copy of the
    // table's own last row laid over the bottom of its cells while the
    // periods scroll and that row is out of view, hidden while it is in
    // view. It scrolls with the table's columns.
    QTableView* pinnedTotals() const { return m_pinned; }
    // The open cell editor (nothing while the model is not editing).
    QLineEdit* editor() const;

    QWidget* focusWidget() const override;
    bool mouseEvent(QWidget* receiver, QMouseEvent* event) override;
    void keyEvent(Window& window, const KeyInput& key, QKeyEvent* event) override;

protected:
    void apply(const Change& change) override;
    void applyAll() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Grid& grid() const { return static_cast<Grid&>(*model()); }
    QModelIndex indexOf(int col, int row) const;
    void showSizes();
    // The width the text of a cell needs, margins included.
    int textWidth(int col, int row) const;
    // Widens a column whose new text does not fit.
    void widenFor(int col, int row);
    void fitHeader();
    void showLeftCol();
    void showActiveCell();
    void showSelection();
    void showEditor();
    void closeEditor();
    // Shows the pinned totals line where the table's own is out of view.
    void placePinnedTotals();
    // The pinned line takes the table's column widths and row height.
    void sizePinnedTotals();
    // Scrolls on while the cell at is under the pinned line.
    void keepClearOfPinned(const QModelIndex& at);

    // The row shown marked, for a grid that marks its active row.
    int m_markedRow = 0;
    QTableView* m_table;
    QTableView* m_pinned;
    GridTableModel* m_cells;
    GridDelegate* m_delegate;
    QPersistentModelIndex m_editorIndex;
};

}  // namespace forms::qt
