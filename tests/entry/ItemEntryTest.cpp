// The item entry dialog over the editor in item mode, on the demo ledger's
// travel expenses (6602.02): the class list, code entry with the item name
// list and the lookup, the keys, and confirmation.

#include "support/ItemModeFixture.h"

#include "contract/RecordFields.h"
#include "entry/FrmEntry.h"
#include "forms/Keys.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "services/ItemNameList.h"
#include "store/Ledger.h"
#include "support/BudgetColumns.h"

namespace {

using budget::FrmBudget;
using budget::FrmEntry;
using Names = std::vector<std::string>;
namespace key = forms::key;

FrmEntry& dialogOf(forms::Window& w)
{
    return dynamic_cast<FrmEntry&>(w);
}

// The lines of the class list: text | second column | third column.
Names lines(const FrmEntry& d)
{
    Names out;
    for (int i = 1; i <= d.lv->count(); ++i)
        out.push_back(d.lv->item(i).text + "|" + d.lv->subItem(i, 1) + "|" + d.lv->subItem(i, 2));
    return out;
}

// The entry of a class in the dialog's working combination, as
// "id number name"; empty when there is none.
std::string entryText(const FrmEntry& d, int classId)
{
    if (!d.workingCombination())
        return {};
    for (const auto& v : *d.workingCombination()) {
        const auto e = std::dynamic_pointer_cast<foundation::KeyDict>(v.toObject());
        if (e && e->get(budget::field::kItemClassID).toInt32() == classId)
            return e->get(budget::field::kItemID).toString() + " " + e->get(budget::field::kNumber).toString() + " " +
                   e->get(budget::field::kName).toString();
    }
    return {};
}

// The class id a line of the class list carries.
int classIdOfLine(const FrmEntry& d, int line)
{
    return std::stoi(d.lv->item(line).tag);
}

// The classes' lines: customers, departments, employees (the item class
// set's order, not the account's).
constexpr int CustomerLine = 1;
constexpr int DepartmentLine = 2;
constexpr int EmployeeLine = 3;

class ItemEntryTest : public ItemModeTest {
protected:
    // Opens the dialog on row `row` of the item grid of 6602.02 (a new row
    // when row is one past the stored ones) and runs step in it.
    void onRow(int row, std::function<void(FrmBudget&, FrmEntry&)> step, std::function<void(FrmBudget&)> after = {})
    {
        open(Travel, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            itemMode(e);
            if (row > e.vaSp2->maxRows())
                e.BtnItemAdd->click();
            tk.whenShown("frmEntry", [&](forms::Window& dialog) {
                step(e, dialogOf(dialog));
                if (dialog.isLoaded())
                    dialog.unload();
            });
            e.vaSp2->doubleClick(1, row);
            EXPECT_FALSE(budget::frmEntry()->isShown()) << "the editor's refresh after the close shows nothing";
            if (after)
                after(e);
            w.closeBox();
        });
    }

    // Types a code for the class on a line as a person does.
    static void typeCode(FrmEntry& d, int line, const std::string& code)
    {
        d.lv->clickItem(line);
        d.txtItem->enterText(code);
    }

    static host::ItemNameList& nameList(const FrmEntry& d)
    {
        return *std::dynamic_pointer_cast<host::ItemNameList>(d.itemNameList().toObject());
    }

    std::string id(const std::string& number, int classId) const { return std::to_string(itemId(number, classId)); }
};

