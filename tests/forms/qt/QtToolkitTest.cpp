// The Qt binding on real widgets, offscreen: a person's input on the widgets
// raises the events that the headless user actions raise, in the same order;
// model changes show in the widgets; the close box, modal windows, the wait
// cursor and the fonts behave as the models expect.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QAccessible>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>

#include "forms/Forms.h"
#include "forms/qt/Convert.h"
#include "forms/qt/QtToolkit.h"
#include "support/EventLog.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

namespace forms::test {
namespace {

// The same colour that the back-colour checks compare against as QColor(255, 255, 240).
constexpr Color kIvory = rgb(255, 255, 240);

// Lets Qt deliver what it posted (layouts, deferred deletes, window system events).
void settle()
{
    // Deferred deletes are sent explicitly first, so widgets freed with deleteLater are gone
    // before processEvents delivers the rest.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The widget that a person's keyboard types into: the focus widget of the window.
QWidget* keyboardOf(QWidget* window)
{
    QWidget* f = window->focusWidget();
    // Without a focus widget, the window itself receives the keys.
    return f ? f : window;
}

class QtBinding : public ::testing::Test {
protected:
    // m_use is declared after tk, so tk exists before it is installed and is still alive while
    // m_use is destroyed.
    QtBinding() : m_use(tk) {}
    // Runs before the members are destroyed, so pending deletes are delivered while the Qt toolkit
    // is still in place.
    ~QtBinding() override { settle(); }

    template <class W>
    W* widget(const Control& c) const
    {
        // A null result means the control is bound to a widget of another class; the tests assert
        // against that.
        return dynamic_cast<W*>(tk.widgetOf(c));
    }
    // The top-level widget of a loaded window; after an unload the binding answers null, as the
    // close-box test checks.
    QWidget* view(const Window& w) const { return tk.widgetOf(w); }

    qt::QtToolkit tk;

private:
    ScopedToolkit m_use;
};

// ---- a person typing into a grid cell ----

struct BudgetGrid {
    std::shared_ptr<Window> w;
    std::shared_ptr<Grid> grid;
    std::shared_ptr<CommandButton> ok;
};

// A budget grid: column 1 locked ivory text, columns 2 and 3 numbers from 0
// to 10000 with two decimals, column 4 hidden; cell (2, 1) holds 1234.5.
BudgetGrid makeBudgetGrid()
{
    BudgetGrid b;
    b.w = std::make_shared<Window>("frmBudget");
    b.w->setStartPosition(StartPosition::Manual);
    b.w->move(600, 600, 7200, 4200);
    b.w->setKeyPreview(true);
    b.grid = b.w->add<Grid>("vaSp1");
    b.grid->move(120, 120, 6600, 2400);
    b.ok = b.w->add<CommandButton>("btnOk");
    b.ok->move(120, 2700, 1200, 375);
    b.ok->setCaption("确定(&O)");
    Grid& g = *b.grid;
    g.setMaxCols(4);
    g.setMaxRows(3);
    const CellType money = CellType::number(0, 10000, 2, true);
    g.setCellType(Cells::column(2), money);
    g.setCellType(Cells::column(3), money);
    g.setLocked(Cells::column(1), true);
    g.setBackColor(Cells::column(1), kIvory);
    // A width of 0 hides column 4 in the widget.
    g.setColWidth(4, 0);
    g.setText(1, 1, "现金");
    // Cells are addressed column first and from 1, so this is the model index (0, 1) used by the
    // tests below.
    g.setValue(2, 1, 1234.5);
    return b;
}

struct TypingCase {
    const char* typed;
    bool tab;  // confirmed with Tab, else with Enter
    // value is the model's text after the confirmation, displayed is the widget's formatted text,
    // and activeCol is the column active afterwards.
    const char* value;
    const char* displayed;
    int activeCol;
};
void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << '"' << c.typed << (c.tab ? "\" Tab" : "\" Enter");
}

struct Outcome {
    // Filled the same way from the headless run and the Qt run, so the two can be compared field
    // by field.
    Lines events;
    std::string value;
    int activeCol = 0;
    int activeRow = 0;
    bool editing = false;
};

class GridTyping : public QtBinding, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(GridTyping, APersonsKeysRaiseTheEventsOfTheHeadlessAction)
{
    const TypingCase& c = GetParam();
    // The log is taken inside, so each call consumes the events raised since the previous take.
    const auto outcome = [](const BudgetGrid& b, EventLog& log) {
        return Outcome{log.take(), b.grid->value(2, 1), b.grid->activeCol(), b.grid->activeRow(), b.grid->isEditing()};
    };

    Outcome headless;
    {
        // The headless run lives in this block and ends before the Qt run, whose grid does get a
        // Qt table as asserted below.
        HeadlessToolkit headlessToolkit;
        const ScopedToolkit use(headlessToolkit);
        const BudgetGrid b = makeBudgetGrid();
        b.w->show();
        EventLog log;
        log.watchAll(*b.w);
        // The headless action does in one call what the person does below with a click and keys.
        b.grid->typeIntoCell(2, 1, c.typed, c.tab ? Confirm::Tab : Confirm::Enter);
        headless = outcome(b, log);
        b.w->unload();
    }

    const BudgetGrid b = makeBudgetGrid();
    b.w->show();
    settle();
    EventLog log;
    log.watchAll(*b.w);
    auto* table = widget<QTableView>(*b.grid);
    ASSERT_NE(table, nullptr);
    // Model indices count from 0, so (0, 1) is grid row 1, column 2.
    const QModelIndex cell = table->model()->index(0, 1);
    // The click makes the cell active; the keys then go to whatever has the keyboard.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    // The keyboard widget is looked up again for each key because the first key opens the cell
    // editor and the focus moves into it.
    for (const char* p = c.typed; *p; ++p)
        QTest::keyClick(keyboardOf(view(*b.w)), *p);
    // The cell editor is open with what was typed, and has the keyboard.
    QWidget* editor = keyboardOf(view(*b.w));
    // Shows that the keys landed in the cell editor, which the binding names cellEditor.
    ASSERT_EQ(editor->objectName(), QStringLiteral("cellEditor"));
    EXPECT_EQ(static_cast<QLineEdit*>(editor)->text(), QString::fromUtf8(c.typed));
    // Tab or Return confirms the edit and closes the editor.
    QTest::keyClick(editor, c.tab ? Qt::Key_Tab : Qt::Key_Return);
    settle();
    const Outcome person = outcome(b, log);

