#pragma once

// The item entry dialog: one item of each accounting-item class of the
// account, chosen for the editor's current item row (the item grid's active
// row). The class list shows the classes with the items chosen so far; the
// code box takes the item code of the selected class, helped by the host's
// item name list and its item lookup (F7); Save checks the combination and
// stores it into the editor.
//
// The dialog works on a copy of the row's stored combination: only a
// confirmation replaces the row's element of FVDetail and writes its item
// names into the item grid. Esc, F4 and the close box leave the row as it
// was.

#include <cstdint>
#include <memory>

#include "automation/Variant.h"
#include "forms/Buttons.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace foundation {
class KeyDict;
class ObjectList;
}  // namespace foundation

namespace forms {
class Grid;
}

namespace budget {

// What the dialog uses of the editor it works for: the account, the item
// grid's active row, the combinations of the item rows and the item grid
// itself. The editor implements it; the dialog knows nothing else of it.
class EntryEditor {
public:
    // The id of the account whose item classes the dialog offers.
    virtual std::int32_t entryAccountId() const = 0;
    // The item grid's active row, 0 while it has no rows.
    virtual int itemRow() const = 0;
    // The combinations of the item rows, one per row in row order (FVDetail);
    // nothing before the editor has read them.
    virtual foundation::ObjectList* itemCombinations() const = 0;
    // The item grid: a name column per item class (columns 1 … n) and, in the
    // hidden column n + i, the class id of column i in its header.
    virtual forms::Grid& itemGrid() const = 0;

protected:
    ~EntryEditor() = default;
};

// A combination taken over entry by entry, so that the copy can change
// without touching the original's entries.
std::shared_ptr<foundation::ObjectList> copyOfCombination(const foundation::ObjectList& combination);

class FrmEntry final : public forms::Window {
public:
    // Design values of the window, in twips.
    static constexpr int DesignWidth = 6075;
    static constexpr int DesignHeight = 3495;

    FrmEntry();
    ~FrmEntry() override;

    // The editor this opening works for; it outlives the modal dialog.
    void workFor(EntryEditor& editor) { m_editor = &editor; }

    // ---- controls ----
    std::shared_ptr<forms::ListView> lv;
    std::shared_ptr<forms::ImageList> ImageList1;
    std::shared_ptr<forms::Frame> frmEdit;
    std::shared_ptr<forms::Label> Label1_3;  // element 3 of the control array Label1
    std::shared_ptr<forms::Label> lblClassName;
    std::shared_ptr<forms::Label> lblItem;
    std::shared_ptr<forms::TextBox> txtItem;
    std::shared_ptr<forms::Label> lblItemName;
    std::shared_ptr<forms::CommandButton> BtnSave;
    std::shared_ptr<forms::CommandButton> btnTab;

    // ---- the working state, read ----
    // The host's item name list bound to the code box (ItemNameList).
    const automation::Variant& itemNameList() const { return ItemNameList; }
    // The working combination (Combination); nothing before the first
    // refresh of an opening.
    const std::shared_ptr<foundation::ObjectList>& workingCombination() const { return Combination; }

    // Fills the class list from the account's item classes and the working
    // combination and selects a class: by id (a 32-bit integer), by number
    // (a string), or, without a key, the class selected before. On a dialog
    // that is not loaded it does nothing.
    void RefreshItems(const automation::Variant& itemClassKey = automation::Variant::missing());
    // True when every class of the list names an item and no other row of
    // the item grid holds the same items; otherwise shows why and answers
    // false.
    bool CheckCombination();
    // Stores the working combination for the current item row: into
    // FVDetail and, as item names, into the item grid.
    void StoreCombination();

private:
    // ---- state of the design, from the dialog's load to its close ----
    // The host's item name list bound to the code box.
    automation::Variant ItemNameList;
    // Set while the dialog itself writes the code box for a class selection.
    bool Filling = false;
    // The entry that the last code change worked on.
    std::shared_ptr<foundation::KeyDict> ClassEntry;
    // The working combination: a copy of the row's stored combination, or a
    // new one for a row without; taken at the first refresh of an opening
    // and kept until the dialog closes.
    std::shared_ptr<foundation::ObjectList> Combination;

    void design();
    void formLoad();
    void formActivate();
    void formResize();
    void formKeyDown(int& keyCode, int& shift);
    void formUnload();

    // Shows the class of a line (0: no line) in the lower frame.
    void selectClass(int line);
    void txtItemChange();
    void txtItemKeyDown(int& keyCode, int& shift);
    void txtItemKeyUp(int& keyCode, int& shift);
    void txtItemKeyPress(int& ch);
    void txtItemGotFocus();
    void txtItemLostFocus();
    void lvKeyPress(int& ch);
    void btnSaveClick();
    void btnTabClick();

    // The working combination's entry of the selected class, made when there
    // is none.
    void GetClassEntry();
    // Passes Up, Down, Page Up and Page Down on to the class list.
    void ForwardListKey(int keyCode, int shift);
    // The entry of a class in the working combination; nothing when none.
    std::shared_ptr<foundation::KeyDict> entryOf(std::int32_t classId) const;
    std::int32_t classIdOf(int line) const;
    // The undo value of the code box.
    const std::string& undoValue() const;
    void setUndoValue(std::string text);

    // The editor this opening works for; a run-time error without one.
    EntryEditor& editor() const;

    // The last key-down of the code box was taken by the item name list:
    // its character is taken with it.
    bool m_keyTaken = false;
    EntryEditor* m_editor = nullptr;
};

// The dialog of the current opening: a new, not yet loaded one after the
// last one closed.
std::shared_ptr<FrmEntry> frmEntry();
// Lets go of the dialog, unloading it if it is still loaded.
void unloadFrmEntry();

}  // namespace budget
