/*
 * The item-entry dialog of the budget editor's item grid lists the item classes that the editor's
 * entry account carries and takes an item code for each. The choices form a combination: an
 * ObjectList of KeyDict entries, one per class. RefreshItems takes a working copy of the
 * combination stored for the editor's current item row, once per opening. Typing or the F7 lookup
 * fills that copy through txtItemChange and GetClassEntry, and Save writes it back only if
 * CheckCombination passes. The host's item name list is attached to the code box at load and
 * detached on store, and the editor must be set before RefreshItems or Save, since editor() throws
 * otherwise.
 */
#include "entry/FrmEntry.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "forms/DialogHolder.h"
#include "forms/Grid.h"
#include "forms/Keys.h"
#include "forms/Toolkit.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "lang/LangText.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {

namespace {

using automation::ByRef;
using automation::Variant;

const forms::FontInfo WindowFont{"宋体", 11.25, false, false, false, 134};
const forms::FontInfo ControlFont{"宋体", 9, false, false, false, 134};
constexpr forms::Color LightGrey = forms::rgb(224, 224, 224);

constexpr int KeyF4 = 115;
constexpr int KeyF7 = 118;
constexpr int CharLineFeed = 10;
constexpr int CharReturn = 13;
constexpr int CharEscape = 27;

// A Boolean answer of a host object: Null, Empty and anything but a true
// Boolean or a non-zero number count as false.
bool isTrue(const Variant& v)
{
    return v.isNumeric() && v.toBool();
}

// A value that is not an object, or an object that is not a KeyDict, gives null, which every
// caller reads as no entry.
std::shared_ptr<foundation::KeyDict> asEntry(const Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<foundation::KeyDict>(v.toObject()) : nullptr;
}

std::shared_ptr<foundation::ObjectList> asCombination(const Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<foundation::ObjectList>(v.toObject()) : nullptr;
}

std::int32_t classIdOfEntry(const foundation::KeyDict& entry)
{
    // An entry without the class id field reads as class 0, the same id classIdOf gives when no
    // line is selected.
    return entry.getOr(field::kItemClassID, 0).toInt32();
}

// The label of the code box for a class.
const char* codeLabel(std::int32_t classId)
{
    // Every other class id, 0 included, gets the generic item code label.
    switch (classId) {
    case 1:
        return "客户代码:";
    case 2:
        return "部门代码:";
    case 3:
        return "职员代码:";
    default:
        return "项目代码:";
    }
}

// Whether the account's class recordset holds class c.
bool accountCarries(const Variant& accountClasses, std::int32_t c)
{
    // A recordset that is not set, or that holds no records, carries no class.
    if (!accountClasses.isObject() || accountClasses.isNothing())
        return false;
    if (automation::get(accountClasses, "RecordCount").toInt32() <= 0)
        return false;
    // The search starts from the first record each time, so an earlier search cannot hide a match;
    // a cursor left at EOF means no record matched.
    automation::call(accountClasses, "MoveFirst");
    automation::call(accountClasses, "Find", std::string(field::kItemClassID) + " = " + std::to_string(c),
                     std::int32_t{0});
    return !automation::get(accountClasses, "EOF").toBool();
}

// The item-name column of a class in the editor's item grid (0: none). The
// hidden column n + i carries the class id of column i in its header.
int nameColumnOf(const forms::Grid& grid, std::int32_t classId)
{
    // The grid's columns are halved: with maxCols 8, n is 4, and the class of name column 2 is
    // read from the header of hidden column 6.
    const int n = grid.maxCols() / 2;
    for (int i = 1; i <= n; ++i)
        if (static_cast<std::int32_t>(leadingNumber(grid.text(n + i, 0))) == classId)
            return i;
    return 0;
}

}  // namespace

// Each entry is rebuilt as a new KeyDict, so editing the copy leaves the stored combination's
// entries untouched; list items that are not entries are left out.
std::shared_ptr<foundation::ObjectList> copyOfCombination(const foundation::ObjectList& combination)
{
    auto copy = std::make_shared<foundation::ObjectList>();
    for (const Variant& v : combination) {
        if (const auto entry = asEntry(v)) {
            auto e = std::make_shared<foundation::KeyDict>();
            for (const auto& [key, value] : *entry)
                e->set(key, value);
            copy->add(Variant(e));
        }
    }
    return copy;
}