    // Both runs must raise the same events in the same order and leave the same value and active
    // cell.
    EXPECT_EQ(person.events, headless.events);
    EXPECT_EQ(person.value, headless.value);
    EXPECT_EQ(person.value, c.value);
    EXPECT_EQ(person.activeCol, c.activeCol);
    EXPECT_EQ(person.activeCol, headless.activeCol);
    EXPECT_EQ(person.activeRow, headless.activeRow);
    EXPECT_FALSE(person.editing);
    // The widget shows what the model holds, and the editor is gone.
    EXPECT_EQ(table->model()->data(cell).toString(), QString::fromUtf8(c.displayed));
    EXPECT_FALSE(table->isPersistentEditorOpen(cell));
    // Worked: Tab moves from column 2 to 3, so the current index is (0, 2); Enter stays on column
    // 2, index (0, 1).
    EXPECT_EQ(table->currentIndex(), table->model()->index(0, c.activeCol - 1));
    b.w->unload();
}

// 100 is in range and shows as 100.00; 12345 exceeds 10000 and 12a is no number, so both keep
// 1234.5. Tab moves to column 3 whether or not the text was taken.
INSTANTIATE_TEST_SUITE_P(QtBinding, GridTyping,
                         ::testing::Values(TypingCase{"100", true, "100", "100.00", 3},
                                           TypingCase{"100", false, "100", "100.00", 2},
                                           // out of the cell's range, or no number: refused, the cell keeps its value
                                           TypingCase{"12345", true, "1234.5", "1,234.50", 3},
                                           TypingCase{"12a", false, "1234.5", "1,234.50", 2}),
                         testsupport::RowNames());

// The totals line shows as a row under the data rows, with its label in the
// row numbers and its figures in their columns' format; a person's click on
// it selects it in the model, a click on a data cell goes back to the rows.
TEST_F(QtBinding, TheTotalsLineIsARowAPersonSelectsAndNeverEdits)
{
    const BudgetGrid b = makeBudgetGrid();
    Grid& g = *b.grid;
    // setTotalsLine turns the line on with its label and back colour; setTotal fills column 2.
    g.setTotalsLine(true, "合计", kIvory);
    g.setTotal(2, 98765.4);
    b.w->show();
    settle();
    auto* table = widget<QTableView>(g);
    ASSERT_NE(table, nullptr);
    // Worked: 3 data rows plus the totals line make 4 model rows, with the totals at index 3.
    ASSERT_EQ(table->model()->rowCount(), 4) << "three periods and the totals";
    const QModelIndex total = table->model()->index(3, 1);
    EXPECT_EQ(total.data().toString(), QStringLiteral("98,765.40"));
    EXPECT_EQ(table->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("合计"));
    // The totals cell is not editable in the widget.
    EXPECT_FALSE(table->model()->flags(total) & Qt::ItemIsEditable);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(total).center());
    settle();
    // Widget column index 1 is grid column 2, hence totalsSelCol 2.
    EXPECT_TRUE(g.totalsSelected());
    EXPECT_EQ(g.totalsSelCol(), 2);
    EXPECT_TRUE(table->selectionModel()->isSelected(total));
    QTest::keyClick(keyboardOf(view(*b.w)), '5');
    settle();
    // The total keeps its value and no editor opens after the key.
    EXPECT_EQ(g.totalValue(2), "98765.4") << "typing does not reach the totals";
    EXPECT_FALSE(g.isEditing());

    g.setTotal(2, 12.0);
    settle();
    EXPECT_EQ(total.data().toString(), QStringLiteral("12.00")) << "a new total shows";
    // index(1, 1) is grid row 2; clicking it leaves the totals and makes row 2 active.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
    settle();
    EXPECT_FALSE(g.totalsSelected());
    EXPECT_EQ(g.activeRow(), 2);
    b.w->unload();
}

// With more periods than the cells show, the totals line stays pinned to
// their foot: it shows the totals, scrolls with the columns, takes a
// person's click, never hides the active cell, and gives way to the
// table's own last row once that is scrolled into view.
TEST_F(QtBinding, TheTotalsLineStaysPinnedUnderRowsThatScroll)
{
    const BudgetGrid b = makeBudgetGrid();
    Grid& g = *b.grid;
    // Twenty rows in a grid 2400 twips high cannot all show, which the assertion below requires.
    g.setMaxRows(20);
    // A wide column 3 makes horizontal scrolling possible; the check that needs it is skipped when
    // no scrolling arises.
    g.setColWidth(3, 60);
    g.setTotalsLine(true, "合计", kIvory);
    g.setTotal(2, 98765.4);
    b.w->show();
    settle();
    auto* table = widget<QTableView>(g);
    ASSERT_NE(table, nullptr);
    // The pinned line is a second table view, a child of the grid's table, found by its object
    // name.
    auto* pinned = table->findChild<QTableView*>(QStringLiteral("pinnedTotals"));
    ASSERT_NE(pinned, nullptr);
    ASSERT_TRUE(table->verticalScrollBar()->maximum() > 0) << "the rows must not all fit for this case";
    ASSERT_TRUE(pinned->isVisible());
    const QRect cells = table->viewport()->geometry();
    // The pinned view ends where the cells' viewport ends, so it covers their foot.
    EXPECT_EQ(pinned->geometry().bottom(), cells.bottom());
    // Row 20 of the pinned view's model is the totals row that follows the 20 data rows.
    const QModelIndex total = pinned->model()->index(20, 1);
    // The pinned view is scrolled so that the totals row sits at its top.
    EXPECT_EQ(pinned->visualRect(total).top(), 0);
    EXPECT_EQ(total.data().toString(), QStringLiteral("98,765.40"));

    // The columns scroll together.
    if (table->horizontalScrollBar()->maximum() > 0) {
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        // After the table scrolls sideways, the pinned view has the same horizontal offset.
        EXPECT_EQ(pinned->horizontalScrollBar()->value(), table->horizontalScrollBar()->value());
        table->horizontalScrollBar()->setValue(0);
    }

    // A click on the pinned line selects the totals in the model, as a click on the table's own
    // totals row does.
    QTest::mouseClick(pinned->viewport(), Qt::LeftButton, {}, pinned->visualRect(total).center());
    settle();
    EXPECT_TRUE(g.totalsSelected());
    EXPECT_EQ(g.totalsSelCol(), 2);
    EXPECT_TRUE(pinned->selectionModel()->isSelected(total));

    // Down through the periods: the active cell is always clear of the line.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
    settle();
    // The click on index (0, 1) makes row 1 active before the walk down.
    ASSERT_EQ(g.activeRow(), 1);
    for (int row = 2; row <= 20; ++row) {
        // Down is sent to the keyboard widget; each press must advance the active row by one.
        QTest::keyClick(keyboardOf(view(*b.w)), Qt::Key_Down);
        settle();
        ASSERT_EQ(g.activeRow(), row);
        const QRect at = table->visualRect(table->model()->index(row - 1, 1));
        // The active row's bottom stays within the viewport.
        EXPECT_LE(at.bottom(), table->viewport()->height()) << row;
        if (pinned->isVisible()) {
            // The pinned view's top is in the table's coordinates; subtracting the viewport's top
            // gives the viewport coordinates that visualRect uses.
            EXPECT_LT(at.bottom(), pinned->geometry().top() - cells.top()) << "row " << row << " under the line";
        }
    }
    // At the last period the table's own totals row is in view: one line.
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(20, 1))));
    // With row 20 active, the table's own totals row is in the viewport and the pinned copy is
    // hidden, so the totals show only once.
    EXPECT_FALSE(pinned->isVisible());
    table->verticalScrollBar()->setValue(0);
    settle();
    // Scrolled back to the top, the real totals row is out of view and the pinned line returns.
    EXPECT_TRUE(pinned->isVisible());
    b.w->unload();
}

