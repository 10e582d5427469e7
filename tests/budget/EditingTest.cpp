/*
 * Drives the budget editor's main grid through the headless toolkit and checks what confirming a
 * typed cell does. Refused entries leave the cell and the changed mark alone and name the period
 * and column in the status line. Accepted entries in an original column are converted into the
 * local twin, and each lowest/highest limit pair is kept in order. Every test opens an account
 * through the fixture's open, which runs the lambda while the editor is shown. The lambda must end
 * with closeBox, and where an edit left the budget changed it first queues a false answer for the
 * question that closing a changed editor asks.
 */
#include "support/EditorFixture.h"

#include "automation/NumberLocale.h"
#include "support/BudgetColumns.h"
#include "support/EditorProbe.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;

// setValue puts in the starting 125 without marking the budget, as the disabled Save shows.
// Clearing the cell and pressing Enter then stores 0, shown as 0.00. That counts as a change and
// enables Save.
TEST_F(EditorTest, AClearedCellBecomesZeroAndMarksTheBudgetChanged)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestBalance.original, 2, 125.0));
        EXPECT_FALSE(e.BtnSave->enabled());
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "", Confirm::Enter);
        EXPECT_EQ(e.vaSp1->text(col::HighestBalance.original, 2), "0.00");
        EXPECT_TRUE(e.budgetChanged());
        EXPECT_TRUE(e.BtnSave->enabled());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, AnEditThatChangesNothingMarksNothing)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Typing the cell's own text back in is not a change. Neither is text that does not parse
        // as an amount, so no answer needs to be queued before closing.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, e.vaSp1->value(col::HighestBalance.original, 2),
                              Confirm::Enter);
        EXPECT_FALSE(e.budgetChanged());
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "no number", Confirm::Enter);
        EXPECT_FALSE(e.budgetChanged()) << "a refused entry changes nothing";
        w.closeBox();
    });
}

TEST_F(EditorTest, WithItemsTickedAndNoItemRowAnEditMarksNothing)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.chkItem->setEnabled(true);
        e.chkItem->setValue(forms::CheckBox::Checked);
        // The precondition is item mode on with no item row in vaSp2 at all. An Enter in the
        // budget grid then touches neither the changed mark nor Save.
        ASSERT_EQ(e.vaSp2->maxRows(), 0);
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 1, "100", Confirm::Enter);
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_FALSE(e.BtnSave->enabled());
        w.closeBox();
    });
}

