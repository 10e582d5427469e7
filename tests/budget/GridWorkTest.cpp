// Working in the budget grid as with a spreadsheet: pasting, copying,
// clearing and filling down through the reactions of typing, undo and redo
// until the next save or reload, Enter to the next period, and failures told
// in a person's words.

#include "support/EditorFixture.h"

#include <filesystem>

#include "budget/FrmAuto.h"
#include "contract/LedgerRules.h"
#include "forms/Keys.h"
#include "forms/Toolkit.h"
#include "support/BudgetColumns.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;
namespace key = forms::key;
namespace shift = forms::shift;

// Letter shortcuts are found by offset from key::A, which needs the letter codes to run in
// alphabetical order; the Ctrl part of each shortcut is passed apart, as shift::Ctrl, at each
// press.
constexpr int CtrlC = key::A + ('C' - 'A');
constexpr int CtrlV = key::A + ('V' - 'A');
constexpr int CtrlD = key::A + ('D' - 'A');
constexpr int CtrlZ = key::A + ('Z' - 'A');
constexpr int CtrlY = key::A + ('Y' - 'A');

// Twelve amounts a line, as a spreadsheet puts a column on the clipboard.
constexpr const char* TwelvePeriods =
    "1000\r\n1,100.50\r\n1200\r\n1300\r\n1400\r\n1500\r\n1600\r\n1700\r\n1800\r\n1900\r\n2000\r\n2100\r\n";
// These are the figures the paste must yield, period by period: "1,100.50" loses its thousands
// separator and trailing zero and becomes 1100.5.
constexpr double TwelveValues[] = {1000, 1100.5, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000, 2100};

// Pasting twelve lines from period 1 fills the debit amount of every period. Each amount is
// converted into the local column beside it at 7.1, and the save stores both figures as whole
// hundredths.
TEST_F(EditorTest, TwelvePastedPeriodsTakeTheirLocalAmountsAndAreSaved)
{
    // Throughout these tests, debit + 1 is taken as the local twin of this amount column.
    const int debit = col::HighestDebit.original;  // column 33
    open("1002.02", [&](forms::Window& w) {        // US dollars, "*" 7.1
        FrmBudget& e = editorOf(w);
        ASSERT_EQ(e.vaSp1->maxRows(), 12);
        e.vaSp1->click(debit, 1);
        tk.setClipboardText(TwelvePeriods);
        e.vaSp1->pressKey(CtrlV, shift::Ctrl);
        for (int r = 1; r <= 12; ++r) {
            EXPECT_EQ(e.vaSp1->number(debit, r), TwelveValues[r - 1]) << "period " << r;
            // The tolerance of 0.005 is half a hundredth, so 1100.5 × 7.1 = 7813.55 must be right
            // to the cent whatever floating-point error the product carries.
            EXPECT_NEAR(*e.vaSp1->number(debit + 1, r), TwelveValues[r - 1] * 7.1, 0.005) << "period " << r;
        }
        EXPECT_EQ(e.vaSp1->activeRow(), 1) << "the paste ends on its first cell";
        EXPECT_TRUE(e.budgetChanged());
        EXPECT_TRUE(e.BtnSave->enabled());

        // Copying the pasted column gives its figures back, unformatted.
        e.vaSp1->pressKey(CtrlC, shift::Ctrl);
        // The fourteen characters cover "1000\n" (5), "1100.5\n" (7) and "12" (2). Copied lines
        // end in a bare \n, not the \r\n that was pasted, and 1100.5 comes back without its
        // separator or trailing zero.
        EXPECT_EQ(tk.clipboardText().substr(0, 14), "1000\n1100.5\n12");

        // The save must come before the undo: after it, Ctrl+Z finds nothing to undo, so period 2
        // keeps 1100.5 and the budget stays unchanged.
        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        e.vaSp1->pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->number(debit, 2), 1100.5) << "a save ends what can be undone";
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
    // Stored amounts are integers in hundredths, so the period-2 figures checked here are 1100.5
    // as 110050 and the local 7813.55 as 781355.
    const auto stored = storedBudgets("1002.02", 2);
    ASSERT_EQ(stored.size(), 12u);
    EXPECT_EQ(stored.at(2).original[2], 110050);
    EXPECT_EQ(stored.at(2).local[2], 781355);
}

TEST_F(EditorTest, APasteIsUndoneAndRedoneAsOneStep)
{
    const int debit = col::HighestDebit.original;
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The text of both columns is captured for every period before the paste, so that a single
        // Ctrl+Z can be checked to restore all 24 cells, not only the last one written.
        const std::string before = [&] {
            std::string s;
            for (int r = 1; r <= 12; ++r)
                s += e.vaSp1->value(debit, r) + "/" + e.vaSp1->value(debit + 1, r) + " ";
            return s;
        }();
        e.vaSp1->click(debit, 1);
        tk.setClipboardText(TwelvePeriods);
        e.vaSp1->pressKey(CtrlV, shift::Ctrl);
        e.vaSp1->pressKey(CtrlZ, shift::Ctrl);
        std::string after;
        for (int r = 1; r <= 12; ++r)
            after += e.vaSp1->value(debit, r) + "/" + e.vaSp1->value(debit + 1, r) + " ";
        EXPECT_EQ(after, before) << "the amounts and their local twins";
        // Redo must reapply the whole paste, including the conversion of period 12: 2100 × 7.1 =
        // 14910.
        e.vaSp1->pressKey(CtrlY, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->number(debit, 12), 2100.0);
        EXPECT_NEAR(*e.vaSp1->number(debit + 1, 12), 2100 * 7.1, 0.005);
        // This queues a no for the unsaved-edits question the close raises, so the redone paste is
        // not stored.
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, APasteThatHoldsTextChangesNothingAndSaysWhere)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        const std::string before = e.vaSp1->value(col::HighestDebit.original, 1);
        e.vaSp1->click(col::HighestDebit.original, 1);
        // Only the second of three lines is not a number, yet the whole paste is refused: period 1
        // would otherwise have taken the 5, but it keeps its earlier value.
        tk.setClipboardText("5\nabc\n7\n");
        e.vaSp1->pressKey(CtrlV, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->value(col::HighestDebit.original, 1), before);
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_FALSE(e.BtnSave->enabled());
        // The status line names period 2, which is the bad line's place counted from the paste's
        // first cell in period 1, then the column's caption and the rejected text.
        EXPECT_EQ(e.LBMsg->caption(), "第2期“本期最高预算借方发生额原币”：粘贴的“abc”不是有效的金额，未粘贴任何数据。");
        EXPECT_TRUE(tk.messages().empty()) << "the status line says it, no box";
        w.closeBox();
    });
}

