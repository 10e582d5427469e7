/*
 * Tests the automatic compile of the budget editor. The frmAuto dialog, scripted through the
 * headless toolkit, picks a source (last year's actual or last year's budget figures) and a
 * percentage, and the editor writes each target column of the grid from its source column times
 * that percentage, rounded to cents. answerCompile must be called before cmdAb is clicked, because
 * it scripts the next showing of the dialog; questions the editor will ask are answered in advance
 * with answerNextQuestion. The tests cover how the percentage is read or refused, which dialog
 * entries are kept between compiles, the question before every limit is cleared, out-of-range
 * products, and lowest limits that get lowered under their highest.
 */
#include "support/EditorFixture.h"

#include "automation/NumberLocale.h"
#include "budget/ColumnMap.h"
#include "budget/FrmAuto.h"
#include "forms/Keys.h"
#include "support/BudgetColumns.h"

namespace {

using budget::FrmAuto;
using budget::FrmBudget;

// Selects the radio button that answerCompile clicks: OptB1 for last year's actual figures, OptB2
// for last year's budget.
enum class Source { LastYearActual, LastYearBudget };

// Scripts the compile dialog: the source, the percentage typed, then OK.
void answerCompile(forms::HeadlessToolkit& tk, Source source, std::string percentage)
{
    // The handler runs when frmAuto is shown, after answerCompile has returned, so source and
    // percentage are captured by value.
    tk.whenShown("frmAuto", [source, percentage](forms::Window& w) {
        auto& d = dynamic_cast<FrmAuto&>(w);
        (source == Source::LastYearActual ? d.OptB1 : d.OptB2)->click();
        // The percentage is entered exactly as typed, so the tests can check how blanks, exponents
        // and separators are read.
        d.txtPer->enterText(percentage);
        d.btnOk->click();
    });
}

// Fills the reference columns of one row with figures whose products are easy to tell.
void putSources(FrmBudget& e, int row, double base)
{
    // Only the odd columns below FirstBudgetColumn are filled, each with base plus its column
    // number, so every source gives a different product; with base 100, column 3 holds 103.
    for (int col = 1; col < budget::FirstBudgetColumn; col += 2)
        ASSERT_TRUE(e.vaSp1->setValue(col, row, base + col));
}

struct CompileCase {
    const char* what;
    Source source;
    const char* percentage;
    // Set in every source column of the chosen map in period 2.
    double sourceFigure;  // in every source column of period 2
    // Expected in every target column of that map in period 2.
    double expected;      // in every target column of period 2
};

TEST_F(EditorTest, TheCompileWritesEachTargetFromItsSourceRoundedToCents)
{
    // Worked cases: 123,456,789.00 × 110 % = 135,802,467.90; 0.01 × 50 % = 0.005, which rounds to
    // 0.01; "1e3" is 1000 %, so 2.50 becomes 25.00; 0.10 × 12.5 % = 0.0125, which rounds to 0.01;
    // 0.01 × 123456789 % = 12345.6789, which rounds to 12345.68.
    const CompileCase cases[] = {
        {"110 % of 123,456,789.00 exactly", Source::LastYearActual, "110", 123456789.00, 135802467.90},
        {"half a cent rounds away from zero", Source::LastYearBudget, "50", 0.01, 0.01},
        {"blanks around the percentage", Source::LastYearActual, " 12 ", 1000.00, 120.00},
        {"an exponent", Source::LastYearActual, "1e3", 2.50, 25.00},
        {"a thousands separator is read as typed", Source::LastYearActual, "1,000", 2.50, 25.00},
        {"a fraction of a percent", Source::LastYearBudget, "12.5", 0.10, 0.01},
        {"nine digits are exact", Source::LastYearActual, "123456789", 0.01, 12345.68},
        {"the initial entry, 0", Source::LastYearActual, "0", 777.77, 0.00},
    };
    for (const auto& c : cases) {
        open("1001", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            using Lines = std::span<const budget::CompileLine>;
            // Picks the source-to-target column map for the source the dialog will choose, so the
            // sources are filled and the targets checked with the same pairs.
            const Lines lines = c.source == Source::LastYearActual ? Lines(budget::CompileFromLastYearActual)
                                                                   : Lines(budget::CompileFromLastYearBudget);
            for (const auto& line : lines)
                ASSERT_TRUE(e.vaSp1->setValue(line.source, 2, c.sourceFigure));
            // Outside the actual-figures map, a pair that keeps its rule.
            ASSERT_TRUE(e.vaSp1->setValue(col::HighestSingleCredit.original, 2, 20.0));
            ASSERT_TRUE(e.vaSp1->setValue(col::LowestSingleCredit.original, 2, 9.0));
            // Comparing the message count taken here with the count after the compile shows that
            // the compile raised no message and asked no question.
            const std::size_t messages = tk.messages().size();
            answerCompile(tk, c.source, c.percentage);
            e.cmdAb->click();
            for (const auto& line : lines)
                EXPECT_EQ(e.vaSp1->number(line.target, 2), c.expected) << c.what << ", column " << line.target;
            if (c.source == Source::LastYearActual) {
                EXPECT_EQ(e.vaSp1->number(col::LowestSingleCredit.original, 2), 9.0)
                    << c.what << ": columns outside the map keep their figures";
            }
            EXPECT_TRUE(e.budgetChanged()) << c.what << ": a compile counts as an edit";
            EXPECT_TRUE(e.BtnSave->enabled()) << c.what;
            EXPECT_EQ(tk.messages().size(), messages) << c.what << ": " << tk.messages().back().text;
            // The compile changed the budget, so closing asks whether to save; No is queued before
            // the close.
            tk.answerNextQuestion(false);
            w.closeBox();
        });
    }
}