std::shared_ptr<FrmEntry> frmEntry()
{
    return forms::DialogHolder<FrmEntry>::current();
}

void unloadFrmEntry()
{
    forms::DialogHolder<FrmEntry>::release();
}

EntryEditor& FrmEntry::editor() const
{
    // RefreshItems, CheckCombination and StoreCombination all reach the editor through here, so a
    // dialog opened without one fails at its first refresh with an automation error.
    if (!m_editor)
        throw automation::Error(automation::err::ObjectNotSet, "The item entry dialog needs the open budget editor");
    return *m_editor;
}

FrmEntry::FrmEntry() : forms::Window("frmEntry")
{
    design();
    // Most events run their work through handler(); resize and unload call their methods directly.
    onLoad.connect([this] { handler([this] { formLoad(); }); });
    onActivate.connect([this] { handler([this] { formActivate(); }); });
    onResize.connect([this] { formResize(); });
    onKeyDown.connect([this](int& key, int& shift) { handler([&] { formKeyDown(key, shift); }); });
    onUnload.connect([this](bool&) { formUnload(); });
    lv->onItemClick.connect([this](int line) { handler([&] { selectClass(line); }); });
    lv->onKeyPress.connect([this](int& ch) { handler([&] { lvKeyPress(ch); }); });
    txtItem->onChange.connect([this] { handler([this] { txtItemChange(); }); });
    txtItem->onKeyDown.connect([this](int& key, int& shift) { handler([&] { txtItemKeyDown(key, shift); }); });
    txtItem->onKeyUp.connect([this](int& key, int& shift) { handler([&] { txtItemKeyUp(key, shift); }); });
    txtItem->onKeyPress.connect([this](int& ch) { handler([&] { txtItemKeyPress(ch); }); });
    txtItem->onGotFocus.connect([this] { handler([this] { txtItemGotFocus(); }); });
    txtItem->onLostFocus.connect([this] { handler([this] { txtItemLostFocus(); }); });
    BtnSave->onClick.connect([this] { handler([this] { btnSaveClick(); }); });
    btnTab->onClick.connect([this] { handler([this] { btnTabClick(); }); });
}

FrmEntry::~FrmEntry() = default;

void FrmEntry::design()
{
    setCaption("分录项目信息");
    move(0, 0, DesignWidth, DesignHeight);
    setStartPosition(forms::StartPosition::WindowsDefault);
    setBorderStyle(forms::WindowBorder::Sizable);
    // With key preview the window sees keys before its controls, so formKeyDown gets the help key
    // and F4 whichever control has focus.
    setKeyPreview(true);
    setFont(WindowFont);

    const auto place = [](forms::Control& c, int left, int top, int width, int height) {
        c.move(left, top, width, height);
        c.setFont(ControlFont);
    };

    // Added in TAB order: the class list, the frame with its labels, the
    // code box, the TAB button, the Save button.
    lv = add<forms::ListView>("lv");
    place(*lv, 0, 90, 6045, 2385);
    lv->addColumn("类别", 1440);
    lv->addColumn("项目", 1440);
    lv->addColumn("详细信息", 1440);
    lv->setAccessibleName("核算项目类别");

    ImageList1 = add<forms::ImageList>("ImageList1");
    ImageList1->add("Item", "document");
    lv->setSmallIcons(ImageList1);

    frmEdit = add<forms::Frame>("frmEdit");
    place(*frmEdit, 30, 2430, 6015, 1035);

    // Added as element 3 of the Label1 control array.
    Label1_3 = addElement<forms::Label>("Label1", 3, frmEdit.get());
    place(*Label1_3, 60, 240, 1470, 180);
    Label1_3->setCaption("类别名称:");
    Label1_3->setAutoSize(true);

    lblClassName = add<forms::Label>("lblClassName", frmEdit.get());
    place(*lblClassName, 1560, 210, 2100, 315);
    lblClassName->setCaption("类别名称");
    lblClassName->setBorderStyle(forms::BorderStyle::FixedSingle);
    lblClassName->setBackColor(LightGrey);

    lblItem = add<forms::Label>("lblItem", frmEdit.get());
    place(*lblItem, 90, 570, 1470, 360);
    lblItem->setCaption("项目代码:");
    lblItem->setWordWrap(true);
    lblItem->setAutoSize(true);

    txtItem = add<forms::TextBox>("txtItem", frmEdit.get());
    place(*txtItem, 1560, 540, 2115, 300);
    txtItem->setAccessibleName("项目代码");

    lblItemName = add<forms::Label>("lblItemName", frmEdit.get());
    place(*lblItemName, 3720, 570, 2160, 360);
    lblItemName->setCaption("项目名称");
    lblItemName->setWordWrap(true);
    lblItemName->setAutoSize(true);

    // Off the visible area: as the default button it turns Enter on the
    // class list into a TAB. TAB itself passes it by.
    btnTab = add<forms::CommandButton>("btnTab", frmEdit.get());
    place(*btnTab, -1000, 720, 225, 300);
    btnTab->setCaption("Command1");
    btnTab->setDefault(true);
    btnTab->setTabStop(false);

    BtnSave = add<forms::CommandButton>("BtnSave", frmEdit.get());
    place(*BtnSave, 4890, 180, 990, 300);
    BtnSave->setCaption("保存(&S)");
}

