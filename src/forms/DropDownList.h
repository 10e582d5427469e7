#pragma once

// A drop-down list without typing: entries with a text and an integer item
// datum, indexed from 0; ListIndex -1 means no entry is selected.

#include <cstdint>
#include <string>
#include <vector>

#include "forms/Control.h"

namespace forms {

// Events: Click whenever the selected entry changes, by code (setListIndex)
// or by a person:
//   choose(i):  [LostFocus, GotFocus] Click (when i was not selected)
//   Up, Down, Home, End, PageUp, PageDown with the focus: KeyDown, [the
//       selection moves: Click], KeyUp
// clear() and removeItem() raise nothing, also when they remove the selection.
class DropDownList final : public Bound<DropDownList, Control> {
public:
    static constexpr std::string_view className = "ComboBox";
    static void describe(automation::Members<DropDownList>& m);

    struct Entry {
        std::string text;
        std::int32_t itemData = 0;
        bool operator==(const Entry&) const = default;
    };

    explicit DropDownList(std::string name);

    // Appends an entry (index -1) or inserts it before index; returns where.
    int addItem(std::string text, int index = -1);
    void removeItem(int index);
    void clear();
    int listCount() const { return static_cast<int>(m_entries.size()); }
    const std::vector<Entry>& entries() const { return m_entries; }
    // Index of the entry added last (-1 before any).
    int newIndex() const { return m_newIndex; }
    // An index outside 0 .. listCount()-1 raises run-time error 380.
    const std::string& list(int index) const;
    void setList(int index, std::string text);
    std::int32_t itemData(int index) const;
    void setItemData(int index, std::int32_t v);

    int listIndex() const { return m_listIndex; }
    // -1 or an entry's index (else 380); Click when it changes.
    void setListIndex(int v);
    // The selected entry's text, empty without one.
    std::string text() const;

    // ---- a person's actions ----
    // Opens the list and picks entry index.
    void choose(int index);
    // Picks the first entry with exactly that text; false when there is none.
    bool chooseText(std::string_view text);

    Signal<> onClick;

protected:
    void keyDownAction(int keyCode, int shiftState) override;

private:
    const Entry& entry(int index) const;

    std::vector<Entry> m_entries;
    int m_listIndex = -1;
    int m_newIndex = -1;
};

}  // namespace forms