TEST_F(ItemEntryTest, TheClassListShowsTheAccountsClassesWithTheRowsItems)
{
    onRow(1, [&](FrmBudget& e, FrmEntry& d) {
        EXPECT_EQ(lines(d), (Names{"客户|上海明达贸易有限公司|", "部门|销售一部|", "职员|张伟|"}));
        EXPECT_EQ(d.lv->item(1).key, "K001");
        EXPECT_EQ(d.lv->item(2).tag, std::to_string(store::kClassDepartment));
        EXPECT_EQ(d.lv->item(3).smallIcon, "Item");
        EXPECT_EQ(d.lv->selectedIndex(), CustomerLine);
        EXPECT_EQ(d.lblClassName->caption(), "客户");
        EXPECT_EQ(d.txtItem->text(), "01.001");
        EXPECT_EQ(d.txtItem->tag(), "01.001") << "the undo value";
        EXPECT_EQ(d.lblItemName->caption(), "上海明达贸易有限公司");
        EXPECT_TRUE(d.txtItem->hasFocus());

        // Each class shows its code label; selecting never changes the combination.
        const struct {
            int line;
            const char* code;
            const char* label;
        } picks[] = {{DepartmentLine, "03.01", "部门代码:"},
                     {EmployeeLine, "001", "职员代码:"},
                     {CustomerLine, "01.001", "客户代码:"}};
        for (const auto& p : picks) {
            d.lv->clickItem(p.line);
            EXPECT_EQ(d.txtItem->text(), p.code);
            EXPECT_EQ(d.lblItem->caption(), p.label);
            EXPECT_EQ(nameList(d).itemClass(), classIdOfLine(d, p.line));
        }
        EXPECT_EQ(d.workingCombination()->count(), 3u);
        EXPECT_EQ(entryText(d, store::kClassDepartment), id("03.01", store::kClassDepartment) + " 03.01 销售一部");

        // A refresh without a key keeps the class; a key selects by id or number.
        d.lv->clickItem(EmployeeLine);
        d.RefreshItems();
        EXPECT_EQ(d.lv->selectedIndex(), EmployeeLine);
        d.RefreshItems(automation::Variant(std::int32_t{store::kClassDepartment}));
        EXPECT_EQ(d.lv->selectedIndex(), DepartmentLine);
        d.RefreshItems(automation::Variant("001"));
        EXPECT_EQ(d.lv->selectedIndex(), CustomerLine);
        EXPECT_EQ(e.FVDetail->count(), 2u);
    });

    onRow(3, [&](FrmBudget&, FrmEntry& d) {
        EXPECT_EQ(lines(d), (Names{"客户||", "部门||", "职员||"}));
        EXPECT_EQ(d.lv->selectedIndex(), CustomerLine);
        EXPECT_EQ(d.txtItem->text(), "");
        EXPECT_EQ(d.lblItemName->caption(), "");
        EXPECT_EQ(d.workingCombination()->count(), 0u);
    });
}

TEST_F(ItemEntryTest, EachCodeChangeLooksTheCodeUpAndRecordsItForTheSelectedClass)
{
    onRow(3, [&](FrmBudget&, FrmEntry& d) {
        const struct {
            const char* typed;
            std::string entry;  // id number name
            const char* shown;  // name label and second column
        } cases[] = {
            {"01.001", id("01.001", store::kClassCustomer) + " 01.001 上海明达贸易有限公司", "上海明达贸易有限公司"},
            {"01", "0 01 ", ""},  // a summary customer
            {"99", "0 99 ", ""},  // no such customer
            {"", "0  ", ""},      // cleared: the entry stays
            {"03", id("03", store::kClassCustomer) + " 03 广州南方电器有限公司", "广州南方电器有限公司"},
        };
        for (const auto& c : cases) {
            typeCode(d, CustomerLine, c.typed);
            EXPECT_EQ(entryText(d, store::kClassCustomer), c.entry) << c.typed;
            EXPECT_EQ(d.lblItemName->caption(), c.shown) << c.typed;
            EXPECT_EQ(d.lv->subItem(CustomerLine, 1), c.shown) << c.typed;
        }
        EXPECT_EQ(d.workingCombination()->count(), 1u) << "one entry per class, appended at its first change";

        // What was typed for a class in this opening shows when the class is
        // selected again, on a new row as on a stored one.
        typeCode(d, EmployeeLine, "002");
        d.lv->clickItem(CustomerLine);
        EXPECT_EQ(d.txtItem->text(), "03");
        EXPECT_EQ(d.lblItemName->caption(), "广州南方电器有限公司");
        d.lv->clickItem(EmployeeLine);
        EXPECT_EQ(d.txtItem->text(), "002");
        EXPECT_EQ(d.lblItemName->caption(), "王芳");
        d.lv->clickItem(DepartmentLine);
        EXPECT_EQ(d.txtItem->text(), "");
        EXPECT_EQ(entryText(d, store::kClassDepartment), "") << "selecting makes no entry";
    });
}

