/*
 * Implements an image list and a list view whose items form a tree through their levels: an item
 * has children when the next item has a greater level, and its parent is the nearest earlier item
 * with a lower level. Indices are 1-based throughout; item(), image() and checkColumn raise
 * IndexOutOfBounds outside 1..count. A line is shown when it and every ancestor are not hidden and
 * every ancestor is expanded; after removal, level, hiding or expansion changes,
 * keepSelectionShown moves a selection that is no longer shown. Clicks and keys change the
 * selection and raise the item events.
 */
#include "forms/ListView.h"

#include <algorithm>

#include "forms/Keys.h"

namespace forms {

// ---- ImageList ----

ImageList::ImageList(std::string name) : Bound(std::move(name))
{
    setTabStop(false);
}

void ImageList::describe(automation::Members<ImageList>& m)
{
    bind::element(m);
    m.property("Count", bind::get<ImageList>(&ImageList::count));
}

int ImageList::add(std::string key, std::string source)
{
    // Empty keys may repeat; a non-empty key must differ, case ignored, from every image's key.
    if (!key.empty() && find(key) != 0)
        raise(err::KeyNotUnique, "'" + key + "'");
    m_images.push_back(Image{std::move(key), std::move(source)});
    notify(Property::SmallIcons, count());
    // The new image's 1-based index equals the new count.
    return count();
}

const ImageList::Image& ImageList::image(int index) const
{
    if (index < 1 || index > count())
        raise(err::IndexOutOfBounds, "image " + std::to_string(index));
    return m_images[static_cast<std::size_t>(index - 1)];
}

int ImageList::find(std::string_view key) const
{
    // 0 means not found, since indices start at 1.
    for (std::size_t i = 0; i < m_images.size(); ++i)
        if (automation::equalsNoCase(m_images[i].key, key))
            return static_cast<int>(i) + 1;
    return 0;
}

// ---- ListView ----

ListView::ListView(std::string name) : Bound(std::move(name)) {}

void ListView::describe(automation::Members<ListView>& m)
{
    bind::control(m);
    bind::font(m);
    m.property("ColumnCount", bind::get<ListView>(&ListView::columnCount));
    m.property("ItemCount", bind::get<ListView>(&ListView::count));
    m.property("SelectedIndex", bind::get<ListView>(&ListView::selectedIndex));
}

void ListView::checkColumn(int column) const
{
    if (column < 1 || column > columnCount())
        raise(err::IndexOutOfBounds, "column " + std::to_string(column));
}

int ListView::addColumn(std::string text, int width)
{
    if (width < 0)
        raiseInvalidValue("Width", "negative");
    m_columns.push_back(Column{std::move(text), width});
    notify(Property::Columns, columnCount());
    return columnCount();
}

const std::string& ListView::columnText(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<std::size_t>(column - 1)].text;
}

void ListView::setColumnText(int column, std::string text)
{
    checkColumn(column);
    auto& c = m_columns[static_cast<std::size_t>(column - 1)];
    if (c.text == text)
        return;
    c.text = std::move(text);
    notify(Property::Columns, column);
}

int ListView::columnWidth(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<std::size_t>(column - 1)].width;
}

void ListView::setColumnWidth(int column, int width)
{
    checkColumn(column);
    if (width < 0)
        raiseInvalidValue("Width", "negative");
    auto& c = m_columns[static_cast<std::size_t>(column - 1)];
    if (c.width == width)
        return;
    c.width = width;
    notify(Property::Columns, column);
}

int ListView::columnLeft(int column) const
{
    checkColumn(column);
    // The left edge is the sum of the widths before the column: widths 50, 80 and 30 give column 3
    // a left of 130.
    int left = 0;
    for (int i = 1; i < column; ++i)
        left += m_columns[static_cast<std::size_t>(i - 1)].width;
    return left;
}

int ListView::addItem(std::string key, std::string text, std::string smallIcon)
{
    if (!key.empty() && findKey(key) != 0)
        raise(err::KeyNotUnique, "'" + key + "'");
    m_items.push_back(ListItem{std::move(key), std::move(text), std::move(smallIcon), {}, {}});
    notify(Property::Items, count());
    // When nothing is selected, the first shown line becomes selected.
    if (m_selected == 0) {
        m_selected = shownFrom(1, 1);
        notify(Property::ListIndex);
    }
    return count();
}