TEST_F(EditorTest, AForeignCurrencyCompilesTheLocalTwinsAtTheRate)
{
    // Per the comment, this account's currency has a rate of 7.1, so each local twin is written as
    // its original times the rate: 200 × 50 % = 100, and 100 × 7.1 = 710.
    open("1002.02", [&](forms::Window& w) {  // "*" 7.1
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.vaSp1->setValue(col::LastYearHighestBalance.original, 1, 200.0));
        // The source's local figure is set to 99999 so that a local target taken from it, instead
        // of from original times rate, would show.
        ASSERT_TRUE(e.vaSp1->setValue(col::LastYearHighestBalance.local, 1,
                                      99999.0));  // the source's own local figure is not used
        ASSERT_TRUE(e.vaSp1->setText(col::LastYearLowestBalance.original, 1, ""));  // an empty source cell
        // LowestBalance starts at 7, so the 0 written from the empty source is visible.
        ASSERT_TRUE(e.vaSp1->setValue(col::LowestBalance.original, 1, 7.0));
        answerCompile(tk, Source::LastYearBudget, "50");
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 100.0);
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.local, 1), 710.0);
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, 1), 0.0) << "an empty source writes 0";
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.local, 1), 0.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, TheDialogRefusesAPercentageThatIsNoNumberOrTooLong)
{
    struct Refusal {
        const char* typed;
        const char* message;
    };
    // Blank, non-numeric and percent-signed entries are refused as not numbers. Ten digits, or ten
    // characters after trimming with the point included, are refused as out of range, while the
    // nine-character entry accepted below passes.
    const Refusal refusals[] = {
        {"", "比例数必须为数字。"},    {"   ", "比例数必须为数字。"},      {"abc", "比例数必须为数字。"},
        {"12%", "比例数必须为数字。"}, {"1234567890", "比例数超出范围。"}, {" 123456.789 ", "比例数超出范围。"},
    };
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.vaSp1->setValue(col::LastYearBalance.original, 1, 1.0));
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestBalance.original, 1, 5.0));
        tk.whenShown("frmAuto", [&](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmAuto&>(dialog);
            // All refusals happen within one showing of the dialog; each must keep the dialog open
            // and add exactly one message.
            for (const auto& r : refusals) {
                d.txtPer->enterText(r.typed);
                d.btnOk->click();
                EXPECT_TRUE(d.isShown()) << '"' << r.typed << "\": the dialog stays open";
                ASSERT_FALSE(tk.messages().empty());
                EXPECT_EQ(tk.messages().back().text, r.message) << '"' << r.typed << '"';
            }
            d.txtPer->enterText(" 12345.678 ");  // nine characters without the blanks
            d.btnOk->click();
            EXPECT_FALSE(d.isShown());
            // The dialog's tag reads "OK" after it is accepted; the cancel test reads "CANCEL".
            EXPECT_EQ(d.tag(), "OK");
        });
        e.cmdAb->click();
        // One message per refusal and none more, so the accepted compile raised nothing.
        EXPECT_EQ(tk.messages().size(), std::size(refusals));
        // 1.0 × 12345.678 % = 123.45678, which rounds to 123.46 and replaces the 5 set beforehand.
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 123.46) << "the accepted percentage compiled";
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, CancelAndTheCloseBoxCompileNothingAndTheDialogKeepsItsEntries)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Row 1 sources hold 100 plus the column number, so the figure from each source is known.
        putSources(e, 1, 100.0);
        const double before = *e.vaSp1->number(col::HighestBalance.original, 1);

        // Cancel after changing the entries: nothing compiled, the entries kept.
        tk.whenShown("frmAuto", [](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmAuto&>(dialog);
            // A dialog shown for the first time offers actual figures and a percentage of "0".
            EXPECT_TRUE(d.OptB1->value()) << "a new dialog offers last year's actual figures";
            EXPECT_EQ(d.txtPer->text(), "0");
            d.OptB2->click();
            d.txtPer->enterText("80");
            d.btnCancel->click();
        });
        e.cmdAb->click();
        // After Cancel the cell, the Save button and the changed mark are all as before.
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), before);
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_FALSE(e.budgetChanged());

        // The next compile shows the same dialog with those entries; OK compiles them.
        tk.whenShown("frmAuto", [](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmAuto&>(dialog);
            EXPECT_TRUE(d.OptB2->value());
            EXPECT_EQ(d.txtPer->text(), "80");
            d.btnOk->click();
        });
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 82.4);

        // The close box ends the dialog: nothing compiled, and the next one starts afresh.
        tk.whenShown("frmAuto", [](forms::Window& dialog) {
            // The close box ends the dialog without compiling, so the figure stays 82.4, and the
            // next showing is back to the defaults.
            dynamic_cast<FrmAuto&>(dialog).txtPer->enterText("10");
            dialog.closeBox();
        });
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 82.4);
        tk.whenShown("frmAuto", [](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmAuto&>(dialog);
            EXPECT_TRUE(d.OptB1->value());
            EXPECT_EQ(d.txtPer->text(), "0");
            d.btnCancel->click();
        });
        e.cmdAb->click();

        // Closing the editor unloads the dialog.
        const auto dialog = budget::frmAuto();
        EXPECT_TRUE(dialog->isLoaded());
        tk.answerNextQuestion(false);
        e.btnExit->click();
        EXPECT_FALSE(dialog->isLoaded());
    });
}