void FrmEntry::formLoad()
{
    // The per-opening state is cleared first, so a dialog shown again starts with no combination
    // and RefreshItems takes the stored one afresh.
    setKeyPreview(true);
    Filling = false;
    ClassEntry.reset();
    Combination.reset();
    step([this] { ApplyFormFont(Variant(shared_from_this())); });
    step([this] { setCaption(GetLangText("分录项目信息")); });
    step([this] { BtnSave->setCaption(GetLangText("保存(&S)")); });
    step([this] { lblClassName->setCaption(GetLangText("类别名称")); });
    step([this] { lblItemName->setCaption(GetLangText("项目名称")); });
    step([this] { Label1_3->setCaption(GetLangText("类别名称:")); });
    step([this] { lblItem->setCaption(GetLangText("项目代码:")); });
    step([this] { btnTab->setCaption(GetLangText("Command1")); });
    // The hidden default button that turns Enter into Tab, for a screen
    // reader that finds it.
    step([this] { btnTab->setAccessibleName(GetLangText("下一项")); });
    step([this] { lv->setAccessibleName(GetLangText("核算项目类别")); });
    step([this] { txtItem->setAccessibleName(GetLangText("项目代码")); });
    static const char* const Headers[] = {"类别", "项目", "详细信息"};
    // Columns past the three known headers are translated from the text they already hold.
    for (int i = 1; i <= lv->columnCount(); ++i)
        step(
            [this, i] { lv->setColumnText(i, GetLangText(i <= 3 ? std::string(Headers[i - 1]) : lv->columnText(i))); });

    // A new name list is created on every load, attached to the code box by reference and reset;
    // formActivate resets it again each time the dialog comes forward.
    ItemNameList = Variant(automation::createObject(service::kItemNameList));
    Variant box{automation::ObjectRef(txtItem)};
    automation::call(ItemNameList, service::item_name_list::kAttach, ByRef(box), std::int32_t{4});
    automation::call(ItemNameList, service::item_name_list::kResetList, std::int16_t{0});
}

void FrmEntry::formActivate()
{
    if (ItemNameList.isObject())
        automation::call(ItemNameList, service::item_name_list::kResetList, std::int16_t{0});
    // With no class key, RefreshItems keeps the class already selected.
    RefreshItems();
}

void FrmEntry::formUnload()
{
    // Dropping the combination ends the opening, so anything typed but not saved is lost and the
    // next load copies from the editor again.
    ItemNameList = Variant();
    ClassEntry.reset();
    Combination.reset();
    Filling = false;
}

