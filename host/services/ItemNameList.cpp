/*
 * Keeps a completion popup in step with an attached text box. attach connects the box's Change and
 * LostFocus events and its window's Unload to textChanged and close. textChanged matches the
 * trimmed text against the class's detail items, which are read lazily through onLedger and cached
 * in m_items, and open fills the popup and places it under the box. Keys reach the list through
 * ListKeyDown and ListKeyUp, called by the box's owner, and choose writes the picked number back
 * with m_writing set so its own Change is ignored.
 */
#include "services/ItemNameList.h"

#include <algorithm>
#include <string>

#include "forms/Keys.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/Text.h"
#include "forms/TextBox.h"
#include "forms/Toolkit.h"
#include "forms/Window.h"
#include "services/FormFontLoader.h"
#include "services/HostContext.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

using automation::Args;
using automation::lowerAscii;
using automation::Variant;

constexpr std::string_view kSource = ItemNameList::className;
constexpr int kBorder = 30;  // the thin line round the list window

// The items that fit the typed text, best first (see the class comment).
std::vector<store::Item> matching(const std::vector<store::Item>& items, std::string_view typed)
{
    const std::string key = lowerAscii(typed);
    // Each item lands only in the first group it fits, so none is listed twice, and each group
    // keeps the input order.
    std::vector<store::Item> groups[3];
    for (const store::Item& item : items) {
        const std::string number = lowerAscii(item.number);
        const std::string name = lowerAscii(item.name);
        if (number.starts_with(key))
            groups[0].push_back(item);
        else if (name.starts_with(key))
            groups[1].push_back(item);
        else if (number.find(key) != std::string::npos || name.find(key) != std::string::npos)
            groups[2].push_back(item);
    }
    std::vector<store::Item> out;
    for (auto& group : groups)
        for (auto& item : group)
            if (out.size() < static_cast<std::size_t>(ItemNameList::kMaxLines))
                out.push_back(std::move(item));
    return out;
}

// Where the box's lower left corner lies on the screen, in twips.
std::pair<int, int> belowOnScreen(const forms::TextBox& box)
{
    int x = box.left();
    int y = box.top() + box.height();
    // Screen position adds the box's offset within each enclosing container, then the window's
    // position and its frame margins.
    for (const forms::Control* frame = box.container(); frame; frame = frame->container()) {
        x += frame->left();
        y += frame->top();
    }
    if (const forms::Window* window = box.window()) {
        const forms::Margins m = forms::toolkit().frameMargins(*window);
        x += window->left() + m.left;
        y += window->top() + m.top;
    }
    return {x, y};
}

}  // namespace

ItemNameList::ItemNameList() = default;

ItemNameList::~ItemNameList()
{
    // The connections go first, so no event reaches this object while it is being destroyed.
    m_onChange.disconnect();
    m_onLostFocus.disconnect();
    m_onUnload.disconnect();
    m_onPick.disconnect();
    if (m_popup && m_popup->visible())
        m_popup->hide();
}

void ItemNameList::attach(const std::shared_ptr<forms::TextBox>& box, std::int32_t kind)
{
    // Detaching first drops the previous box's handlers, which capture this raw, before the new
    // ones are connected.
    detach();
    m_box = box;
    m_kind = kind;
    m_onChange = box->onChange.connect([this] { textChanged(); });
    m_onLostFocus = box->onLostFocus.connect([this] { close(); });
    if (forms::Window* window = box->window())
        m_onUnload = window->onUnload.connect([this](bool&) { close(); });
}

void ItemNameList::detach()
{
    close();
    m_onChange.disconnect();
    m_onLostFocus.disconnect();
    m_onUnload.disconnect();
    m_box.reset();
    // A key-up still pending from the old box must not be swallowed later.
    m_takenKey = 0;
}

void ItemNameList::resetList()
{
    close();
    // The cached items are dropped, so the next opening reads them from the ledger again.
    m_items.reset();
    m_takenKey = 0;
}