TEST_F(EditorTest, APastedRowSkipsReferenceFiguresAndRunsThePairCheck)
{
    open("6602.03", [&](forms::Window& w) {  // local currency: the local columns are hidden
        FrmBudget& e = editorOf(w);
        const double reference = e.vaSp1->number(27, 1).value_or(0);
        e.vaSp1->click(27, 1);  // the last reference column
        // The pasted row starts on the last reference column, which takes no input, so column 27
        // keeps its value. The test expects 300 and 500 in the highest and lowest balance of
        // period 1; the pair check then brings the lowest down to 300 and explains why in the
        // status line.
        tk.setClipboardText("99\t300\t500\n");
        e.vaSp1->pressKey(CtrlV, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->number(27, 1), reference);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 300.0);
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, 1), 300.0) << "lowered to the highest";
        EXPECT_EQ(e.LBMsg->caption(), "最低预算金额不能大于最高预算金额");
        EXPECT_TRUE(e.budgetChanged());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// Ctrl+D copies the first row of the selection into every row below it, across both selected
// columns. All twelve periods therefore get 250 and its local 1775 (250 × 7.1).
TEST_F(EditorTest, DeleteSetsTheSelectedFiguresToZeroAndCtrlDFillsThemDown)
{
    const int debit = col::HighestDebit.original;
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Typing 250 in period 1 gives the fill its source row, and this typing is itself the
        // first of the three undo steps checked at the end.
        e.vaSp1->typeIntoCell(debit, 1, "250", Confirm::leaveTo(debit, 1 + 0));
        e.vaSp1->click(debit, 1);
        e.vaSp1->click(debit + 1, 12, shift::Shift);  // the amounts and their local twins of the year
        e.vaSp1->pressKey(CtrlD, shift::Ctrl);
        for (int r = 1; r <= 12; ++r) {
            EXPECT_EQ(e.vaSp1->number(debit, r), 250.0) << "period " << r;
            EXPECT_EQ(e.vaSp1->number(debit + 1, r), 1775.0) << "period " << r;
        }
        e.vaSp1->click(debit, 3);
        e.vaSp1->click(debit, 4, shift::Shift);
        // Delete writes zero instead of blanking the cells: they read "0.00" and the local twin is
        // recomputed to 0. Period 5, outside the selection, keeps 250.
        e.vaSp1->pressKey(key::Delete);
        EXPECT_EQ(e.vaSp1->text(debit, 3), "0.00");
        EXPECT_EQ(e.vaSp1->text(debit, 4), "0.00");
        EXPECT_EQ(e.vaSp1->number(debit + 1, 3), 0.0) << "the local amount goes with it, as on typing 0";
        EXPECT_EQ(e.vaSp1->number(debit, 5), 250.0);

        // Each was one step, the typed figure another.
        e.vaSp1->pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->number(debit, 3), 250.0);
        e.vaSp1->pressKey(CtrlZ, shift::Ctrl);
        EXPECT_NE(e.vaSp1->number(debit, 12), 250.0);
        EXPECT_EQ(e.vaSp1->number(debit, 1), 250.0);
        e.vaSp1->pressKey(CtrlZ, shift::Ctrl);
        EXPECT_NE(e.vaSp1->number(debit, 1), 250.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, ACompileIsUndoneAndRedoneAsOneStep)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The value captured as before is read after this set, so the undo is compared with the
        // state the compile started from. The test expects the compile, run with 50 entered, to
        // leave 50 in period 1's highest balance.
        e.vaSp1->setValue(1, 1, 100.0);
        const auto before = e.vaSp1->value(col::HighestBalance.original, 1);
        // The handler must be registered before cmdAb is clicked, because the dialog is shown
        // during that click. It picks the first option, enters 50 and confirms.
        tk.whenShown("frmAuto", [](forms::Window& dialog) {
            auto& d = dynamic_cast<budget::FrmAuto&>(dialog);
            d.OptB1->click();
            d.txtPer->enterText("50");
            d.btnOk->click();
        });
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 50.0);
        // Focus returns to the grid so that the Ctrl+Z and Ctrl+Y below reach its key handling
        // once the dialog has gone.
        e.vaSp1->setFocus();
        e.vaSp1->pressKey(CtrlZ, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->value(col::HighestBalance.original, 1), before);
        e.vaSp1->pressKey(CtrlY, shift::Ctrl);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 50.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, EnterMovesToTheNextPeriodWithTheReactionsOfLeaving)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 4, "10", Confirm::Enter);
        EXPECT_EQ(e.vaSp1->activeRow(), 5);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 4), 71.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, ARefusedSaveIsToldInThePersonsLanguageWithTheDetailsApart)
{
    struct Case {
        const char* language;
        const char* sentence;
    };
    // Each case pairs a sign-on language with the sentence the refused save must begin with; the
    // details after the blank line are checked the same way in both.
    const Case cases[] = {
        {"CHS", "您不能修改预算（权限：维护科目预算）。"},
        {"EN", "You may not change budgets (right: maintain account budgets)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Language objects are released and the ledger is reset before each case, so the second
        // sign-on loads its own language instead of reusing the first one's.
        budget::ReleaseLangObjects();
        freshLedger();
        signOn(c.language);
        // Counting the messages before the editor opens lets the check below find exactly the one
        // message the refused save adds.
        const std::size_t shown = tk.messages().size();
        open("6602.03", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            // The right is taken only after the editor has opened, so the grid still accepts the
            // typing and only the save itself is refused.
            takeBudgetRight();
            e.vaSp1->typeIntoCell(col::HighestBalance.original, 5, "999", Confirm::Enter);
            e.BtnSave->click();
            ASSERT_EQ(tk.messages().size(), shown + 1);
            const std::string text = tk.messages().back().text;
            // The headless toolkit shows the details after the text.
            EXPECT_EQ(text.substr(0, text.find("\n\n")), c.sentence);
            EXPECT_NE(text.find("(0x800403EC)"), std::string::npos) << text;
            EXPECT_NE(text.find("Mirrow.SecurityInfo"), std::string::npos) << text;
            EXPECT_NE(text.find("manager"), std::string::npos) << "the service's own words: " << text;
            // The automation error left by the failed call must carry the ledger's access-denied
            // code.
            EXPECT_EQ(automation::currentError().number, budget::ledger::kErrAccessDenied);
            tk.answerNextQuestion(false);
            w.closeBox();
        });
    }
}

