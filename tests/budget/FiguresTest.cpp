/*
 * Opens the budget editor on demo accounts through the editor fixture and checks how its currency
 * list drives the rest of the window: the rate, its label, which columns show, which cells and
 * buttons can be used, and what the grid holds. Choosing a list entry is the one input. When the
 * budget has unsaved changes, a switch asks first, and the answer decides whether the edits are
 * saved, dropped, or kept with the old currency. The last test reads the ledger's stored figures
 * and compares every grid cell with them.
 */
#include "support/EditorFixture.h"

#include "budget/ColumnMap.h"
#include "store/Amount.h"
#include "support/BudgetColumns.h"
#include "support/EditorProbe.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;

// Copies the list's entries as pairs of text and item data so a whole list can be compared in one
// expectation; the item data is the currency id, with 0 for the comprehensive entry, as the cases
// below show.
std::vector<std::pair<std::string, std::int32_t>> entries(const forms::DropDownList& list)
{
    std::vector<std::pair<std::string, std::int32_t>> out;
    for (const auto& e : list.entries())
        out.emplace_back(e.text, e.itemData);
    return out;
}

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

// One account's expected currency setup: the list entries in order, then the id, rate and rate
// label of the first entry, which the editor starts on.
struct CurrencyCase {
    const char* account;
    Entries list;
    std::int32_t cyId;
    double cyRate;
    const char* label;
};

TEST_F(EditorTest, TheCurrencyListRateAndLabelFollowTheAccount)
{
    // The third case expects the rate as 1/20 = 0.05 while its label shows 20, and only the first
    // case's label carries a suffix after the rate, which the 1122 case with the same rate 1 does
    // not.
    const CurrencyCase cases[] = {
        {"1001", {{"人民币", 1}, {"(综合本位币)", 0}}, 1, 1.0, "汇率：1 记账本位币"},
        {"1002.02", {{"美元", 2}, {"(综合本位币)", 0}}, 2, 7.1, "汇率：7.1"},
        {"1002.03", {{"日元", 3}, {"(综合本位币)", 0}}, 3, 1.0 / 20, "汇率：20"},  // operator "/"
        {"1122", {{"人民币", 1}, {"美元", 2}, {"日元", 3}, {"(综合本位币)", 0}}, 1, 1.0, "汇率：1"},
    };
    for (const auto& c : cases) {
        open(c.account, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            EXPECT_EQ(entries(*e.Combcy), c.list) << c.account;
            EXPECT_EQ(e.Combcy->listIndex(), 0) << c.account;
            EXPECT_EQ(e.currencyId(), c.cyId) << c.account;
            EXPECT_DOUBLE_EQ(e.currencyRate(), c.cyRate) << c.account;
            EXPECT_EQ(e.LbRate->caption(), c.label) << c.account;
            // Column 2 is hidden for the local currency (id 1) and the comprehensive view (id 0),
            // and shown for the foreign ids 2 and 3.
            EXPECT_EQ(e.vaSp1->columnHidden(2), c.cyId < 2) << c.account;
            w.closeBox();
        });
    }
    // No automation error may be left behind after opening and closing every account.
    EXPECT_EQ(automation::currentError().number, 0) << automation::currentError().description;
}

TEST_F(EditorTest, PickingTheComprehensiveViewLocksTheBudgetColumns)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Index 1 of 1002.02's list is the comprehensive entry, with item data 0.
        e.Combcy->choose(1);
        EXPECT_EQ(e.currencyId(), 0);
        EXPECT_TRUE(e.vaSp1->locked(col::HighestBalance.original, 1));
        EXPECT_FALSE(e.vaSp1->canEnter(col::HighestDebit.original, 1));
        EXPECT_FALSE(e.BtnItemAdd->enabled());
        EXPECT_FALSE(e.BtnItemDel->enabled());
        EXPECT_FALSE(e.cmdAb->enabled()) << "a compile would write budget cells of no currency";
        EXPECT_EQ(e.LbRate->caption(), "汇率：1") << "the local rate without the suffix";
        EXPECT_TRUE(e.vaSp1->columnHidden(2));

        // Going back to index 0 restores currency 2 and makes the budget cells and buttons usable
        // again.
        e.Combcy->choose(0);
        EXPECT_EQ(e.currencyId(), 2);
        EXPECT_TRUE(e.vaSp1->canEnter(col::HighestDebit.original, 1));
        EXPECT_TRUE(e.BtnItemAdd->enabled());
        EXPECT_TRUE(e.cmdAb->enabled());
        EXPECT_EQ(e.LbRate->caption(), "汇率：7.1");
        w.closeBox();
    });
}