TEST_F(ItemEntryTest, ClosingWithoutConfirmationLeavesTheRowAsItWas)
{
    const struct {
        const char* how;
        std::function<void(FrmEntry&)> close;
    } cases[] = {
        {"F4 in the code box", [](FrmEntry& d) { d.txtItem->pressKey(key::F4); }},
        {"Esc on the class list", [](FrmEntry& d) { d.lv->pressKey(key::Escape); }},
        {"the close box", [](FrmEntry& d) { d.closeBox(); }},
        {"Esc twice in the code box",
         [](FrmEntry& d) {
             d.txtItem->pressKey(key::Escape);
             EXPECT_TRUE(d.isShown()) << "the first Esc restores the code";
             EXPECT_EQ(d.txtItem->text(), "03.01") << "the code the class showed when selected";
             d.txtItem->pressKey(key::Escape);
         }},
    };
    for (const auto& c : cases) {
        onRow(
            1,
            [&](FrmBudget&, FrmEntry& d) {
                typeCode(d, DepartmentLine, "03.02");
                d.txtItem->typeText("x");
                c.close(d);
                EXPECT_FALSE(d.isLoaded()) << c.how;
            },
            [&](FrmBudget& e) {
                EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"})) << c.how;
                const auto row = std::dynamic_pointer_cast<foundation::ObjectList>(e.FVDetail->item(1).toObject());
                const auto dept = std::dynamic_pointer_cast<foundation::KeyDict>(row->item(1).toObject());
                EXPECT_EQ(dept->get(budget::field::kItemID).toInt32(), itemId("03.01", store::kClassDepartment))
                    << c.how;
                EXPECT_EQ(e.FVDetail->count(), 2u) << c.how;
            });
    }
}

TEST_F(ItemEntryTest, TheKeysOfTheDialog)
{
    onRow(3, [&](FrmBudget&, FrmEntry& d) {
        // Enter keeps the code as the undo value and neither confirms nor closes.
        typeCode(d, CustomerLine, "01.002");
        d.txtItem->pressKey(key::Return);
        EXPECT_TRUE(d.isShown());
        EXPECT_EQ(d.txtItem->tag(), "01.002");
        d.txtItem->typeText("9");
        d.txtItem->pressKey(key::Escape);
        EXPECT_EQ(d.txtItem->text(), "01.002");
        EXPECT_EQ(entryText(d, store::kClassCustomer),
                  id("01.002", store::kClassCustomer) + " 01.002 杭州恒信科技有限公司");

        // Up and Down in the code box move through the classes.
        d.txtItem->pressKey(key::Down);
        EXPECT_EQ(d.lv->selectedIndex(), DepartmentLine);
        EXPECT_EQ(d.lblItem->caption(), "部门代码:");
        d.txtItem->pressKey(key::PageDown);
        EXPECT_EQ(d.lv->selectedIndex(), EmployeeLine);
        d.txtItem->pressKey(key::Up);
        EXPECT_EQ(d.lv->selectedIndex(), DepartmentLine);

        // Enter on the class list goes on to the code box.
        d.lv->setFocus();
        d.pressEnter();
        EXPECT_TRUE(d.txtItem->hasFocus());
        EXPECT_TRUE(d.isShown());
        EXPECT_FALSE(d.btnTab->isDefault()) << "Enter in the code box presses no button";
        d.lv->setFocus();
        EXPECT_TRUE(d.btnTab->isDefault());

        // F1 opens help and leaves the dialog open.
        d.txtItem->pressKey(key::F1);
        forms::Window* help = forms::activeWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->name(), "frmHelp");
        help->closeBox();
        EXPECT_TRUE(d.isShown());
    });
}