// A compile that would set every limit it fills to 0 (a percentage of 0, or
// a source of zeros) while the budget holds limits says so first: No leaves
// the grid and the changed mark as they were, Yes compiles, and one undo
// takes it back. A budget without limits loses nothing and is not asked.
TEST_F(EditorTest, ACompileThatWouldClearEveryLimitAsksFirst)
{
    const std::string question =
        "自动编制的结果每个期间都为 0：编制的每个限额都将改为 0，现有的限额将被清除。是否继续？";
    struct Case {
        const char* what;
        Source source;
        const char* percentage;
        // When set, every row of each source column in the map is zeroed before the compile.
        bool zeroSources;  // every source figure set to 0 first
    };
    const Case cases[] = {
        {"a percentage of 0", Source::LastYearBudget, "0", false},
        {"last year's actual figures all 0", Source::LastYearActual, "110", true},
    };
    for (const auto& c : cases) {
        for (const bool yes : {false, true}) {
            // Each case runs once answering No and once answering Yes, every time on a newly
            // opened editor.
            open("6602.03", [&](forms::Window& w) {
                FrmBudget& e = editorOf(w);
                auto& g = *e.vaSp1;
                using Lines = std::span<const budget::CompileLine>;
                const Lines lines = c.source == Source::LastYearActual ? Lines(budget::CompileFromLastYearActual)
                                                                       : Lines(budget::CompileFromLastYearBudget);
                if (c.zeroSources) {
                    for (const auto& line : lines)
                        for (int r = 1; r <= g.maxRows(); ++r)
                            ASSERT_TRUE(g.setValue(line.source, r, 0.0));
                }
                // Snapshot of every budget column for all rows; the optionals keep blank cells
                // apart from cells holding 0 when the snapshots are compared.
                std::vector<std::optional<double>> before;
                for (int col = budget::FirstBudgetColumn; col <= g.maxCols(); ++col)
                    for (int r = 1; r <= g.maxRows(); ++r)
                        before.push_back(g.number(col, r));
                answerCompile(tk, c.source, c.percentage);
                // The answer is queued before the click because the question is asked while cmdAb
                // is being handled.
                tk.answerNextQuestion(yes);
                e.cmdAb->click();
                ASSERT_FALSE(tk.messages().empty()) << c.what;
                EXPECT_TRUE(tk.messages().back().question) << c.what;
                EXPECT_EQ(tk.messages().back().text, question) << c.what;
                // With No the changed mark stays off; with Yes the compile counts as an edit.
                EXPECT_EQ(e.budgetChanged(), yes) << c.what;
                std::vector<std::optional<double>> after;
                for (int col = budget::FirstBudgetColumn; col <= g.maxCols(); ++col)
                    for (int r = 1; r <= g.maxRows(); ++r)
                        after.push_back(g.number(col, r));
                if (!yes) {
                    EXPECT_EQ(after, before) << c.what;
                } else {
                    for (const auto& line : lines)
                        for (int r = 1; r <= g.maxRows(); ++r)
                            EXPECT_EQ(g.number(line.target, r), 0.0) << c.what << ", " << line.target << ", " << r;
                    // key::A + ('Z' - 'A') is the Z key, so with Ctrl this is an undo; a single
                    // undo must restore the whole snapshot.
                    g.pressKey(forms::key::A + ('Z' - 'A'), forms::shift::Ctrl);
                    after.clear();
                    for (int col = budget::FirstBudgetColumn; col <= g.maxCols(); ++col)
                        for (int r = 1; r <= g.maxRows(); ++r)
                            after.push_back(g.number(col, r));
                    EXPECT_EQ(after, before) << c.what << ": one undo";
                    // This answers the save question of the close below with No.
                    tk.answerNextQuestion(false);
                }
                w.closeBox();
            });
        }
    }
}

