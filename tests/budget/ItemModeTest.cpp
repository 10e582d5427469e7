// Accounting-item mode of the editor: the item grid, the figures of the
// active row's combination, adding and deleting rows, and saving per
// combination, on the demo ledger's travel expenses (6602.02).

#include "support/ItemModeFixture.h"

#include <functional>

#include "forms/Keys.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "support/BudgetColumns.h"
#include "support/EditorProbe.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;
using Names = std::vector<std::string>;

// These are the period-1 highest balances of the two stored combinations. Stored in hundredths
// they are 15600000 and 10800000, and the account as a whole shows their sum, 264000.
constexpr double RowAHighest = 156000.0;
constexpr double RowBHighest = 108000.0;

TEST_F(ItemModeTest, TickingShowsTheCombinationsAndTheFiguresOfTheActiveRow)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        EXPECT_TRUE(e.chkItem->enabled());
        EXPECT_FALSE(e.vaSp2->visible());
        EXPECT_FALSE(e.budgetEditable()) << "an account with items is read only until item mode";
        // Before item mode, the account's figures are the sum over its combinations and the grid
        // accepts no input.
        const double accountAsAWhole = e.vaSp1->number(col::HighestBalance.original, 1).value_or(0);
        EXPECT_EQ(accountAsAWhole, RowAHighest + RowBHighest);
        const std::string perCombination = "此科目的预算按核算项目组合保存，勾选“核算项目”即可编辑。";
        EXPECT_EQ(e.LBMsg->caption(), perCombination) << "the status line says why the figures are read only";

        itemMode(e);
        EXPECT_EQ(e.LBMsg->caption(), "");
        EXPECT_TRUE(e.vaSp2->visible());
        EXPECT_TRUE(e.BtnItemAdd->visible());
        EXPECT_TRUE(e.BtnItemDel->visible());
        EXPECT_TRUE(e.budgetEditable());
        EXPECT_EQ(e.vaSp1->operationMode(), forms::OperationMode::Normal);

        // Three classes: names in columns 1 to 3 under the class names, the
        // class ids in the hidden columns 4 to 6.
        ASSERT_EQ(e.vaSp2->maxCols(), 6);
        EXPECT_EQ(rowNames(e, 0), (Names{"部门", "职员", "客户"}));
        for (int c = 1; c <= 3; ++c)
            EXPECT_GT(e.vaSp2->colWidth(c), 0.0) << c;
        for (int c = 4; c <= 6; ++c)
            EXPECT_TRUE(e.vaSp2->columnHidden(c)) << c;
        // Header row 0 holds the class ids in the hidden columns, and each item row holds the ids
        // of its items there, so a row's combination is read from columns 4 to 6.
        EXPECT_EQ(e.vaSp2->text(4, 0), std::to_string(store::kClassDepartment));
        EXPECT_EQ(e.vaSp2->text(6, 0), std::to_string(store::kClassCustomer));
        EXPECT_EQ(e.vaSp2->text(4, 1), std::to_string(itemId("03.01", store::kClassDepartment)));
        ASSERT_EQ(e.vaSp2->maxRows(), 2);
        EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"}));
        EXPECT_EQ(rowNames(e, 2), (Names{"销售二部", "李娜", "广州南方电器有限公司"}));
        EXPECT_TRUE(e.vaSp2->locked(1, 1)) << "names arrive only through the item entry dialog";
        EXPECT_EQ(e.vaSp2->rowHeight(1), 11.0);

        // Ticking the box loads the first row's combination: 156000 in period 1, and 0 in period
        // 4.
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), RowAHighest) << "the active row's figures";
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 4), 0.0);

        // Unticking returns to the read-only sum and the explanatory status text; the item rows
        // stay loaded but hidden.
        e.chkItem->click();
        EXPECT_FALSE(e.vaSp2->visible());
        EXPECT_FALSE(e.BtnItemAdd->visible());
        EXPECT_FALSE(e.budgetEditable());
        EXPECT_EQ(e.vaSp1->operationMode(), forms::OperationMode::ReadOnly);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), RowAHighest + RowBHighest);
        EXPECT_EQ(e.vaSp2->maxRows(), 2) << "unticking only hides the rows";
        EXPECT_EQ(e.LBMsg->caption(), perCombination);
        w.closeBox();
    });
}