TEST_F(ItemEntryTest, F7LooksTheItemUpForTheSelectedClass)
{
    onRow(3, [&](FrmBudget&, FrmEntry& d) {
        d.lv->clickItem(DepartmentLine);
        tk.whenShown("frmItemLookup", [](forms::Window& w) {
            w.control<forms::TextBox>("txtSearch").enterText("销售二");
            w.control<forms::CommandButton>("btnOK").click();
        });
        d.txtItem->pressKey(key::F7);
        EXPECT_EQ(d.txtItem->text(), "03.02");
        EXPECT_EQ(entryText(d, store::kClassDepartment), id("03.02", store::kClassDepartment) + " 03.02 销售二部");
        EXPECT_EQ(d.lv->selectedIndex(), DepartmentLine) << "the refresh on return keeps the class";

        typeCode(d, EmployeeLine, "004");
        tk.whenShown("frmItemLookup", [](forms::Window& w) { w.control<forms::CommandButton>("btnCancel").click(); });
        d.txtItem->pressKey(key::F7);
        EXPECT_EQ(d.txtItem->text(), "004") << "a cancelled lookup changes nothing";
        EXPECT_EQ(entryText(d, store::kClassDepartment), id("03.02", store::kClassDepartment) + " 03.02 销售二部")
            << "what was typed before the lookup is kept";
    });
}

TEST_F(ItemEntryTest, TheCompletionListTakesItsKeysAndLeavesTheRestToTheDialog)
{
    onRow(3, [&](FrmBudget&, FrmEntry& d) {
        typeCode(d, DepartmentLine, "03");
        ASSERT_TRUE(nameList(d).isOpen());
        EXPECT_EQ(forms::activeWindow(), &d) << "the list does not take the activation";
        d.txtItem->pressKey(key::Down);
        EXPECT_EQ(d.lv->selectedIndex(), DepartmentLine) << "the open list took Down";
        d.txtItem->pressKey(key::Return);
        EXPECT_FALSE(nameList(d).isOpen());
        EXPECT_EQ(d.txtItem->text(), "03.02");
        EXPECT_EQ(entryText(d, store::kClassDepartment), id("03.02", store::kClassDepartment) + " 03.02 销售二部");

        d.txtItem->enterText("0");
        ASSERT_TRUE(nameList(d).isOpen());
        d.txtItem->pressKey(key::Escape);
        EXPECT_FALSE(nameList(d).isOpen());
        EXPECT_TRUE(d.isShown()) << "the Esc that closed the list is the list's";
        EXPECT_EQ(d.txtItem->text(), "0");
    });
}

TEST_F(ItemEntryTest, AConfirmedCombinationIsStoredForTheRow)
{
    onRow(
        3,
        [&](FrmBudget&, FrmEntry& d) {
            // Entered in any class order; the names go under their classes.
            typeCode(d, EmployeeLine, "004");
            typeCode(d, CustomerLine, "01.002");
            typeCode(d, DepartmentLine, "01");
            d.accessKey('S');
            EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
            EXPECT_FALSE(d.isLoaded());
        },
        [&](FrmBudget& e) {
            ASSERT_EQ(e.FVDetail->count(), 3u);
            EXPECT_EQ(rowNames(e, 3), (Names{"总经办", "刘洋", "杭州恒信科技有限公司"}));
        });

    // An unchanged stored row passes; a changed one replaces its element.
    onRow(
        2,
        [&](FrmBudget&, FrmEntry& d) {
            typeCode(d, EmployeeLine, "002");
            d.BtnSave->click();
            EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
        },
        [&](FrmBudget& e) {
            EXPECT_EQ(e.FVDetail->count(), 2u);
            EXPECT_EQ(rowNames(e, 2), (Names{"销售二部", "王芳", "广州南方电器有限公司"}));
            EXPECT_TRUE(e.budgetChanged()) << "the row's budget moves with its items when saved";
            tk.answerNextQuestion(false);
        });
}