// Debit, credit and single-entry limits cannot be negative: a negative entry
// is refused as "abc" is, with the period and column named; balance limits
// may be negative.
TEST_F(EditorTest, NegativeAmountLimitsAreRefusedOnEntryAndBalanceLimitsMayBeNegative)
{
    // One typed entry: the column, the text, whether typeIntoCell accepts it, and the exact status
    // line expected after a refusal.
    struct Case {
        int col;
        const char* typed;
        bool taken;
        const char* says;  // the status line after it
    };
    const Case cases[] = {
        {col::HighestBalance.original, "-500", true, ""},
        {col::LowestBalance.original, "-600", true, ""},
        {col::HighestDebit.original, "-5", false,
         "第3期“本期最高预算借方发生额原币”：“-5”是负数，此限额不能为负数，单元格保留原值。"},
        {col::HighestDebit.local, "-5", false,
         "第3期“本期最高预算借方发生额本位币”：“-5”是负数，此限额不能为负数，单元格保留原值。"},
        {col::LowestSingleCredit.original, "-0.01", false,
         "第3期“本期单笔最低预算贷方发生额原币”：“-0.01”是负数，此限额不能为负数，单元格保留原值。"},
        {col::HighestCredit.original, "abc", false,
         "第3期“本期最高预算贷方发生额原币”：“abc”不是有效的金额，单元格保留原值。"},
        {col::HighestCredit.original, "0", true, ""},
    };
    open("1002.02", [&](forms::Window& w) {  // US dollars: both columns of each figure
        FrmBudget& e = editorOf(w);
        for (const Case& c : cases) {
            // Each case starts from 1.0 in period 3, so a refusal shows as the cell still holding
            // 1.0.
            ASSERT_TRUE(e.vaSp1->setValue(c.col, 3, 1.0));
            EXPECT_EQ(e.vaSp1->typeIntoCell(c.col, 3, c.typed, Confirm::Enter), c.taken) << c.typed << " " << c.col;
            if (!c.taken) {
                EXPECT_EQ(e.vaSp1->number(c.col, 3), 1.0) << c.typed << " " << c.col;
                EXPECT_EQ(e.LBMsg->caption(), c.says);
            }
        }
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// One lowest/highest pair case. lowestAfter is the lowest cell's number once both cells have been
// left, and message says whether the pair message must show.
struct PairCase {
    const char* what;
    budget::LimitPair pair;
    const char* highest;
    const char* lowest;
    bool highestLast;  // the highest is typed (and left) after the lowest
    double lowestAfter;
    bool message;
};

TEST_F(EditorTest, LeavingEitherCellOfAPairKeepsTheLowestAtOrBelowTheHighest)
{
    // LimitPairs unpacks into the balance, single-debit and single-credit pairs. Each pair gives
    // the original column of its highest and of its lowest, and each local twin sits one column to
    // the right.
    const auto [Balance, SingleDebit, SingleCredit] = budget::LimitPairs;
    const PairCase cases[] = {
        {"balance pair corrected", Balance, "300", "500", false, 300, true},
        {"equal values pass", Balance, "300", "300", false, 300, false},
        {"single debit pair", SingleDebit, "50", "80", false, 50, true},
        {"single credit pair", SingleCredit, "10", "10.01", false, 10, true},
        {"lower is fine", SingleCredit, "10", "9.99", false, 9.99, false},
        {"highest lowered below the lowest", Balance, "300", "500", true, 300, true},
        {"highest lowered below the single debit", SingleDebit, "1", "2", true, 1, true},
        {"highest raised above the lowest", SingleCredit, "20", "10", true, 10, false},
    };
    // Each case opens a fresh editor, so no earlier correction carries over into the next case.
    for (const auto& c : cases) {
        open("1001", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            // 777 in the highest's local twin lets a corrected lowest be checked for taking the
            // highest's local amount rather than a converted one.
            e.vaSp1->setValue(c.pair.highest + 1, 3, 777.0);  // the hidden local twin of the highest
            // Here the highest first gets 1000 so the lowest can be typed under it, and the
            // highest is typed last. For example, lowest 500 under 1000 is accepted; a highest of
            // 300 then pulls the lowest down to 300 and shows the message.
            if (c.highestLast) {
                e.vaSp1->setValue(c.pair.highest, 3, 1000.0);
                e.vaSp1->typeIntoCell(c.pair.lowest, 3, c.lowest, Confirm::Tab);
                e.vaSp1->typeIntoCell(c.pair.highest, 3, c.highest, Confirm::Tab);
            } else {
                // Here the highest is confirmed with Enter, and the lowest is typed after it and
                // left with Tab. For example, single credit highest 10 then lowest 10.01 ends with
                // the lowest at 10 and the message, while 9.99 stays as typed.
                e.vaSp1->typeIntoCell(c.pair.highest, 3, c.highest, Confirm::Enter);
                e.vaSp1->typeIntoCell(c.pair.lowest, 3, c.lowest, Confirm::Tab);
            }
            EXPECT_EQ(e.vaSp1->number(c.pair.lowest, 3), c.lowestAfter) << c.what;
            if (c.message) {
                EXPECT_EQ(e.vaSp1->number(c.pair.lowest + 1, 3), 777.0) << c.what << ": the local twin follows";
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
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 1, "100", Confirm::Tab);
        // The local amount is the original times the account's rate: 100 × 7.1 = 710.
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 1), 710.0);

        // 0 is how a figure is deleted: its local amount goes with it.
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 1, "0", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 1), 0.0);

        // The period 2 balance pair is prepared without edits: highest 10 (local 71) and lowest
        // local 55. Typing 20 into the lowest converts it first, to 142. The pair check then sets
        // both lowest cells to the highest's 10 and 71.
        e.vaSp1->setValue(col::LowestBalance.local, 2, 55.0);
        e.vaSp1->setValue(col::HighestBalance.original, 2, 10.0);
        e.vaSp1->setValue(col::HighestBalance.local, 2, 71.0);
        e.vaSp1->typeIntoCell(col::LowestBalance.original, 2, "20", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, 2), 10.0) << "the pair check runs after the conversion";
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.local, 2), 71.0);
        EXPECT_EQ(e.LBMsg->caption(), "最低预算金额不能大于最高预算金额");

        // Deleting the highest with 0 clears its local twin and drags the lowest and the lowest's
        // local down to 0 as well.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "0", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.local, 2), 0.0);
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, 2), 0.0)
            << "a deleted highest pulls its lowest down with it";
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.local, 2), 0.0);

        e.vaSp1->typeIntoCell(col::HighestCredit.original, 2, "1", Confirm::Tab);
        EXPECT_EQ(e.LBMsg->caption(), "") << "leaving any cell clears the message";

        // A rate nobody knows leaves the local amount as it is.
        budget::EditorProbe::setRate(e, 0.0);
        // 42 is preset in the local cell so that a skipped conversion is visible when the original
        // becomes 0.
        e.vaSp1->setValue(col::HighestCredit.local, 3, 42.0);
        e.vaSp1->typeIntoCell(col::HighestCredit.original, 3, "0", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::HighestCredit.local, 3), 42.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, AnEntryTheGridRefusesIsReportedAndTheCellKeepsItsValue)
{
    // Four texts the grid refuses, including a parenthesised amount, a fourteen-digit figure and a
    // doubled point. Each is confirmed with Enter and with Tab in a fresh editor. The message is
    // the same for both keys, the cell keeps 125 and nothing is marked.
    for (const char* typed : {"abc", "(500)", "10000000000000", "1..2"}) {
        for (const Confirm& confirm : {Confirm::Enter, Confirm::Tab}) {
            open("1001", [&](forms::Window& w) {
                FrmBudget& e = editorOf(w);
                ASSERT_TRUE(e.vaSp1->setValue(col::HighestBalance.original, 3, 125.0));
                EXPECT_FALSE(e.vaSp1->typeIntoCell(col::HighestBalance.original, 3, typed, confirm));
                EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 3), 125.0) << typed;
                EXPECT_EQ(e.LBMsg->caption(),
                          std::string("第3期“本年最高预算余额”：“") + typed + "”不是有效的金额，单元格保留原值。")
                    << typed << (confirm.kind == Confirm::Kind::Tab ? " Tab" : " Enter");
                EXPECT_FALSE(e.budgetChanged());
                w.closeBox();
            });
        }
    }
}

