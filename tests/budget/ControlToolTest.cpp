// Budget control in the editor: a submitted or approved budget opens
// read-only with a note naming its state, who and when; a draft keeps every
// behaviour of the editor; the control dialog sets what an overrun does and
// the warning share for a user who may change the budget.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "budget/FrmControl.h"
#include "routines/Numbers.h"
#include "support/BudgetColumns.h"
#include "support/EditorFixture.h"

namespace {

using budget::FrmBudget;
using budget::FrmControl;

class ControlToolTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        addApprover();
    }
    // The user wang, who may approve, in the ledger of the test.
    void addApprover()
    {
        auto& ledger = *host::ledger();
        ledger.write([](store::Writer& w) { w.grantRight(w.addUser("wang"), store::kRightApproveBudgets); });
        m_office = ledger.accountByNumber("6602.03")->id;
    }
    // Moves the office account's budget of this year by the actions, each by
    // the user who may.
    void move(const std::vector<store::ApprovalAction>& actions)
    {
        for (const auto action : actions)
            host::ledger()->changeBudgetState(action == store::ApprovalAction::Submit ? "manager" : "wang", {m_office},
                                              0, action);
    }
    store::BudgetControl control() { return host::ledger()->budgetControl(m_office, 0); }

    int m_office = 0;
};

// Submitted and approved, in both languages: the note names the state, who
// moved it and when (local time); no budget cell takes a figure, the compile
// and the row tools are off, and nothing is saved.
TEST_F(ControlToolTest, ASubmittedOrApprovedBudgetOpensReadOnlyWithItsNote)
{
    struct Case {
        std::vector<store::ApprovalAction> actions;
        std::string language;
        std::string state;
        std::string note;  // {1} who, {2} when
    };
    using A = store::ApprovalAction;
    const Case cases[] = {
        {{A::Submit}, "CHS", "submitted", "此预算已由 {1} 于 {2} 提交审批，不能修改；撤回或退回后才能修改。"},
        {{A::Submit, A::Approve}, "CHS", "approved", "此预算已由 {1} 于 {2} 审批，不能修改；重新打开后才能修改。"},
        {{A::Submit, A::Approve},
         "EN",
         "approved",
         "This budget was approved by {1} at {2} and cannot be changed until it is reopened."},
        {{A::Submit},
         "EN",
         "submitted",
         "This budget was submitted for approval by {1} at {2} and cannot be changed until it is withdrawn or sent "
         "back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + " " + c.language);
        freshLedger();
        addApprover();
        move(c.actions);
        budget::ReleaseLangObjects();
        signOn(c.language);
        const store::BudgetControl stored = control();
        const auto before = storedBudgets("6602.03", store::kLocalCurrency);
        open("6602.03", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            EXPECT_EQ(e.budgetState(), c.state);
            EXPECT_TRUE(e.budgetLocked());
            EXPECT_EQ(e.LBMsg->caption(),
                      budget::FillIn(c.note, {stored.changedBy, budget::localTimeOf(stored.changedAt)}));
            EXPECT_FALSE(e.cmdAb->enabled()) << "no compile";
            e.vaSp1->click(col::HighestBalance.original, 1);
            e.vaSp1->typeText("1234\t");
            EXPECT_FALSE(e.BtnSave->enabled()) << "no cell took the figure";
            w.closeBox();
        });
        EXPECT_EQ(storedBudgets("6602.03", store::kLocalCurrency).size(), before.size());
        EXPECT_EQ(storedBudgets("6602.03", store::kLocalCurrency).at(1).local, before.at(1).local);
    }
}

// A reopened budget is a draft again: the note goes, a figure is typed and
// saved as before.
TEST_F(ControlToolTest, AReopenedBudgetIsEditedAndSavedAgain)
{
    move({store::ApprovalAction::Submit, store::ApprovalAction::Approve, store::ApprovalAction::Reopen});
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        EXPECT_EQ(e.budgetState(), "draft");
        EXPECT_EQ(e.LBMsg->caption(), "");
        e.vaSp1->click(col::HighestBalance.original, 1);
        e.vaSp1->typeText("1234\t");
        ASSERT_TRUE(e.BtnSave->enabled());
        e.BtnSave->click();
        EXPECT_FALSE(e.BtnSave->enabled());
        w.closeBox();
    });
    EXPECT_EQ(storedBudgets("6602.03", store::kLocalCurrency).at(1).local[0], 123400);
}

