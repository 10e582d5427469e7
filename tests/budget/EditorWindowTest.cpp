// The editor in real Qt widgets, offscreen: a person's clicks and keys reach
// the editor through the Qt binding and end as the headless actions do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QToolBar>
#include <QStyleOptionComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/BudgetFiles.h"
#include "automation/Object.h"
#include "contract/Percent.h"
#include "routines/Numbers.h"
#include "budget/BudgetSet.h"
#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "entry/FrmEntry.h"
#include "foundation/ObjectList.h"
#include "forms/ListView.h"
#include "services/ItemNameList.h"
#include "forms/qt/GridView.h"
#include "forms/qt/QtToolkit.h"
#include "lang/LangText.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "session/HostObjects.h"
#include "store/Ledger.h"
#include "support/SignOn.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"
#include "support/BudgetColumns.h"
#include "support/EditorProbe.h"
#include "report/qt/ReportPdf.h"

namespace {

// Converts UTF-8 bytes with an explicit length, so the Chinese texts from the language tables
// arrive intact.
QString toQStringForTest(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Delivers pending deferred deletions first and then every other pending event. Widgets closed by
// the last action are then gone, and layouts and timers have run before the next check.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works on its own copy of the demo ledger in a temporary directory, and the
        // settings file is pointed into the same directory.
        const auto file = m_directory / "ledger.sqlite";
        storetest::copyDemoLedger(file);
        host::setLedger(std::shared_ptr<store::Ledger>(store::openLedger(file.string())));
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        ::setenv("BUDGET_SETTINGS", (m_directory / "windows.ini").c_str(), 1);
        host::registerHostServices();
        testsupport::signOn("CHS");
    }
    void TearDown() override
    {
        budget::ReleaseLangObjects();
        budget::ReleaseHostObjects();
        // Sign-off and releasing the ledger come after the language and host objects are released,
        // in the reverse of SetUp.
        testsupport::signOff();
        host::setLedger(nullptr);
    }

    // The session signs on again in English.
    static void signOnInEnglish()
    {
        // The language texts are released first, so they are loaded again for the English session.
        budget::ReleaseLangObjects();
        testsupport::signOn("EN");
    }

    // LoadBudget with the person's actions run once the editor is on screen.
    void open(const char* account, std::function<void(budget::FrmBudget&)> person)
    {
        // LoadBudget shows the editor modally and returns only when it closes, so the person's
        // actions are queued on a zero timer that fires inside its event loop. If the editor is
        // still loaded afterwards, any open cell edit is cancelled and the changed mark cleared,
        // so unloading asks no question.
        QTimer::singleShot(0, [person] {
            settle();
            auto editor = budget::frmBudget();
            ASSERT_NE(editor, nullptr);
            person(*editor);
            if (editor->isLoaded()) {
                editor->vaSp1->cancelEdit();
                budget::EditorProbe::setChanged(*editor, false);
                editor->unload();
            }
        });
        automation::call(automation::Variant(std::make_shared<budget::BudgetSet>()), "LoadBudget", account);
    }

    // The Qt widget the toolkit made for a control, or null when it is not of type W.
    template <class W>
    W* widget(const forms::Control& c) const
    {
        return dynamic_cast<W*>(tk.widgetOf(c));
    }

    // A person answers the modal dialog that opens next; seen is set once
    // the dialog was there.
    static void onModalDialog(bool& seen, std::function<void(QWidget&)> person)
    {
        // seen is captured by reference, so the caller's flag must outlive the dialog. The timer
        // fires once the dialog's own modal loop runs.
        QTimer::singleShot(0, [&seen, person] {
            settle();
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            seen = true;
            person(*dialog);
        });
    }

    // A person clicks a cell of the budget grid.
    void clickCell(budget::FrmBudget& e, int col, int row)
    {
        auto* table = widget<QTableView>(*e.vaSp1);
        ASSERT_NE(table, nullptr);
        // Grid rows and columns count from 1 and model indexes from 0, so column 1 row 1 is index
        // (0, 0).
        const QModelIndex cell = table->model()->index(row - 1, col - 1);
        // The cell is scrolled into view first, because a click at the centre of a hidden cell
        // would land elsewhere.
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    }

    // A person clicks the cell and types text into it, without confirming.
    void typeInto(budget::FrmBudget& e, int col, int row, const char* text)
    {
        clickCell(e, col, row);
        QWidget* window = tk.widgetOf(e);
        // Each character goes to whatever holds the focus after the click: the cell editor once
        // typing has started, otherwise the window.
        for (const char* p = text; *p; ++p)
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, *p);
    }

    // Reads an account's stored figures in one currency straight from the ledger, independent of
    // what the grid shows.
    store::Figures figures(const char* account, int currency)
    {
        auto& ledger = *host::ledger();
        return ledger.figures(ledger.accountByNumber(account)->id, currency);
    }

    forms::qt::QtToolkit tk;
    forms::ScopedToolkit use{tk};
    testsupport::TempDir m_directory{"editor-window"};
};