TEST_F(ItemModeTest, AnAccountWithoutClassesGetsAnItemGridWithoutColumns)
{
    // Neither account has item classes. The check box is disabled, and the item grid has no
    // columns at all, not even row-number column 0.
    for (const char* account : {"6602.03", "6602"}) {
        open(account, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            EXPECT_FALSE(e.chkItem->enabled()) << account;
            EXPECT_EQ(e.vaSp2->maxCols(), 0) << account;
            EXPECT_TRUE(e.vaSp2->columnHidden(0)) << account << ": the row-number column goes too";
            w.closeBox();
        });
    }
}

TEST_F(ItemModeTest, AClickOrAnArrowKeyOnARowLoadsItsFigures)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        e.vaSp2->click(2, 2);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), RowBHighest);
        e.vaSp2->pressKey(forms::key::Up);
        EXPECT_EQ(e.vaSp2->activeRow(), 1);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), RowAHighest);
        e.vaSp2->pressKey(forms::key::Down);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), RowBHighest);

        // A header click, or a key other than Up and Down, loads nothing.
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestBalance.original, 2, 1.0));
        e.vaSp2->click(1, 0);
        e.vaSp2->pressKey(forms::key::Home);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), 1.0);
        EXPECT_TRUE(tk.messages().empty());
        w.closeBox();
    });
}

TEST_F(ItemModeTest, ANewRowWaitsForItsCombinationAndShowsZeros)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        e.BtnItemAdd->click();
        // The second click adds nothing while row 3 still has no combination, and neither does the
        // pop-up's new-row command.
        e.BtnItemAdd->click();
        EXPECT_EQ(e.vaSp2->maxRows(), 3) << "a second new row waits until the first has its combination";
        tk.whenPopup("PopRow", "newrow");
        e.vaSp2->rightClick(1, 3);
        EXPECT_EQ(e.vaSp2->maxRows(), 3);
        EXPECT_EQ(e.vaSp2->activeRow(), 3) << "the right click made the cell active";

        // Every figure of the new row is 0, last year's included, because no combination is stored
        // for it.
        e.vaSp2->click(1, 3);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 0.0);
        EXPECT_EQ(e.vaSp1->number(col::LastYearBalance.original, 1), 0.0) << "every cell of a new row is 0";

        // Its budget cannot be saved before it has a combination.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "500", Confirm::Enter);
        // The save is refused with a message naming row 3, and the edit stays unsaved. Closing
        // with a no then leaves the ledger with its two combinations.
        e.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_EQ(tk.messages()[0].text, "不能保存当前数据，必需输入当前行[第3行 ]的所有下设核算项目明细数据!");
        EXPECT_TRUE(e.budgetChanged());

        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_EQ(storedCombinations(Travel).size(), 2u);
}

TEST_F(ItemModeTest, FiguresAreSavedForTheActiveRowsCombinationAndComeBack)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        e.vaSp2->click(1, 2);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "2000", Confirm::Enter);
        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
        w.closeBox();
    });
    const auto stored = storedCombinations(Travel);
    // The typed 2000 is stored as 200000 hundredths, and only for row B's combination.
    EXPECT_EQ(stored.at(rowB()).highest1, 200000);
    EXPECT_EQ(stored.at(rowA()).highest1, 15600000) << "the other row keeps its budget";

    // Reopening and clicking row 2 reads the stored figure back, so the save went to that row's
    // combination.
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        e.vaSp2->click(1, 2);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 2000.0);
        w.closeBox();
    });
}