TEST_F(QtBinding, TheCellEditorEditsAtItsCaret)
{
    const BudgetGrid b = makeBudgetGrid();
    b.w->show();
    settle();
    auto* table = widget<QTableView>(*b.grid);
    ASSERT_NE(table, nullptr);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
    // F2 opens the editor on the cell's value without replacing it.
    QTest::keyClick(keyboardOf(view(*b.w)), Qt::Key_F2);
    auto* editor = dynamic_cast<QLineEdit*>(keyboardOf(view(*b.w)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("1234.5"));
    // Worked: 1234.5 has 6 characters, so the caret starts at the end.
    EXPECT_EQ(editor->cursorPosition(), 6);

    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, '9');
    // Home, Delete and 9 replace the first digit: 1234.5 becomes 9234.5.
    EXPECT_EQ(editor->text(), QStringLiteral("9234.5"));
    // editText follows the editor on each key, before any confirmation.
    EXPECT_EQ(b.grid->editText(), "9234.5");
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(b.grid->editText(), "9234.");
    QTest::keyClick(editor, Qt::Key_Return);
    // Backspace left 9234. and the confirmed value drops the trailing point; it is stored as 9234
    // and shown as 9,234.00.
    EXPECT_EQ(b.grid->value(2, 1), "9234");
    EXPECT_EQ(table->model()->data(table->model()->index(0, 1)).toString(), QStringLiteral("9,234.00"));
    b.w->unload();
}

// ---- the other controls ----

struct Controls {
    std::shared_ptr<Window> w;
    std::shared_ptr<Label> label;
    std::shared_ptr<TextBox> txt;
    std::shared_ptr<CheckBox> chk;
    std::shared_ptr<Frame> fra;
    std::shared_ptr<OptionButton> opt1;
    std::shared_ptr<OptionButton> opt2;
    std::shared_ptr<DropDownList> list;
    std::shared_ptr<ImageList> images;
    std::shared_ptr<ListView> lv;
    std::shared_ptr<Toolbar> bar;
    std::shared_ptr<Grid> grid;
    std::shared_ptr<CommandButton> ok;
};

Controls makeControls()
{
    Controls c;
    c.w = std::make_shared<Window>("frmAuto");
    c.w->setStartPosition(StartPosition::Manual);
    c.w->move(300, 300, 9000, 6000);
    c.w->setFont(FontInfo{"宋体", 9, false, false, false, 134});
    c.label = c.w->add<Label>("lbPer");
    c.label->move(120, 120, 1200, 300);
    c.label->setCaption("比例：");
    c.txt = c.w->add<TextBox>("txtPer");
    c.txt->move(1440, 120, 1500, 330);
    c.chk = c.w->add<CheckBox>("chkItem");
    c.chk->move(3120, 120, 1500, 330);
    c.chk->setCaption("核算项目");
    c.fra = c.w->add<Frame>("Frame1");
    c.fra->move(120, 600, 3000, 1200);
    c.fra->setCaption("编制方法");
    // Options with the frame as parent form one group.
    c.opt1 = c.w->add<OptionButton>("OptB1", c.fra.get());
    c.opt1->move(120, 300, 2700, 330);
    c.opt1->setCaption("按上年实际数(&A)");
    c.opt1->setValue(true);
    c.opt2 = c.w->add<OptionButton>("OptB2", c.fra.get());
    c.opt2->move(120, 720, 2700, 330);
    c.opt2->setCaption("按固定比例(&B)");
    c.list = c.w->add<DropDownList>("Combcy");
    c.list->move(3300, 600, 1800, 330);
    for (const char* t : {"人民币", "美元", "港币"})
        c.list->setItemData(c.list->addItem(t), 10 + c.list->listCount());
    c.list->setListIndex(0);
    c.images = c.w->add<ImageList>("ImageList1");
    // The image is registered under the key folder, the key the list view lines use for their
    // icons.
    c.images->add("folder", "folder");
    c.lv = c.w->add<ListView>("lvItems");
    c.lv->move(120, 1920, 4200, 1800);
    c.lv->addColumn("代码", 1200);
    c.lv->addColumn("名称", 2400);
    c.lv->setSmallIcons(c.images);
    for (int i = 1; i <= 4; ++i) {
        // addItem returns the line number, counted from 1; sub-item 1 shows in the widget's column
        // 1, under the second header.
        const int line = c.lv->addItem("K" + std::to_string(i), "00" + std::to_string(i), "folder");
        c.lv->setSubItem(line, 1, "项目" + std::to_string(i));
    }
    c.bar = c.w->add<Toolbar>("Bar");
    c.bar->addTool("madd", "新增", "新增一条");
    c.bar->addTool("mdel", "删除", "删除一条");
    // The tools are defined on the toolbar, then placed on the Main band by key; the widget shows
    // the band's two tools.
    Band& main = c.bar->addBand("Main", "常用", BandKind::Normal);
    main.addTool("madd");
    main.addTool("mdel");
    c.grid = c.w->add<Grid>("vaSp2");
    c.grid->move(4440, 1920, 4200, 1800);
    c.grid->setMaxCols(3);
    c.grid->setMaxRows(3);
    c.grid->setLocked(Cells::column(1), true);
    c.ok = c.w->add<CommandButton>("btnOk");
    c.ok->move(120, 4000, 1200, 375);
    c.ok->setCaption("确定(&O)");
    c.ok->setDefault(true);
    return c;
}

// ---- model changes show in the widgets ----

TEST_F(QtBinding, AMultiLineBoxShowsItsLinesAndFollowsTheModel)
{
    auto w = std::make_shared<Window>("frmHelp");
    w->move(0, 0, 6000, 4000);
    auto page = w->add<TextBox>("txtPage");
    page->move(120, 120, 5000, 3000);
    // A multi-line box is bound to a QPlainTextEdit, and locked makes it read-only.
    page->setMultiLine(true);
    page->setLocked(true);
    page->setText("第一行\n第二行");
    w->show();
    settle();
    auto* edit = widget<QPlainTextEdit>(*page);
    ASSERT_NE(edit, nullptr) << "several lines need a widget of several lines";
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一行\n第二行"));
    EXPECT_TRUE(edit->isReadOnly());
    // Changes after the show reach the widget at once, without a settle.
    page->setText("换了");
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("换了"));
    page->setLocked(false);
    EXPECT_FALSE(edit->isReadOnly());
    w->unload();
}