TEST_F(EditorWindow, AFigureTypedAndSavedWithOneClickIsStoredWithItsLocalAmount)
{
    open("1002.02", [&](budget::FrmBudget& e) {            // US dollars, "*" 7.1
        typeInto(e, col::HighestCredit.original, 3, "1");  // an earlier edit, confirmed, enables the save
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(e.BtnSave->enabled());
        // This second figure is left in the open cell editor without being confirmed. The save
        // click must commit it before saving, so its local 710 appears and the mark clears.
        typeInto(e, col::HighestDebit.original, 3, "100");
        ASSERT_TRUE(e.vaSp1->isEditing());
        auto* save = widget<QPushButton>(*e.BtnSave);
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 3), 710.0);
    });
    const auto f = figures("1002.02", 2);
    // Stored amounts are in hundredths: 100 is stored as 10000 and its local 710 as 71000.
    EXPECT_EQ(f.at(17, 3).original, 10000);
    EXPECT_EQ(f.at(17, 3).local, 71000);
}

// F7 on a cell of the budget grid opens the spread dialog for that column;
// a year's amount typed into it and Enter spread it equally, the totals line
// shows the amount, and one Ctrl+Z takes the whole spread back.
TEST_F(EditorWindow, F7SpreadsAYearsAmountThatTheTotalsLineShowsAndOneUndoTakesBack)
{
    open("6602.03", [&](budget::FrmBudget& e) {
        clickCell(e, col::HighestDebit.original, 1);
        // The column's totals line before the spread, to compare after the undo.
        const std::string before = e.vaSp1->totalText(col::HighestDebit.original);

        bool dialogSeen = false;
        onModalDialog(dialogSeen, [](QWidget& dialog) {
            auto* amount = dialog.findChild<QLineEdit*>();
            ASSERT_NE(amount, nullptr);
            QTest::mouseClick(amount, Qt::LeftButton);
            QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);  // whatever the box offers is replaced
            QTest::keyClicks(amount, QStringLiteral("120000"));
            QTest::keyClick(amount, Qt::Key_Return);  // OK is the default button
        });
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_F7);
        settle();
        ASSERT_TRUE(dialogSeen);
        // 120000 spread equally over 12 periods is 10000 in each.
        for (int period = 1; period <= 12; ++period)
            EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, period), 10000.0) << period;
        EXPECT_EQ(e.vaSp1->totalText(col::HighestDebit.original), "120,000.00");
        EXPECT_TRUE(e.budgetChanged()) << "a spread is an edit";

        // One Ctrl+Z must undo all twelve cells together.
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(e.vaSp1->totalText(col::HighestDebit.original), before) << "one undo takes the spread back";
    });
}