TEST_F(EditorTest, ExitAfterACompileAsks)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        answerCompile(tk, Source::LastYearActual, "100");
        e.cmdAb->click();
        tk.answerNextQuestion(false);
        e.btnExit->click();
        // Exactly one message: the save question raised by the exit, answered No, after which the
        // editor is unloaded.
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_EQ(tk.messages()[0].text, "是否要保存已修改的数据？");
        EXPECT_FALSE(w.isLoaded());
    });
}

TEST_F(EditorTest, AProductOutsideTheRangeIsReportedAndNotWritten)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // 9,999,999,999,999 × 200 % = 19,999,999,999,998, which lies outside the amount range; the
        // target keeps its 5.
        ASSERT_TRUE(e.vaSp1->setValue(col::LastYearBalance.original, 4, 9999999999999.0));
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestBalance.original, 4, 5.0));
        answerCompile(tk, Source::LastYearActual, "200");
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 4), 5.0) << "the cell keeps its figure";
        const std::string message = e.LBMsg->caption();
        // rfind from position 0 tests that the note starts with the period and column named,
        // whatever the figure printed after them.
        EXPECT_EQ(message.rfind("第4期“本年最高预算余额”：数值 ", 0), 0u) << message;
        EXPECT_NE(message.find("超出金额范围，未写入。"), std::string::npos) << message;
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