// Moving to another row, or leaving item mode, while the figures shown have
// unsaved edits asks first: yes saves them for the row they were made on.
TEST_F(ItemModeTest, LeavingARowWithUnsavedEditsAsksFirst)
{
    struct Case {
        const char* what;
        bool answer;
        store::Cents rowAHighest;  // stored afterwards, period 1
    };
    // With yes, row A's 1234 is saved as 123400 before the move; with no, the edit is dropped and
    // row A keeps 15600000.
    const Case cases[] = {
        {"yes saves for the row left", true, 123400},
        {"no drops the edits", false, 15600000},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh ledger, so the yes case's save cannot change what the no
        // case starts from.
        freshLedger();
        open(Travel, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            itemMode(e);
            e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "1234", Confirm::Enter);
            const std::size_t shown = tk.messages().size();
            // The answer is queued before the click because the question is asked during the move;
            // the count check below shows exactly one message was added.
            tk.answerNextQuestion(c.answer);
            e.vaSp2->click(1, 2);
            EXPECT_EQ(tk.messages().size(), shown + 1) << c.what;
            EXPECT_EQ(e.vaSp2->activeRow(), 2) << c.what;
            EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), RowBHighest) << c.what;
            EXPECT_FALSE(e.budgetChanged()) << c.what;

            // Row B's 77 is dropped by answering no on unticking, so the sum shown is row A as
            // stored plus 108000. With yes that is 1234 + 108000 = 109234, that is 264000 −
            // (156000 − 1234); with no it stays 264000.
            e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "77", Confirm::Enter);
            tk.answerNextQuestion(false);
            e.chkItem->click();
            EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1),
                      RowAHighest + RowBHighest - (c.answer ? 156000 - 1234 : 0))
                << c.what;
            w.closeBox();
        });
        EXPECT_EQ(storedCombinations(Travel).at(rowA()).highest1, c.rowAHighest) << c.what;
        EXPECT_EQ(storedCombinations(Travel).at(rowB()).highest1, 10800000) << c.what;
    }
}

TEST_F(ItemModeTest, AMoveWhoseSaveFailsStaysOnTheRowWithItsEdits)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // With the right gone, the save that the yes answer starts fails and the move is
        // abandoned: row 1 stays active with 1234 shown and still unsaved.
        takeBudgetRight();
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "1234", Confirm::Enter);
        tk.answerNextQuestion(true);
        e.vaSp2->click(1, 2);
        EXPECT_EQ(e.vaSp2->activeRow(), 1);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 1234.0);
        EXPECT_TRUE(e.budgetChanged());

        // Unticking with yes meets the same failing save, so the box stays ticked, the item grid
        // stays visible and the edit stays on screen.
        tk.answerNextQuestion(true);
        e.chkItem->click();
        EXPECT_EQ(e.chkItem->value(), forms::CheckBox::Checked) << "the failed save keeps item mode";
        EXPECT_TRUE(e.vaSp2->visible());
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 1234.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_EQ(storedCombinations(Travel).at(rowA()).highest1, 15600000);
}

TEST_F(ItemModeTest, DeletingARowStoresItsZeroBudgetAndTheRowsBelowMoveUp)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // Row 1 is made active and deleted. Yes saves a zero budget for its combination, and the
        // question is the only message shown, with no confirmation after it.
        e.vaSp2->click(1, 1);
        tk.answerNextQuestion(true);
        e.BtnItemDel->click();
        ASSERT_EQ(tk.messages().size(), 1u) << "only the question";
        EXPECT_EQ(tk.messages()[0].text, "是否删除此核算项目组合的预算？");
        EXPECT_EQ(tk.messages()[0].kind, forms::Question::YesNoDefaultNo);
        // Row B moves up to row 1, becomes the active row and has its 108000 loaded, with nothing
        // left unsaved.
        ASSERT_EQ(e.vaSp2->maxRows(), 1);
        ASSERT_EQ(e.FVDetail->count(), 1u);
        EXPECT_EQ(rowNames(e, 1), (Names{"销售二部", "李娜", "广州南方电器有限公司"}));
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), RowBHighest)
            << "the row now active shows its own figures";
        EXPECT_FALSE(e.budgetChanged());

        // The new row goes without a question and without a save.
        e.BtnItemAdd->click();
        e.vaSp2->click(1, 2);
        tk.whenPopup("PopRow", "delrow");
        e.vaSp2->rightClick(1, 2);
        EXPECT_EQ(e.vaSp2->maxRows(), 1);
        EXPECT_EQ(e.FVDetail->count(), 1u);
        EXPECT_EQ(tk.messages().size(), 1u);
        w.closeBox();
    });
    const auto stored = storedCombinations(Travel);
    // Saving zeros removes row A's combination from the store rather than keeping it with zero
    // figures, while row B keeps its three stored periods.
    EXPECT_EQ(stored.count(rowA()), 0u) << "the zero budget removed the combination";
    EXPECT_EQ(stored.at(rowB()).periods.size(), 3u);

    // The reopened item grid has only row B.
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        EXPECT_EQ(e.vaSp2->maxRows(), 1);
        w.closeBox();
    });
}

