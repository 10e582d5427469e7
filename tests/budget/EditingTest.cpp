#include "EditorFixture.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;


TEST_F(EditorTest, AClearedCellBecomesZeroAndMarksTheBudgetChanged)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.vaSp1->setValue(29, 2, 125.0));
        EXPECT_FALSE(e.BtnSave->enabled());
        e.vaSp1->typeIntoCell(29, 2, "", Confirm::Enter);
        EXPECT_EQ(e.vaSp1->text(29, 2), "0.00");
        EXPECT_TRUE(e.BudgetChanged);
        EXPECT_TRUE(e.BtnSave->enabled());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, AnEditThatChangesNothingMarksNothing)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 2, e.vaSp1->value(29, 2), Confirm::Enter);
        EXPECT_FALSE(e.BudgetChanged);
        e.vaSp1->typeIntoCell(29, 2, "no number", Confirm::Enter);
        EXPECT_FALSE(e.BudgetChanged) << "a refused entry changes nothing";
        w.closeBox();
    });
}

TEST_F(EditorTest, WithItemsTickedAndNoItemRowAnEditMarksNothing)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.chkItem->setEnabled(true);
        e.chkItem->setValue(forms::CheckBox::Checked);
        ASSERT_EQ(e.vaSp2->maxRows(), 0);
        e.vaSp1->typeIntoCell(33, 1, "100", Confirm::Enter);
        EXPECT_FALSE(e.BudgetChanged);
        EXPECT_FALSE(e.BtnSave->enabled());
        w.closeBox();
    });
}

struct PairCase {
    const char* what;
    int highestCol;
    const char* highest;
    int lowestCol;
    const char* lowest;
    double lowestAfter;
    bool message;
};

TEST_F(EditorTest, LeavingALowestCellKeepsItAtOrBelowItsHighest)
{
    const PairCase cases[] = {
        {"balance pair corrected", 29, "300", 31, "500", 300, true},
        {"equal values pass", 29, "300", 31, "300", 300, false},
        {"single debit pair", 37, "50", 39, "80", 50, true},
        {"single credit pair", 41, "10", 43, "10.01", 10, true},
        {"lower is fine", 41, "10", 43, "9.99", 9.99, false},
    };
    for (const auto& c : cases) {
        open("1001", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            e.vaSp1->setValue(c.highestCol + 1, 3, 777.0);  // the hidden local twin of the highest
            e.vaSp1->typeIntoCell(c.highestCol, 3, c.highest, Confirm::Enter);
            e.vaSp1->typeIntoCell(c.lowestCol, 3, c.lowest, Confirm::Tab);
            EXPECT_EQ(e.vaSp1->number(c.lowestCol, 3), c.lowestAfter) << c.what;
            if (c.message) {
                EXPECT_EQ(e.vaSp1->number(c.lowestCol + 1, 3), 777.0) << c.what << ": the local twin follows";
                EXPECT_EQ(e.LBMsg->caption(), "最低预算金额不能大于最高预算金额") << c.what;
            } else {
                EXPECT_EQ(e.LBMsg->caption(), "") << c.what;
            }
            tk.answerNextQuestion(false);
            w.closeBox();
        });
    }
}

TEST_F(EditorTest, LeavingAnOriginalCellConvertsItIntoLocalCurrency)
{
    open("1002.02", [&](forms::Window& w) {  // US dollars, "*" 7.1
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(33, 1, "100", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(34, 1), 710.0);

        e.vaSp1->setValue(32, 2, 55.0);
        e.vaSp1->setValue(29, 2, 10.0);
        e.vaSp1->typeIntoCell(31, 2, "0", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(32, 2), 55.0) << "a zero amount leaves the local twin alone";
        EXPECT_EQ(e.LBMsg->caption(), "");

        e.vaSp1->typeIntoCell(31, 2, "20", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(31, 2), 10.0) << "the pair check runs after the conversion";
        EXPECT_EQ(e.vaSp1->number(32, 2), e.vaSp1->number(30, 2));
        EXPECT_EQ(e.LBMsg->caption(), "最低预算金额不能大于最高预算金额");

        e.vaSp1->typeIntoCell(35, 2, "1", Confirm::Tab);
        EXPECT_EQ(e.LBMsg->caption(), "") << "leaving any cell clears the message";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

}  // namespace