TEST_F(EditorTest, EveryKindOfServiceFailureHasASentenceInEnglish)
{
    budget::ReleaseLangObjects();
    signOn("EN");
    using namespace budget::ledger;
    // Invalid data and a bad record share one sentence. The last two numbers are automation
    // errors, not ledger codes, so ErrorSentence is checked against both kinds of number.
    const std::pair<std::int32_t, const char*> cases[] = {
        {kErrNoLedger, "No ledger is open. Sign on again and retry."},
        {kErrInvalidData, "The ledger does not accept these figures; nothing was saved."},
        {kErrBadRecord, "The ledger does not accept these figures; nothing was saved."},
        {kErrNotFound, "The ledger does not hold a record this needs; someone may have deleted it."},
        {kErrAccessDenied, "You may not do this."},
        {kErrDatabase, "The ledger's database failed. Try again later; if it keeps failing, ask your administrator."},
        {automation::err::CannotCreateObject, "A service of the ledger cannot be found. Ask your administrator."},
        {automation::err::TypeMismatch, "This could not be done. Ask your administrator."},
    };
    for (const auto& [number, sentence] : cases)
        EXPECT_EQ(budget::ErrorSentence(number), sentence) << number;
}

}  // namespace

namespace {

TEST_F(EditorTest, TheWindowOpensWhereItsUserLeftIt)
{
    // Joining position and size into one string lets a whole placement be compared in a single
    // check.
    const auto place = [](const forms::Window& w) {
        return std::to_string(w.left()) + " " + std::to_string(w.top()) + " " + std::to_string(w.width()) + " " +
               std::to_string(w.height());
    };
    std::string design;
    // windows.ini is removed before each account so that every opening is a first opening, placed
    // by the editor rather than from a stored placement.
    for (const char* account : {"1001", "1002.02"}) {
        std::filesystem::remove(m_directory / "windows.ini");
        open(account, [&](forms::Window& w) {
            // The first opening shows every period and the budget columns,
            // on the screen.
            const FrmBudget& e = editorOf(w);
            int rows = 0;
            // Row 0, the header row, is counted along with the periods, and heights and widths are
            // converted to twips to compare with the grid's own size.
            for (int r = 0; r <= e.vaSp1->maxRows(); ++r)
                rows += forms::Grid::rowHeightToTwips(e.vaSp1->rowHeight(r));
            int budgetColumns = forms::Grid::colWidthToTwips(e.vaSp1->colWidth(0));
            for (int c = budget::FirstBudgetColumn; c <= e.vaSp1->maxCols(); ++c)
                budgetColumns += forms::Grid::colWidthToTwips(e.vaSp1->colWidth(c));
            EXPECT_GE(e.vaSp1->height(), rows) << account;
            const forms::Size screen = forms::toolkit().screenSize();
            // Sixteen budget columns of a foreign currency need more than
            // this screen of 1024 points: the window takes nearly all of it.
            EXPECT_TRUE(e.vaSp1->width() >= budgetColumns || w.width() >= screen.width * 9 / 10)
                << account << ": " << e.vaSp1->width() << " of " << budgetColumns;
            EXPECT_GT(w.width(), FrmBudget::DesignWidth) << account;
            EXPECT_LE(w.left() + w.width(), screen.width) << account;
            EXPECT_LE(w.top() + w.height(), screen.height) << account;
            // Centring is checked as equal margins on the left and right, within 15.
            EXPECT_NEAR(w.left(), screen.width - w.left() - w.width(), 15) << account << ": centred";
            w.closeBox();
        });
    }
    std::filesystem::remove(m_directory / "windows.ini");
    // design records where a first opening put the window. The window is then moved to 300, 200 at
    // 12000 × 8000, and that placement is stored on closing.
    open("1001", [&](forms::Window& w) {
        design = place(w);
        w.move(300, 200, 12000, 8000);
        w.closeBox();
    });
    open("1001", [&](forms::Window& w) {
        EXPECT_EQ(place(w), "300 200 12000 8000");
        w.setWindowState(forms::WindowState::Maximized);
        w.closeBox();
    });
    // A window closed maximised reopens maximised, and restoring it brings back the last normal
    // placement rather than the first-opening one.
    open("1001", [&](forms::Window& w) {
        EXPECT_EQ(w.windowState(), forms::WindowState::Maximized);
        w.setWindowState(forms::WindowState::Normal);
        EXPECT_EQ(place(w), "300 200 12000 8000") << "the size to come back to from maximised";
        w.closeBox();
    });
    // A different user has no stored placement, so the window must come up where this test's first
    // opening put it.
    signOn("CHS", "clerk");
    open("1001", [&](forms::Window& w) {
        EXPECT_EQ(place(w), design) << "another user's first opening is placed as the first was";
        w.closeBox();
    });
}

}  // namespace