TEST_F(ItemModeTest, DeletingARowAsksFirstAndNoKeepsItAndItsBudget)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // Period 2 of row A is edited before the delete. Answering no keeps the row, its entry in
        // FVDetail and the unsaved edit.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "1234", Confirm::Enter);
        tk.answerNextQuestion(false);
        e.BtnItemDel->click();
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_EQ(tk.messages()[0].kind, forms::Question::YesNoDefaultNo) << "No is the default";
        EXPECT_EQ(e.vaSp2->maxRows(), 2);
        EXPECT_EQ(e.FVDetail->count(), 2u);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), RowAHighest);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), 1234.0) << "the edits stay too";
        EXPECT_TRUE(e.budgetChanged());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_EQ(storedCombinations(Travel).at(rowA()).highest1, 15600000);
}

// The right to maintain budgets taken away while the editor is open: the
// zero budget of the deletion is refused, and the row keeps its budget on
// screen as in the ledger, never zeros that stand for nothing stored.
TEST_F(ItemModeTest, ADeletionWhoseZeroBudgetCannotBeSavedKeepsTheRowAndShowsItsStoredFigures)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // The edit is made before the right is taken, so it is still an unsaved change when the
        // deletion is refused.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "1234", Confirm::Enter);
        takeBudgetRight();
        tk.answerNextQuestion(true);
        e.BtnItemDel->click();
        ASSERT_EQ(tk.messages().size(), 2u) << "the question, then the refusal";
        EXPECT_FALSE(tk.messages()[1].question);
        EXPECT_EQ(e.vaSp2->maxRows(), 2);
        EXPECT_EQ(e.FVDetail->count(), 2u);
        EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"}));
        // After the refusal, all three periods show row A's stored 156000: the unsaved 1234 of
        // period 2 is dropped as well, and nothing is left marked as changed.
        for (int period = 1; period <= 3; ++period)
            EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, period), RowAHighest) << period;
        EXPECT_FALSE(e.budgetChanged()) << "what is shown is what is stored";
        EXPECT_FALSE(e.BtnSave->enabled());
        w.closeBox();
    });
    EXPECT_EQ(storedCombinations(Travel).size(), 2u);
    EXPECT_EQ(storedCombinations(Travel).at(rowA()).highest1, 15600000);
}

TEST_F(ItemModeTest, TheDeleteToolActsOnOneSelectedRowWhichBecomesTheActiveRow)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // A selection of two rows makes the delete tool do nothing, without even a question.
        e.vaSp2->selectRows(1, 2);
        e.BtnItemDel->click();
        EXPECT_EQ(e.vaSp2->maxRows(), 2) << "a selection of two rows deletes nothing";

        e.vaSp2->click(1, 1);
        // With row 1 active and only row 2 selected, the delete acts on the selected row, so row
        // B's combination is zeroed and row A keeps its budget.
        e.vaSp2->selectRows(2, 2);
        tk.answerNextQuestion(true);
        e.BtnItemDel->click();
        EXPECT_EQ(e.vaSp2->maxRows(), 1);
        EXPECT_EQ(rowNames(e, 1), (Names{"销售一部", "张伟", "上海明达贸易有限公司"}));
        w.closeBox();
    });
    const auto stored = storedCombinations(Travel);
    EXPECT_EQ(stored.count(rowB()), 0u) << "the selected row's combination was zeroed";
    EXPECT_EQ(stored.at(rowA()).highest1, 15600000) << "not the one of the row that was active";
}

