#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "automation/Object.h"
#include "contract/Services.h"
#include "forms/Signal.h"
#include "store/Types.h"

namespace forms {
class TextBox;
class Window;
}  // namespace forms

namespace host {

// "SerrowLib.ItemNameList": the completion list of an item code box. While
// attached it follows what the user types into the box and shows, just
// under the box, the detail items of the current item class whose number or
// name fits the typed text: numbers that start with it first, then names
// that start with it, then numbers or names that hold it (letters compared
// without regard to case), each group in number order, at most kMaxLines.
// The list is a borderless window "frmItemNameList" holding the list view
// "lvNames" (number, name); it is shown without taking the activation or
// the keyboard from the box's window.
//
//   Attach(textBox, kind)   binds the list to a text box (by reference or by
//                           value); kind 4 is an item code box, the one kind
//                           there is. Binding another box lets go of the
//                           first.
//   ResetList(0)            closes the list and reads the class's items
//                           anew at the next opening, so that items changed
//                           meanwhile show.
//   SetItemClass(id)        the class whose items are offered; 0: none, the
//                           list stays closed.
//   ListKeyDown(keyCode, shift), ListKeyUp(keyCode, shift)
//                           both by reference. While the list is open and
//                           no shift key is held, Up and Down move its
//                           selection, Enter writes the selected item's
//                           number into the box and closes the list, Escape
//                           closes it; such a key is taken: its code becomes
//                           0 and the answer is True, and its key-up is
//                           taken likewise. Every other key, and every key
//                           while the list is closed, is left alone (False).
//   Detach()                closes the list and lets go of the box.
//
// The list opens and follows only changes of the box's text made while the
// box has the focus (typing, pasting); a text the box's own window writes
// elsewhere closes it, as do the box losing the focus and its window
// unloading. A text that names exactly the one matching item leaves it
// closed, and so does a ledger that cannot be read. Text the list writes
// reaches the box's Change handlers like typing.
class ItemNameList final : public automation::Dispatch<ItemNameList> {
public:
    static constexpr std::string_view className = budget::service::kItemNameList;
    static void describe(automation::Members<ItemNameList>& m);

    static constexpr int kMaxLines = 100;
    static constexpr int kVisibleLines = 8;
    static constexpr int kMinWidth = 4200;

    ItemNameList();
    ~ItemNameList() override;

    void attach(const std::shared_ptr<forms::TextBox>& box, std::int32_t kind);
    void detach();
    void resetList();
    void setItemClass(std::int32_t classId);
    bool listKeyDown(int& keyCode, int shiftState);
    bool listKeyUp(int& keyCode, int shiftState);

    bool isOpen() const;
    // The list window (nothing before the list first opened).
    const std::shared_ptr<forms::Window>& popup() const { return m_popup; }
    std::int32_t itemClass() const { return m_classId; }
    std::int32_t kind() const { return m_kind; }

private:
    void textChanged();
    const std::vector<store::Item>& classItems();
    void open(std::vector<store::Item> lines);
    void close();
    void choose(int line);
    void createPopup();
    void place(const forms::TextBox& box);

    std::weak_ptr<forms::TextBox> m_box;
    std::int32_t m_kind = 0;
    std::int32_t m_classId = 0;
    std::optional<std::vector<store::Item>> m_items;  // the class's detail items, by number
    std::vector<store::Item> m_lines;                 // what the open list shows
    std::shared_ptr<forms::Window> m_popup;
    bool m_writing = false;
    int m_takenKey = 0;
    forms::ScopedConnection m_onChange;
    forms::ScopedConnection m_onLostFocus;
    forms::ScopedConnection m_onUnload;
    forms::ScopedConnection m_onPick;
};

}  // namespace host