void ItemNameList::setItemClass(std::int32_t classId)
{
    close();
    if (classId != m_classId)
        m_items.reset();
    m_classId = classId;
}

bool ItemNameList::isOpen() const
{
    return m_popup && m_popup->isShown();
}

const std::vector<store::Item>& ItemNameList::classItems()
{
    if (!m_items) {
        const std::int32_t classId = m_classId;
        auto items = onLedger(kSource, [classId](store::Ledger& l) { return l.items(classId); });
        // Only detail items are kept; m_items is set only after a successful read, so a failed
        // read is tried again at the next change.
        std::erase_if(items, [](const store::Item& i) { return !i.detail; });
        m_items = std::move(items);
    }
    return *m_items;
}

void ItemNameList::textChanged()
{
    // Set by choose while it writes the box, so the list does not reopen on its own text.
    if (m_writing)
        return;
    const auto box = m_box.lock();
    // A change not made in the shown, focused box, or one made with no class set, closes the list.
    if (!box || !box->isShown() || !box->hasFocus() || m_classId == 0) {
        close();
        return;
    }
    const std::string_view typed = forms::text::trim(box->text());
    if (typed.empty()) {
        close();
        return;
    }
    std::vector<store::Item> lines;
    try {
        lines = matching(classItems(), typed);
    } catch (const automation::Error&) {
        // The list only helps the typing; a ledger that cannot be read
        // leaves it closed, and the box's own lookup reports the failure.
        close();
        return;
    }
    // A single match whose number equals the typed text regardless of case, e.g. "1001" typed with
    // only item "1001" matching, needs no list.
    if (lines.empty() || (lines.size() == 1 && automation::equalsNoCase(lines.front().number, typed))) {
        close();
        return;
    }
    open(std::move(lines));
}

void ItemNameList::createPopup()
{
    m_popup = std::make_shared<forms::Window>("frmItemNameList");
    m_popup->setBorderStyle(forms::WindowBorder::None);
    m_popup->setStartPosition(forms::StartPosition::Manual);
    m_popup->setShowInTaskbar(false);
    m_popup->setMinButton(false);
    m_popup->setMaxButton(false);
    // Shown beside the box's window, never over it as the active window: the
    // user goes on typing into the box, and the box's window sees no
    // deactivation and no activation.
    m_popup->setTakesActivation(false);
    auto list = m_popup->add<forms::ListView>("lvNames");
    const std::string language = sessionLanguage();
    const bool chinese = isChineseLanguage(language);
    list->addColumn(chinese ? "代码" : "Number", 1500);
    list->addColumn(chinese ? "名称" : "Name", 2400);
    FormFontLoader::setFormFont(Variant(m_popup), language);
    const std::weak_ptr<forms::Window> weak = m_popup;
    m_popup->onResize.connect([weak] {
        if (auto w = weak.lock())
            w->control<forms::ListView>("lvNames").move(0, 0, w->scaleWidth(), w->scaleHeight());
    });
    // Kept in m_onPick so the destructor can cut the list's click handler, which captures this
    // raw.
    m_onPick = list->onItemClick.connect([this](int line) { choose(line); });
}

void ItemNameList::place(const forms::TextBox& box)
{
    const auto [x, y] = belowOnScreen(box);
    const int shown = std::min(static_cast<int>(m_lines.size()), kVisibleLines);
    // Three lines give HeaderHeight + 3 * LineHeight + 60; twenty lines are capped at
    // kVisibleLines, 8. The width never goes below kMinWidth.
    const int height = forms::ListView::HeaderHeight + shown * forms::ListView::LineHeight + 2 * kBorder;
    m_popup->move(x, y, std::max(box.width(), kMinWidth), height);
}

void ItemNameList::open(std::vector<store::Item> lines)
{
    // box is not checked here: open is only reached from textChanged, which holds the box alive.
    const auto box = m_box.lock();
    if (!m_popup)
        createPopup();
    m_lines = std::move(lines);
    auto& list = m_popup->control<forms::ListView>("lvNames");
    list.clear();
    for (const store::Item& item : m_lines) {
        const int i = list.addItem("I" + std::to_string(item.id), item.number);
        list.setSubItem(i, 1, item.name);
        list.setItemTag(i, std::to_string(item.id));
    }
    list.setSelectedIndex(1);
    place(*box);
    if (!m_popup->isShown())
        m_popup->show();
}