void FrmEntry::formResize()
{
    // The frame keeps its height and sits at the bottom, and the list fills the space above it;
    // column 3 then takes the rest of the list's width, less 300.
    step([this] { frmEdit->move(30, scaleHeight() - frmEdit->height(), scaleWidth() - 60, frmEdit->height()); });
    step([this] { lv->move(30, 30, scaleWidth() - 60, frmEdit->top() - 30); });
    step([this] { lv->setColumnWidth(3, lv->width() - lv->columnLeft(3) - 300); });
}

void FrmEntry::formKeyDown(int& keyCode, int& /*shift*/)
{
    // A help key is handled there and ends the handling; F4 closes the dialog, with its code
    // cleared so that no control sees it.
    if (ShowHelpOnKey(static_cast<std::int16_t>(keyCode), BudgetHelpTopic, "", 0, "", 0))
        return;
    if (keyCode == KeyF4) {
        keyCode = 0;
        unload();
    }
}

// ---- the class list ----

std::int32_t FrmEntry::classIdOf(int line) const
{
    if (line < 1 || line > lv->count())
        return 0;
    return static_cast<std::int32_t>(leadingNumber(lv->item(line).tag));
}

std::shared_ptr<foundation::KeyDict> FrmEntry::entryOf(std::int32_t classId) const
{
    // Before RefreshItems has taken the combination, no class has an entry.
    if (!Combination)
        return nullptr;
    for (const Variant& v : *Combination)
        if (auto entry = asEntry(v); entry && classIdOfEntry(*entry) == classId)
            return entry;
    return nullptr;
}

void FrmEntry::RefreshItems(const Variant& itemClassKey)
{
    if (!isLoaded())
        return;
    const EntryEditor& e = editor();
    // The list is hidden while it is cleared and refilled.
    lv->setVisible(false);
    const Variant gl = GetGLData();
    // The account's own class recordset, which accountCarries searches for each class.
    const Variant accountClasses = automation::call(gl, service::gl_data::kGetAccountItem, e.entryAccountId());

    // An Int32 key picks the line by class id, and a string key picks it by class number; with no
    // key, the id of the current line is used, so the selection survives the refill.
    Variant key = itemClassKey;
    if (key.isMissing() || key.isEmpty())
        key = Variant(classIdOf(lv->selectedIndex()));

    lv->clear();
    // The clone has its own cursor, so this walk leaves the service's recordset where it was.
    const Variant classes = automation::call(automation::get(automation::get(gl, service::gl_data::kItemClassSet),
                                                             service::gl_data::kRecordset),
                                             "Clone");

    // The working combination is taken once per opening, so that a refresh
    // (the dialog is activated again when the lookup window closes) keeps
    // what was typed.
    if (!Combination) {
        const int row = e.itemRow();
        const foundation::ObjectList* combinations = e.itemCombinations();
        std::shared_ptr<foundation::ObjectList> stored;
        // Row 0, or a row past the stored combinations (a new row), starts with an empty
        // combination.
        if (combinations && row > 0 && static_cast<int>(combinations->count()) >= row)
            stored = asCombination(combinations->item(row));
        Combination = stored ? copyOfCombination(*stored) : std::make_shared<foundation::ObjectList>();
    }

    int selected = 0;
    automation::call(classes, "MoveFirst");
    while (!automation::get(classes, "EOF").toBool()) {
        const std::int32_t classId = automation::call(classes, "Collect", field::kItemClassID).toInt32();
        if (accountCarries(accountClasses, classId)) {
            const std::string number = automation::call(classes, "Collect", field::kNumber).toString();
            // The key is "K" and the class number, so class number 002 gets key K002;
            // GetClassEntry strips the K to recover the number.
            const int line =
                lv->addItem("K" + number, GetLangText(automation::call(classes, "Collect", field::kName).toString()),
                            "Item");
            lv->setItemTag(line, std::to_string(classId));
            // A class that already has an entry shows its item name in the second column.
            if (const auto entry = entryOf(classId))
                lv->setSubItem(line, 1, entry->getOr(field::kName, "").toString());
            if ((key.type() == automation::VarType::Int32 && key.toInt32() == classId) ||
                (key.isString() && key.toString() == number))
                selected = line;
        }
        automation::call(classes, "MoveNext");
    }
    if (selected > 0)
        lv->setSelectedIndex(selected);
    lv->setVisible(true);
    selectClass(lv->selectedIndex());
    txtItem->setLocked(false);
}