TEST_F(EditorTest, UnderADecimalCommaThePercentageIsReadByTheSameRule)
{
    const automation::NumberLocale saved = automation::numberLocale();
    // A comma as decimal separator and a point as thousands separator: "12,5" is 12.5 %, so 1000
    // gives 125, and "1.000" is 1000 %, giving 10000.
    automation::setNumberLocale({",", "."});
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.vaSp1->setValue(col::LastYearBalance.original, 5, 1000.0));
        answerCompile(tk, Source::LastYearActual, "12,5");
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 5), 125.0);
        answerCompile(tk, Source::LastYearActual, "1.000");
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 5), 10000.0);
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    // The saved locale is restored so later tests read numbers as before.
    automation::setNumberLocale(saved);
}

TEST_F(EditorTest, TheDialogsDesignTextsAndHelpKey)
{
    signOn("EN");
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        tk.whenShown("frmAuto", [&](forms::Window& dialog) {
            auto& d = dynamic_cast<FrmAuto&>(dialog);
            EXPECT_EQ(d.caption(), "Auto compile");
            EXPECT_EQ(d.width(), FrmAuto::DesignWidth);
            EXPECT_EQ(d.height(), FrmAuto::DesignHeight);
            EXPECT_EQ(d.startPosition(), forms::StartPosition::CenterScreen);
            EXPECT_EQ(d.borderStyle(), forms::WindowBorder::FixedDialog);
            EXPECT_FALSE(d.minButton() || d.maxButton() || d.showInTaskbar());
            EXPECT_TRUE(d.keyPreview());
            struct Place {
                const forms::Control& control;
                std::string caption;
                int left, top, width, height;
            };
            const Place places[] = {
                {*d.Frame1, d.Frame1->caption(), 135, 60, 3285, 1365},
                {*d.OptB1, d.OptB1->caption(), 660 - 135, 360 - 60, 1965, 345},  // inside the frame
                {*d.OptB2, d.OptB2->caption(), 660 - 135, 840 - 60, 1935, 345},
                {*d.txtPer, d.txtPer->text(), 1050, 1650, 1215, 300},
                {*d.btnOk, d.btnOk->caption(), 390, 2100, 1005, 300},
                {*d.btnCancel, d.btnCancel->caption(), 1800, 2100, 1005, 300},
            };
            // Expected texts in the same order as places; "0" is the percentage box's text.
            const char* captions[] = {"Data source", "Last year actual", "Last year budget", "0", "OK", "Cancel"};
            for (std::size_t i = 0; i < std::size(places); ++i) {
                const Place& p = places[i];
                EXPECT_EQ(p.caption, captions[i]);
                EXPECT_EQ(p.control.left(), p.left) << captions[i];
                EXPECT_EQ(p.control.top(), p.top) << captions[i];
                EXPECT_EQ(p.control.width(), p.width) << captions[i];
                EXPECT_EQ(p.control.height(), p.height) << captions[i];
            }
            EXPECT_EQ(d.Label1->caption(), "Percent:");
            EXPECT_EQ(d.Label2->caption(), "(%)");
            EXPECT_TRUE(d.OptB1->value());
            EXPECT_TRUE(d.btnOk->isDefault());
            EXPECT_EQ(d.cancelButton(), nullptr) << "no button answers Esc";

            // F1 opens frmHelp as the active window; after it is closed, Esc leaves the dialog
            // open because no button is its cancel button.
            d.pressKey(forms::key::F1);
            forms::Window* help = forms::activeWindow();
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->name(), "frmHelp");
            help->closeBox();
            d.pressEscape();
            EXPECT_TRUE(d.isShown()) << "Esc does not close the dialog";
            d.btnCancel->click();
        });
        e.cmdAb->click();
        // Leaving the dialog through Cancel sets its tag to "CANCEL".
        EXPECT_EQ(budget::frmAuto()->tag(), "CANCEL");
        w.closeBox();
    });
}