TEST_F(QtBinding, ModelChangesShowInTheWidgets)
{
    const Controls c = makeControls();
    c.w->show();
    settle();
    auto* table = widget<QTableView>(*c.grid);
    ASSERT_NE(table, nullptr);
    // Grid cells are (column, row) counted from 1; model indices are (row, column) counted from 0.
    const auto cell = [&](int col, int row) { return table->model()->index(row - 1, col - 1); };
    using qt::toPixels;

    // The cases run in order against the same controls, so each one starts from what the ones
    // before it left.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"window caption", [&] { c.w->setCaption("自动编制预算"); },
         [&] { EXPECT_EQ(view(*c.w)->windowTitle(), QStringLiteral("自动编制预算")); }},
        {"window place and outer size in twips", [&] { c.w->move(600, 450, 7500, 4500); },
         [&] {
             // Offscreen there is no frame: the inner area is the outer size.
             EXPECT_EQ(view(*c.w)->size(), QSize(toPixels(7500), toPixels(4500)));
             // toPixels converts the model's twips to the widget's pixels.
             EXPECT_EQ(view(*c.w)->pos(), QPoint(toPixels(600), toPixels(450)));
         }},
        {"control place", [&] { c.label->move(300, 450, 1500, 300); },
         [&] {
             // Each of the four twip values is converted on its own.
             EXPECT_EQ(widget<QLabel>(*c.label)->geometry(),
                       QRect(toPixels(300), toPixels(450), toPixels(1500), toPixels(300)));
         }},
        {"label caption without its access mark", [&] { c.label->setCaption("比例(&R)："); },
         [&] { EXPECT_EQ(widget<QLabel>(*c.label)->text(), QStringLiteral("比例(R)：")); }},
        {"text box text and selection",
         [&] {
             c.txt->setText("预算50");
             // select(2, 2) starts after the second character and takes two, the 50 of 预算50.
             c.txt->select(2, 2);
         },
         [&] {
             EXPECT_EQ(widget<QLineEdit>(*c.txt)->text(), QStringLiteral("预算50"));
             EXPECT_EQ(widget<QLineEdit>(*c.txt)->selectedText(), QStringLiteral("50"));
         }},
        {"locked and disabled text box",
         [&] {
             c.txt->setLocked(true);
             // Locked maps to read-only and disabled to a disabled widget, two separate states.
             c.txt->setEnabled(false);
         },
         [&] {
             EXPECT_TRUE(widget<QLineEdit>(*c.txt)->isReadOnly());
             EXPECT_FALSE(widget<QLineEdit>(*c.txt)->isEnabled());
         }},
        {"check box grey", [&] { c.chk->setValue(CheckBox::Grayed); },
         [&] { EXPECT_EQ(widget<QCheckBox>(*c.chk)->checkState(), Qt::PartiallyChecked); }},
        {"option button", [&] { c.opt2->setValue(true); },
         [&] {
             EXPECT_TRUE(widget<QRadioButton>(*c.opt2)->isChecked());
             EXPECT_FALSE(widget<QRadioButton>(*c.opt1)->isChecked());
             // The bound widget reports itself to accessibility tools as a radio button.
             EXPECT_EQ(QAccessible::queryAccessibleInterface(widget<QRadioButton>(*c.opt2))->role(),
                       QAccessible::RadioButton);
         }},
        {"no option button on", [&] { c.opt2->setValue(false); },
         [&] {
             // Turning off the chosen option leaves neither option on, in the widget as in the
             // model.
             EXPECT_FALSE(widget<QRadioButton>(*c.opt2)->isChecked()) << "as the model has it";
             EXPECT_FALSE(widget<QRadioButton>(*c.opt1)->isChecked());
         }},
        {"drop-down entries and selection",
         [&] {
             // The list is emptied and refilled, so index 1 is now the second new entry, with its
             // data 3.
             c.list->clear();
             c.list->setItemData(c.list->addItem("美元"), 2);
             c.list->setItemData(c.list->addItem("港币"), 3);
             c.list->setListIndex(1);
         },
         [&] {
             const auto* combo = widget<QComboBox>(*c.list);
             ASSERT_EQ(combo->count(), 2);
             EXPECT_EQ(combo->itemText(1), QStringLiteral("港币"));
             EXPECT_EQ(combo->itemData(1).toInt(), 3);
             EXPECT_EQ(combo->currentIndex(), 1);
         }},
        {"list view lines and selection",
         [&] {
             const int line = c.lv->addItem("K9", "009", "folder");
             c.lv->setSubItem(line, 1, "新项目");
             c.lv->setSelectedIndex(line);
         },
         [&] {
             const auto* tree = widget<QTreeWidget>(*c.lv);
             ASSERT_EQ(tree->topLevelItemCount(), 5);
             EXPECT_EQ(tree->topLevelItem(4)->text(1), QStringLiteral("新项目"));
             // The line added with the folder key carries an icon in its first column.
             EXPECT_FALSE(tree->topLevelItem(4)->icon(0).isNull());
             EXPECT_EQ(tree->currentItem(), tree->topLevelItem(4));
             EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("名称"));
             // Column widths given in twips reach the header in pixels.
             EXPECT_EQ(tree->columnWidth(1), toPixels(2400));
         }},
        {"toolbar tools", [&] { c.bar->band("Main")->tool(1).setCaption("删除当前行"); },
         [&] {
             const auto actions = widget<QToolBar>(*c.bar)->actions();
             ASSERT_EQ(actions.size(), 2);
             // tool(1), the band's second tool, is the toolbar's second action.
             EXPECT_EQ(actions[1]->text(), QStringLiteral("删除当前行"));
         }},
        {"grid cell text, formatted",
         [&] {
             c.grid->setCellType(Cells::column(2), CellType::number(0, 1e9, 2, true));
             // A number type with two decimals formats the stored 1234.5 with a group separator.
             c.grid->setText(2, 1, "1234.5");
         },
         [&] { EXPECT_EQ(table->model()->data(cell(2, 1)).toString(), QStringLiteral("1,234.50")); }},
        {"grid header text", [&] { c.grid->setText(2, 0, "本年预算"); },
         [&] { EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("本年预算")); }},
        {"grid column hidden", [&] { c.grid->setColWidth(3, 0); }, [&] { EXPECT_TRUE(table->isColumnHidden(2)); }},
        {"grid column shown with its width", [&] { c.grid->setColWidth(3, 10); },
         [&] {
             // A width of 10 shows the column again; worked: 10 column units times
             // Grid::TwipsPerColumnUnit twips, converted to pixels.
             EXPECT_FALSE(table->isColumnHidden(2));
             EXPECT_EQ(table->columnWidth(2), toPixels(10 * Grid::TwipsPerColumnUnit));
         }},
        {"grid row height", [&] { c.grid->setRowHeight(2, 20); },
         [&] { EXPECT_EQ(table->rowHeight(1), toPixels(600)); }},
        {"grid back colour", [&] { c.grid->setBackColor(Cells::cell(2, 2), kIvory); },
         [&] {
             // Only cell (2, 2) turns ivory; its neighbour (3, 2) keeps the default white.
             EXPECT_EQ(table->model()->data(cell(2, 2), Qt::BackgroundRole).value<QBrush>().color(),
                       QColor(255, 255, 240));
             EXPECT_EQ(table->model()->data(cell(3, 2), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
         }},
        {"grid active cell", [&] { c.grid->setActiveCell(3, 2); },
         [&] { EXPECT_EQ(table->currentIndex(), cell(3, 2)); }},
        {"grid rows deleted", [&] { c.grid->deleteRows(1, 2); }, [&] { EXPECT_EQ(table->model()->rowCount(), 1); }},
        {"hidden control", [&] { c.chk->setVisible(false); },
         [&] { EXPECT_TRUE(widget<QCheckBox>(*c.chk)->isHidden()); }},
    };
    // SCOPED_TRACE names the failing case, and settle lets queued updates reach the widgets before
    // the check.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.change();
        settle();
        k.check();
    }
    c.w->unload();
}