void FrmEntry::selectClass(int line)
{
    // Filling stays true for the whole fill and is cleared on every exit, a throw included, so the
    // setText below does not reach txtItemChange as typing.
    struct FillingScope {
        bool& flag;
        explicit FillingScope(bool& f) : flag(f) { flag = true; }
        ~FillingScope() { flag = false; }
        FillingScope(const FillingScope&) = delete;
        FillingScope& operator=(const FillingScope&) = delete;
    } filling(Filling);

    const std::int32_t classId = classIdOf(line);
    std::shared_ptr<foundation::KeyDict> entry;
    // With no line selected there is no entry, so the code box and the name label are cleared.
    if (line > 0) {
        // What was typed for the class in this opening shows again, on a new
        // row as on a stored one.
        entry = entryOf(classId);
        lblClassName->setCaption(lv->item(line).text);
    }
    const std::string number = entry ? entry->getOr(field::kNumber, "").toString() : std::string();
    txtItem->setText(number);
    // The text shown becomes the value that Escape restores.
    setUndoValue(number);
    lblItemName->setCaption(entry ? entry->getOr(field::kName, "").toString() : std::string());
    // The name list is narrowed to the selected class, or to class 0 when there is none.
    if (ItemNameList.isObject())
        automation::call(ItemNameList, service::item_name_list::kSetItemClass, classId);
    const std::string codeText = GetLangText(codeLabel(classId));
    lblItem->setCaption(codeText);
    // The box is named as the label beside it reads, without its colon.
    std::string_view name = codeText;
    // Both the ASCII colon and the full-width colon are stripped.
    for (const std::string_view colon : {":", "："})
        if (name.ends_with(colon))
            name.remove_suffix(colon.size());
    txtItem->setAccessibleName(std::string(name));
    // Focus moves to the box only when it can take it.
    if (!txtItem->locked() && txtItem->isUsable() && txtItem->isShown())
        txtItem->setFocus();
}

void FrmEntry::lvKeyPress(int& ch)
{
    // Escape on the class list closes the dialog.
    if (ch == CharEscape) {
        ch = 0;
        unload();
    }
}

// ---- the code box ----

const std::string& FrmEntry::undoValue() const
{
    // The box's tag holds its undo value.
    return txtItem->tag();
}

void FrmEntry::setUndoValue(std::string text)
{
    txtItem->setTag(std::move(text));
}

void FrmEntry::GetClassEntry()
{
    // Callers make sure a line is selected and the combination is taken. A new entry goes into the
    // working combination at once, so it is counted by CheckCombination even before it names an
    // item.
    const int line = lv->selectedIndex();
    const std::int32_t classId = classIdOf(line);
    ClassEntry = entryOf(classId);
    if (ClassEntry)
        return;
    ClassEntry = std::make_shared<foundation::KeyDict>();
    ClassEntry->set(field::kItemClassID, classId);
    // K002 gives 002.
    ClassEntry->set(field::kItemClassNumber, lv->item(line).key.substr(1));
    Combination->add(Variant(ClassEntry));
}

void FrmEntry::txtItemChange()
{
    // With no class selected (an account without classes) there is nothing
    // to record the code for.
    if (Filling || !Combination || lv->selectedIndex() == 0)
        return;
    GetClassEntry();
    const std::string code = txtItem->text();
    // The item is looked up by the class id and the typed code, with the middle argument passed as
    // missing.
    const Variant item = automation::call(GetGLData(), service::gl_data::kGetItem, ClassEntry->get(field::kItemClassID),
                                          Variant::missing(), code);
    // The entry is first reset to the typed code with item id 0 and no name. A code that names no
    // detail item keeps id 0, which CheckCombination refuses.
    ClassEntry->set(field::kItemID, std::int16_t{0});
    ClassEntry->set(field::kNumber, code);
    ClassEntry->set(field::kName, std::string());
    lblItemName->setCaption("");
    // Only an item that answers Detail as true fills in the id, number and name.
    if (item.isObject() && !item.isNothing() && isTrue(automation::get(item, service::gl_data::kDetail))) {
        ClassEntry->set(field::kItemID, automation::get(item, service::gl_data::kItemID));
        ClassEntry->set(field::kNumber, automation::get(item, service::gl_data::kNumber));
        ClassEntry->set(field::kName, automation::get(item, service::gl_data::kName));
        lblItemName->setCaption(automation::get(item, service::gl_data::kName).toString());
    }
    // The list's item column mirrors the entry's name, which is empty when no item matched.
    lv->setSubItem(lv->selectedIndex(), 1, ClassEntry->get(field::kName).toString());
}