// The compile leaves no lowest limit above its highest: after writing its
// targets it lowers each lowest limit (local twin included) as leaving the
// cell would, says so in the status line, and what it leaves can be saved.
TEST_F(EditorTest, TheCompileLowersEveryLowestLimitLeftAboveItsHighestSoThatItCanBeSaved)
{
    for (const char* account : {"6602.03", "1002.02"}) {  // local currency, US dollars
        // A fresh ledger for each account, so the budget saved for the first account does not
        // carry over to the second.
        freshLedger();
        open(account, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            const int rows = e.vaSp1->maxRows();
            for (int r = 1; r <= rows; ++r) {
                // Sources of 100 × r sit under lowest limits of 26000, whose local twin is 26000 ×
                // 7.1 = 184600; after the compile writes highest = 100 × r, each lowest must come
                // down to it.
                ASSERT_TRUE(e.vaSp1->setValue(col::LastYearBalance.original, r, 100.0 * r));
                ASSERT_TRUE(e.vaSp1->setValue(col::LowestBalance.original, r, 26000.0));
                ASSERT_TRUE(e.vaSp1->setValue(col::LowestBalance.local, r, 184600.0));
            }
            answerCompile(tk, Source::LastYearActual, "100");
            e.cmdAb->click();
            for (int r = 1; r <= rows; ++r) {
                EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, r), 100.0 * r) << account << " " << r;
                EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, r), 100.0 * r) << account << " " << r;
                EXPECT_LE(e.vaSp1->number(col::LowestBalance.local, r), e.vaSp1->number(col::HighestBalance.local, r))
                    << account << " " << r;
            }
            EXPECT_EQ(e.LBMsg->caption(), "最低预算金额不能大于最高预算金额") << account;
            e.BtnSave->click();
            // Save raising no message shows that the lowered limits pass the save checks; the
            // changed mark is then off.
            EXPECT_TRUE(tk.messages().empty()) << account << ": " << tk.messages().front().text;
            EXPECT_FALSE(e.budgetChanged()) << account;
            w.closeBox();
        });
    }
}

// A negative percentage gives negative balance limits; the debit, credit and
// single-entry limits, which cannot be negative, are refused and named.
TEST_F(EditorTest, ANegativePercentageWritesNegativeBalancesButNoNegativeAmountLimits)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        for (const auto& line : budget::CompileFromLastYearBudget)
            ASSERT_TRUE(e.vaSp1->setValue(line.source, 2, 200.0));
        // From the 0.01 source the compile gets -0.005, which rounds to -0.01; that is above the
        // highest of -100, so it is lowered to -100.
        ASSERT_TRUE(e.vaSp1->setValue(col::LastYearLowestBalance.original, 2, 0.01));
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestDebit.original, 2, 7.0));
        answerCompile(tk, Source::LastYearBudget, "-50");
        e.cmdAb->click();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), -100.0);
        EXPECT_EQ(e.vaSp1->number(col::LowestBalance.original, 2), -100.0)
            << "-0.005 rounds away from zero to -0.01, then the pair check lowers it to the highest";
        // 7 stays because the negative debit figure is refused, and the status line names the
        // refused column.
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 2), 7.0) << "refused, the cell keeps its figure";
        EXPECT_NE(e.LBMsg->caption().find("本期最高预算借方发生额"), std::string::npos) << e.LBMsg->caption();
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

}  // namespace