// The toolbar's "Print…" asks for the file through Qt's dialog; the name
// typed there (without its extension) gets a PDF of the grid and its totals
// line, which pdftotext reads back.
TEST_F(EditorWindow, PrintOnTheToolbarAsksForAFileAndWritesThePdfOfTheGrid)
{
    // Printing goes through the registered writer, here the Qt PDF writer, which receives the grid
    // as a table plus the chosen file name.
    host::registerBudgetFiles([](const report::Table& table, const std::string& file) {
        return report::writeTablePdf(table, QString::fromStdString(file));
    });
    const std::string dir = m_directory.path().string();
    std::string total;
    open("6602.03", [&](budget::FrmBudget& e) {
        total = e.vaSp1->totalText(col::HighestDebit.original);
        auto* bar = widget<QToolBar>(*e.Bar);
        ASSERT_NE(bar, nullptr);
        QAction* print = nullptr;
        // The print action is found by its caption in the session's Chinese.
        for (QAction* a : bar->actions())
            if (a->text() == QStringLiteral("打印…"))
                print = a;
        ASSERT_NE(print, nullptr);
        bool asked = false;
        // The file dialog is modal, so it is answered from a timer queued before the click.
        QTimer::singleShot(0, [&] {
            settle();
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            asked = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("打印到 PDF 文件"));
            // The test directory is chosen and the offered name, made of account and year, is
            // replaced with grid.
            dialog->setDirectory(QString::fromStdString(dir));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("6602.03-2025.pdf")) << "the name offered";
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("grid"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(bar->widgetForAction(print), Qt::LeftButton);
        settle();
        ASSERT_TRUE(asked);
        EXPECT_EQ(e.LBMsg->caption(), "已打印到：" + dir + "/grid.pdf");
    });
    const std::string pdf = dir + "/grid.pdf";
    const std::string text = dir + "/grid.txt";
    // pdftotext must run and succeed. -layout keeps the columns, so the title, the totals label
    // and the total can be found as text.
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
    std::ifstream in(text);
    std::stringstream read;
    read << in.rdbuf();
    const std::string words = read.str();
    EXPECT_NE(words.find("科目预算 : 管理费用_办公费 - 6602.03 - 2025年"), std::string::npos) << words;
    EXPECT_NE(words.find("合计/年末"), std::string::npos) << words;
    EXPECT_NE(words.find(total), std::string::npos) << total << " in " << words;
    // The page number ("1 / 3", which the text extraction may close up).
    EXPECT_TRUE(words.find("1 / 3") != std::string::npos || words.find("1/3") != std::string::npos)
        << "the 22 columns go on over three pages: " << words;
}

// F6 opens the copy dialog: a person picks "the same account's other year"
// in its list with the keyboard, types 110 over the percentage, clicks OK,
// and every limit is last year's at 110 percent; one Ctrl+Z takes it back.
TEST_F(EditorWindow, F6CopiesLastYearsBudgetScaledAndOneUndoTakesItBack)
{
    open("6602.03", [&](budget::FrmBudget& e) {
        clickCell(e, col::HighestDebit.original, 1);
        // The cell's text before the copy, to compare after the undo.
        const std::string before = e.vaSp1->value(col::HighestDebit.original, 1);

        bool dialogSeen = false;
        onModalDialog(dialogSeen, [](QWidget& dialog) {
            auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("cboKind"));
            auto* year = dialog.findChild<QLineEdit*>(QStringLiteral("txtYear"));
            auto* percent = dialog.findChild<QLineEdit*>(QStringLiteral("txtPer"));
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
            ASSERT_TRUE(kind && year && percent && ok);
            const int wanted = kind->findText(toQStringForTest(budget::GetLangText("本科目的其他年度")));
            ASSERT_GE(wanted, 0);
            QTest::mouseClick(kind, Qt::LeftButton);
            settle();
            // In the opened list, Down is pressed from the current index to the wanted one and
            // Return takes it.
            for (int i = kind->currentIndex(); i < wanted; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
            EXPECT_EQ(kind->currentIndex(), wanted);
            EXPECT_EQ(year->text().toInt(), host::ledger()->fiscal().currentYear - 1) << "last year is offered";
            QTest::mouseClick(percent, Qt::LeftButton);
            QTest::keyClick(percent, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(percent, QStringLiteral("110"));
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_F6);
        settle();
        ASSERT_TRUE(dialogSeen);
        // Each target cell is checked against its source cell's cents scaled by the same
        // typed-number reading and percentage routine, so rounding matches exactly.
        // CompileFromLastYearBudget pairs each source column with its target column.
        const auto percent = budget::readTypedNumber("110");
        const forms::Grid& g = *e.vaSp1;
        for (const auto& line : budget::CompileFromLastYearBudget)
            for (int r = 1; r <= g.maxRows(); ++r) {
                const auto cents = budget::percentOfCents(std::llround(*g.number(line.source, r) * 100), *percent);
                EXPECT_EQ(std::llround(*g.number(line.target, r) * 100), *cents) << line.target << " period " << r;
            }
        EXPECT_TRUE(e.budgetChanged()) << "a copy is an edit";

        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(e.vaSp1->value(col::HighestDebit.original, 1), before) << "one undo takes the copy back";
    });
}

// The next message box, once it is there (after a dialog that closes first),
// answered with Enter; text is what it said.
void answerMessageBox(QString& text, int tries = 1000)
{
    // Polls on zero timers, up to tries times, because the message box opens only after the copy
    // dialog has closed. When found, its text is kept and Enter answers it; text must outlive the
    // polling.
    QTimer::singleShot(0, [&text, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0)
                answerMessageBox(text, tries - 1);
            return;
        }
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
}

// The copy dialog enables the fields of the source a person picks, and a year
// that holds no budget is refused in a message box that names it, with the
// grid and the changed mark as they were.
TEST_F(EditorWindow, F6FromAYearWithoutABudgetSaysSoAndChangesNothing)
{
    open("6602.03", [&](budget::FrmBudget& e) {
        clickCell(e, col::HighestDebit.original, 1);
        const std::string before = e.vaSp1->value(col::HighestDebit.original, 1);
        const int year = host::ledger()->fiscal().currentYear;
        bool dialogSeen = false;
        QString said;
        onModalDialog(dialogSeen, [&](QWidget& dialog) {
            auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("cboKind"));
            auto* yearBox = dialog.findChild<QLineEdit*>(QStringLiteral("txtYear"));
            auto* account = dialog.findChild<QLineEdit*>(QStringLiteral("txtAccount"));
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
            ASSERT_TRUE(kind && yearBox && account && ok);
            // choose opens the list and moves down or up to the entry with the given language
            // text, then checks that it was taken.
            const auto choose = [&](const char* chinese) {
                const int wanted = kind->findText(toQStringForTest(budget::GetLangText(chinese)));
                ASSERT_GE(wanted, 0);
                QTest::mouseClick(kind, Qt::LeftButton);
                settle();
                for (int i = kind->currentIndex(); i < wanted; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                for (int i = kind->currentIndex(); i > wanted; --i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                settle();
                EXPECT_EQ(kind->currentIndex(), wanted);
            };
            // Another account of the same currency enables the account box and offers the current
            // year. This account's other year disables it and offers last year.
            choose("同币别的其他科目");
            EXPECT_TRUE(account->isEnabled());
            EXPECT_TRUE(yearBox->isEnabled()) << "another account of any year";
            EXPECT_EQ(yearBox->text().toInt(), year);
            choose("本科目的其他年度");
            EXPECT_FALSE(account->isEnabled()) << "this account's other year takes no account";
            EXPECT_EQ(yearBox->text().toInt(), year - 1);
            QTest::mouseClick(yearBox, Qt::LeftButton);
            QTest::keyClick(yearBox, Qt::Key_A, Qt::ControlModifier);
            // The account has no budget for 2019, so OK brings a message box naming the account
            // and year instead of a copy.
            QTest::keyClicks(yearBox, QStringLiteral("2019"));
            // The answer is queued before OK, because the message box blocks inside the click.
            answerMessageBox(said);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_F6);
        settle();
        ASSERT_TRUE(dialogSeen);
        EXPECT_EQ(said.toStdString(), "科目 6602.03 没有 2019 年度的预算可以复制。");
        EXPECT_EQ(e.vaSp1->value(col::HighestDebit.original, 1), before);
        EXPECT_FALSE(e.budgetChanged()) << "nothing was copied";
    });
}

TEST_F(EditorWindow, ARefusedEntryIsNamedInTheStatusLine)
{
    open("1001", [&](budget::FrmBudget& e) {
        ASSERT_TRUE(e.vaSp1->setValue(col::HighestBalance.original, 2, 125.0));
        typeInto(e, col::HighestBalance.original, 2, "abc");
        QWidget* window = tk.widgetOf(e);
        // Tab confirms the cell; the grid refuses abc, and the cell keeps 125.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        settle();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), 125.0);
        auto* status = widget<QLabel>(*e.LBMsg);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text().toStdString(), "第2期“本年最高预算余额”：“abc”不是有效的金额，单元格保留原值。");
        // A screen reader reads the line's name and its message.
        EXPECT_EQ(status->accessibleName(), QStringLiteral("状态: ") + status->text());
        // The accessible name follows the caption, falling back to the label name alone when the
        // caption is empty.
        e.LBMsg->setCaption("");
        EXPECT_EQ(status->accessibleName(), QStringLiteral("状态"));
    });
}

// Item mode as a person reaches it: the check box, a new row, a double click
// that opens the item entry dialog, codes typed into the code box (one taken
// from the completion list with a click, one looked up with F7), Alt+S, and
// the names in the item grid.
TEST_F(EditorWindow, ACombinationChosenWithKeysAndClicksReachesTheItemGrid)
{
    open("6602.02", [&](budget::FrmBudget& e) {
        // Ticking items shows the item grid, and the new-row button adds a third row to it.
        QTest::mouseClick(widget<QCheckBox>(*e.chkItem), Qt::LeftButton);
        settle();
        ASSERT_TRUE(e.vaSp2->visible());
        QTest::mouseClick(widget<QPushButton>(*e.BtnItemAdd), Qt::LeftButton);
        settle();
        ASSERT_EQ(e.vaSp2->maxRows(), 3);

        bool dialogSeen = false;
        // The entry dialog opens modally from the double click below, so what the person does in
        // it is queued first.
        QTimer::singleShot(0, [&] {
            settle();
            const auto d = budget::frmEntry();
            ASSERT_TRUE(d->isShown());
            dialogSeen = true;
            QWidget* window = tk.widgetOf(*d);
            const auto keyboard = [window] { return window->focusWidget() ? window->focusWidget() : window; };
            // The item class list starts on the customers. Down and Up move between classes, and
            // the code box's accessible name follows the class.
            ASSERT_EQ(d->lv->selectedIndex(), 1);  // customers
            // The code box is named as its label reads for the class.
            EXPECT_EQ(tk.widgetOf(*d->txtItem)->accessibleName(), QStringLiteral("客户代码"));

            // Down moves to the departments; "03" opens the completion list,
            // and a click on its second line takes 03.02.
            QTest::keyClick(keyboard(), Qt::Key_Down);
            ASSERT_EQ(d->lv->selectedIndex(), 2);
            EXPECT_EQ(tk.widgetOf(*d->txtItem)->accessibleName(), QStringLiteral("部门代码"));
            QTest::keyClicks(keyboard(), QStringLiteral("03"));
            settle();
            // Typing 03 opens the completion list, a popup owned by the dialog's item name list,
            // without taking activation from the dialog.
            auto& names = *std::dynamic_pointer_cast<host::ItemNameList>(d->itemNameList().toObject());
            ASSERT_TRUE(names.isOpen());
            auto* list = dynamic_cast<QTreeWidget*>(tk.widgetOf(names.popup()->control<forms::ListView>("lvNames")));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(QApplication::activeWindow(), window) << "the completion list takes no activation";
            // A click on the second top-level line takes 03.02 and fills its name into the class
            // list's second column.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(1)).center());
            settle();
            EXPECT_EQ(d->txtItem->text(), "03.02");
            EXPECT_EQ(d->lv->subItem(2, 1), "销售二部");

            // The employee through the lookup window: F7, a search, Enter.
            QTest::keyClick(keyboard(), Qt::Key_Down);
            // The lookup window opened by F7 blocks, so it is answered from a timer: 003 is
            // searched for and Enter takes it.
            QTimer::singleShot(0, [&] {
                settle();
                QWidget* lookup = QApplication::activeWindow();
                ASSERT_NE(lookup, nullptr);
                QTest::keyClicks(lookup->focusWidget(), QStringLiteral("003"));
                QTest::keyClick(lookup->focusWidget(), Qt::Key_Return);
            });
            QTest::keyClick(keyboard(), Qt::Key_F7);
            settle();
            EXPECT_EQ(d->txtItem->text(), "003");

            // The customer typed, then Alt+S.
            QTest::keyClick(keyboard(), Qt::Key_Up);
            QTest::keyClick(keyboard(), Qt::Key_Up);
            ASSERT_EQ(d->lv->selectedIndex(), 1);
            QTest::keyClicks(keyboard(), QStringLiteral("01.002"));
            QTest::keyClick(keyboard(), Qt::Key_Return);  // takes the one fitting line, or keeps the code
            // Alt+S stores the combination and closes the dialog, as the check that it is no
            // longer shown confirms.
            QTest::keyClick(keyboard(), Qt::Key_S, Qt::AltModifier);
            settle();
        });
        auto* grid = widget<QTableView>(*e.vaSp2);
        ASSERT_NE(grid, nullptr);
        // A click selects row 3, the new one, and a double click on it opens the entry dialog.
        const QPoint row3 = grid->visualRect(grid->model()->index(2, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row3);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row3);
        settle();
        EXPECT_TRUE(dialogSeen);
        EXPECT_FALSE(budget::frmEntry()->isShown());
        // One detail per item class; row 3 of the item grid shows the names in the grid's own
        // column order.
        ASSERT_EQ(e.FVDetail->count(), 3u);
        EXPECT_EQ(e.vaSp2->text(1, 3), "销售二部");
        EXPECT_EQ(e.vaSp2->text(2, 3), "李娜");
        EXPECT_EQ(e.vaSp2->text(3, 3), "杭州恒信科技有限公司");
    });
}

TEST_F(EditorWindow, ColumnsCopiedFromASpreadsheetArePastedWithCtrlVAndUndoneWithCtrlZ)
{
    open("1002.02", [&](budget::FrmBudget& e) {  // US dollars, "*" 7.1
        auto* table = widget<QTableView>(*e.vaSp1);
        ASSERT_NE(table, nullptr);
        // Opening scrolls the grid so the budget columns are in view, hence a nonzero horizontal
        // scroll.
        EXPECT_GT(table->horizontalScrollBar()->value(), 0) << "the budget columns are scrolled into view";
        const QModelIndex first = table->model()->index(0, col::HighestDebit.original - 1);
        table->scrollTo(first);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
        // Three rows of two tab-separated values are pasted from period 1 of the highest debit.
        // They fill the original column and its local twin, so the local takes 2, 4 and 6 as
        // pasted instead of converted amounts.
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4\n5\t6\n"));
        QWidget* window = tk.widgetOf(e);
        QTest::keyClick(window->focusWidget(), Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.original, 3), 5.0);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 3), 6.0) << "the local column takes its pasted amount";
        EXPECT_NEAR(*e.vaSp1->number(col::HighestDebit.local, 1), 2.0, 1e-9);
        EXPECT_TRUE(e.BtnSave->enabled());
        // Ctrl+C right after the paste copies the block that is still selected, so the clipboard
        // text comes back unchanged.
        QTest::keyClick(window->focusWidget(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1\t2\n3\t4\n5\t6\n")
            << "the pasted block stays selected";
        QTest::keyClick(window->focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_NE(e.vaSp1->number(col::HighestDebit.original, 3), 5.0);
    });
}

// The spread dialog's line under the periods shows whole, with the largest
// carried balance, in Chinese and in English, above the buttons.
TEST_F(EditorWindow, TheSpreadDialogsLineOfABalanceShowsWhole)
{
    for (const bool english : {false, true}) {
        if (english)
            signOnInEnglish();
        open("1002.02", [&](budget::FrmBudget& e) {
            // The most negative amount in period 1 is what the dialog's line must show. The check
            // on line fails if no label holds that formatted text.
            ASSERT_TRUE(e.vaSp1->setValue(col::ofMeasure(4).original, 1, -9999999999999.99));
            ASSERT_TRUE(e.vaSp1->setValue(col::ofMeasure(9).original, 1, 0.0));
            ASSERT_TRUE(e.vaSp1->setValue(col::ofMeasure(10).original, 1, 0.0));
            clickCell(e, col::HighestBalance.original, 1);
            bool dialogSeen = false;
            onModalDialog(dialogSeen, [&](QWidget& dialog) {
                QLabel* line = nullptr;
                for (auto* label : dialog.findChildren<QLabel*>())
                    if (label->text().contains(QStringLiteral("-9,999,999,999,999.99")))
                        line = label;
                const auto buttons = dialog.findChildren<QPushButton*>();
                // The needed size is measured with word wrap at the label's width and unlimited
                // height. It must fit the label, and the label must end above every button and
                // inside the dialog.
                if (line) {
                    const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, line->width(), 1 << 20),
                                                                          Qt::TextWordWrap, line->text());
                    EXPECT_LE(needed.height(), line->height()) << "every line shown: " << line->text().toStdString();
                    EXPECT_LE(needed.width(), line->width());
                    for (auto* button : buttons)
                        EXPECT_LE(line->geometry().bottom(), button->geometry().top()) << "above the buttons";
                    EXPECT_LE(line->geometry().right(), dialog.width());
                }
                // The dialog is left through its non-default button, so nothing is spread.
                for (auto* button : buttons)
                    if (!button->isDefault())
                        button->click();  // Cancel
                EXPECT_NE(line, nullptr) << "the line names the carried balance";
            });
            QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_F7);
            settle();
            EXPECT_TRUE(dialogSeen) << (english ? "English" : "Chinese");
        });
    }
}

TEST_F(EditorWindow, TheLargestAmountAndTheLongestEnglishHeaderShowWhole)
{
    signOnInEnglish();
    open("1002.02", [&](budget::FrmBudget& e) {
        auto* table = widget<QTableView>(*e.vaSp1);
        ASSERT_NE(table, nullptr);
        // 9999999999999.99, formatted with grouping, must still be narrower than this narrow
        // column.
        const int c = col::HighestBalance.original;  // a narrow column
        ASSERT_TRUE(e.vaSp1->setValue(c, 1, 9999999999999.99));
        settle();
        const QString amount = QStringLiteral("9,999,999,999,999.99");
        ASSERT_EQ(e.vaSp1->text(c, 1), amount.toStdString());
        EXPECT_GT(table->columnWidth(c - 1), table->fontMetrics().horizontalAdvance(amount));
        QHeaderView* header = table->horizontalHeader();
        // Every visible header text, wrapped at the column width less 4, must fit both the
        // header's height and the column.
        for (int col = 1; col <= e.vaSp1->maxCols(); ++col) {
            if (table->isColumnHidden(col - 1))
                continue;
            const QRect needed =
                QFontMetrics(header->font())
                    .boundingRect(QRect(0, 0, table->columnWidth(col - 1) - 4, 1 << 20),
                                  Qt::AlignCenter | Qt::TextWordWrap, toQStringForTest(e.vaSp1->text(col, 0)));
            EXPECT_LE(needed.height(), header->height()) << e.vaSp1->text(col, 0);
            EXPECT_LE(needed.width(), table->columnWidth(col - 1)) << e.vaSp1->text(col, 0);
        }
    });
}

// A Chinese measure name breaks between any two characters: the header
// breaks it evenly, never with its last character alone on a line, in as
// many lines as before.
TEST_F(EditorWindow, NoChineseHeaderLeavesOneCharacterOnALine)
{
    open("1002.02", [&](budget::FrmBudget& e) {
        auto* table = widget<QTableView>(*e.vaSp1);
        ASSERT_NE(table, nullptr);
        const QFont font = table->horizontalHeader()->font();
        // balanced counts headers whose balanced wrap width is below the room; at least one must
        // be, or no header needed balancing.
        int balanced = 0;
        for (int col = 1; col <= e.vaSp1->maxCols(); ++col) {
            if (table->isColumnHidden(col - 1))
                continue;
            const QString text = toQStringForTest(e.vaSp1->text(col, 0));
            const int room = table->columnWidth(col - 1) - 4;
            // balancedWrapWidth gives a width no wider than the room. wrapOf at that width must
            // keep the line count of the plain wrap and leave more than one character on the last
            // line unless there is a single line.
            const int width = forms::qt::balancedWrapWidth(font, text, room);
            const auto wrap = forms::qt::wrapOf(font, text, width);
            EXPECT_TRUE(wrap.lines == 1 || wrap.lastLine > 1) << e.vaSp1->text(col, 0);
            EXPECT_EQ(wrap.lines, forms::qt::wrapOf(font, text, room).lines) << e.vaSp1->text(col, 0);
            balanced += width < room ? 1 : 0;
        }
        EXPECT_GT(balanced, 0) << "some header would have left a character alone";
    });
    // "本年最高预算余额" at a room for seven of its characters.
    const QFont font = QApplication::font();
    const QString name = QStringLiteral("本年最高预算余额");
    // Eight characters with room for seven: the plain wrap leaves 7 and 1, the balanced wrap 4 and
    // 4.
    const int seven = QFontMetrics(font).horizontalAdvance(name.left(7)) + 1;
    ASSERT_EQ(forms::qt::wrapOf(font, name, seven).lastLine, 1);
    EXPECT_EQ(forms::qt::wrapOf(font, name, forms::qt::balancedWrapWidth(font, name, seven)).lastLine, 4);
}

// The closed currency list shows the English comprehensive view whole; what
// stands beside it moves along and nothing overlaps.
TEST_F(EditorWindow, TheCurrencyListShowsItsLongestEntryWhole)
{
    signOnInEnglish();
    open("6602.02", [&](budget::FrmBudget& e) {
        auto* list = widget<QComboBox>(*e.Combcy);
        ASSERT_NE(list, nullptr);
        // Two entries, where index 1 is the all-currencies-in-local view, the longest English
        // entry.
        ASSERT_EQ(e.Combcy->listCount(), 2);
        const QString longest = toQStringForTest(e.Combcy->list(1));
        ASSERT_EQ(longest, QStringLiteral("(All currencies in local currency)"));
        QStyleOptionComboBox option;
        option.initFrom(list);
        // The style's edit-field rectangle is the room the closed box gives its text.
        const QRect text =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        EXPECT_GE(text.width(), list->fontMetrics().horizontalAdvance(longest)) << "the closed box shows it whole";
        EXPECT_LE(e.Combcy->left() + e.Combcy->width(), e.chkItem->left());
        EXPECT_LE(e.BtnItemAdd->left() + e.BtnItemAdd->width(), e.vaSp2->left());
        EXPECT_EQ(e.vaSp2->left() + e.vaSp2->width(), e.vaSp1->left() + e.vaSp1->width()) << "common right edge";
    });
}

TEST_F(EditorWindow, TheEnglishExchangeRateWrapsBesideTheItemButtons)
{
    signOnInEnglish();
    open("6602.02", [&](budget::FrmBudget& e) {
        QWidget* rate = tk.widgetOf(*e.LbRate);
        QWidget* title = tk.widgetOf(*e.lbAcct);
        QWidget* newItem = tk.widgetOf(*e.BtnItemAdd);
        ASSERT_TRUE(rate && title && newItem);
        ASSERT_NE(e.LbRate->caption().find("(local bookkeeping currency)"), std::string::npos);
        // The rate label's height without the item buttons is the one-line baseline.
        const int oneLine = rate->height();

        // Ticking items shows the item buttons beside the rate, which narrows the label and wraps
        // it; unticking brings back one line.
        e.chkItem->setValue(forms::CheckBox::Checked);
        settle();
        ASSERT_TRUE(newItem->isVisible());
        EXPECT_LE(rate->geometry().right(), newItem->geometry().left()) << "no text under the button";
        EXPECT_GT(rate->height(), oneLine) << "wrapped";
        const QRect needed = rate->fontMetrics().boundingRect(QRect(0, 0, rate->width(), 1 << 20), Qt::TextWordWrap,
                                                              QString::fromStdString(e.LbRate->caption()));
        EXPECT_LE(needed.height(), rate->height()) << "every line shown";
        EXPECT_LE(needed.width(), rate->width());
        EXPECT_GE(title->geometry().top(), rate->geometry().bottom()) << "the title below the rate";
        EXPECT_LE(title->geometry().bottom(), tk.widgetOf(*e.vaSp1)->geometry().top());

        e.chkItem->setValue(forms::CheckBox::Unchecked);
        settle();
        EXPECT_EQ(rate->height(), oneLine) << "one line again without the buttons";
    });
}

TEST_F(EditorWindow, AGridShortenedByALongMessageKeepsItsActiveCellInView)
{
    signOnInEnglish();
    open("1002.02", [&](budget::FrmBudget& e) {
        auto* table = widget<QTableView>(*e.vaSp1);
        ASSERT_NE(table, nullptr);
        const int c = col::HighestBalance.original;
        const auto inView = [&](int row) {
            return table->viewport()->rect().contains(table->visualRect(table->model()->index(row - 1, c - 1)));
        };
        // bottom becomes the last row fully in view from the top, which is then made the active
        // cell.
        int bottom = 1;
        while (bottom < e.vaSp1->maxRows() && inView(bottom + 1))
            ++bottom;
        e.vaSp1->setActiveCell(c, bottom);
        settle();
        ASSERT_TRUE(inView(bottom));
        const int height = table->height();
        // Three words of 60 letters wrap over several lines, which shortens the grid; the active
        // row must still be fully visible.
        e.LBMsg->setCaption(std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z'));
        settle();
        ASSERT_LT(table->height(), height) << "the message took rows";
        EXPECT_TRUE(inView(bottom)) << "period " << bottom;
    });
}

// The question about unsaved edits, as a person meets it: Save, Discard and
// Cancel, and Esc keeps the editor open with the figure typed, after the
// exit button as after the close box.
TEST_F(EditorWindow, EscOnTheSaveQuestionKeepsTheEditorAndItsEdits)
{
    open("6602.03", [&](budget::FrmBudget& e) {
        typeInto(e, col::HighestBalance.original, 2, "42");
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Return);
        settle();
        ASSERT_TRUE(e.budgetChanged());
        // Both ways out, the exit button and the window's own close, must ask the same
        // three-button question.
        const std::function<void()> leaves[] = {
            [&] { QTest::mouseClick(widget<QPushButton>(*e.btnExit), Qt::LeftButton); },
            [&] { tk.widgetOf(e)->close(); },
        };
        for (const auto& leave : leaves) {
            QStringList buttons;
            // Button texts are collected without their mnemonic ampersand and sorted, so their
            // order on screen does not matter. Esc must then act as Cancel.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text().remove(QLatin1Char('&'));
                QTest::keyClick(box, Qt::Key_Escape);
            });
            leave();
            settle();
            buttons.sort();
            EXPECT_EQ(buttons.join(QLatin1Char(' ')), QStringLiteral("Cancel Discard Save"));
            ASSERT_TRUE(e.isLoaded());
            EXPECT_TRUE(widget<QTableView>(*e.vaSp1)->isVisible());
            EXPECT_TRUE(e.budgetChanged());
            EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), 42.0);
        }
    });
}