TEST_F(EditorTest, ALocalAmountOutsideTheRangeIsReportedNotWritten)
{
    open("1002.02", [&](forms::Window& w) {  // "*" 7.1
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestDebit.local, 1, 12.0));
        // The original 9999999999999 is accepted. Times 7.1 its local amount falls outside the
        // range, so the local cell keeps its 12 and the status line reports the value instead.
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 1, "9999999999999", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 1), 9999999999999.0);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 1), 12.0);
        const std::string message = e.LBMsg->caption();
        // rfind at position 0 returning 0 means the message starts with the period-and-column
        // prefix. The computed number between prefix and tail is not compared.
        EXPECT_EQ(message.rfind("第1期“本期最高预算借方发生额本位币”：数值 ", 0), 0u) << message;
        EXPECT_NE(message.find("超出金额范围，未写入。"), std::string::npos) << message;
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, UnderADecimalCommaFiguresAreReadAsNumbers)
{
    // The process-wide number locale is switched to a decimal comma with point grouping. It is
    // restored after open returns, so later tests read points again.
    const automation::NumberLocale saved = automation::numberLocale();
    automation::setNumberLocale({",", "."});
    open("1002.02", [&](forms::Window& w) {  // "*" 7.1
        FrmBudget& e = editorOf(w);
        // 1234,5 reads as 1234.5 and shows as 1.234,50. It converts to 1234.5 × 7.1 = 8764.95.
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 6, "1234,5", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->text(col::HighestDebit.original, 6), "1.234,50");
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 6), 8764.95);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 6, "300,25", Confirm::Tab);
        // Under this locale 1.500 is read with its grouping point, not as one and a half, so the
        // pair check lowers it to the highest's 300.25.
        e.vaSp1->typeIntoCell(col::LowestBalance.original, 6, "1.500", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, 6), 300.25)
            << "1.500 is fifteen hundred, above the highest";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    automation::setNumberLocale(saved);
}

}  // namespace