void ListView::removeItem(int index)
{
    // Called only for its range check before the erase.
    item(index);
    m_items.erase(m_items.begin() + (index - 1));
    const int before = m_selected;
    // A selection after the removed line shifts down to stay on the same item; removing the
    // selected last line moves it to the new last line, and removing the only item leaves 0.
    if (m_selected > index || m_selected > count())
        --m_selected;
    notify(Property::Items);
    if (before != m_selected)
        notify(Property::ListIndex);
    keepSelectionShown();
}

void ListView::clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    m_selected = 0;
    notify(Property::Items);
    notify(Property::ListIndex);
}

const ListItem& ListView::item(int index) const
{
    if (index < 1 || index > count())
        raise(err::IndexOutOfBounds, "line " + std::to_string(index));
    return m_items[static_cast<std::size_t>(index - 1)];
}

ListItem& ListView::mutableItem(int index)
{
    // Shares item()'s range check for the setters below.
    return const_cast<ListItem&>(item(index));
}

int ListView::findKey(std::string_view key) const
{
    // Keys are compared with case here, unlike ImageList::find.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].key == key)
            return static_cast<int>(i) + 1;
    return 0;
}

void ListView::setItemText(int index, std::string text)
{
    mutableItem(index).text = std::move(text);
    notify(Property::Items, index);
}

void ListView::setItemTag(int index, std::string tag)
{
    // A tag change sends no notification.
    mutableItem(index).tag = std::move(tag);
}

void ListView::setItemIcon(int index, std::string smallIcon)
{
    mutableItem(index).smallIcon = std::move(smallIcon);
    notify(Property::Items, index);
}

const std::string& ListView::subItem(int index, int n) const
{
    // Sub-items beyond those set read as this empty string.
    static const std::string none;
    const ListItem& it = item(index);
    if (n < 1)
        raise(err::IndexOutOfBounds, "sub-item " + std::to_string(n));
    return static_cast<std::size_t>(n) <= it.subItems.size() ? it.subItems[static_cast<std::size_t>(n - 1)] : none;
}

void ListView::setSubItem(int index, int n, std::string text)
{
    ListItem& it = mutableItem(index);
    if (n < 1)
        raise(err::IndexOutOfBounds, "sub-item " + std::to_string(n));
    // Setting sub-item n pads the list with empty strings up to n: setting 3 on an item with none
    // leaves 1 and 2 empty.
    if (it.subItems.size() < static_cast<std::size_t>(n))
        it.subItems.resize(static_cast<std::size_t>(n));
    it.subItems[static_cast<std::size_t>(n - 1)] = std::move(text);
    notify(Property::Items, index);
}

void ListView::setItemLevel(int index, int level)
{
    if (level < 0)
        raiseInvalidValue("Level", "negative");
    mutableItem(index).level = level;
    // The whole list is notified, as a level change can regroup the lines around this item.
    notify(Property::Items);
    keepSelectionShown();
}

bool ListView::hasChildren(int index) const
{
    const int level = item(index).level;
    // Only the next item decides: it is a child when its level is greater, so the last item never
    // has children.
    return index < count() && m_items[static_cast<std::size_t>(index)].level > level;
}

int ListView::parentOf(int index) const
{
    const int level = item(index).level;
    // Scans backwards for the nearest item with a smaller level, or 0 for none. Example: with
    // levels 0, 1, 2, 1, item 4's parent is item 1.
    for (int i = index - 1; i >= 1; --i)
        if (m_items[static_cast<std::size_t>(i - 1)].level < level)
            return i;
    return 0;
}

bool ListView::isLineShown(int index) const
{
    if (item(index).hidden)
        return false;
    // Every ancestor up to the root must be expanded and not hidden.
    for (int p = parentOf(index); p > 0; p = parentOf(p)) {
        const ListItem& parent = m_items[static_cast<std::size_t>(p - 1)];
        if (parent.hidden || !parent.expanded)
            return false;
    }
    return true;
}

void ListView::setExpanded(int index, bool expanded)
{
    ListItem& it = mutableItem(index);
    if (it.expanded == expanded)
        return;
    it.expanded = expanded;
    notify(Property::Items, index);
    keepSelectionShown();
}

void ListView::setItemHidden(int index, bool hidden)
{
    ListItem& it = mutableItem(index);
    if (it.hidden == hidden)
        return;
    it.hidden = hidden;
    notify(Property::Items, index);
    keepSelectionShown();
}

int ListView::shownFrom(int index, int step) const
{
    // Walks from index by step (+1 or -1) to the first shown line, or 0 when none; an index
    // outside 1..count gives 0 at once.
    for (int i = index; i >= 1 && i <= count(); i += step)
        if (isLineShown(i))
            return i;
    return 0;
}