TEST_F(ItemModeTest, SavingWithoutAnItemRowSendsNothingAndSaysWhy)
{
    const auto before = storedCombinations(Travel);
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // DeleteRow is called directly, without the delete tool's question or save, and it ignores
        // row 0, the header.
        e.DeleteRow(*e.vaSp2, 0);
        EXPECT_EQ(e.vaSp2->maxRows(), 2) << "row 0 is no row";
        e.DeleteRow(*e.vaSp2, 2);
        e.DeleteRow(*e.vaSp2, 1);
        ASSERT_EQ(e.vaSp2->maxRows(), 0);
        // The grid rows are gone while FVDetail still holds two entries. The probe then marks the
        // budget changed, so the exit asks whether to save.
        ASSERT_EQ(e.FVDetail->count(), 2u);
        budget::EditorProbe::setChanged(e, true);
        tk.answerNextQuestion(true);
        // The exit asks first; the save that follows finds no item row, shows the second message
        // and does not close, and the stored combinations stay as they were.
        e.btnExit->click();
        ASSERT_EQ(tk.messages().size(), 2u);
        EXPECT_EQ(tk.messages()[1].text, "不能保存当前数据，必需输入科目下设核算项目数据!");
        EXPECT_TRUE(w.isLoaded()) << "the save did not happen, so the editor stays";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_EQ(storedCombinations(Travel), before);
}

TEST_F(ItemModeTest, TheComprehensiveViewDisablesTheButtonsButNotThePopUpTools)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // Entry 1 of the currency list has currency id 0. In it the add and delete buttons are
        // disabled, yet the pop-up's new-row command still adds a row, one more than FVDetail
        // holds.
        e.Combcy->choose(1);  // (综合本位币)
        EXPECT_EQ(e.currencyId(), 0);
        EXPECT_FALSE(e.BtnItemAdd->enabled());
        EXPECT_FALSE(e.BtnItemDel->enabled());
        tk.whenPopup("PopRow", "newrow");
        e.vaSp2->rightClick(1, 1);
        EXPECT_EQ(e.vaSp2->maxRows(), static_cast<int>(e.FVDetail->count()) + 1);
        w.closeBox();
    });
}

// Every question about unsaved edits offers Save, Discard and Cancel, and
// Cancel (what Esc answers) leaves the editor, its currency, item mode and
// item row as they were, with the edits.
TEST_F(ItemModeTest, CancelKeepsTheEditsWhereverTheSaveQuestionIsAsked)
{
    struct Case {
        const char* what;
        std::function<void(FrmBudget&, forms::Window&)> leave;
    };
    // Each case is a different way of leaving the figures shown, and each must ask the same
    // three-way question before acting.
    const Case cases[] = {
        {"the exit button", [](FrmBudget& e, forms::Window&) { e.btnExit->click(); }},
        {"the close box", [](FrmBudget&, forms::Window& w) { w.closeBox(); }},
        {"a currency switch", [](FrmBudget& e, forms::Window&) { e.Combcy->choose(1); }},
        {"a row switch", [](FrmBudget& e, forms::Window&) { e.vaSp2->click(1, 2); }},
        {"unticking items", [](FrmBudget& e, forms::Window&) { e.chkItem->click(); }},
    };
    for (const Case& c : cases) {
        open(Travel, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            itemMode(e);
            e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "1234", Confirm::Enter);
            const std::size_t shown = tk.messages().size();
            // Cancel is queued before the leaving action. Afterwards currency 1 (list entry 0),
            // item mode, row 1 and the unsaved 1234 must all be as they were.
            tk.answerNextQuestion(forms::Answer::Cancel);
            c.leave(e, w);
            ASSERT_EQ(tk.messages().size(), shown + 1) << c.what;
            EXPECT_EQ(tk.messages().back().kind, forms::Question::SaveDiscardCancel) << c.what;
            EXPECT_EQ(tk.messages().back().text, "是否要保存已修改的数据？") << c.what;
            EXPECT_TRUE(w.isLoaded()) << c.what;
            EXPECT_EQ(e.currencyId(), 1) << c.what;
            EXPECT_EQ(e.Combcy->listIndex(), 0) << c.what;
            EXPECT_EQ(e.chkItem->value(), forms::CheckBox::Checked) << c.what;
            EXPECT_EQ(e.vaSp2->activeRow(), 1) << c.what;
            EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 1234.0) << c.what;
            EXPECT_TRUE(e.budgetChanged()) << c.what;
            EXPECT_TRUE(e.BtnSave->enabled()) << c.what;
            // The closing no discards the edit, so row A's stored 15600000 is checked unchanged
            // after every case.
            tk.answerNextQuestion(false);
            w.closeBox();
        });
        EXPECT_EQ(storedCombinations(Travel).at(rowA()).highest1, 15600000) << c.what;
    }
}

