// The views of drop-down lists and report lists.

#include "forms/qt/ControlViews.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>

namespace forms::qt {

namespace {

// An image list's picture: a file or resource path, an icon of the desktop
// theme, or one of the style's standard pictures by a common name.
QIcon iconFromSource(const std::string& source)
{
    const QString s = toQString(source);
    // An empty source gives a null icon.
    if (s.isEmpty())
        return {};
    // An existing file or resource path is taken before any theme icon of the same name.
    if (QFile::exists(s))
        return QIcon(s);
    if (QIcon themed = QIcon::fromTheme(s); !themed.isNull())
        return themed;
    static const std::pair<const char*, QStyle::StandardPixmap> standard[] = {
        {"folder", QStyle::SP_DirIcon},
        {"folder-open", QStyle::SP_DirOpenIcon},
        {"file", QStyle::SP_FileIcon},
        {"document", QStyle::SP_FileIcon},
        {"computer", QStyle::SP_ComputerIcon},
        {"drive", QStyle::SP_DriveHDIcon},
        {"information", QStyle::SP_MessageBoxInformation},
        {"warning", QStyle::SP_MessageBoxWarning},
        {"error", QStyle::SP_MessageBoxCritical},
        {"question", QStyle::SP_MessageBoxQuestion},
        {"apply", QStyle::SP_DialogApplyButton},
        {"cancel", QStyle::SP_DialogCancelButton},
        {"home", QStyle::SP_DirHomeIcon},
        {"trash", QStyle::SP_TrashIcon},
    };
    // Names are compared without regard to case. Any other name gives a null icon.
    for (const auto& [name, pixmap] : standard)
        if (s.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QApplication::style()->standardIcon(pixmap);
    return {};
}

}  // namespace

// ---- DropDownView ----

DropDownView::DropDownView(WindowView& owner, std::shared_ptr<DropDownList> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QComboBox(parent))
{
    m_combo = static_cast<QComboBox*>(widget());
    // The box is not editable, so only listed entries can be chosen.
    m_combo->setEditable(false);
    // activated fires only on a user's choice. The applying() check also skips any that fires
    // while the model's state is being shown.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (applying())
            return;
        if (const auto hold = lockModel()) {
            userAction([&] { list().choose(index); });
            // After choose, the model is checked again. showSelection then shows the model's
            // index, which may differ from the one picked.
            if (this->model())
                showSelection();
        }
    });
}

void DropDownView::applyAll()
{
    showEntries();
}

void DropDownView::apply(const Change& change)
{
    switch (change.property) {
    case Property::Items:
        // For example, with 5 entries, 5 items in the box and index 2, only item 2 is rewritten. A
        // different count or an index out of range rebuilds the whole list.
        if (const auto& entries = list().entries(); change.index >= 0 &&
                                                    change.index < static_cast<int>(entries.size()) &&
                                                    m_combo->count() == static_cast<int>(entries.size())) {
            const auto& e = entries[static_cast<std::size_t>(change.index)];
            const ApplyGuard guard(m_applying);
            // Blocking signals keeps programmatic changes from reaching the activated handler.
            const QSignalBlocker block(m_combo);
            m_combo->setItemText(change.index, toQString(e.text));
            m_combo->setItemData(change.index, QVariant(e.itemData));
        } else {
            showEntries();
        }
        break;
    case Property::ListIndex:
        showSelection();
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

void DropDownView::showEntries()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const auto& e : list().entries())
        m_combo->addItem(toQString(e.text), QVariant(e.itemData));
    // The open list is as wide as its longest entry, however narrow the box.
    if (QAbstractItemView* view = m_combo->view()) {
        const int scrollBar = m_combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        // The width is the widest entry's hint plus the scroll bar and both frames.
        view->setMinimumWidth(view->sizeHintForColumn(0) + scrollBar + 2 * view->frameWidth());
    }
    showSelection();
}

void DropDownView::showSelection()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(list().listIndex());
    // An entry wider than the closed box shows whole in its tip.
    const QString text = m_combo->currentText();
    // When the current entry is wider than this room, its own text becomes the tip. Otherwise the
    // model's tip is shown.
    const int room = m_combo->width() - m_combo->iconSize().width() - 24;
    m_combo->setToolTip(m_combo->fontMetrics().horizontalAdvance(text) > room ? text : toQString(list().toolTip()));
}

// ---- ReportListView ----

ReportListView::ReportListView(WindowView& owner, std::shared_ptr<ListView> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QTreeWidget(parent))
{
    m_tree = static_cast<QTreeWidget*>(widget());
    // The fold marks stay hidden until showLines finds an outline.
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(true);
    // Double-clicks are left to the model, not used for folding.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionsClickable(false);
    m_tree->header()->setSectionsMovable(false);
}

void ReportListView::applyAll()
{
    // Columns come first, so that the lines fill the right number of them.
    showColumns();
    showLines();
}

