// Planning a year at once in the editor: the totals line under the budget
// grid, and a year's amount spread over the periods of a limit, each spread
// one undo step that counts as an edit.

#include "support/EditorFixture.h"

#include <cmath>
#include <numeric>

#include "contract/Spread.h"

#include "budget/FrmCopy.h"
#include "budget/FrmSpread.h"
#include "contract/Percent.h"
#include "forms/Keys.h"
#include "routines/Numbers.h"
#include "store/BudgetSpread.h"
#include "store/DemoLedger.h"
#include "store/Profiles.h"
#include "support/BudgetColumns.h"

namespace {

using budget::FrmBudget;
using budget::FrmSpread;
using budget::TotalKind;
namespace key = forms::key;
namespace shift = forms::shift;

constexpr int CtrlC = key::A + ('C' - 'A');
constexpr int CtrlZ = key::A + ('Z' - 'A');
constexpr int CtrlY = key::A + ('Y' - 'A');

TEST(TotalsLine, EachKindOfColumnHasItsTotal)
{
    using Periods = std::vector<std::optional<double>>;
    struct Case {
        const char* what;
        TotalKind kind;
        Periods periods;
        std::optional<double> total;
    };
    const Case cases[] = {
        {"a debit adds up the year, in cents", TotalKind::YearSum, {0.1, 0.2, 0.3, std::nullopt}, 0.6},
        {"a balance is the last period's", TotalKind::LastPeriod, {215, 445, -690.5}, -690.5},
        {"an actual balance of 0 at the year end is shown", TotalKind::LastPeriod, {215, 0.0}, 0.0},
        {"an empty last balance is none", TotalKind::LastPeriod, {215, std::nullopt}, std::nullopt},
        {"a balance limit is the last period's", TotalKind::LastLimit, {215, 445}, 445.0},
        {"no balance limit in the last period is none", TotalKind::LastLimit, {215, 0.0}, std::nullopt},
        {"an empty last balance limit is none", TotalKind::LastLimit, {215, std::nullopt}, std::nullopt},
        {"the highest single entry", TotalKind::Highest, {5, 70, -3}, 70.0},
        {"the lowest single entry", TotalKind::Lowest, {5, 70, 3}, 3.0},
        {"the lowest single entry set, past periods without one", TotalKind::Lowest, {0.0, 70, std::nullopt, 30}, 30.0},
        {"the highest single entry set, past periods without one", TotalKind::Highest, {0.0, -5, std::nullopt}, -5.0},
        {"no single entry set, no lowest", TotalKind::Lowest, {0.0, std::nullopt, 0.0}, std::nullopt},
        {"no single entry set, no highest", TotalKind::Highest, {0.0, 0.0}, std::nullopt},
        {"no periods, no total", TotalKind::YearSum, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(budget::totalOfColumn(c.kind, c.periods), c.total) << c.what;
    // Which measure is which kind, by the column map.
    EXPECT_EQ(budget::totalKindOf(1), TotalKind::LastPeriod);
    EXPECT_EQ(budget::totalKindOf(4), TotalKind::LastPeriod);
    EXPECT_EQ(budget::totalKindOf(2), TotalKind::LastLimit);
    EXPECT_EQ(budget::totalKindOf(15), TotalKind::LastLimit);
    EXPECT_EQ(budget::totalKindOf(16), TotalKind::LastLimit);
    EXPECT_EQ(budget::totalKindOf(5), TotalKind::YearSum);
    EXPECT_EQ(budget::totalKindOf(18), TotalKind::YearSum);
    EXPECT_EQ(budget::totalKindOf(19), TotalKind::Highest);
    EXPECT_EQ(budget::totalKindOf(20), TotalKind::Lowest);
    EXPECT_EQ(budget::totalKindOf(22), TotalKind::Lowest);
}

// In the editor, a balance limit's total is its year end, empty without a
// limit in the last period, and a single-entry limit's is the highest or
// lowest limit set, empty where no period has one; the line's label says
// that it shows year ends as well as sums.
TEST_F(EditorTest, TheTotalsLineShowsYearEndsAndTheLimitsSet)
{
    struct Case {
        const char* what;
        col::Pair column;
        const char* each;  // typed into every period
        std::vector<std::pair<int, const char*>> but;  // then these periods
        std::optional<double> total;
        const char* shown;
    };
    const Case cases[] = {
        {"a balance limit at the year end", col::HighestBalance, "500", {{12, "800"}}, 800.0, "800.00"},
        {"no balance limit in the last period", col::LowestBalance, "300", {{12, "0"}}, std::nullopt, ""},
        {"one period without a lowest single entry", col::LowestSingleDebit, "400", {{3, "0"}, {5, "250"}}, 250.0,
         "250.00"},
        {"one period without a highest single entry", col::HighestSingleCredit, "0", {{7, "900"}}, 900.0, "900.00"},
        {"no single entry set in any period", col::LowestSingleCredit, "0", {}, std::nullopt, ""},
    };
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        EXPECT_EQ(g.totalsLabel(), "合计/年末");
        ASSERT_EQ(g.maxRows(), 12);
        for (const auto& c : cases) {
            for (int r = 1; r <= g.maxRows(); ++r)
                ASSERT_TRUE(g.typeIntoCell(c.column.original, r, c.each)) << c.what << " " << r;
            for (const auto& [r, text] : c.but)
                ASSERT_TRUE(g.typeIntoCell(c.column.original, r, text)) << c.what << " " << r;
            EXPECT_EQ(g.total(c.column.original), c.total) << c.what;
            EXPECT_EQ(g.totalText(c.column.original), c.shown) << c.what;
        }
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// The line under the editor's grid follows typing, a compile and an undo, and
// Ctrl+C on it copies the totals as the grid copies cells.
TEST_F(EditorTest, TheTotalsLineFollowsEveryChangeOfTheGrid)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        ASSERT_TRUE(g.hasTotals());
        const auto column = [&](int c) {
            std::vector<std::optional<double>> periods;
            for (int r = 1; r <= g.maxRows(); ++r)
                periods.push_back(g.number(c, r));
            return periods;
        };
        for (int c = 1; c <= g.maxCols(); ++c)
            EXPECT_EQ(g.total(c), budget::totalOfColumn(budget::totalKindOf((c + 1) / 2), column(c))) << c;
        const double debitBefore = *g.total(col::HighestDebit.original);

        ASSERT_TRUE(g.typeIntoCell(col::HighestDebit.original, 1, "1000"));
        double sum = 0;
        for (const auto& v : column(col::HighestDebit.original))
            sum += v.value_or(0);
        EXPECT_NEAR(*g.total(col::HighestDebit.original), sum, 0.001) << "typing";
        g.pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(*g.total(col::HighestDebit.original), debitBefore) << "undo";

        g.clickTotals(col::HighestDebit.original);
        g.pressKey(CtrlC, shift::Ctrl);
        EXPECT_EQ(tk.clipboardText(), g.totalValue(col::HighestDebit.original) + "\n");
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// What the spread dialog is answered with.
struct SpreadAnswer {
    int measure;  // index in the measure list
    std::string amount;
    int basis;  // index in the basis list
    int from = 0, to = -1;  // indexes in the period lists; -1: the last
};

void answerSpread(forms::HeadlessToolkit& tk, const SpreadAnswer& a)
{
    tk.whenShown("frmSpread", [a](forms::Window& dialog) {
        auto& d = dynamic_cast<FrmSpread&>(dialog);
        d.cboMeasure->choose(a.measure);
        d.txtAmount->enterText(a.amount);
        d.cboBasis->choose(a.basis);
        d.cboFrom->choose(a.from);
        d.cboTo->choose(a.to < 0 ? d.cboTo->listCount() - 1 : a.to);
        d.btnOk->click();
    });
}

// 120,000 like last year's actual debits: the shares follow last year's
// figures, add up to the amount exactly, show in the totals line, are one
// undo step that counts as an edit, and are what the save stores.
TEST_F(EditorTest, AYearsAmountSpreadLikeLastYearIsOneStepAndSaved)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const int debit = col::HighestDebit.original;
        std::vector<long long> lastYear;
        std::vector<std::string> before;
        for (int r = 1; r <= g.maxRows(); ++r) {
            lastYear.push_back(std::llround(*g.number(col::ofMeasure(5).original, r) * 100));
            before.push_back(g.value(debit, r));
        }
        const auto expected = budget::spreadCents(120000'00, lastYear);
        ASSERT_TRUE(expected);

        answerSpread(tk, {2, "120000", 1});
        w.pressKey(budget::PlanningTools::SpreadKey);
        for (int r = 1; r <= g.maxRows(); ++r)
            EXPECT_EQ(std::llround(*g.number(debit, r) * 100), expected.cents[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(g.totalText(debit), "120,000.00");
        EXPECT_TRUE(e.budgetChanged());
        EXPECT_TRUE(e.BtnSave->enabled());

        g.pressKey(CtrlZ, shift::Ctrl);
        for (int r = 1; r <= g.maxRows(); ++r)
            EXPECT_EQ(g.value(debit, r), before[static_cast<std::size_t>(r - 1)]) << "one undo takes it all back";
        g.pressKey(CtrlY, shift::Ctrl);
        EXPECT_EQ(g.totalText(debit), "120,000.00") << "redo";

        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        const auto stored = storedBudgets("6602.03", store::kLocalCurrency);
        long long sum = 0;
        for (const auto& [period, b] : stored)
            sum += b.original[static_cast<std::size_t>(store::Limit::BudgetDebit)];
        EXPECT_EQ(sum, 120000'00);
        w.closeBox();
    });
}

// Exit after a spread asks whether to save, as after typing.
TEST_F(EditorTest, ExitAfterASpreadAsks)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        answerSpread(tk, {2, "1200", 0});
        ASSERT_TRUE(e.Bar->clickTool(FrmBudget::ViewBand, budget::PlanningTools::SpreadTool));
        EXPECT_EQ(e.vaSp1->totalText(col::HighestDebit.original), "1,200.00");
        const std::size_t questions = tk.messages().size();
        tk.answerNextQuestion(false);
        e.btnExit->click();
        EXPECT_EQ(tk.messages().size(), questions + 1) << "the question about unsaved edits";
    });
}

// The balance carried into a period, as the grid shows this year's actual
// figures: the balance at its end less its own debits plus its credits.
long long carriedInto(const forms::Grid& g, int period)
{
    const auto cents = [&](int measure) {
        return std::llround(*g.number(col::ofMeasure(measure).original, period) * 100);
    };
    return cents(4) - cents(9) + cents(10);
}

// A foreign currency: the local twin of each limit follows at the rate; a
// highest and lowest pair of balances adds the same shares up onto the
// balance carried into the first period spread (the actual balance at the
// end of the period before it); a named profile weighs the periods; a part of
// the year leaves the other periods alone.
TEST_F(EditorTest, SpreadsOfPairsProfilesAndPartsOfTheYear)
{
    open("1002.02", [&](forms::Window& w) {  // US dollars, "*" 7.1
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const double untouched = *g.number(col::HighestBalance.original, 1);
        const long long carried = carriedInto(g, 10);
        EXPECT_EQ(carried, std::llround(*g.number(col::ofMeasure(4).original, 9) * 100))
            << "the balance at the end of period 9";
        ASSERT_NE(carried, 0) << "the account has a balance to carry";
        answerSpread(tk, {8, "1000.01", 0, 9, 11});  // balance pair, periods 10 to 12
        w.pressKey(budget::PlanningTools::SpreadKey);
        EXPECT_EQ(g.number(col::HighestBalance.original, 1), untouched) << "period 1 is not covered";
        const long long limits[] = {carried + 333'34, carried + 666'68, carried + 1000'01};  // two cents over
        for (int r = 10; r <= 12; ++r) {
            const long long limit = limits[r - 10];
            EXPECT_EQ(std::llround(*g.number(col::HighestBalance.original, r) * 100), limit) << r;
            EXPECT_EQ(std::llround(*g.number(col::LowestBalance.original, r) * 100), limit) << r;
            EXPECT_NEAR(*g.number(col::HighestBalance.local, r), static_cast<double>(limit) / 100 * 7.1, 0.005) << r;
        }

        answerSpread(tk, {3, "1000", 4});  // highest credit by "retail season", after "equal months"
        w.pressKey(budget::PlanningTools::SpreadKey);
        EXPECT_EQ(g.number(col::HighestCredit.original, 1), 60.0);
        EXPECT_EQ(g.number(col::HighestCredit.original, 12), 160.0);
        EXPECT_EQ(g.totalText(col::HighestCredit.original), "1,000.00");
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// A year's amount over the highest balance: the dialog says under the periods
// that a balance limit adds the shares up onto the carried balance, and
// names it; the last period's limit is that balance plus the amount, and the
// editor's limits are those that budget-host spread saves for the same
// budget.
TEST_F(EditorTest, ABalanceSpreadEndsAtTheCarriedBalancePlusTheAmount)
{
    const int account = host::ledger()->accountByNumber("6602.03")->id;
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const long long carried = carriedInto(g, 1);
        ASSERT_NE(carried, 0) << "the account has a balance to carry";
        std::string rule;
        std::string debitRule;
        tk.whenShown("frmSpread", [&](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmSpread&>(dialog);
            d.cboMeasure->choose(2);  // the highest debit
            debitRule = d.lblRule->caption();
            d.cboMeasure->choose(0);  // the highest balance
            rule = d.lblRule->caption();
            d.txtAmount->enterText("12000");
            d.btnOk->click();
        });
        w.pressKey(budget::PlanningTools::SpreadKey);
        EXPECT_EQ(debitRule, "每期的限额为该期的分摊额。");
        EXPECT_EQ(rule,
                  "余额限额为起始期间的期初余额加上截至该期的累计分摊额，末期限额即期初余额加全年金额。期初余额：" +
                      budget::formatAmount(carried));
        for (int r = 1; r <= 12; ++r)
            EXPECT_EQ(std::llround(*g.number(col::HighestBalance.original, r) * 100), carried + r * 1000'00) << r;
        EXPECT_EQ(std::llround(*g.number(col::HighestBalance.original, 12) * 100), carried + 12000'00);

        // The ledger reckons the same carried balance and the same limits.
        store::SpreadRequest r;
        r.accountId = account;
        r.currencyId = store::kLocalCurrency;
        r.limit = store::Limit::Budget;
        r.amount = 12000'00;
        r.checkOnly = true;
        const auto checked = store::spreadBudget(*host::ledger(), store::demo::kManager, r);
        EXPECT_EQ(checked.carried, carried);
        ASSERT_EQ(checked.shares.size(), 12u);
        for (int p = 1; p <= 12; ++p)
            EXPECT_EQ(std::llround(*g.number(col::HighestBalance.original, p) * 100),
                      checked.shares[static_cast<std::size_t>(p - 1)].original)
                << p;
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// 0.00 is no limit: a spread that would leave periods at 0.00 names them and
// asks first; No changes nothing, Yes spreads. One that would leave every
// period chosen at 0.00 asks with No as the default.
TEST_F(EditorTest, ASpreadThatLeavesPeriodsWithoutALimitAsksFirst)
{
    store::addProfile(*host::ledger(), store::demo::kManager, "halves",
                      {"50", "0", "0", "0", "0", "0", "50", "0", "0", "0", "0", "0"});
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const int debit = col::HighestDebit.original;
        const std::string total = g.totalValue(debit);
        struct Case {
            const char* what;
            std::string amount;
            std::string basis;  // the text of the basis list
            int from, to;       // indexes in the period lists
            forms::Question kind;
            std::string question;
        };
        const Case cases[] = {
            {"five cents over twelve periods", "0.05", "平均分摊", 0, 11, forms::Question::YesNo,
             "这次分摊会把部分期间的限额设为 0.00，即不限额。仍要分摊吗？\n限额为 0.00 的期间：6 至 12"},
            {"an amount of 0 over periods 4 to 6", "0", "平均分摊", 3, 5, forms::Question::YesNoDefaultNo,
             "这次分摊会把所选全部期间的限额设为 0.00，即不限额。确实要取消这些期间的限额吗？\n限额为 0.00 的期间：4 "
             "至 "
             "6"},
            {"a profile of 0 % in ten periods", "100", "分摊方案：halves", 0, 11, forms::Question::YesNo,
             "这次分摊会把部分期间的限额设为 0.00，即不限额。仍要分摊吗？\n限额为 0.00 的期间：2 至 6, 8 至 12"},
        };
        for (const bool yes : {false, true}) {
            for (const auto& c : cases) {
                if (yes && c.amount != "100")
                    continue;
                const std::size_t messages = tk.messages().size();
                tk.whenShown("frmSpread", [&](forms::Window& dialog) {
                    auto& d = dynamic_cast<FrmSpread&>(dialog);
                    d.cboMeasure->choose(2);  // the highest debit
                    d.txtAmount->enterText(c.amount);
                    EXPECT_TRUE(d.cboBasis->chooseText(c.basis)) << c.basis;
                    d.cboFrom->choose(c.from);
                    d.cboTo->choose(c.to);
                    d.btnOk->click();
                });
                tk.answerNextQuestion(yes);
                w.pressKey(budget::PlanningTools::SpreadKey);
                ASSERT_EQ(tk.messages().size(), messages + 1) << c.what;
                const auto& asked = tk.messages().back();
                EXPECT_TRUE(asked.question) << c.what;
                EXPECT_EQ(asked.kind, c.kind) << c.what;
                EXPECT_EQ(asked.text, c.question) << c.what;
                if (!yes) {
                    EXPECT_EQ(g.totalValue(debit), total) << c.what << ": No changes nothing";
                    EXPECT_FALSE(e.budgetChanged()) << c.what;
                }
            }
        }
        // Yes: the halves are spread and the other periods have no limit.
        EXPECT_EQ(g.number(debit, 1), 50.0);
        EXPECT_EQ(g.number(debit, 2), 0.0);
        EXPECT_EQ(g.number(debit, 7), 50.0);
        EXPECT_EQ(g.totalText(debit), "100.00");
        EXPECT_TRUE(e.budgetChanged());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// What cannot be spread is refused with a sentence and changes nothing: the
// dialog keeps an entry it cannot take, the editor a spread it cannot make.
TEST_F(EditorTest, ASpreadThatCannotBeMadeIsRefusedWithASentence)
{
    struct Case {
        const char* what;
        SpreadAnswer answer;
        bool inTheDialog;
        const char* message;
    };
    const Case cases[] = {
        {"a negative amount of a debit limit", {2, "-100", 0}, false,
         "借方、贷方及单笔限额不能为负数，不能分摊负的全年金额。"},
        {"an amount of three decimals", {2, "1.005", 0}, true, "全年金额必须为数字，最多两位小数。"},
        {"periods the wrong way round", {2, "100", 0, 5, 2}, true, "起始期间不能晚于截止期间。"},
    };
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const std::string total = g.totalValue(col::HighestDebit.original);
        for (const auto& c : cases) {
            const std::size_t messages = tk.messages().size();
            if (!c.inTheDialog) {
                answerSpread(tk, c.answer);
            } else {
                tk.whenShown("frmSpread", [&](forms::Window& dialog) {
                    auto& d = dynamic_cast<FrmSpread&>(dialog);
                    d.cboMeasure->choose(c.answer.measure);
                    d.txtAmount->enterText(c.answer.amount);
                    d.cboFrom->choose(c.answer.from);
                    d.cboTo->choose(c.answer.to < 0 ? d.cboTo->listCount() - 1 : c.answer.to);
                    d.btnOk->click();
                    EXPECT_TRUE(d.isShown()) << c.what << ": the dialog stays open";
                    d.btnCancel->click();
                });
            }
            w.pressKey(budget::PlanningTools::SpreadKey);
            ASSERT_GT(tk.messages().size(), messages) << c.what;
            EXPECT_EQ(tk.messages().back().text, c.message) << c.what;
            EXPECT_EQ(g.totalValue(col::HighestDebit.original), total) << c.what;
            EXPECT_FALSE(e.budgetChanged()) << c.what;
        }
        // Last year without credits: nothing to weigh the periods by.
        for (int r = 1; r <= g.maxRows(); ++r)
            ASSERT_TRUE(g.setValue(col::ofMeasure(6).original, r, 0.0));
        const std::string credit = g.totalValue(col::HighestCredit.original);
        answerSpread(tk, {3, "5000", 1});
        w.pressKey(budget::PlanningTools::SpreadKey);
        EXPECT_EQ(tk.messages().back().text, "上年实际数在这些期间全为零，无法按比例分摊，请选择其他分摊依据。");
        EXPECT_EQ(g.totalValue(col::HighestCredit.original), credit);
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
}

// Scripts the copy dialog: the source, its year or account, for another
// account a year when one is given, the percentage, then OK.
void answerCopy(forms::HeadlessToolkit& tk, budget::CopySource kind, const std::string& source, const std::string& percent,
                const std::string& year = {})
{
    tk.whenShown("frmCopy", [=](forms::Window& dialog) {
        auto& d = dynamic_cast<budget::FrmCopy&>(dialog);
        for (int i = 0; i < d.cboKind->listCount(); ++i)
            if (d.cboKind->itemData(i) == budget::copySourceDatum(kind))
                d.cboKind->choose(i);
        (kind == budget::CopySource::Year ? d.txtYear : d.txtAccount)->enterText(source);
        if (!year.empty())
            d.txtYear->enterText(year);
        d.txtPer->enterText(percent);
        d.btnOk->click();
    });
}

// Every budget limit of the grid, column by column.
std::vector<std::string> limitsShown(const forms::Grid& g)
{
    std::vector<std::string> out;
    for (int c = budget::FirstBudgetColumn; c <= g.maxCols(); ++c)
        for (int r = 1; r <= g.maxRows(); ++r)
            out.push_back(g.value(c, r));
    return out;
}

// Last year's budget of the same account at 110 percent: every limit is last
// year's scaled and rounded as the compile rounds, in one undo step that
// counts as an edit.
TEST_F(EditorTest, CopyingLastYearsBudgetScalesEveryLimitInOneStep)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const auto percent = budget::readTypedNumber("110");
        const int year = host::ledger()->fiscal().currentYear;
        std::string before = g.value(col::HighestDebit.original, 1);
        answerCopy(tk, budget::CopySource::Year, std::to_string(year - 1), "110");
        w.pressKey(budget::PlanningTools::CopyKey);
        for (const auto& line : budget::CompileFromLastYearBudget)
            for (int r = 1; r <= g.maxRows(); ++r) {
                const auto cents = budget::percentOfCents(std::llround(*g.number(line.source, r) * 100), *percent);
                EXPECT_EQ(std::llround(*g.number(line.target, r) * 100), *cents) << line.target << " period " << r;
            }
        EXPECT_TRUE(e.budgetChanged());
        g.pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(g.value(col::HighestDebit.original, 1), before) << "one undo";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// Another account in the same currency gives its limits of the year shown,
// or of the year typed; one in another currency, or none, is refused with a
// sentence.
TEST_F(EditorTest, CopyingAnotherAccountTakesItsLimitsInTheSameCurrencyOnly)
{
    const auto source = storedBudgets("6602.03", store::kLocalCurrency);
    ASSERT_FALSE(source.empty());
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        for (const auto& [account, says] : std::vector<std::pair<std::string, std::string>>{
                 {"1002.02", "该科目不核算当前币别，不能复制它的预算：1002.02"}, {"9999", "找不到科目：9999"}}) {
            answerCopy(tk, budget::CopySource::Account, account, "100");
            w.pressKey(budget::PlanningTools::CopyKey);
            EXPECT_EQ(tk.messages().back().text, says);
            EXPECT_FALSE(e.budgetChanged()) << account;
        }
        answerCopy(tk, budget::CopySource::Account, "6602.03", "100");
        w.pressKey(budget::PlanningTools::CopyKey);
        const auto copied = [&](const std::map<int, store::StoredBudget>& from, const char* what) {
            for (int r = 1; r <= g.maxRows(); ++r) {
                const auto it = from.find(r);
                for (std::size_t k = 0; k < store::kLimitCount; ++k) {
                    const long long expected = it == from.end() ? 0 : it->second.original[k];
                    EXPECT_EQ(std::llround(*g.number(budget::FirstBudgetColumn + 2 * static_cast<int>(k), r) * 100),
                              expected)
                        << what << ": limit " << k << " period " << r;
                }
            }
        };
        copied(source, "the year shown");
        EXPECT_TRUE(e.budgetChanged());

        // The year typed for another account is the year copied.
        auto& ledger = *host::ledger();
        const int lastYear = ledger.fiscal().currentYear - 1;
        std::map<int, store::StoredBudget> last;
        for (const auto& b : ledger.budgets())
            if (b.accountId == ledger.accountByNumber("6602.03")->id && b.year == lastYear && b.items.empty())
                last[b.period] = b;
        ASSERT_FALSE(last.empty());
        ASSERT_NE(last.begin()->second.original, source.begin()->second.original);
        answerCopy(tk, budget::CopySource::Account, "6602.03", "100", std::to_string(lastYear));
        w.pressKey(budget::PlanningTools::CopyKey);
        copied(last, "the year typed");
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// The dialog offers the fields of the source chosen: the year before the one
// shown for this account's other year, the year shown for another account,
// which takes a year too, and neither year nor account for another
// combination, which is of the year shown. A year the person typed stays
// when the source changes.
TEST_F(EditorTest, TheCopyDialogOffersTheFieldsOfTheSourceChosen)
{
    open("6602.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.chkItem->click();
        ASSERT_GE(e.vaSp2->maxRows(), 2);
        const int year = host::ledger()->fiscal().currentYear;
        tk.whenShown("frmCopy", [&](forms::Window& dialog) {
            auto& d = dynamic_cast<budget::FrmCopy&>(dialog);
            struct Shown {
                budget::CopySource kind;
                bool row, year, account;
                int offered;
            };
            const Shown shown[] = {
                {budget::CopySource::Row, true, false, false, year},
                {budget::CopySource::Year, false, true, false, year - 1},
                {budget::CopySource::Account, false, true, true, year},
                {budget::CopySource::Row, true, false, false, year},
            };
            for (const Shown& s : shown) {
                for (int i = 0; i < d.cboKind->listCount(); ++i)
                    if (d.cboKind->itemData(i) == budget::copySourceDatum(s.kind))
                        d.cboKind->choose(i);
                ASSERT_EQ(d.chosenKind(), std::optional(s.kind));
                EXPECT_EQ(d.cboRow->enabled(), s.row) << budget::copySourceDatum(s.kind);
                EXPECT_EQ(d.txtYear->enabled(), s.year) << budget::copySourceDatum(s.kind);
                EXPECT_EQ(d.lblYear->enabled(), s.year) << budget::copySourceDatum(s.kind);
                EXPECT_EQ(d.txtAccount->enabled(), s.account) << budget::copySourceDatum(s.kind);
                EXPECT_EQ(d.txtYear->text(), std::to_string(s.offered)) << budget::copySourceDatum(s.kind);
            }
            d.cboKind->choose(1);  // this account's other year
            d.txtYear->enterText("2019");
            d.cboKind->choose(2);  // another account: the year typed stays
            EXPECT_EQ(d.txtYear->text(), "2019");
            d.cboKind->choose(0);  // another combination: the year shown
            EXPECT_EQ(d.txtYear->text(), std::to_string(year));
            d.cboKind->choose(1);
            EXPECT_EQ(d.txtYear->text(), "2019");
            d.btnCancel->click();
        });
        w.pressKey(budget::PlanningTools::CopyKey);
        EXPECT_FALSE(e.budgetChanged());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// A source that holds no budget is refused with a sentence naming it and its
// year, as copy-budgets refuses one, and changes nothing: not the grid, not
// the changed mark, not the steps to undo and redo.
TEST_F(EditorTest, ACopyOfASourceWithoutABudgetIsRefusedAndChangesNothing)
{
    const int year = host::ledger()->fiscal().currentYear;
    struct Case {
        const char* what;
        budget::CopySource kind;
        std::string source, year;
        std::string says;
    };
    // The dialog opens with the source and year of the copy before it, so
    // the year shown comes first, before a year is typed.
    const Case cases[] = {
        {"an account without budgets this year", budget::CopySource::Account, "1001", "",
         "科目 1001 没有 " + std::to_string(year) + " 年度的预算可以复制。"},
        {"an account without budgets in the year typed", budget::CopySource::Account, "1001", "2024",
         "科目 1001 没有 2024 年度的预算可以复制。"},
        {"this account, a year without budgets", budget::CopySource::Year, "2019", "", "科目 6602.03 没有 2019 年度的预算可以复制。"},
    };
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const int debit = col::HighestDebit.original;
        const std::string first = g.value(debit, 1);
        ASSERT_TRUE(g.typeIntoCell(debit, 1, "1000"));
        ASSERT_TRUE(g.typeIntoCell(debit, 2, "2000"));
        g.pressKey(CtrlZ, shift::Ctrl);  // period 2 waits to be redone
        const std::string second = g.value(debit, 2);
        const auto shown = limitsShown(g);
        ASSERT_TRUE(e.budgetChanged());
        for (const Case& c : cases) {
            answerCopy(tk, c.kind, c.source, "110", c.year);
            w.pressKey(budget::PlanningTools::CopyKey);
            ASSERT_FALSE(tk.messages().empty()) << c.what;
            EXPECT_EQ(tk.messages().back().text, c.says) << c.what;
            EXPECT_FALSE(tk.messages().back().question) << c.what;
            EXPECT_EQ(limitsShown(g), shown) << c.what;
            EXPECT_TRUE(e.budgetChanged()) << c.what;
        }
        g.pressKey(CtrlY, shift::Ctrl);
        EXPECT_EQ(g.number(debit, 2), 2000.0) << "the redo is kept";
        g.pressKey(CtrlZ, shift::Ctrl);
        g.pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(g.value(debit, 2), second);
        EXPECT_EQ(g.value(debit, 1), first) << "the undo steps are kept";
        tk.answerNextQuestion(false);
        w.closeBox();
    });

    // In item mode the combination shown is named.
    open("6602.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.chkItem->click();
        answerCopy(tk, budget::CopySource::Year, "2019", "100");
        w.pressKey(budget::PlanningTools::CopyKey);
        const std::string says = tk.messages().back().text;
        EXPECT_EQ(says.rfind("科目 6602.02 的核算项目组合“", 0), 0u) << says;
        EXPECT_NE(says.find("” 没有 2019 年度的预算可以复制。"), std::string::npos) << says;
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
}

// A copy that would set every limit to 0 (a source scaled to nothing) says
// so first: No leaves everything as it was, Yes copies, and one undo takes
// it back.
TEST_F(EditorTest, ACopyThatWouldClearEveryLimitAsksFirst)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        const auto shown = limitsShown(g);
        const int year = host::ledger()->fiscal().currentYear;
        for (const bool yes : {false, true}) {
            answerCopy(tk, budget::CopySource::Year, std::to_string(year - 1), "0");
            tk.answerNextQuestion(yes);
            w.pressKey(budget::PlanningTools::CopyKey);
            ASSERT_FALSE(tk.messages().empty());
            EXPECT_TRUE(tk.messages().back().question);
            EXPECT_EQ(tk.messages().back().text,
                      "复制的结果每个期间都为 0：每个限额都将改为 0，现有的限额将被清除。是否继续？");
            EXPECT_EQ(e.budgetChanged(), yes);
            if (!yes) {
                EXPECT_EQ(limitsShown(g), shown);
                continue;
            }
            for (int c = budget::FirstBudgetColumn; c <= g.maxCols(); c += 2)  // the local currency's own
                for (int r = 1; r <= g.maxRows(); ++r)
                    EXPECT_EQ(g.number(c, r), 0.0) << "every limit cleared: " << c << ", " << r;
        }
        g.pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(limitsShown(g), shown) << "one undo";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// In English the refusal words its source as copy-budgets does, and the
// question before clearing every limit reads from the catalogue.
TEST_F(EditorTest, InEnglishACopyFromNothingIsRefusedInCopyBudgetsWords)
{
    signOn("EN");
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        answerCopy(tk, budget::CopySource::Year, "2019", "100");
        w.pressKey(budget::PlanningTools::CopyKey);
        EXPECT_EQ(tk.messages().back().text, "There is no budget of account 6602.03 for 2019 to copy.");
        answerCopy(tk, budget::CopySource::Year, std::to_string(host::ledger()->fiscal().currentYear - 1), "0");
        tk.answerNextQuestion(false);
        w.pressKey(budget::PlanningTools::CopyKey);
        EXPECT_EQ(tk.messages().back().text, "The copy comes to 0 in every period: every limit would be set to 0 and "
                                              "the limits there now cleared. Go on?");
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
}

// Another item combination of the account: its limits, at half, into the
// row shown; the other row keeps its own.
TEST_F(EditorTest, CopyingAnotherItemCombinationTakesItsLimits)
{
    open("6602.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        auto& g = *e.vaSp1;
        e.chkItem->click();
        ASSERT_GE(e.vaSp2->maxRows(), 2);
        e.vaSp2->click(1, 2);
        std::vector<double> second;
        for (int r = 1; r <= g.maxRows(); ++r)
            second.push_back(*g.number(col::HighestDebit.original, r));
        e.vaSp2->click(1, 1);
        tk.whenShown("frmCopy", [](forms::Window& dialog) {
            auto& d = dynamic_cast<budget::FrmCopy&>(dialog);
            EXPECT_EQ(d.cboKind->itemData(0), budget::copySourceDatum(budget::CopySource::Row));
            EXPECT_EQ(d.cboRow->listCount(), 1) << "the other row only";
            EXPECT_EQ(d.cboRow->itemData(0), 2);
            d.cboKind->choose(0);
            d.txtPer->enterText("50");
            d.btnOk->click();
        });
        w.pressKey(budget::PlanningTools::CopyKey);
        for (int r = 1; r <= g.maxRows(); ++r)
            EXPECT_NEAR(*g.number(col::HighestDebit.original, r), second[static_cast<std::size_t>(r - 1)] / 2, 0.005)
                << r;
        EXPECT_TRUE(e.budgetChanged());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// What the spread and copy dialogs show when they open, read and then
// cancelled.
struct SpreadShown {
    int measure, basis, from, to;  // indexes in the lists
    bool operator==(const SpreadShown&) const = default;
};
struct CopyShown {
    std::optional<budget::CopySource> kind;
    std::string year, account, percent;
    bool operator==(const CopyShown&) const = default;
};

SpreadShown spreadOffered(forms::HeadlessToolkit& tk, forms::Window& editor)
{
    SpreadShown shown{};
    tk.whenShown("frmSpread", [&](forms::Window& dialog) {
        auto& d = dynamic_cast<FrmSpread&>(dialog);
        shown = {d.cboMeasure->listIndex(), d.cboBasis->listIndex(), d.cboFrom->listIndex(), d.cboTo->listIndex()};
        d.btnCancel->click();
    });
    editor.pressKey(budget::PlanningTools::SpreadKey);
    return shown;
}

CopyShown copyOffered(forms::HeadlessToolkit& tk, forms::Window& editor)
{
    CopyShown shown;
    tk.whenShown("frmCopy", [&](forms::Window& dialog) {
        auto& d = dynamic_cast<budget::FrmCopy&>(dialog);
        shown = {d.chosenKind(), d.txtYear->text(), d.txtAccount->text(), d.txtPer->text()};
        d.btnCancel->click();
    });
    editor.pressKey(budget::PlanningTools::CopyKey);
    return shown;
}

// The spread and copy dialogs open with the choice their OK last confirmed in
// the session: again in the same editor, and in the next editor of the
// session, of another account. A cancelled dialog keeps the choice before
// it; a new session starts from the dialogs' own first offers.
TEST_F(EditorTest, TheSpreadAndCopyDialogsOfferTheSessionsLastChoice)
{
    const int year = host::ledger()->fiscal().currentYear;
    const std::string lastYear = std::to_string(year - 1);
    SpreadShown firstSpread{};
    CopyShown firstCopy;
    // Highest credit, by the profile "retail season", periods 2 to 5.
    const SpreadShown spreadChosen{3, 4, 1, 4};
    const CopyShown copyChosen{budget::CopySource::Year, lastYear, "", "110"};
    open("6602.03", [&](forms::Window& w) {
        firstSpread = spreadOffered(tk, w);
        firstCopy = copyOffered(tk, w);
        ASSERT_NE(firstSpread, spreadChosen) << "the test chooses what the dialog does not offer first";
        EXPECT_EQ(firstCopy.percent, "100");

        answerSpread(tk, {spreadChosen.measure, "1000", spreadChosen.basis, spreadChosen.from, spreadChosen.to});
        w.pressKey(budget::PlanningTools::SpreadKey);
        ASSERT_TRUE(editorOf(w).budgetChanged()) << "the spread went through";
        EXPECT_EQ(spreadOffered(tk, w), spreadChosen) << "the same editor";
        EXPECT_EQ(spreadOffered(tk, w), spreadChosen) << "a cancel keeps the choice";

        answerCopy(tk, budget::CopySource::Year, lastYear, "110");
        w.pressKey(budget::PlanningTools::CopyKey);
        EXPECT_EQ(copyOffered(tk, w), copyChosen) << "the same editor";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    open("1001", [&](forms::Window& w) {
        EXPECT_EQ(spreadOffered(tk, w), spreadChosen) << "another editor of the session";
        EXPECT_EQ(copyOffered(tk, w), copyChosen) << "another editor of the session";
        // Another account of the year shown: the account typed comes back,
        // and the year shown is no year typed.
        answerCopy(tk, budget::CopySource::Account, "6602.03", "90");
        w.pressKey(budget::PlanningTools::CopyKey);
        EXPECT_EQ(copyOffered(tk, w), (CopyShown{budget::CopySource::Account, std::to_string(year), "6602.03", "90"}));
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    testsupport::signOff();
    signOn("CHS");
    open("6602.03", [&](forms::Window& w) {
        EXPECT_EQ(spreadOffered(tk, w), firstSpread) << "a new session";
        EXPECT_EQ(copyOffered(tk, w), firstCopy) << "a new session";
        w.closeBox();
    });
}

TEST(SpreadAmount, TypedAmountsAreExactCentsOrNothing)
{
    const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
        {"120000", 120000'00}, {"1000.01", 1000'01}, {" -5.5 ", -5'50},  {"1e3", 1000'00}, {"1.50e1", 15'00},
        {"1.005", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"9999999999999.99", 999999999999999}, {"10000000000000", std::nullopt},
    };
    for (const auto& [text, cents] : cases)
        EXPECT_EQ(budget::typedAmountCents(text), cents) << text;
}

}  // namespace