// A colleague saved the budget after it was read: the question the person
// meets has three buttons, the colleague's figures under its details, and
// Esc keeps the edits; "Save mine over theirs" then stores them.
TEST_F(EditorWindow, TheConflictQuestionKeepsTheEditsOnEscAndSavesThemOverTheColleaguesOnRequest)
{
    // A second connection to the same ledger file plays the colleague.
    auto colleague = store::openLedger((m_directory / "ledger.sqlite").string());
    open("6602.03", [&](budget::FrmBudget& e) {
        typeInto(e, col::HighestBalance.original, 1, "111");
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Return);
        settle();
        store::KeyRecord k;
        k.FAccountID = colleague->accountByNumber("6602.03")->id;
        k.FCurrencyID = store::kLocalCurrency;
        // The colleague saves from the current revision, so the save is taken, and the editor's
        // own read is out of date afterwards.
        k.FRevision = colleague->figures(k).revision;
        store::PeriodRecord p;
        p.FPeriod = 1;
        // Every period field is 0 except the budget limit of period 1, which is 222 in both
        // currencies.
        for (const auto& field : store::kPeriodFields)
            field.of(p) = "0";
        p.original[store::Limit::Budget] = p.local[store::Limit::Budget] = "222";
        k.FBudgetFor.push_back(p);
        colleague->saveBudget("manager", k);

        // answer clicks Save and answers the conflict box with the named button if one matches,
        // otherwise with Esc. The button texts and the details text are recorded.
        const auto answer = [&](const QString& button, QStringList& seen, QString& details) {
            QTimer::singleShot(0, [&, button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                details = box->detailedText();
                QAbstractButton* chosen = nullptr;
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text().isEmpty())
                        continue;  // the box's own "Show Details" button
                    seen << b->text();
                    if (b->text() == button)
                        chosen = b;
                }
                if (chosen)
                    QTest::mouseClick(chosen, Qt::LeftButton);
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            QTest::mouseClick(widget<QPushButton>(*e.BtnSave), Qt::LeftButton);
            settle();
        };
        QStringList seen;
        QString details;
        // An empty name matches no button, so this round ends with Esc.
        answer(QString(), seen, details);
        EXPECT_TRUE(seen.contains(QStringLiteral("重新读取"))) << seen.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("覆盖保存"))) << seen.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("取消"))) << seen.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(
            details.contains(QStringLiteral("第1期“本年最高预算余额”：manager 保存的是 222.00，您的是 111.00。")))
            << details.toStdString();
        EXPECT_TRUE(e.budgetChanged()) << "Esc keeps the edits";
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 111.0);

        seen.clear();
        answer(QStringLiteral("覆盖保存"), seen, details);
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 1), 111.0);
    });
    // 11100 hundredths is 111.00, so the editor's figure overwrote the colleague's 222.
    EXPECT_EQ(figures("6602.03", store::kLocalCurrency).at(budget::FirstBudgetMeasure, 1).original, 11100);
}