void ListView::keepSelectionShown()
{
    int to = m_selected;
    // A selection that is not shown moves to its nearest shown ancestor; with none, to the first
    // shown line, which may be 0 when no line is shown.
    if (to > 0 && !isLineShown(to)) {
        to = 0;
        for (int p = parentOf(m_selected); p > 0 && to == 0; p = parentOf(p))
            if (isLineShown(p))
                to = p;
    }
    if (to == 0)
        to = shownFrom(1, 1);
    if (to == m_selected)
        return;
    m_selected = to;
    notify(Property::ListIndex);
}

void ListView::toggleExpanded(int index)
{
    // Does nothing for a hidden or unusable view or a line with no children.
    if (!isShown() || !isUsable() || !hasChildren(index))
        return;
    // Keeps the view alive until the event handlers return.
    const auto hold = weak_from_this().lock();
    const bool expand = !item(index).expanded;
    // The state changes before onExpand or onCollapse fires, so handlers see the new state.
    setExpanded(index, expand);
    (expand ? onExpand : onCollapse).emit(index);
}

void ListView::setSelectedIndex(int index)
{
    // Only the range is checked, so a line that is not shown may be selected here.
    item(index);
    if (index == m_selected)
        return;
    m_selected = index;
    notify(Property::ListIndex);
}

void ListView::setSmallIcons(std::shared_ptr<ImageList> images)
{
    m_smallIcons = std::move(images);
    notify(Property::SmallIcons);
}

int ListView::linesPerPage() const
{
    // At least 1, even when the height does not exceed the header.
    return std::max(1, (height() - HeaderHeight) / LineHeight);
}

void ListView::clickItem(int index)
{
    if (!isShown() || !isUsable())
        return;
    item(index);
    const auto hold = weak_from_this().lock();
    // Focus is taken first; if the view was hidden or the item no longer exists afterwards, the
    // click ends there.
    if (!hasFocus()) {
        setFocus();
        if (!isShown() || index > count())
            return;
    }
    if (index != m_selected) {
        m_selected = index;
        notify(Property::ListIndex);
    }
    // Raised even when the line was already selected.
    onItemClick.emit(index);
}

void ListView::doubleClickItem(int index)
{
    const auto hold = weak_from_this().lock();
    clickItem(index);
    // onDblClick fires only if the click left this line selected and the view is still shown and
    // usable.
    completeDoubleClick(index);
}

void ListView::completeDoubleClick(int index)
{
    if (isShown() && isUsable() && m_selected == index)
        onDblClick.emit(index);
}

void ListView::keyDownAction(int keyCode, int /*shiftState*/)
{
    const int n = count();
    if (n == 0 || m_selected == 0)
        return;
    // Moves count shown lines from the selected one (step +1 or -1), stopping
    // at the last shown line that way.
    const auto move = [&](int lines, int step) {
        int at = m_selected;
        for (int i = m_selected + step; lines > 0 && i >= 1 && i <= n; i += step)
            if (isLineShown(i)) {
                at = i;
                --lines;
            }
        return at;
    };
    int to = m_selected;
    switch (keyCode) {
    case key::Up:
        to = move(1, -1);
        break;
    case key::Down:
        to = move(1, 1);
        break;
    case key::PageUp:
        to = move(linesPerPage(), -1);
        break;
    case key::PageDown:
        to = move(linesPerPage(), 1);
        break;
    case key::Home:
        to = shownFrom(1, 1);
        break;
    case key::End:
        to = shownFrom(n, -1);
        break;
    case key::Left:
        // Left collapses an expanded parent; otherwise it moves to the parent, if any.
        if (hasChildren(m_selected) && item(m_selected).expanded) {
            toggleExpanded(m_selected);
            return;
        }
        if (const int p = parentOf(m_selected); p > 0)
            to = p;
        break;
    case key::Right:
        // Right expands a collapsed parent, or on an expanded one moves to the next shown line; on
        // a line without children it does nothing.
        if (hasChildren(m_selected)) {
            if (!item(m_selected).expanded) {
                toggleExpanded(m_selected);
                return;
            }
            to = move(1, 1);
        }
        break;
    default:
        return;
    }
    // to is 0 when Home or End find no shown line.
    if (to == m_selected || to == 0)
        return;
    m_selected = to;
    notify(Property::ListIndex);
    // Keyboard moves raise onItemClick as a click does; expanding or collapsing by key does not.
    onItemClick.emit(to);
}

}  // namespace forms