namespace {

TEST_F(EditorTest, TheStatusLineReachesTheGridsEdgeAndGrowsForALongMessage)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The design size leaves little room below the grid.
        w.move(w.left(), w.top(), FrmBudget::DesignWidth, FrmBudget::DesignHeight);
        EXPECT_EQ(e.LBMsg->left() + e.LBMsg->width(), e.vaSp1->left() + e.vaSp1->width());
        const int gridHeight = e.vaSp1->height();
        const int buttonsTop = e.cmdAb->top();
        // A text fits when its measured height at the label's width, plus 30 of margin, is no more
        // than the label's height.
        const auto fitsWhole = [&](const std::string& text) {
            return forms::toolkit().measureText(e.LBMsg->font(), text, e.LBMsg->width()).height + 30 <=
                   e.LBMsg->height();
        };

        // Two lines fit below the grid as the window's size leaves it.
        const std::string twoLines = std::string(30, 'a') + " " + std::string(30, 'b');
        e.LBMsg->setCaption(twoLines);
        // The status line's least height is 315, as the empty message shows at the end. Only when
        // the design size already gives more than that are the two lines checked to fit without
        // taking height from the grid.
        if (e.LBMsg->height() > 315) {
            EXPECT_EQ(e.vaSp1->height(), gridHeight);
            EXPECT_TRUE(fitsWhole(twoLines));
        }