TEST_F(ItemEntryTest, AnIncompleteOrDuplicateCombinationIsRefused)
{
    const struct {
        const char* what;
        int row;
        std::vector<std::pair<int, const char*>> codes;  // line, code
        const char* message;
    } cases[] = {
        {"a class without an entry",
         3,
         {{CustomerLine, "03"}, {DepartmentLine, "03.02"}},
         "该核算组合还未录完，请重新录入。"},
        {"a code that names no item",
         3,
         {{CustomerLine, "03"}, {DepartmentLine, "03.02"}, {EmployeeLine, "999"}},
         "该核算组合还未录完，请重新录入。"},
        {"a summary item",
         3,
         {{CustomerLine, "03"}, {DepartmentLine, "03"}, {EmployeeLine, "003"}},
         "该核算组合还未录完，请重新录入。"},
        {"row 2's items on a new row",
         3,
         {{CustomerLine, "03"}, {DepartmentLine, "03.02"}, {EmployeeLine, "003"}},
         "该核算组合已经录入，请重新录入。"},
        {"row 2's items on row 1",
         1,
         {{CustomerLine, "03"}, {DepartmentLine, "03.02"}, {EmployeeLine, "003"}},
         "该核算组合已经录入，请重新录入。"},
        {"a cleared code on a stored row", 1, {{EmployeeLine, ""}}, "该核算组合还未录完，请重新录入。"},
    };
    for (const auto& c : cases) {
        onRow(
            c.row,
            [&](FrmBudget&, FrmEntry& d) {
                for (const auto& [line, code] : c.codes)
                    typeCode(d, line, code);
                const std::size_t shown = tk.messages().size();
                d.BtnSave->click();
                ASSERT_EQ(tk.messages().size(), shown + 1) << c.what;
                EXPECT_EQ(tk.messages().back().text, c.message) << c.what;
                EXPECT_TRUE(d.isShown()) << c.what << ": the user goes on editing";
            },
            [&](FrmBudget& e) {
                EXPECT_EQ(e.FVDetail->count(), 2u) << c.what;
                EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"})) << c.what;
            });
    }
}

// The dialog knows of the editor only what EntryEditor gives: the account,
// the active row, the rows' combinations and the item grid. A stand-in that
// gives those takes a confirmed combination as the editor does, with the
// names under the columns its headers name, and its rows count for the
// duplicate check.
class StandInEditor final : public budget::EntryEditor {
public:
    explicit StandInEditor(std::int32_t accountId) : m_accountId(accountId)
    {
        // Three name columns, their classes in another order than the
        // dialog's class list, and the class ids in the hidden columns.
        m_grid->setMaxCols(6);
        const int classes[] = {store::kClassEmployee, store::kClassCustomer, store::kClassDepartment};
        for (int i = 0; i < 3; ++i)
            m_grid->setText(4 + i, 0, std::to_string(classes[i]));
    }
    void onRow(int row)
    {
        m_row = row;
        m_grid->setMaxRows(std::max(m_grid->maxRows(), row));
    }
    std::int32_t entryAccountId() const override { return m_accountId; }
    int itemRow() const override { return m_row; }
    foundation::ObjectList* itemCombinations() const override { return m_combinations.get(); }
    forms::Grid& itemGrid() const override { return *m_grid; }
    std::vector<std::string> names(int row) const
    {
        return {m_grid->text(1, row), m_grid->text(2, row), m_grid->text(3, row)};
    }

private:
    std::int32_t m_accountId;
    int m_row = 0;
    std::shared_ptr<foundation::ObjectList> m_combinations = std::make_shared<foundation::ObjectList>();
    std::shared_ptr<forms::Grid> m_grid = std::make_shared<forms::Grid>("vaSp2");
};