// ---- a person's input reaches the models as the headless actions ----

template <class W>
W* widgetOf(const qt::QtToolkit& tk, const Control& c)
{
    // A free form of QtBinding::widget, for the helpers and table rows that have no fixture.
    return dynamic_cast<W*>(tk.widgetOf(c));
}

QPoint lineCentre(const qt::QtToolkit& tk, const Controls& c, int line)
{
    auto* tree = widgetOf<QTreeWidget>(tk, *c.lv);
    // Lines are numbered from 1; the centre is in viewport coordinates, where the clicks are sent.
    return tree->visualItemRect(tree->topLevelItem(line - 1)).center();
}

QPoint cellCentre(const qt::QtToolkit& tk, const Controls& c, int col, int row)
{
    auto* table = widgetOf<QTableView>(tk, *c.grid);
    // A grid (column, row) counted from 1 becomes the model's (row − 1, column − 1).
    return table->visualRect(table->model()->index(row - 1, col - 1)).center();
}

QWidget* keyboard(const qt::QtToolkit& tk, const Controls& c)
{
    return keyboardOf(tk.widgetOf(*c.w));
}

struct InputCase {
    const char* what;
    std::function<void(Controls&)> headless;
    std::function<void(Controls&, const qt::QtToolkit&)> person;
    // headless is the model action, person is the same act done on the Qt widgets, and state
    // renders what both must leave behind as a string.
    std::function<std::string(Controls&)> state;
};
void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.what;
}

class PersonsInput : public QtBinding, public ::testing::WithParamInterface<InputCase> {
protected:
    static void watch(Controls& c, EventLog& log)
    {
        log.watchAll(*c.w);
        // Double-clicks on the list view are logged by hand, with the line number.
        c.lv->onDblClick.connect([&log](int line) { log.add("lvItems.DblClick " + std::to_string(line)); });
    }
};

TEST_P(PersonsInput, RaisesTheEventsOfTheHeadlessAction)
{
    const InputCase& k = GetParam();
    Lines headlessEvents;
    std::string headlessState;
    {
        HeadlessToolkit headlessToolkit;
        const ScopedToolkit use(headlessToolkit);
        Controls c = makeControls();
        c.w->show();
        EventLog log;
        watch(c, log);
        // The headless action runs first under its own toolkit; its events and state become the
        // expected outcome.
        k.headless(c);
        headlessEvents = log.take();
        headlessState = k.state(c);
        c.w->unload();
    }
    // A row whose action raised nothing would compare two empty logs and prove nothing.
    ASSERT_FALSE(headlessEvents.empty());

    Controls c = makeControls();
    c.w->show();
    settle();
    EventLog log;
    watch(c, log);
    // The same controls, built again and bound to Qt this time, receive the person's input.
    k.person(c, tk);
    settle();
    EXPECT_EQ(log.take(), headlessEvents);
    EXPECT_EQ(k.state(c), headlessState);
    c.w->unload();
}