void ReportListView::apply(const Change& change)
{
    switch (change.property) {
    case Property::Columns:
        showColumns();
        break;
    case Property::Items:
        // A single line is redrawn only when its index is in range and the line count still
        // matches the model. Otherwise every line is rebuilt.
        if (change.index >= 1 && change.index <= static_cast<int>(m_lines.size()) &&
            m_lines.size() == static_cast<std::size_t>(list().count()))
            showLine(change.index);
        else
            showLines();
        break;
    case Property::SmallIcons:
        showLines();
        break;
    case Property::ListIndex:
        showSelection();
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

void ReportListView::showColumns()
{
    const ListView& l = list();
    const ApplyGuard guard(m_applying);
    // The tree keeps at least one column, even for a list with none.
    m_tree->setColumnCount(std::max(1, l.columnCount()));
    QStringList headers;
    for (int c = 1; c <= l.columnCount(); ++c)
        headers << toQString(l.columnText(c));
    m_tree->setHeaderLabels(headers);
    for (int c = 1; c <= l.columnCount(); ++c)
        m_tree->setColumnWidth(c - 1, toPixels(l.columnWidth(c)));
    // Every existing line is redrawn, since the column count may have changed.
    for (int i = 1; i <= static_cast<int>(m_lines.size()); ++i)
        showLine(i);
}

int ReportListView::lineOf(const QTreeWidgetItem* item)
{
    // A null item gives 0, which no line uses.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void ReportListView::showLines()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    m_lines.clear();
    const ListView& l = list();
    // Each line hangs under the nearest line above it of a smaller level.
    std::vector<std::pair<int, QTreeWidgetItem*>> parents;
    bool outline = false;
    for (int i = 1; i <= l.count(); ++i) {
        const int level = l.item(i).level;
        while (!parents.empty() && parents.back().first >= level)
            parents.pop_back();
        auto* item = new QTreeWidgetItem();
        item->setData(0, Qt::UserRole, i);
        if (parents.empty())
            m_tree->addTopLevelItem(item);
        else
            parents.back().second->addChild(item);
        outline = outline || level > 0;
        parents.emplace_back(level, item);
        m_lines.push_back(item);
    }
    // Fold marks show only when some line has a level above 0.
    m_tree->setRootIsDecorated(outline);
    for (int i = 1; i <= l.count(); ++i)
        showLine(i);
    showSelection();
}

void ReportListView::showLine(int index)
{
    const ListView& l = list();
    // An index out of range of either the items or the model does nothing.
    if (index < 1 || index > static_cast<int>(m_lines.size()) || index > l.count())
        return;
    QTreeWidgetItem* item = m_lines[static_cast<std::size_t>(index - 1)];
    const ApplyGuard guard(m_applying);
    const ListItem& line = l.item(index);
    item->setText(0, toQString(line.text));
    // Tree column c-1 holds the model's sub-item c-1, starting at the second column.
    for (int c = 2; c <= l.columnCount(); ++c)
        item->setText(c - 1, toQString(l.subItem(index, c - 1)));
    QIcon icon;
    // The icon is set only when there is an image list, the line names an image, and find returns
    // a position above 0. Otherwise it is cleared.
    if (const auto& images = l.smallIcons(); images && !line.smallIcon.empty())
        if (const int at = images->find(line.smallIcon); at > 0)
            icon = iconFromSource(images->image(at).source);
    item->setIcon(0, icon);
    // Blocking signals keeps hiding and expanding from emitting the tree's own signals.
    const QSignalBlocker block(m_tree);
    item->setHidden(line.hidden);
    item->setExpanded(line.expanded);
}

void ReportListView::showSelection()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_tree);
    const int selected = list().selectedIndex();
    // A selected index outside 1 to the line count clears both the selection and the current item.
    if (QTreeWidgetItem* item = selected > 0 && selected <= static_cast<int>(m_lines.size())
                                    ? m_lines[static_cast<std::size_t>(selected - 1)]
                                    : nullptr) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    } else {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
    }
}

bool ReportListView::mouseEvent(QWidget* receiver, QMouseEvent* event)
{
    if (receiver != m_tree->viewport())
        return ControlView::mouseEvent(receiver, event);
    // Qt's own selecting by press, drag and release is the model's here.
    const auto hold = lockModel();
    QTreeWidgetItem* item = m_tree->itemAt(event->position().toPoint());
    const int index = lineOf(item);
    // A press on the fold mark, left of the line's own cell, folds or
    // unfolds the line.
    if (index > 0 && event->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress &&
        event->position().x() < m_tree->visualItemRect(item).left() && list().hasChildren(index)) {
        list().toggleExpanded(index);
        return true;
    }
    // Other buttons and presses on empty space go to the base handler. Releases and moves are
    // swallowed.
    if (event->button() != Qt::LeftButton || index == 0)
        ControlView::mouseEvent(receiver, event);
    else if (event->type() == QEvent::MouseButtonPress)
        list().clickItem(index);
    else if (event->type() == QEvent::MouseButtonDblClick)
        list().completeDoubleClick(index);
    return true;
}

}  // namespace forms::qt