// The control dialog: the tool sits in its own band; the setting shown is
// the stored one, a share of more than 100 is refused with the dialog open,
// OK stores the choice, Cancel stores nothing.
TEST_F(ControlToolTest, TheDialogSetsWhatAnOverrunDoesAndTheWarningShare)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        forms::Band* band = e.Bar->band(budget::BudgetControlTool::ControlBand);
        ASSERT_NE(band, nullptr);
        ASSERT_NE(band->findTool(budget::BudgetControlTool::ControlTool), nullptr);
        EXPECT_EQ(band->findTool(budget::BudgetControlTool::ControlTool)->caption(), "预算控制");

        tk.whenShown("frmControl", [&](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmControl&>(dialog);
            EXPECT_EQ(d.cboExceed->listIndex(), 0) << "stop, as every budget starts";
            EXPECT_EQ(d.txtWarn->text(), "");
            EXPECT_TRUE(d.cboExceed->enabled());
            d.cboExceed->choose(1);
            for (const char* bad : {"150", "-1", "ninety", "90.5"}) {
                d.txtWarn->enterText(bad);
                d.btnOk->click();
                EXPECT_TRUE(d.isShown()) << bad;
                ASSERT_FALSE(tk.messages().empty());
                EXPECT_EQ(tk.messages().back().text, "预警比例必须是 0 到 100 之间的整数（0 或空白表示不预警）。");
            }
            d.txtWarn->enterText(" 85 ");
            d.btnOk->click();
        });
        ASSERT_TRUE(e.Bar->clickTool(budget::BudgetControlTool::ControlBand, budget::BudgetControlTool::ControlTool));
        EXPECT_EQ(e.LBMsg->caption(), "预算控制已保存。");

        tk.whenShown("frmControl", [&](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmControl&>(dialog);
            EXPECT_EQ(d.cboExceed->listIndex(), 1) << "the stored setting";
            EXPECT_EQ(d.txtWarn->text(), "85");
            d.cboExceed->choose(2);
            d.txtWarn->enterText("");
            d.btnCancel->click();
        });
        ASSERT_TRUE(e.Bar->clickTool(budget::BudgetControlTool::ControlBand, budget::BudgetControlTool::ControlTool));
        w.closeBox();
    });
    EXPECT_EQ(control().onExceed, store::OnExceed::Warn);
    EXPECT_EQ(control().warnAt, 85);
}

// A user without the right, and an approved budget, show the setting and
// change nothing.
TEST_F(ControlToolTest, TheDialogChangesNothingOfABudgetThatCannotChange)
{
    host::ledger()->setBudgetControl("manager", m_office, 0, {store::OnExceed::Ignore, 70});
    for (const bool approved : {false, true}) {
        SCOPED_TRACE(approved ? "approved" : "the clerk");
        if (approved)
            move({store::ApprovalAction::Submit, store::ApprovalAction::Approve});
        else {
            budget::ReleaseLangObjects();
            signOn("CHS", "clerk");
        }
        open("6602.03", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            tk.whenShown("frmControl", [&](forms::Window& dialog) {
                auto& d = dynamic_cast<FrmControl&>(dialog);
                EXPECT_EQ(d.cboExceed->listIndex(), 2);
                EXPECT_EQ(d.txtWarn->text(), "70");
                EXPECT_FALSE(d.cboExceed->enabled());
                EXPECT_TRUE(d.txtWarn->locked());
                d.btnOk->click();
            });
            ASSERT_TRUE(e.Bar->clickTool(budget::BudgetControlTool::ControlBand, budget::BudgetControlTool::ControlTool));
            EXPECT_NE(e.LBMsg->caption(), "预算控制已保存。");
            w.closeBox();
        });
        budget::ReleaseLangObjects();
        signOn("CHS");
    }
    EXPECT_EQ(control().onExceed, store::OnExceed::Ignore);
    EXPECT_EQ(control().warnAt, 70);
}

}  // namespace