INSTANTIATE_TEST_SUITE_P(
    QtBinding, PersonsInput,
    ::testing::Values(
        InputCase{"click a check box", [](Controls& c) { c.chk->click(); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      // A mouse click on the QCheckBox must raise what CheckBox::click raises.
                      QTest::mouseClick(widgetOf<QCheckBox>(tk, *c.chk), Qt::LeftButton);
                  },
                  [](Controls& c) { return std::to_string(c.chk->value()); }},
        InputCase{"click an option button", [](Controls& c) { c.opt2->click(); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      // The state holds both options' values, so the group's clearing of OptB1 is
                      // compared too.
                      QTest::mouseClick(widgetOf<QRadioButton>(tk, *c.opt2), Qt::LeftButton);
                  },
                  [](Controls& c) { return std::to_string(c.opt1->value()) + std::to_string(c.opt2->value()); }},
        InputCase{"click into a text box and type",
                  [](Controls& c) {
                      c.txt->click();
                      c.txt->typeText("50");
                  },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QTest::mouseClick(widgetOf<QLineEdit>(tk, *c.txt), Qt::LeftButton);
                      // After the click the box has the keyboard, so the keys go to it; the caret
                      // position is part of the compared state.
                      QTest::keyClicks(keyboard(tk, c), QStringLiteral("50"));
                  },
                  [](Controls& c) { return c.txt->text() + " " + std::to_string(c.txt->selStart()); }},
        InputCase{"type Chinese through the input method",
                  [](Controls& c) {
                      c.txt->click();
                      c.txt->typeText("预算");
                  },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QTest::mouseClick(widgetOf<QLineEdit>(tk, *c.txt), Qt::LeftButton);
                      QInputMethodEvent commit;
                      commit.setCommitString(QStringLiteral("预算"));
                      // A committed input-method string arrives without key presses, as the
                      // headless typing of Chinese does.
                      QCoreApplication::sendEvent(keyboard(tk, c), &commit);
                  },
                  [](Controls& c) { return c.txt->text(); }},
        InputCase{"choose a drop-down entry", [](Controls& c) { c.list->choose(2); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      auto* combo = widgetOf<QComboBox>(tk, *c.list);
                      QTest::mouseClick(combo, Qt::LeftButton);
                      // The click opens the drop-down; entry 2, counted from 0, is made current in
                      // its list and taken with Return.
                      combo->view()->setCurrentIndex(combo->model()->index(2, 0));
                      QTest::keyClick(combo->view(), Qt::Key_Return);
                  },
                  [](Controls& c) { return std::to_string(c.list->listIndex()); }},
        InputCase{"arrow key in a drop-down list",
                  [](Controls& c) {
                      c.list->setFocus();
                      c.w->pressKey(key::Down);
                  },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      // The focus is set through the model in both runs; keyboard() then finds the
                      // combo box as the focus widget.
                      c.list->setFocus();
                      QTest::keyClick(keyboard(tk, c), Qt::Key_Down);
                  },
                  [](Controls& c) { return std::to_string(c.list->listIndex()); }},
        InputCase{"click a list view line", [](Controls& c) { c.lv->clickItem(3); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QTest::mouseClick(widgetOf<QTreeWidget>(tk, *c.lv)->viewport(), Qt::LeftButton, {},
                                        lineCentre(tk, c, 3));
                  },
                  [](Controls& c) { return std::to_string(c.lv->selectedIndex()); }},
        InputCase{"double-click a list view line", [](Controls& c) { c.lv->doubleClickItem(3); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QWidget* viewport = widgetOf<QTreeWidget>(tk, *c.lv)->viewport();
                      QTest::mouseClick(viewport, Qt::LeftButton, {}, lineCentre(tk, c, 3));
                      // A single click, then the double-click at the same place.
                      QTest::mouseDClick(viewport, Qt::LeftButton, {}, lineCentre(tk, c, 3));
                  },
                  [](Controls& c) { return std::to_string(c.lv->selectedIndex()); }},
        InputCase{"click a tool", [](Controls& c) { c.bar->clickTool("Main", "mdel"); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      auto* bar = widgetOf<QToolBar>(tk, *c.bar);
                      // widgetForAction gives the tool button of the second action, mdel.
                      QTest::mouseClick(bar->widgetForAction(bar->actions().at(1)), Qt::LeftButton);
                  },
                  [](Controls&) { return std::string(); }},
        InputCase{"click a command button", [](Controls& c) { c.ok->click(); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QTest::mouseClick(widgetOf<QPushButton>(tk, *c.ok), Qt::LeftButton);
                  },
                  [](Controls& c) { return c.w->activeControl()->name(); }},
        InputCase{"Enter presses the default button", [](Controls& c) { c.w->pressEnter(); },
                  [](Controls& c, const qt::QtToolkit& tk) { QTest::keyClick(keyboard(tk, c), Qt::Key_Return); },
                  [](Controls& c) { return c.w->activeControl()->name(); }},
        InputCase{"Tab and Shift+Tab move the focus",
                  [](Controls& c) {
                      // Two steps on and one back leave the focus one step on from where it
                      // started; the state compares the focused control's name.
                      c.w->tab();
                      c.w->tab();
                      c.w->backTab();
                  },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QTest::keyClick(keyboard(tk, c), Qt::Key_Tab);
                      QTest::keyClick(keyboard(tk, c), Qt::Key_Tab);
                      QTest::keyClick(keyboard(tk, c), Qt::Key_Backtab);
                  },
                  [](Controls& c) { return c.w->activeControl()->name(); }},
        InputCase{"an access key with Alt",
                  [](Controls& c) {
                      c.w->pressKey(key::Menu, shift::Alt);  // the Alt key goes down first
                      c.w->accessKey(U'b');
                  },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      // Alt+B is the access key in OptB2's caption; the state compares the focused
                      // control and OptB2's value.
                      QTest::keyClick(keyboard(tk, c), Qt::Key_B, Qt::AltModifier);
                  },
                  [](Controls& c) { return c.w->activeControl()->name() + std::to_string(c.opt2->value()); }},
        InputCase{"double-click a grid cell", [](Controls& c) { c.grid->doubleClick(2, 2); },
                  [](Controls& c, const qt::QtToolkit& tk) {
                      QWidget* viewport = widgetOf<QTableView>(tk, *c.grid)->viewport();
                      QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(tk, c, 2, 2));
                      QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(tk, c, 2, 2));
                  },
                  [](Controls& c) {
                      // State: active column, active row, and whether the cell editor is open.
                      return std::to_string(c.grid->activeCol()) + std::to_string(c.grid->activeRow()) +
                             (c.grid->isEditing() ? " editing" : "");
                  }}),
    testsupport::RowNames());

// ---- the close box, modal windows, the wait cursor, fonts ----

TEST_F(QtBinding, TheCloseBoxUnloadsUnlessUnloadCancels)
{
    const Controls c = makeControls();
    bool cancel = true;
    // The close box goes through the model's Unload, and this flag decides whether the unload goes
    // ahead.
    c.w->onUnload.connect([&](bool& cancelled) { cancelled = cancel; });
    c.w->show();
    settle();
    EventLog log;
    log.watch(*c.w);
    QWidget* window = view(*c.w);
    ASSERT_NE(window, nullptr);

    // close() on the top-level widget is how the close box arrives.
    window->close();
    settle();
    EXPECT_EQ(log.take(), Lines{"frmAuto.Unload"});
    EXPECT_TRUE(c.w->isShown());
    // Cancelled: the model stays shown and the widget stays visible.
    EXPECT_TRUE(window->isVisible());

    cancel = false;
    window->close();
    settle();
    EXPECT_EQ(log.take(), Lines{"frmAuto.Unload"});
    EXPECT_FALSE(c.w->isLoaded());
    // Once unloaded, the window has no widget any more.
    EXPECT_EQ(view(*c.w), nullptr);

    // Shown again, it is loaded again with a new widget.
    c.w->show();
    settle();
    ASSERT_NE(view(*c.w), nullptr);
    EXPECT_TRUE(view(*c.w)->isVisible());
    // The new widget is built from the model, so the caption set before the first show is back.
    EXPECT_EQ(widget<QLabel>(*c.label)->text(), QStringLiteral("比例："));
    c.w->unload();
}

TEST_F(QtBinding, AModalWindowRunsItsOwnEventLoopUntilItIsHidden)
{
    const Controls owner = makeControls();
    owner.w->show();
    settle();
    const auto dialog = std::make_shared<Window>("frmEntry");
    dialog->setBorderStyle(WindowBorder::FixedDialog);
    dialog->move(600, 600, 4800, 2400);
    const auto ok = dialog->add<CommandButton>("btnOk");
    ok->move(120, 120, 1200, 375);
    ok->setCaption("确定");

    EventLog log;
    log.watch(*owner.w);
    log.watch(*dialog);
    log.watch(*ok);
    ok->onClick.connect([&] { dialog->hide(); });
    bool wasModal = false;
    // A zero timer fires inside the modal event loop that showModal runs, so the click happens
    // while showModal is still waiting.
    QTimer::singleShot(0, [&] {
        // A person clicks OK on the modal window.
        QWidget* w = view(*dialog);
        // The dialog must already be visible and application-modal when the person acts.
        wasModal = w && w->isVisible() && w->windowModality() == Qt::ApplicationModal;
        QTest::mouseClick(widget<QPushButton>(*ok), Qt::LeftButton);
    });
    // Returns once the OK click hides the dialog.
    dialog->showModal();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(dialog->isShown());
    // The owner loses the activation between the dialog's Resize and its Activate, and gets it
    // back after the dialog's Deactivate.
    EXPECT_EQ(log.take(), (Lines{"frmEntry.Load", "frmEntry.Resize", "frmAuto.Deactivate", "frmEntry.Activate",
                                 "btnOk.GotFocus", "btnOk.Click", "frmEntry.Deactivate", "frmAuto.Activate"}));
    // Hidden but loaded: the widget still exists, it is just not visible.
    EXPECT_FALSE(view(*dialog)->isVisible());
    dialog->unload();
    owner.w->unload();
}

