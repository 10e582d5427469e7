#include "EditorFixture.h"

#include "store/Amount.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;


// This year's stored limits of an account in a currency, without items:
// period -> (original, local) of each of the eight limits.
std::map<int, store::StoredBudget> storedBudgets(const std::string& account, int currency)
{
    auto& ledger = *host::ledger();
    const int id = ledger.accountByNumber(account)->id;
    const int year = ledger.fiscal().currentYear;
    std::map<int, store::StoredBudget> out;
    for (const auto& b : ledger.budgets())
        if (b.accountId == id && b.currencyId == currency && b.year == year && b.items.empty())
            out[b.period] = b;
    return out;
}

TEST_F(EditorTest, SavingWritesEveryPeriodAndClearsTheChange)
{
    open("6602.03", [&](forms::Window& w) {  // local currency, no items
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 1, "1234.56", Confirm::Tab);
        e.vaSp1->typeIntoCell(33, 12, "80", Confirm::Enter);
        ASSERT_TRUE(e.BtnSave->enabled());
        e.BtnSave->click();
        EXPECT_FALSE(e.BudgetChanged);
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
        w.closeBox();
    });
    const auto stored = storedBudgets("6602.03", 1);
    ASSERT_TRUE(stored.count(1));
    EXPECT_EQ(stored.at(1).original[0], 123456);
    EXPECT_EQ(stored.at(1).local[0], 123456) << "in the local currency the local field copies the original";
    ASSERT_TRUE(stored.count(12));
    EXPECT_EQ(stored.at(12).original[2], 8000);
}

TEST_F(EditorTest, AForeignCurrencySavesTheLocalColumnAsItStands)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(33, 2, "100", Confirm::Tab);  // 710 in column 34
        e.vaSp1->typeIntoCell(34, 2, "700", Confirm::Enter);  // overridden by hand
        e.BtnSave->click();
        EXPECT_FALSE(e.BudgetChanged);
        w.closeBox();
    });
    const auto stored = storedBudgets("1002.02", 2);
    ASSERT_TRUE(stored.count(2));
    EXPECT_EQ(stored.at(2).original[2], 10000);
    EXPECT_EQ(stored.at(2).local[2], 70000);
}

TEST_F(EditorTest, ARefusedRightSavesNothingAndKeepsTheEdits)
{
    signOn("CHS", "clerk");
    const auto before = storedBudgets("6602.03", 1);
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 5, "999", Confirm::Enter);
        e.BtnSave->click();
        EXPECT_TRUE(e.BudgetChanged);
        EXPECT_TRUE(e.BtnSave->enabled());
        ASSERT_EQ(tk.messages().size(), 1u) << "the refusal is reported";
        EXPECT_NE(tk.messages()[0].text.find("clerk"), std::string::npos) << tk.messages()[0].text;
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).size(), before.size());
}

TEST_F(EditorTest, ExitAsksAboutUnsavedEdits)
{
    const auto before = storedBudgets("6602.03", 1);
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 7, "42", Confirm::Enter);
        tk.answerNextQuestion(false);
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded()) << "a no closes without saving";
    });
    const auto afterNo = storedBudgets("6602.03", 1);
    EXPECT_EQ(afterNo.count(7), before.count(7));
    if (before.count(7)) {
        EXPECT_EQ(afterNo.at(7).original, before.at(7).original) << "nothing was saved";
    }

    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 7, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded());
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).at(7).original[0], 4200);
}

TEST_F(EditorTest, TheCloseBoxAsksAboutUnsavedEditsToo)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 9, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        w.closeBox();
        EXPECT_FALSE(w.isLoaded());
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).at(9).original[0], 4200);

    signOn("CHS", "clerk");
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 10, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        w.closeBox();
        EXPECT_TRUE(w.isLoaded()) << "a failed save keeps the window open";
        tk.answerNextQuestion(false);
        w.closeBox();
        EXPECT_FALSE(w.isLoaded());
    });
}

TEST_F(EditorTest, AFailedSaveOnExitKeepsTheEditorOpen)
{
    signOn("CHS", "clerk");
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(29, 8, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        e.btnExit->click();
        EXPECT_TRUE(w.isLoaded()) << "the edits are not thrown away";
        EXPECT_TRUE(e.BudgetChanged);
        tk.answerNextQuestion(false);
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded());
    });
}

}  // namespace