// In item mode the item row whose budget the grid shows stays marked while
// the person works in the budget grid.
TEST_F(EditorWindow, TheActiveItemRowStaysMarkedWhileTheBudgetGridHasTheFocus)
{
    open("6602.02", [&](budget::FrmBudget& e) {
        QTest::mouseClick(widget<QCheckBox>(*e.chkItem), Qt::LeftButton);
        settle();
        auto* items = widget<QTableView>(*e.vaSp2);
        ASSERT_NE(items, nullptr);
        ASSERT_GE(e.vaSp2->maxRows(), 2);
        // The second item row is made active, then typing in the budget grid moves the focus
        // there.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualRect(items->model()->index(1, 0)).center());
        settle();
        ASSERT_EQ(e.vaSp2->activeRow(), 2);
        typeInto(e, col::HighestBalance.original, 3, "5");
        settle();
        EXPECT_FALSE(items->hasFocus());
        const auto back = [&](int row) {
            return items->model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        // The active row's background differs from the first row's, and every visible cell of that
        // row has the same colour.
        EXPECT_NE(back(1), back(0)) << "the active row is marked";
        for (int col = 0; col < items->model()->columnCount(); ++col) {
            if (items->isColumnHidden(col))
                continue;
            EXPECT_EQ(items->model()->index(1, col).data(Qt::BackgroundRole).value<QBrush>().color(), back(1));
        }
        // Esc leaves the cell edit holding 5 without confirming it.
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Escape);
    });
}

