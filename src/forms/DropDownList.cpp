/*
 * Implements the drop-down list model: the entry vector, the selected index and the index of the
 * last added entry, plus the late-bound member table that scripts reach through Bound's invoke.
 * Every read or write of an existing entry goes through entry(), which raises 380 for an index
 * outside 0..listCount()-1 before anything changes. Mutators store first and then notify the
 * matching Property. Only setListIndex emits onClick, so choose, chooseText and the arrow keys
 * raise Click through it, while removals move the selection with a ListIndex notification only.
 */
#include "forms/DropDownList.h"

#include <algorithm>

#include "forms/Keys.h"

namespace forms {

namespace {
// PageUp and PageDown move the selection by this many entries before keyDownAction clamps it.
constexpr int kPageEntries = 8;  // entries the open list shows at once
}

DropDownList::DropDownList(std::string name) : Bound(std::move(name)) {}

void DropDownList::describe(automation::Members<DropDownList>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::control(m);
    bind::font(m);
    m.method("Clear", 0, 0, [](DropDownList& l, const Args&) {
        l.clear();
        return Variant();
    });
    m.method("AddItem", 1, 2, [](DropDownList& l, const Args& a) {
        // Without the second argument the index is -1, which addItem treats as appending.
        l.addItem(a.string(0), a.given(1) ? a.int32(1) : -1);
        return Variant();
    });
    m.method("RemoveItem", 1, 1, [](DropDownList& l, const Args& a) {
        l.removeItem(a.int32(0));
        return Variant();
    });
    m.property("ListCount", bind::get<DropDownList>(&DropDownList::listCount));
    m.property("ListIndex", bind::get<DropDownList>(&DropDownList::listIndex),
               bind::set<DropDownList>(&DropDownList::setListIndex));
    m.property("NewIndex", bind::get<DropDownList>(&DropDownList::newIndex));
    // Both the getter and the setter take the entry index from the first argument, so scripts
    // write ItemData(i) and List(i).
    m.property(
        "ItemData", [](DropDownList& l, const Args& a) { return Variant(l.itemData(a.int32(0))); },
        [](DropDownList& l, const Args& a, const Variant& v) { l.setItemData(a.int32(0), v.toInt32()); }, 1);
    m.property(
        "List", [](DropDownList& l, const Args& a) { return Variant(l.list(a.int32(0))); },
        [](DropDownList& l, const Args& a, const Variant& v) { l.setList(a.int32(0), v.toString()); }, 1);
    m.property("Text", bind::get<DropDownList>(&DropDownList::text));
    m.defaultMember("Text");
}

const DropDownList::Entry& DropDownList::entry(int index) const
{
    // Both bounds count: with 3 entries, -1 and 3 raise, and 0..2 pass.
    if (index < 0 || index >= listCount())
        raiseInvalidValue("index " + std::to_string(index), "the list has " + std::to_string(listCount()) + " entries");
    return m_entries[static_cast<std::size_t>(index)];
}

int DropDownList::addItem(std::string text, int index)
{
    // Here listCount() itself is allowed. With 3 entries, index 3 appends like -1 does, and 4
    // raises.
    if (index < -1 || index > listCount())
        raiseInvalidValue("index " + std::to_string(index), "the list has " + std::to_string(listCount()) + " entries");
    const int at = index == -1 ? listCount() : index;
    m_entries.insert(m_entries.begin() + at, Entry{std::move(text), 0});
    // Keeps the same entry selected. With entry 2 selected, inserting at 1 or at 2 moves the
    // selection to 3.
    if (m_listIndex >= at)
        ++m_listIndex;
    m_newIndex = at;
    notify(Property::Items, at);
    return at;
}

void DropDownList::removeItem(int index)
{
    // Called only for its range check, so a bad index raises before anything is erased.
    entry(index);
    m_entries.erase(m_entries.begin() + index);
    // Saved so that ListIndex is notified only when the selection moved. With entry 4 selected,
    // removing 1 gives 3 and notifies, and removing 6 leaves it alone. Removing the selected entry
    // gives -1. Click is never raised here.
    const int before = m_listIndex;
    if (m_listIndex == index)
        m_listIndex = -1;
    else if (m_listIndex > index)
        --m_listIndex;
    notify(Property::Items);
    if (before != m_listIndex)
        notify(Property::ListIndex);
}

void DropDownList::clear()
{
    // An empty list with no selection sends no notifications. Otherwise newIndex is reset too.
    if (m_entries.empty() && m_listIndex == -1)
        return;
    m_entries.clear();
    m_listIndex = -1;
    m_newIndex = -1;
    notify(Property::Items);
    notify(Property::ListIndex);
}

const std::string& DropDownList::list(int index) const
{
    return entry(index).text;
}

void DropDownList::setList(int index, std::string text)
{
    entry(index);
    m_entries[static_cast<std::size_t>(index)].text = std::move(text);
    notify(Property::Items, index);
}

std::int32_t DropDownList::itemData(int index) const
{
    return entry(index).itemData;
}

void DropDownList::setItemData(int index, std::int32_t v)
{
    // Storing an equal value is a no-op and notifies nothing.
    if (entry(index).itemData == v)
        return;
    m_entries[static_cast<std::size_t>(index)].itemData = v;
    notify(Property::Items, index);
}

void DropDownList::setListIndex(int v)
{
    // -1 passes and clears the selection. With 3 entries, 3 raises 380.
    if (v < -1 || v >= listCount())
        raiseInvalidValue("ListIndex " + std::to_string(v), "the list has " + std::to_string(listCount()) + " entries");
    // An unchanged index raises no Click, so choosing the selected entry again is silent.
    if (v == m_listIndex)
        return;
    m_listIndex = v;
    notify(Property::ListIndex);
    // Emitted after the notification, so Click handlers see the stored index.
    onClick.emit();
}

std::string DropDownList::text() const
{
    return m_listIndex >= 0 ? list(m_listIndex) : std::string();
}

void DropDownList::choose(int index)
{
    // A hidden or unusable list ignores the action without raising.
    if (!isShown() || !isUsable())
        return;
    // Focus moves first, so LostFocus and GotFocus come before Click.
    if (!hasFocus())
        setFocus();
    setListIndex(index);
}

bool DropDownList::chooseText(std::string_view text)
{
    // Linear scan with an exact comparison; with duplicate texts the first one wins.
    for (int i = 0; i < listCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].text == text) {
            choose(i);
            return true;
        }
    return false;
}

void DropDownList::keyDownAction(int keyCode, int /*shiftState*/)
{
    const int n = listCount();
    if (n == 0)
        return;
    // Keys not handled below return early and leave the selection alone.
    int to = m_listIndex;
    switch (keyCode) {
    case key::Up:
        // With no selection (-1), Up gives -2 and Down gives 0; the clamp turns both into 0.
        to = m_listIndex - 1;
        break;
    case key::Down:
        to = m_listIndex + 1;
        break;
    case key::PageUp:
        to = m_listIndex - kPageEntries;
        break;
    case key::PageDown:
        to = m_listIndex + kPageEntries;
        break;
    case key::Home:
        to = 0;
        break;
    case key::End:
        to = n - 1;
        break;
    default:
        return;
    }
    // With n = 5 and entry 3 selected, PageDown gives 11, which is clamped to 4. At the last entry
    // Down gives the same index, so setListIndex raises no Click.
    setListIndex(std::clamp(to, 0, n - 1));
}

}  // namespace forms