void FrmEntry::txtItemKeyDown(int& keyCode, int& shift)
{
    // Cleared on every key down, so only a key the name list takes in this key down makes
    // txtItemKeyPress drop the character that follows.
    m_keyTaken = false;
    if (keyCode == KeyF7) {
        // The lookup opens only for an unlocked box with a class selected.
        if (txtItem->locked() || lv->selectedIndex() == 0)
            return;
        const Variant result =
            automation::call(GetGLView(), service::gl_view::kItemLookup, classIdOf(lv->selectedIndex()));
        // Setting the text fires txtItemChange through onChange, which looks the code up anew.
        if (isTrue(automation::get(result, service::gl_view::kReturnOK)))
            txtItem->setText(
                automation::get(automation::get(result, service::gl_view::kReturnObject), service::gl_data::kNumber)
                    .toString());
        // When the lookup reports a change, the entry is looked up again even if the code text
        // itself did not change.
        if (isTrue(automation::get(result, service::gl_view::kModified)))
            txtItemChange();
        return;
    }
    if (ItemNameList.isObject()) {
        Variant k(static_cast<std::int16_t>(keyCode));
        Variant s(static_cast<std::int16_t>(shift));
        // The name list may change the key code, which is read back; a change it makes to shift is
        // not read back.
        const bool taken =
            automation::call(ItemNameList, service::item_name_list::kListKeyDown, ByRef(k), ByRef(s)).toBool();
        keyCode = k.toInt32();
        if (taken) {
            m_keyTaken = true;
            return;
        }
    }
    // Keys the name list does not take can move the class list.
    ForwardListKey(keyCode, shift);
}

void FrmEntry::txtItemKeyUp(int& keyCode, int& shift)
{
    if (!ItemNameList.isObject())
        return;
    Variant k(static_cast<std::int16_t>(keyCode));
    Variant s(static_cast<std::int16_t>(shift));
    automation::call(ItemNameList, service::item_name_list::kListKeyUp, ByRef(k), ByRef(s));
    keyCode = k.toInt32();
}

void FrmEntry::ForwardListKey(int keyCode, int /*shift*/)
{
    // Only up, down, page up and page down go to the class list, sent with no shift, so they move
    // the class selection while the person types.
    switch (keyCode) {
    case forms::key::Up:
    case forms::key::Down:
    case forms::key::PageUp:
    case forms::key::PageDown:
        forms::toolkit().sendKeyDown(*lv, keyCode, 0);
        break;
    default:
        break;
    }
}

void FrmEntry::txtItemKeyPress(int& ch)
{
    if (m_keyTaken) {
        // The name list took the key (Enter chose an item, Escape closed the
        // list): its character is not the box's.
        m_keyTaken = false;
        ch = 0;
        return;
    }
    // Enter fixes the current text as the new undo value, and the character is cleared so the box
    // does not take it.
    if (ch == CharReturn || ch == CharLineFeed) {
        setUndoValue(txtItem->text());
        ch = 0;
    } else if (ch == CharEscape) {
        ch = 0;
        // The first Escape restores the text from the focus or the last Enter, and an Escape with
        // nothing to restore closes the dialog.
        if (txtItem->text() != undoValue())
            txtItem->setText(undoValue());
        else
            unload();
    }
}