// Budget cells in item mode are always some row's figures: with no item row
// they take no input (the account's figures shown are no row's), and a new
// row becomes the active row with its zeros, ready for input.
TEST_F(ItemModeTest, WithoutAnItemRowTheBudgetCellsTakeNoInput)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        // Row 2 is deleted first, then row 1, each confirmed, so both combinations are zeroed and
        // removed from the store.
        for (int row : {2, 1}) {
            e.vaSp2->click(1, row);
            tk.answerNextQuestion(true);
            e.BtnItemDel->click();
        }
        ASSERT_EQ(e.vaSp2->maxRows(), 0);
        EXPECT_EQ(e.vaSp1->operationMode(), forms::OperationMode::ReadOnly);
        // typeIntoCell reports whether the cell took the input. It is false here because the grid
        // is read only with no item row, and the compile button is disabled along with it.
        EXPECT_FALSE(e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "500", Confirm::Enter));
        EXPECT_FALSE(e.cmdAb->enabled());
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_FALSE(e.BtnSave->enabled());

        // Adding a row makes it active, shows its zeros and opens the grid and the compile button
        // to input again. The closing no drops the typed 500 and leaves the store empty.
        e.BtnItemAdd->click();
        ASSERT_EQ(e.vaSp2->maxRows(), 1);
        EXPECT_EQ(e.vaSp2->activeRow(), 1);
        EXPECT_EQ(e.vaSp1->operationMode(), forms::OperationMode::Normal);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 0.0);
        EXPECT_TRUE(e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "500", Confirm::Enter));
        EXPECT_TRUE(e.cmdAb->enabled());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_TRUE(storedCombinations(Travel).empty());
}

// A new row is added as the last one and becomes the active row; edits of
// the row left are settled first, as on any move to another row.
TEST_F(ItemModeTest, ANewRowBecomesTheActiveRowAfterTheEditsOfTheRowLeftAreSettled)
{
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        itemMode(e);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "1234", Confirm::Enter);
        // Cancel on the question the add raises keeps the edit and adds no row.
        tk.answerNextQuestion(forms::Answer::Cancel);
        e.BtnItemAdd->click();
        EXPECT_EQ(e.vaSp2->maxRows(), 2) << "cancelled: no new row";
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 1234.0);

        // Yes saves row A's 1234 as 123400 hundredths before the new row is added as row 3 and
        // shown with zeros.
        tk.answerNextQuestion(true);
        e.BtnItemAdd->click();
        ASSERT_EQ(e.vaSp2->maxRows(), 3);
        EXPECT_EQ(e.vaSp2->activeRow(), 3);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 0.0);
        w.closeBox();
    });
    EXPECT_EQ(storedCombinations(Travel).at(rowA()).highest1, 123400);
}

}  // namespace