TEST_F(ItemEntryTest, TheDialogWorksForAnyEditorThatGivesItsRowsAndItsItemGrid)
{
    StandInEditor editor(host::ledger()->accountByNumber(Travel)->id);
    const auto enter = [&](int row, std::function<void(FrmEntry&)> step) {
        editor.onRow(row);
        tk.whenShown("frmEntry", [&](forms::Window& w) {
            step(dialogOf(w));
            if (w.isLoaded())
                w.unload();
        });
        const auto dialog = budget::frmEntry();
        dialog->workFor(editor);
        dialog->showModal();
    };

    enter(1, [&](FrmEntry& d) {
        EXPECT_EQ(lines(d), (Names{"客户||", "部门||", "职员||"})) << "the account's classes, no stored items";
        typeCode(d, CustomerLine, "03");
        typeCode(d, DepartmentLine, "03.02");
        typeCode(d, EmployeeLine, "003");
        d.BtnSave->click();
        EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
    });
    ASSERT_EQ(editor.itemCombinations()->count(), 1u);
    EXPECT_EQ(editor.names(1), (Names{"李娜", "广州南方电器有限公司", "销售二部"}));

    enter(2, [&](FrmEntry& d) {
        typeCode(d, CustomerLine, "03");
        typeCode(d, DepartmentLine, "03.02");
        typeCode(d, EmployeeLine, "003");
        d.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_EQ(tk.messages().back().text, "该核算组合已经录入，请重新录入。");
    });
    EXPECT_EQ(editor.itemCombinations()->count(), 1u) << "the refused row stores nothing";
}

TEST_F(ItemEntryTest, TwoItemsThatShareANameAreDifferentCombinations)
{
    // A second employee named 李娜.
    host::ledger()->write([](store::Writer& w) { w.addItem({store::kClassEmployee, "005", "李娜", true, 0}); });
    onRow(
        3,
        [&](FrmBudget&, FrmEntry& d) {
            typeCode(d, CustomerLine, "03");
            typeCode(d, DepartmentLine, "03.02");
            typeCode(d, EmployeeLine, "005");
            d.BtnSave->click();
            EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
        },
        [&](FrmBudget& e) {
            EXPECT_EQ(e.FVDetail->count(), 3u);
            EXPECT_EQ(rowNames(e, 3), rowNames(e, 2)) << "the same names, other items";
        });
}

TEST_F(ItemEntryTest, TheDialogsDesignTextsAndLayout)
{
    struct Case {
        const char* language;
        Names texts;  // caption, class name label, Save, the three headers, the customer code label
    };
    const Case cases[] = {
        {"CHS", {"分录项目信息", "类别名称:", "保存(&S)", "类别", "项目", "详细信息", "客户代码:"}},
        {"EN", {"Entry item information", "Class name:", "&Save", "Class", "Item", "Details", "Customer code:"}},
    };
    for (const Case& c : cases) {
        signOn(c.language);
        open("6001", [&](forms::Window& w) {  // customers and departments, no stored combination
            FrmBudget& e = editorOf(w);
            itemMode(e);
            e.BtnItemAdd->click();
            tk.whenShown("frmEntry", [&](forms::Window& dialog) {
                FrmEntry& d = dialogOf(dialog);
                EXPECT_EQ((Names{d.caption(), d.Label1_3->caption(), d.BtnSave->caption(), d.lv->columnText(1),
                                 d.lv->columnText(2), d.lv->columnText(3), d.lblItem->caption()}),
                          c.texts);
                EXPECT_EQ(d.lv->count(), 2) << "the account's two classes";
                EXPECT_EQ(d.lblClassName->caption(), d.lv->item(1).text);
                EXPECT_EQ(d.width(), FrmEntry::DesignWidth);
                EXPECT_EQ(d.height(), FrmEntry::DesignHeight);
                EXPECT_EQ(d.borderStyle(), forms::WindowBorder::Sizable);
                EXPECT_TRUE(d.keyPreview());
                EXPECT_EQ(d.lblClassName->borderStyle(), forms::BorderStyle::FixedSingle);
                EXPECT_EQ(d.lblClassName->backColor(), forms::rgb(224, 224, 224));
                EXPECT_EQ(d.txtItem->container(), d.frmEdit.get());
                EXPECT_EQ(d.txtItem->left(), 1560);
                EXPECT_EQ(d.BtnSave->left(), 4890);
                EXPECT_LT(d.btnTab->left(), 0) << "outside the visible area";
                // TAB order among the visible controls: list, code box, Save.
                EXPECT_EQ(d.nextFocusable(d.lv.get(), true, true), d.txtItem.get());
                EXPECT_EQ(d.nextFocusable(d.txtItem.get(), true, true), d.BtnSave.get());

                // The frame sits at the bottom, the list fills the space above.
                d.move(d.left(), d.top(), 9000, 6000);
                EXPECT_EQ(d.frmEdit->top(), d.scaleHeight() - 1035);
                EXPECT_EQ(d.frmEdit->width(), d.scaleWidth() - 60);
                EXPECT_EQ(d.lv->top(), 30);
                EXPECT_EQ(d.lv->height(), d.frmEdit->top() - 30);
                EXPECT_EQ(d.lv->columnWidth(3), d.lv->width() - d.lv->columnLeft(3) - 300);
                // Too small: the steps whose sizes would be negative are skipped.
                const int listHeight = d.lv->height();
                d.move(d.left(), d.top(), 3000, 1200);
                EXPECT_EQ(d.frmEdit->width(), d.scaleWidth() - 60) << "this step still runs";
                EXPECT_EQ(d.lv->height(), listHeight);
                dialog.unload();
            });
            e.vaSp2->doubleClick(1, 1);
            w.closeBox();
        });
    }
}