        // A longer one takes rows from the grid and is shown whole.
        const std::string longer =
            std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z') + " " + std::string(40, 'w');
        e.LBMsg->setCaption(longer);
        EXPECT_GT(e.LBMsg->height(), 315) << "wrapped into more lines";
        EXPECT_LT(e.vaSp1->height(), gridHeight) << "the grid gave up rows";
        EXPECT_EQ(e.LBMsg->top(), e.vaSp1->top() + e.vaSp1->height() + 15) << "just below the grid";
        EXPECT_TRUE(fitsWhole(longer));
        EXPECT_EQ(e.LBMsg->toolTip(), "");
        EXPECT_EQ(e.cmdAb->top(), buttonsTop) << "the buttons stay";

        // Beyond what the grid can give, the tip holds the whole text.
        const std::string endless(3000, 'q');
        // The spaces at positions 100 and 2000 give the text places to wrap. It still needs more
        // height than the grid can give up, so the grid stops at its least height of 1800 and the
        // tooltip carries the text.
        e.LBMsg->setCaption(std::string(endless).replace(100, 1, " ").replace(2000, 1, " "));
        EXPECT_EQ(e.vaSp1->height(), 1800) << "the grid keeps its least height";
        EXPECT_FALSE(e.LBMsg->toolTip().empty());

        // A short message gives the rows back.
        e.LBMsg->setCaption("");
        // An empty message puts the label back level with the buttons at its least height and
        // returns the grid its earlier height.
        EXPECT_EQ(e.LBMsg->top(), e.cmdAb->top());
        EXPECT_EQ(e.LBMsg->height(), 315);
        EXPECT_EQ(e.vaSp1->height(), gridHeight);
        w.closeBox();
    });
}

}  // namespace