TEST_F(QtBinding, AWindowOpenedFromAModalOneBelongsToIt)
{
    const auto editor = std::make_shared<Window>("frmBudget");
    editor->move(600, 600, 6000, 3000);
    const auto help = std::make_shared<Window>("frmHelp");
    help->move(900, 900, 4000, 3000);
    bool belongs = false;
    QTimer::singleShot(0, [&] {
        // F1 in the modal editor opens the help window beside it.
        help->show();
        settle();
        QWidget* h = view(*help);
        QWidget* e = view(*editor);
        // The help window's native window has the editor's native window as its transient parent.
        belongs = h && e && h->windowHandle() && h->windowHandle()->transientParent() == e->windowHandle();
        // Unloading both here ends the editor's modal display, so showModal returns.
        help->unload();
        editor->unload();
    });
    editor->showModal();
    EXPECT_TRUE(belongs) << "a modal window must not block the windows opened from it";
}

TEST_F(QtBinding, AWindowThatTakesNoActivationLeavesTheKeyboardWhereItIs)
{
    const auto main = std::make_shared<Window>("frmEntry");
    main->setStartPosition(StartPosition::Manual);
    main->move(600, 600, 6075, 3495);
    const auto box = main->add<TextBox>("txtItem");
    box->move(1560, 540, 2115, 300);
    const auto list = std::make_shared<Window>("frmItemNameList");
    list->setTakesActivation(false);
    list->setBorderStyle(WindowBorder::None);
    list->setStartPosition(StartPosition::Manual);
    list->move(2160, 1500, 4200, 1200);
    const auto lines = list->add<ListView>("lvNames");
    lines->move(0, 0, 4200, 1200);
    lines->addColumn("代码", 1500);
    lines->addItem("a", "01");
    lines->addItem("b", "02");
    EventLog log;
    log.watchAll(*main);
    log.watchAll(*list);

    // Over a modal window, as the completion list of the item entry dialog.
    bool ran = false;
    // Runs inside main's modal display.
    QTimer::singleShot(0, [&] {
        settle();
        // Drops the events of main's show, so only what follows is counted.
        log.take();
        list->show();
        settle();
        QWidget* popup = view(*list);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        // The popup is shown without activation, as a tooltip-type window that takes no focus.
        EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(popup->windowType(), Qt::ToolTip);
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        // Both Qt and the model keep main as the active window.
        EXPECT_EQ(QApplication::activeWindow(), view(*main));
        EXPECT_EQ(activeWindow(), main.get());

        QTest::keyClick(keyboardOf(view(*main)), Qt::Key_A);
        // A key goes to the text box in main, not to the list.
        EXPECT_EQ(box->text(), "a") << "the keyboard stays with the box";

        // A click that comes through the window system, past the modal window.
        auto* tree = widget<QTreeWidget>(*lines);
        ASSERT_NE(tree, nullptr);
        // The line's centre is mapped from the tree's viewport to the popup window, whose handle
        // receives the click.
        const QPoint line2 = tree->viewport()->mapTo(popup, tree->visualItemRect(tree->topLevelItem(1)).center());
        // Clicking the QWindow sends the click along the window-system path rather than straight
        // to a widget.
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, line2);
        settle();
        EXPECT_EQ(lines->selectedIndex(), 2) << "the modal window does not block the list";
        EXPECT_EQ(activeWindow(), main.get()) << "a click on the list does not activate it";
        EXPECT_EQ(QApplication::activeWindow(), view(*main));
        const Lines events = log.take();
        // Only these two lines are counted; the rest of the log is not fixed by this test.
        EXPECT_EQ(std::count(events.begin(), events.end(), "frmEntry.Deactivate"), 0);
        EXPECT_EQ(std::count(events.begin(), events.end(), "lvNames.ItemClick 2"), 1);
        ran = true;
        list->unload();
        main->unload();
    });
    // Returns when main is unloaded inside the timer.
    main->showModal();
    EXPECT_TRUE(ran);
}

TEST_F(QtBinding, ALabelRunningOverAButtonLeavesItTheClicks)
{
    const auto w = std::make_shared<Window>("frmBudget");
    w->setStartPosition(StartPosition::Manual);
    w->move(600, 600, 6000, 3000);
    const auto button = w->add<CommandButton>("BtnItemAdd");
    button->move(2790, 600, 1575, 315);
    button->setCaption("New item");
    const auto label = w->add<Label>("LbRate");  // added later, over the button
    label->move(90, 600, 4000, 315);
    // A transparent label does not take the clicks where it overlaps other controls.
    label->setTransparent(true);
    label->setCaption("Exchange rate: 1 (local bookkeeping currency)");
    int clicks = 0;
    button->onClick.connect([&] { ++clicks; });
    w->show();
    settle();
    auto* b = widget<QPushButton>(*button);
    ASSERT_NE(b, nullptr);
    QWidget* client = b->parentWidget();
    // The point 10, 8 inside the button, expressed in the parent's coordinates.
    const QPoint overlap = b->geometry().topLeft() + QPoint(10, 8);
    ASSERT_TRUE(widget<QLabel>(*label)->geometry().contains(overlap));
    // childAt finds the button at the overlap, not the label drawn over it.
    EXPECT_EQ(client->childAt(overlap), b);
    // The same point, given in the button's own coordinates.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(clicks, 1);
    w->unload();
}