// Changing the items of a row that holds a stored budget moves that budget:
// the save stores the figures under the new combination and removes the old
// combination's in one transaction, and the history shows both. Discarding
// instead puts the row's old items back.
TEST_F(ItemEntryTest, ChangingTheItemsOfAStoredRowMovesItsBudgetWhenSaved)
{
    const std::set<int> moved = {itemId("03.01", store::kClassDepartment), itemId("001", store::kClassEmployee),
                                 itemId("01.002", store::kClassCustomer)};
    const auto changeCustomer = [&](FrmBudget& e) {
        tk.whenShown("frmEntry", [&](forms::Window& dialog) {
            FrmEntry& d = dialogOf(dialog);
            typeCode(d, CustomerLine, "01.002");
            d.BtnSave->click();
        });
        e.vaSp2->doubleClick(1, 1);
        EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "杭州恒信科技有限公司"}));
    };

    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        changeCustomer(e);
        EXPECT_TRUE(e.budgetChanged()) << "a change to save";
        EXPECT_TRUE(e.BtnSave->enabled());
        // Discarded on a move to another row: the old items come back.
        tk.answerNextQuestion(false);
        e.vaSp2->click(1, 2);
        EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"}));
        e.vaSp2->click(1, 1);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 156000.0);

        changeCustomer(e);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 156000.0) << "the figures shown move";
        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_EQ(tk.messages().size(), 1u) << "only the question of the discarded move";
        w.closeBox();
    });
    const auto stored = storedCombinations(Travel);
    EXPECT_EQ(stored.count(rowA()), 0u) << "the old combination's budget is gone";
    ASSERT_EQ(stored.count(moved), 1u);
    EXPECT_EQ(stored.at(moved).highest1, 15600000);
    EXPECT_EQ(stored.at(moved).periods, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(stored.at(rowB()).highest1, 10800000);

    auto& ledger = *host::ledger();
    std::set<std::set<int>> inHistory;
    for (const auto& h : ledger.budgetHistory({ledger.accountByNumber(Travel)->id, 0, {}})) {
        std::set<int> items;
        for (const auto& p : h.items)
            items.insert(p.itemId);
        if (h.period == 1 && (items == rowA() || items == moved))
            inHistory.insert(items);
    }
    EXPECT_EQ(inHistory, (std::set<std::set<int>>{rowA(), moved}));

    // A later opening lists the moved row once, and the old one no more.
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        ASSERT_EQ(e.vaSp2->maxRows(), 2);
        w.closeBox();
    });
}

// A combination that another row holds is refused when a stored row is
// changed to it, and the row keeps its own.
TEST_F(ItemEntryTest, ChangingAStoredRowToAnotherRowsCombinationIsRefused)
{
    onRow(1, [&](FrmBudget& e, FrmEntry& d) {
        typeCode(d, DepartmentLine, "03.02");
        typeCode(d, EmployeeLine, "003");
        typeCode(d, CustomerLine, "03");
        d.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_EQ(tk.messages()[0].text, "该核算组合已经录入，请重新录入。");
        EXPECT_TRUE(d.isShown());
        EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"}));
    });
    EXPECT_EQ(storedCombinations(Travel).size(), 2u);
}

}  // namespace