// An approved budget as a person meets it: the status line names the state,
// who and when; a click on a budget cell and keys typed there change
// nothing, the save stays off. Reopened, the same keys edit the cell.
TEST_F(EditorWindow, AnApprovedBudgetOpensReadOnlyAndAReopenedOneTakesFigures)
{
    auto& ledger = *host::ledger();
    // A second user gets approval rights. The signed-on user submits the budget and that user
    // approves it, so the editor opens read-only.
    ledger.write([](store::Writer& w) { w.grantRight(w.addUser("wang"), store::kRightApproveBudgets); });
    const int office = ledger.accountByNumber("6602.03")->id;
    ledger.changeBudgetState("manager", {office}, 0, store::ApprovalAction::Submit);
    ledger.changeBudgetState("wang", {office}, 0, store::ApprovalAction::Approve);
    // The stored amount in currency units, which the typed keys must leave in the cell.
    const double stored = figures("6602.03", store::kLocalCurrency).at(15, 2).local / 100.0;

    open("6602.03", [&](budget::FrmBudget& e) {
        auto* status = widget<QLabel>(*e.LBMsg);
        ASSERT_NE(status, nullptr);
        const std::string note = status->text().toStdString();
        EXPECT_NE(note.find("此预算已由 wang 于 "), std::string::npos) << note;
        EXPECT_NE(note.find("审批，不能修改"), std::string::npos) << note;
        // In the approved budget, the typed keys start no cell edit and Return changes nothing.
        typeInto(e, col::HighestBalance.original, 2, "5");
        settle();
        EXPECT_FALSE(e.vaSp1->isEditing());
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), stored);
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_FALSE(widget<QPushButton>(*e.cmdAb)->isEnabled()) << "no compile either";
    });

    // Once the approver reopens it, the budget opens with an empty status line and takes the typed
    // 5.
    ledger.changeBudgetState("wang", {office}, 0, store::ApprovalAction::Reopen);
    open("6602.03", [&](budget::FrmBudget& e) {
        EXPECT_EQ(widget<QLabel>(*e.LBMsg)->text().toStdString(), "");
        typeInto(e, col::HighestBalance.original, 2, "5");
        EXPECT_TRUE(e.vaSp1->isEditing());
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 2), 5.0);
        EXPECT_TRUE(e.BtnSave->enabled());
    });
}

}  // namespace