TEST_F(QtBinding, PopUpBandsAndQuestionsWaitForThePerson)
{
    const Controls c = makeControls();
    Band& popup = c.bar->addBand("PopRow", "", BandKind::Popup);
    popup.addTool("madd");
    popup.addTool("mdel");
    c.w->show();
    settle();
    EventLog log;
    log.watch(*c.bar);

    // A person picks the second tool of the pop-up menu.
    QString offered;
    // popupBand shows the menu and waits; this timer picks the second entry during that wait.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            offered += a->text() + QLatin1Char(' ');
        menu->setActiveAction(menu->actions().at(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // Returns after the menu closes, with the chosen tool already reported.
    c.bar->popupBand("PopRow");
    EXPECT_EQ(offered, QStringLiteral("新增 删除 "));
    // The pick raises ToolClick with the tool's key.
    EXPECT_EQ(log.take(), Lines{"Bar.ToolClick mdel"});

    // Dismissed, it raises nothing.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    c.bar->popupBand("PopRow");
    EXPECT_EQ(log.take(), Lines{});

    for (const bool yes : {true, false}) {
        // Each answer is clicked on the message box; askYesNo returns true for Yes and false for
        // No.
        QTimer::singleShot(0, [yes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(toolkit().askYesNo("保存修改吗？", "科目预算"), yes);
    }
    c.w->unload();
}

// A timer or another window may unload a window while a message box speaks
// for it: the box stays open for the person to read and answer, and nothing
// is freed twice.
TEST_F(QtBinding, AMessageBoxOutlivesTheWindowUnloadedUnderIt)
{
    // Run once with a plain message and once with a question, each under its own trace.
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question ? "question" : "message");
        const Controls c = makeControls();
        c.w->show();
        settle();
        bool overTheWindow = false;
        bool modal = false;
        bool openAfterUnload = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // QPointer turns null if the box is deleted, so the checks after the unload cannot
            // touch a freed box.
            const QPointer<QMessageBox> guard(box);
            if (QWidget* window = view(*c.w))
                overTheWindow = window->frameGeometry().contains(box->frameGeometry().center());
            modal = box->windowModality() == Qt::ApplicationModal;
            // The window is unloaded while the box is still open.
            c.w->unload();
            settle();
            // The box must still exist and be visible after the unload has been fully delivered.
            openAfterUnload = guard && guard->isVisible();
            // The answer closes the box, which lets the waiting call return.
            if (guard)
                guard->button(question ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
        if (question)
            EXPECT_TRUE(toolkit().askYesNo("保存修改吗？", "科目预算"));
        else
            toolkit().showMessage("币别 9 不存在", "提示");
        settle();
        EXPECT_TRUE(overTheWindow);
        EXPECT_TRUE(modal);
        EXPECT_TRUE(openAfterUnload);
        // The window stays unloaded after the box has closed.
        EXPECT_FALSE(c.w->isLoaded());
        EXPECT_EQ(view(*c.w), nullptr);
    }
}

// Qt's own texts follow the session language: the buttons of a question in
// Chinese read 是 and 否, and English comes back with an English session. A
// message's details stay apart from its text, behind Qt's details button.
TEST_F(QtBinding, MessageBoxesSpeakTheSessionLanguageAndKeepDetailsApart)
{
    struct Case {
        bool chinese;
        const char* yes;
    };
    for (const Case c : {Case{true, "是"}, Case{false, "Yes"}}) {
        SCOPED_TRACE(c.yes);
        // useLanguage must succeed for both languages, or the check of the button text would mean
        // nothing.
        ASSERT_TRUE(tk.useLanguage(c.chinese)) << "Qt's Chinese translation is installed (qt6-translations-l10n)";
        QString yesText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The accelerator mark is removed, and only the start of the text is compared.
            yesText = box->button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
            box->button(QMessageBox::Yes)->click();
        });
        EXPECT_TRUE(toolkit().askYesNo("保存修改吗？", "科目预算"));
        EXPECT_TRUE(yesText.startsWith(QString::fromUtf8(c.yes))) << yesText.toStdString();
    }

    QString text;
    QString details;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        // detailedText holds the details, kept out of the main text.
        details = box->detailedText();
        box->button(QMessageBox::Ok)->click();
    });
    // The arguments are the text, the details, then the title.
    toolkit().showDetailedMessage("You may not change budgets.", "Error 5: refused\nSource: Security", "Notice");
    EXPECT_EQ(text.toStdString(), "You may not change budgets.");
    EXPECT_EQ(details.toStdString(), "Error 5: refused\nSource: Security");
}

TEST_F(QtBinding, TheHourglassIsQtsOverrideCursor)
{
    setMousePointer(MousePointer::Hourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The hourglass is set as the application's override cursor, with the wait shape.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setMousePointer(MousePointer::Default);
    // Default leaves no override cursor at all.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtBinding, ChineseTextsGetAFontWithChineseCharacters)
{
    ASSERT_FALSE(qt::chineseFamily().isEmpty()) << "no font with Chinese characters is installed";
    const Controls c = makeControls();
    // The label asks for a bold font and the grid for a family from another script; both end up on
    // the Chinese family.
    c.label->setFont(FontInfo{"宋体", 9, true, false, false, 134});
    c.grid->setFont(FontInfo{"MS Sans Serif", 9, false, false, false, 0});
    c.w->show();
    settle();
    for (QWidget* w : {tk.widgetOf(*c.label), tk.widgetOf(*c.grid), tk.widgetOf(*c.txt)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Families that are not installed resolve to the Chinese font.
        EXPECT_EQ(QFontInfo(w->font()).family(), qt::chineseFamily());
        // The resolved font must contain the glyph for 预.
        EXPECT_TRUE(QFontMetrics(w->font()).inFontUcs4(U'预'));
    }
    EXPECT_TRUE(widget<QLabel>(*c.label)->font().bold());
    // Measures are the real font's: a Chinese caption sized to its text.
    c.label->setAutoSize(true);
    // With auto size on, a new caption resizes the label to its text.
    c.label->setCaption("科目预算");
    settle();
    const QFontMetrics metrics(widget<QLabel>(*c.label)->font());
    // The width must be within 2 pixels of the text's advance in the label's own font.
    EXPECT_NEAR(widget<QLabel>(*c.label)->width(), metrics.horizontalAdvance(QStringLiteral("科目预算")), 2);
    c.w->unload();
}

// A file to save asked for through Qt's dialog: a name typed with the kind
// chosen gets that kind's extension; Esc cancels and answers no path.
TEST_F(QtBinding, AFileToSaveTakesTheKindChosenAndEscCancels)
{
    testsupport::TempDir dir("file-chooser");
    // Save mode, a title, two filters, and an initial path whose folder the dialog must open in.
    const FileRequest request{FileMode::Save, "导出", {"CSV (*.csv)", "Excel (*.xlsx)"}, (dir / "6602.03.csv").string()};
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // Lets the dialog finish opening before its children are searched.
        settle();
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导出"));
        EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(dir.path().string()));
        auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(kinds, nullptr);
        // Chooses the second kind, whose extension the typed name must get.
        kinds->setCurrentIndex(1);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The typed name, given without an extension, replaces the initial one.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("budget"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const FileChoice chosen = toolkit().chooseFile(request);
    ASSERT_TRUE(seen);
    EXPECT_EQ(chosen.path, (dir / "budget.xlsx").string());
    // The filter is reported by its index, counted from 0.
    EXPECT_EQ(chosen.filter, 1);

    QTimer::singleShot(0, [&] {
        settle();
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Escape closes the dialog, and the answer reports a cancelled choice.
    EXPECT_TRUE(toolkit().chooseFile(request).cancelled());
}

}  // namespace
}  // namespace forms::test