TEST_F(EditorTest, ASwitchWithUnsavedEditsAsksOnceAndNeverInTheComprehensiveView)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Marks the budget as changed without typing, so only the question logic is exercised.
        budget::EditorProbe::setChanged(e, true);
        e.Combcy->choose(0);  // the entry already shown
        EXPECT_TRUE(tk.messages().empty()) << "nothing happens";

        // Queues a No for the question the next switch asks.
        tk.answerNextQuestion(false);
        e.Combcy->choose(1);
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_TRUE(tk.messages()[0].question);
        EXPECT_EQ(tk.messages()[0].text, "是否要保存已修改的数据？");
        // A No still switches, here to the comprehensive entry.
        EXPECT_EQ(e.currencyId(), 0);
        EXPECT_FALSE(e.budgetChanged()) << "a no drops the edits with the figures they were made on";
        EXPECT_FALSE(e.BtnSave->enabled());

        budget::EditorProbe::setChanged(e, true);
        e.Combcy->choose(0);  // from the comprehensive view: no question
        EXPECT_EQ(tk.messages().size(), 1u);
        // From the comprehensive view the switch goes ahead without a message even though the
        // changed flag is set, and lands on currency 1.
        EXPECT_EQ(e.currencyId(), 1);
        // The changed flag is still set when the window closes, so a No is queued for any question
        // the close asks.
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, AYesToTheSwitchSavesAndAFailedSaveKeepsTheCurrencyAndItsFigures)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // 12 typed at period 11 becomes a local 85.20 at the rate 7.1; both are read back below in
        // cents as 1200 and 8520.
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 11, "12", Confirm::Tab);
        tk.answerNextQuestion(true);
        e.Combcy->choose(1);
        EXPECT_EQ(e.currencyId(), 0);
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
    auto& ledger = *host::ledger();
    // Figures are read for currency 2, the one the edit was made in, after the window has closed
    // and the Yes has saved them.
    const auto figures = ledger.figures(ledger.accountByNumber("1002.02")->id, 2);
    EXPECT_EQ(figures.at(17, 11).original, 1200);
    EXPECT_EQ(figures.at(17, 11).local, 8520);

    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        takeBudgetRight();  // the next save is refused
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 11, "13", Confirm::Tab);
        const std::size_t before = tk.messages().size();
        tk.answerNextQuestion(true);
        e.Combcy->choose(1);
        ASSERT_EQ(tk.messages().size(), before + 2) << "the question, then the refusal";
        EXPECT_EQ(e.currencyId(), 2) << "the currency stays";
        EXPECT_EQ(e.Combcy->listIndex(), 0) << "and the list shows it again";
        EXPECT_EQ(e.LbRate->caption(), "汇率：7.1");
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 11), 13.0) << "the figures stay";
        // 13 at the rate 7.1 gives 92.3 in the local column, so the rate in use did not change
        // through the failed switch.
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 11), 92.3);
        EXPECT_TRUE(e.budgetChanged());
        EXPECT_TRUE(e.BtnSave->enabled());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// An account and the currency whose stored figures its editor is expected to show on opening.
struct FigureCase {
    const char* account;
    int currency;
};

TEST_F(EditorTest, TheGridShowsTheLedgersFiguresForEveryPeriod)
{
    const FigureCase cases[] = {{"1002.02", 2}, {"1001", 1}, {"1002", 1}, {"1122", 1}};
    for (const auto& c : cases) {
        open(c.account, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            auto& ledger = *host::ledger();
            const auto figures = ledger.figures(ledger.accountByNumber(c.account)->id, c.currency);
            // One grid row per period of the stored figures.
            ASSERT_EQ(e.vaSp1->maxRows(), figures.periodCount) << c.account;
            for (int i = 1; i <= budget::MeasureCount; ++i)
                for (int j = 1; j <= figures.periodCount; ++j) {
                    // Column 2i−1 holds measure i's original amount and column 2i its local
                    // amount; the ledger keeps cents, so each is converted before comparing.
                    EXPECT_EQ(e.vaSp1->number(2 * i - 1, j), store::centsToDouble(figures.at(i, j).original))
                        << c.account << " measure " << i << " period " << j;
                    EXPECT_EQ(e.vaSp1->number(2 * i, j), store::centsToDouble(figures.at(i, j).local))
                        << c.account << " measure " << i << " period " << j;
                }
            w.closeBox();
        });
    }
}

}  // namespace