void ItemNameList::close()
{
    // Clearing m_lines makes a later choose with an old line number do nothing.
    m_lines.clear();
    if (m_popup && m_popup->visible())
        m_popup->hide();
}

void ItemNameList::choose(int line)
{
    if (line < 1 || line > static_cast<int>(m_lines.size()))
        return;
    // The number is copied before close, which clears m_lines.
    const std::string number = m_lines[static_cast<std::size_t>(line - 1)].number;
    close();
    const auto box = m_box.lock();
    if (!box)
        return;
    m_writing = true;
    // If setText throws, the flag is still cleared, so later typing is followed again.
    try {
        box->setText(number);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    box->select(box->length(), 0);
}

bool ItemNameList::listKeyDown(int& keyCode, int shiftState)
{
    if (!isOpen() || shiftState != 0)
        return false;
    auto& list = m_popup->control<forms::ListView>("lvNames");
    const int selected = list.selectedIndex();
    switch (keyCode) {
    case forms::key::Up:
        list.setSelectedIndex(std::max(1, selected - 1));
        break;
    case forms::key::Down:
        list.setSelectedIndex(std::min(list.count(), selected + 1));
        break;
    case forms::key::Return:
        // With no selection (0), choose does nothing, yet the key is still taken.
        choose(selected);
        break;
    case forms::key::Escape:
        close();
        break;
    default:
        return false;
    }
    // Remembering the key lets listKeyUp swallow its matching key-up too.
    m_takenKey = keyCode;
    keyCode = 0;
    return true;
}

bool ItemNameList::listKeyUp(int& keyCode, int /*shiftState*/)
{
    // Only the key-up of the one taken key is swallowed, and then the memory is cleared.
    if (m_takenKey == 0 || keyCode != m_takenKey)
        return false;
    m_takenKey = 0;
    keyCode = 0;
    return true;
}

void ItemNameList::describe(automation::Members<ItemNameList>& m)
{
    namespace item_name_list = budget::service::item_name_list;
    m.method(item_name_list::kAttach, 1, 2, [](ItemNameList& self, const Args& a) {
        auto box = std::dynamic_pointer_cast<forms::TextBox>(a.object(0));
        if (!box)
            raiseError(automation::err::TypeMismatch, "Attach needs a text box", kSource);
        self.attach(box, a.given(1) ? a.int32(1) : 4);
        return Variant();
    });
    m.method(item_name_list::kResetList, 0, 1, [](ItemNameList& self, const Args&) {
        self.resetList();
        return Variant();
    });
    m.method(item_name_list::kSetItemClass, 1, 1, [](ItemNameList& self, const Args& a) {
        self.setItemClass(a.int32(0));
        return Variant();
    });
    // The key code and shift state come by reference as 16-bit integers and
    // go back with the width they came in.
    const auto keyMember = [](bool down) {
        return [down](ItemNameList& self, const Args& a) {
            int keyCode = a.int32(0);
            const int shiftState = a.given(1) ? a.int32(1) : 0;
            const bool taken = down ? self.listKeyDown(keyCode, shiftState) : self.listKeyUp(keyCode, shiftState);
            // The argument is written back only when the key was taken; otherwise the caller's key
            // code stays as it was.
            if (taken)
                a[0] = a[0].type() == automation::VarType::Int32 ? Variant(std::int32_t{0}) : Variant(std::int16_t{0});
            return Variant(taken);
        };
    };
    m.method(item_name_list::kListKeyDown, 1, 2, keyMember(true));
    m.method(item_name_list::kListKeyUp, 1, 2, keyMember(false));
    m.method(item_name_list::kDetach, 0, 0, [](ItemNameList& self, const Args&) {
        self.detach();
        return Variant();
    });
}

}  // namespace host