void FrmEntry::txtItemGotFocus()
{
    // While the box has focus, btnTab is not the default button, so Enter reaches txtItemKeyPress;
    // leaving the box makes btnTab the default again.
    btnTab->setDefault(false);
    Variant box{automation::ObjectRef(txtItem)};
    SelectAllText(box);
    // The text on entry is the value that Escape goes back to.
    setUndoValue(txtItem->text());
}

void FrmEntry::txtItemLostFocus()
{
    btnTab->setDefault(true);
}

void FrmEntry::btnTabClick()
{
    // Moves the focus on as the TAB key would.
    forms::toolkit().typeTab();
}

// ---- confirmation ----

void FrmEntry::btnSaveClick()
{
    // A failed check has already shown its message, and the dialog stays open.
    if (!CheckCombination())
        return;
    StoreCombination();
    unload();
}

bool FrmEntry::CheckCombination()
{
    // Complete: an entry for every class of the list, each naming an item.
    // A code that names no item would store a budget for nothing.
    bool complete = Combination && static_cast<int>(Combination->count()) == lv->count();
    for (int line = 1; complete && line <= lv->count(); ++line) {
        const auto entry = entryOf(classIdOf(line));
        complete = entry && entry->getOr(field::kItemID, 0).toInt32() != 0;
    }
    if (!complete) {
        ShowMessage(GetLangText("该核算组合还未录完，请重新录入。"));
        return false;
    }

    // Another row with the same item of every class. Items are compared by
    // id: two items that share a name are different items.
    const EntryEditor& e = editor();
    const int current = e.itemRow();
    const foundation::ObjectList* combinations = e.itemCombinations();
    // Only rows present both in the grid and in the stored combinations are compared.
    const int rows = std::min(e.itemGrid().maxRows(), combinations ? static_cast<int>(combinations->count()) : 0);
    for (int row = 1; row <= rows; ++row) {
        if (row == current)
            continue;
        const auto other = asCombination(combinations->item(row));
        if (!other)
            continue;
        bool same = true;
        for (const Variant& v : *Combination) {
            const auto entry = asEntry(v);
            // Each class of this combination must appear in the other row with the same item id.
            // For example, class 1 with item 7 and class 2 with item 9 differs from class 1 with
            // item 7 and class 2 with item 4.
            const std::int32_t classId = classIdOfEntry(*entry);
            const auto match = std::find_if(other->begin(), other->end(), [&](const Variant& o) {
                const auto oe = asEntry(o);
                return oe && classIdOfEntry(*oe) == classId;
            });
            if (match == other->end() ||
                asEntry(*match)->getOr(field::kItemID, 0).toInt32() != entry->getOr(field::kItemID, 0).toInt32()) {
                same = false;
                break;
            }
        }
        if (same) {
            ShowMessage(GetLangText("该核算组合已经录入，请重新录入。"));
            return false;
        }
    }
    return true;
}

void FrmEntry::StoreCombination()
{
    // The name list is detached from the box before it is released.
    step([this] {
        if (ItemNameList.isObject())
            automation::call(ItemNameList, service::item_name_list::kDetach);
    });
    ItemNameList = Variant();
    const EntryEditor& e = editor();
    const int row = e.itemRow();
    step([&] {
        foundation::ObjectList* combinations = e.itemCombinations();
        if (!combinations)
            throw automation::Error(automation::err::ObjectNotSet, "The editor holds no item combinations");
        // A row past the stored combinations gets the working combination appended; otherwise it
        // replaces that row's combination, which is this opening's working copy itself.
        if (static_cast<int>(combinations->count()) < row)
            combinations->add(Variant(Combination));
        else
            combinations->replace(row, Variant(Combination));
    });
    for (const Variant& v : *Combination)
        step([&] {
            const auto entry = asEntry(v);
            forms::Grid& grid = e.itemGrid();
            // The name column is found through the grid's hidden headers, and an entry whose class
            // has no column leaves the grid as it was.
            if (const int col = nameColumnOf(grid, classIdOfEntry(*entry)); col > 0)
                grid.setText(col, row, entry->getOr(field::kName, "").toString());
        });
    // Only the class entry is dropped here; the combination stays until the dialog unloads.
    ClassEntry.reset();
}

}  // namespace budget
