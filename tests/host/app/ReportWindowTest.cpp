// The whole-ledger report window on real widgets, offscreen, as a person
// meets it: F9 in the account list opens it beside the list; the filters,
// the find box and the column sort work on the tree; a double click opens
// the budget editor and the report reads the ledger again when it closes;
// F11 opens the chart; the choices and column widths come back for the same
// user; every control has a name a screen reader can say; its files never
// overwrite the ledger's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ClientFixture.h"
#include "app/AccountList.h"
#include "app/Client.h"
#include "app/ReportTool.h"
#include "chart/ChartWindow.h"
#include "forms/qt/QtToolkit.h"
#include "report/qt/ReportWindow.h"
#include "store/Ledger.h"
#include "support/AccessibleNames.h"
#include "support/TempDir.h"

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Saves a picture of a window into the folder BUDGET_TEST_PICTURES names,
// for a person to look at; nothing without it.
void picture(QWidget& window, const char* name)
{
    if (const char* dir = std::getenv("BUDGET_TEST_PICTURES"); dir && *dir)
        window.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/") + QString::fromLatin1(name));
}

void whenShown(std::function<void()> person)
{
    QTimer::singleShot(0, [person] {
        settle();
        person();
    });
}

// Opens the report from the account list as a person does, with F9 or its
// button, and answers its window.
report::ReportWindow* openReportOf(host::AccountList& list)
{
    list.openReport();
    settle();
    return host::reportWindowOf(list);
}

class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(prepareClient(m_dir.path(), settings));
    }
    void TearDown() override { automation::ClassRegistry::instance().setRegistryPath({}); }

    // The tree line of an account (not an item row).
    static QTreeWidgetItem* lineOf(report::ReportWindow& w, const std::string& number)
    {
        for (std::size_t i = 0; i < w.report().rows.size(); ++i)
            if (w.report().rows[i].number == number && !w.report().rows[i].itemRow)
                return w.itemOfRow(static_cast<int>(i));
        return nullptr;
    }

    testsupport::TempDir m_dir{"report-window"};
    host::Settings settings;
    forms::qt::QtToolkit tk;
    forms::ScopedToolkit use{tk};
};

TEST_F(ReportWindowTest, OpensFromTheListFiltersSortsAndReadsAgainAfterTheEditor)
{
    host::Client client(settings);
    auto list = std::make_shared<host::AccountList>(client);
    host::installReportTool(*list, client, tk);
    std::string editorCaption;
    whenShown([&] {
        QWidget* listWidget = tk.widgetOf(*list);
        ASSERT_NE(listWidget, nullptr);
        QTest::keyClick(listWidget->focusWidget() ? listWidget->focusWidget() : listWidget, Qt::Key_F9);
        settle();
        report::ReportWindow* w = host::reportWindowOf(*list);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->windowModality(), Qt::NonModal);
        EXPECT_EQ(testsupport::unnamedWidgets(*w), std::vector<std::string>{});
        EXPECT_EQ(w->windowTitle().toStdString().rfind("Budget report - ", 0), 0u);
        QTreeWidget* tree = w->tree();
        EXPECT_EQ(tree->headerItem()->text(report::Highest), QStringLiteral("Highest limit"));

        // Periods 1 to 3: summary rows bold, broken figures red.
        w->toBox()->setValue(3);
        QTreeWidgetItem* admin = lineOf(*w, "6602");
        ASSERT_NE(admin, nullptr);
        EXPECT_TRUE(admin->font(report::Actual).bold());
        EXPECT_EQ(admin->childCount(), 3);
        int red = 0;
        for (std::size_t i = 0; i < w->report().rows.size(); ++i) {
            QTreeWidgetItem* line = w->itemOfRow(static_cast<int>(i));
            const bool isRed = line->foreground(report::Actual).color() == QColor(0xC0, 0, 0);
            EXPECT_EQ(isRed, w->report().rows[i].broken()) << w->report().rows[i].number;
            red += isRed;
        }
        EXPECT_GE(red, 1);

        // Over budget only: what stays breaks a limit or holds a line that does.
        QTest::mouseClick(w->overBox(), Qt::LeftButton, {}, QPoint(5, w->overBox()->height() / 2));
        EXPECT_TRUE(w->overBox()->isChecked());
        picture(*w, "report-over.png");
        const auto shown = w->shownRows();
        ASSERT_FALSE(shown.empty());
        EXPECT_LT(shown.size(), w->report().rows.size());
        for (int row : shown) {
            bool holdsBroken = w->report().rows[static_cast<std::size_t>(row)].broken();
            for (int other : shown)
                for (int p = w->report().rows[static_cast<std::size_t>(other)].parent; p >= 0;
                     p = w->report().rows[static_cast<std::size_t>(p)].parent)
                    holdsBroken |= p == row && w->report().rows[static_cast<std::size_t>(other)].broken();
            EXPECT_TRUE(holdsBroken) << w->report().rows[static_cast<std::size_t>(row)].number;
        }
        QTest::mouseClick(w->overBox(), Qt::LeftButton, {}, QPoint(5, w->overBox()->height() / 2));

        // The find box of the account list: the start of a number.
        QTest::keyClicks(w->findBox(), QStringLiteral("6602.0"));
        EXPECT_TRUE(lineOf(*w, "1001")->isHidden());
        EXPECT_FALSE(lineOf(*w, "6602.03")->isHidden());
        EXPECT_FALSE(lineOf(*w, "6602")->isHidden()) << "the summary account above stays";
        w->findBox()->clear();

        // A click on a heading sorts the top lines by that figure.
        tree->header()->setSortIndicatorShown(true);
        QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, {},
                          QPoint(tree->header()->sectionViewportPosition(report::Actual) + 10,
                                 tree->header()->height() / 2));
        std::vector<double> actual;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            actual.push_back(tree->topLevelItem(i)->data(report::Actual, Qt::UserRole + 1).toDouble());
        EXPECT_TRUE(std::is_sorted(actual.begin(), actual.end()) ||
                    std::is_sorted(actual.rbegin(), actual.rend()));

        // F11 on 6602.03: its chart.
        tree->setCurrentItem(lineOf(*w, "6602.03"));
        QTest::keyClick(tree, Qt::Key_F11);
        settle();
        auto charts = w->findChildren<host::ChartWindow*>();
        ASSERT_EQ(charts.size(), 1);
        EXPECT_EQ(charts[0]->subject().rfind("6602.03 ", 0), 0u) << charts[0]->subject();
        charts[0]->close();

        // F8 on 6602.03: the postings of periods 1 to 3 behind its balance.
        QTest::keyClick(tree, Qt::Key_F8);
        settle();
        QWidget* postings = w->postingsList();
        ASSERT_NE(postings, nullptr);
        EXPECT_TRUE(postings->isVisible());
        EXPECT_EQ(testsupport::unnamedWidgets(*postings), std::vector<std::string>{});
        auto* table = postings->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        int behind = 0;
        const int officeId = client.ledger().accountByNumber("6602.03")->id;
        for (const auto& p : client.ledger().postings())
            behind += p.accountId == officeId && p.year == 2025 && p.period >= 1 && p.period <= 3;
        EXPECT_GT(behind, 0);
        EXPECT_EQ(table->rowCount(), behind);
        picture(*postings, "report-postings.png");
        postings->close();

        // A double click opens the editor of 6602.03; another client saves a
        // budget for it meanwhile; the report shows it once the editor closes.
        QTreeWidgetItem* office = lineOf(*w, "6602.03");
        const store::Cents before = w->report().rows[static_cast<std::size_t>(w->rowOf(office))].highest;
        tree->scrollToItem(office);
        settle();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(office).center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(office).center());
        whenShown([&] {
            forms::Window* editor = forms::activeWindow();
            ASSERT_NE(editor, nullptr);
            ASSERT_NE(editor, list.get()) << "the editor did not open";
            editorCaption = editor->caption();
            auto other = store::openLedger(settings.db);
            other->write([&](store::Writer& writer) {
                store::StoredBudget b;
                b.year = 2025;
                b.period = 3;
                b.accountId = other->accountByNumber("6602.03")->id;
                b.original = b.local = {before + 1000000, 0, 0, 0, 0, 0, 0, 0};
                writer.putBudget(b);
            });
            editor->unload();
        });
        settle();
        const auto& after = w->report().rows[static_cast<std::size_t>(w->rowOf(lineOf(*w, "6602.03")))];
        EXPECT_EQ(after.highest, before + 1000000);
        EXPECT_EQ(lineOf(*w, "6602.03"), tree->currentItem()) << "the selection stays on the account";

        // Choices and widths come back for the same user.
        w->measureBox()->setCurrentIndex(1);
        tree->setColumnWidth(report::Name, 321);
        w->close();
        settle();
        EXPECT_EQ(host::reportWindowOf(*list), nullptr) << "closed and gone";
        list->openReport();
        settle();
        report::ReportWindow* again = host::reportWindowOf(*list);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->options().measure, report::Measure::Debit);
        EXPECT_EQ(again->options().lastPeriod, 3);
        EXPECT_EQ(again->tree()->columnWidth(report::Name), 321);
        list->unload();
    });
    list->showModal();
    EXPECT_EQ(editorCaption.rfind("Account budget : ", 0), 0u) << editorCaption;
    EXPECT_NE(editorCaption.find("6602.03"), std::string::npos) << editorCaption;
}

// The wages of the demo: the office's budget against the office's wages; the
// other departments' wages in the column of the unbudgeted actual, on the
// account's line and on theirs, and the columns wide enough for what they
// show.
TEST_F(ReportWindowTest, TheUnbudgetedActualStandsInAColumnOfItsOwn)
{
    host::Client client(settings);
    auto list = std::make_shared<host::AccountList>(client);
    host::installReportTool(*list, client, tk);
    whenShown([&] {
        report::ReportWindow* w = openReportOf(*list);
        ASSERT_NE(w, nullptr);
        w->toBox()->setValue(3);
        w->itemsBox()->setChecked(true);
        settle();
        QTreeWidget* tree = w->tree();
        EXPECT_EQ(tree->headerItem()->text(report::Unbudgeted), QStringLiteral("Unbudgeted actual"));
        QTreeWidgetItem* wages = lineOf(*w, "6602.01");
        ASSERT_NE(wages, nullptr);
        tree->scrollToItem(wages);
        const report::Row& row = w->report().rows[static_cast<std::size_t>(w->rowOf(wages))];
        EXPECT_FALSE(row.broken());
        EXPECT_EQ(wages->text(report::Share), QStringLiteral("91.40%"));
        EXPECT_NE(wages->foreground(report::Actual).color(), QColor(0xC0, 0, 0));
        EXPECT_EQ(wages->text(report::Unbudgeted).toStdString(), report::groupedAmount(row.unbudgeted));
        store::Cents departments = 0;
        ASSERT_EQ(wages->childCount(), 4);
        for (int i = 0; i < wages->childCount(); ++i) {
            QTreeWidgetItem* department = wages->child(i);
            const auto& itemRow = w->report().rows[static_cast<std::size_t>(w->rowOf(department))];
            const bool office = itemRow.items.at(0).number == "01";
            EXPECT_EQ(department->text(report::Unbudgeted).isEmpty(), office) << itemRow.itemsText();
            departments += itemRow.unbudgeted;
        }
        EXPECT_EQ(departments, row.unbudgeted);
        EXPECT_GT(row.unbudgeted, 0);

        // Every heading and figure of the new column and of the share fits.
        const QFontMetrics metrics(tree->font());
        for (const int column : {report::Unbudgeted, report::Share}) {
            int widest = tree->header()->sectionSizeHint(column);
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                widest = std::max(widest, metrics.horizontalAdvance((*it)->text(column)) + 12);
            EXPECT_GE(tree->columnWidth(column), widest) << tree->headerItem()->text(column).toStdString();
        }
        picture(*w, "report-unbudgeted.png");
        w->close();
        list->unload();
    });
    list->showModal();
}

// The postings behind a figure: the Items column as wide as its longest text
// even where that stands below the first thousand rows; Esc closes the window
// and so does its Close button.
TEST_F(ReportWindowTest, ThePostingsListShowsWholeItemsAndClosesWithEscOrItsButton)
{
    const std::string longName = "Shanghai Pudong Lujiazui Finance and Trade Zone Service Centre";
    {
        auto ledger = store::openLedger(settings.db);
        const int wages = ledger->accountByNumber("6602.01")->id;
        ledger->write([&](store::Writer& w) {
            const int office = ledger->itemByNumber(store::kClassDepartment, "01")->id;
            const int far = w.addItem({store::kClassDepartment, "09", longName, true, 0});
            store::Posting p;
            p.year = 2025;
            p.period = 1;
            p.accountId = wages;
            p.amount = p.localAmount = 100;
            p.items = {{store::kClassDepartment, office}};
            for (int i = 0; i < 1100; ++i)
                w.addPosting(p);
            p.period = 3;
            p.items = {{store::kClassDepartment, far}};
            w.addPosting(p);
        });
    }
    host::Client client(settings);
    auto list = std::make_shared<host::AccountList>(client);
    host::installReportTool(*list, client, tk);
    whenShown([&] {
        report::ReportWindow* w = openReportOf(*list);
        ASSERT_NE(w, nullptr);
        w->toBox()->setValue(3);
        settle();
        QTreeWidget* tree = w->tree();
        tree->setCurrentItem(lineOf(*w, "6602.01"));
        const auto open = [&] {
            QTest::keyClick(tree, Qt::Key_F8);
            settle();
            QWidget* postings = w->postingsList();
            EXPECT_TRUE(postings && postings->isVisible());
            return postings;
        };

        QWidget* postings = open();
        ASSERT_NE(postings, nullptr);
        auto* table = postings->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->rowCount(), 1100);
        const int items = table->columnCount() - 1;
        EXPECT_EQ(table->horizontalHeaderItem(items)->text(), QStringLiteral("Items"));
        const QFontMetrics metrics(table->font());
        int widest = 0;
        QString longest;
        for (int r = 0; r < table->rowCount(); ++r)
            if (const int width = metrics.horizontalAdvance(table->item(r, items)->text()); width > widest) {
                widest = width;
                longest = table->item(r, items)->text();
            }
        EXPECT_TRUE(longest.endsWith(QString::fromStdString(longName))) << longest.toStdString();
        // A cell keeps a margin either side of its text, as the style says.
        const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        EXPECT_GE(table->columnWidth(items), widest + margins) << "the Items column cuts " << longest.toStdString();
        picture(*postings, "report-postings-items.png");

        // Esc where a person is, in the table.
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Escape);
        settle();
        EXPECT_EQ(w->postingsList(), nullptr) << "Esc closes the postings";
        EXPECT_TRUE(w->isVisible()) << "and only them";

        postings = open();
        ASSERT_NE(postings, nullptr);
        EXPECT_EQ(testsupport::unnamedWidgets(*postings), std::vector<std::string>{});
        QPushButton* close = nullptr;
        for (auto* button : postings->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                close = button;
        ASSERT_NE(close, nullptr) << "a Close button";
        QTest::mouseClick(close, Qt::LeftButton);
        settle();
        EXPECT_EQ(w->postingsList(), nullptr) << "Close closes the postings";
        EXPECT_TRUE(w->isVisible());
        w->close();
        list->unload();
    });
    list->showModal();
}

// The state of each budget in its own column, several accounts chosen in the
// tree and submitted at once, and the accounts past their warning share
// marked where the broken limits are.
TEST_F(ReportWindowTest, SeveralAccountsAreSubmittedAtOnceAndEachShowsItsState)
{
    host::Client client(settings);
    const int wages = client.ledger().accountByNumber("6602.01")->id;
    const int office = client.ledger().accountByNumber("6602.03")->id;
    client.ledger().setBudgetControl("manager", office, 0, {std::nullopt, 80});
    auto list = std::make_shared<host::AccountList>(client);
    host::installReportTool(*list, client, tk);
    whenShown([&] {
        report::ReportWindow* w = openReportOf(*list);
        ASSERT_NE(w, nullptr);
        QTreeWidget* tree = w->tree();
        EXPECT_EQ(tree->headerItem()->text(report::State), QStringLiteral("State"));
        EXPECT_EQ(lineOf(*w, "6602.03")->text(report::State), QStringLiteral("draft"));
        EXPECT_EQ(lineOf(*w, "1001")->text(report::State), QString()) << "no budget this year";
        // A warning share of 80 %: over periods 1 to 3 the office account
        // uses 81.2 % of its highest balance, within it.
        w->toBox()->setValue(3);
        const auto& officeRow = w->report().rows[static_cast<std::size_t>(w->rowOf(lineOf(*w, "6602.03")))];
        EXPECT_FALSE(officeRow.broken());
        EXPECT_TRUE(officeRow.pastWarning);
        EXPECT_EQ(lineOf(*w, "6602.03")->text(report::Broken), QStringLiteral("warning"));
        EXPECT_EQ(lineOf(*w, "1122")->text(report::Broken), QStringLiteral("yes"));
        w->toBox()->setValue(12);
        EXPECT_EQ(lineOf(*w, "6602.03")->text(report::Broken), QStringLiteral("yes"))
            << "past the year's limit: broken rather than warned";
        ASSERT_NE(w->approvalButton(), nullptr);
        EXPECT_EQ(testsupport::unnamedWidgets(*w), std::vector<std::string>{});

        // Two lines chosen with Ctrl, as a person does.
        tree->scrollToItem(lineOf(*w, "6602.01"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(lineOf(*w, "6602.01")).center());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          tree->visualItemRect(lineOf(*w, "6602.03")).center());
        ASSERT_EQ(tree->selectedItems().size(), 2);
        const auto outcomes = w->moveSelected(store::ApprovalAction::Submit);
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_TRUE(outcomes[0].changed && outcomes[1].changed);
        EXPECT_EQ(lineOf(*w, "6602.01")->text(report::State), QStringLiteral("submitted"));
        EXPECT_EQ(lineOf(*w, "6602.03")->text(report::State), QStringLiteral("submitted"));
        EXPECT_EQ(lineOf(*w, "6602.02")->text(report::State), QStringLiteral("draft"));
        picture(*w, "report-states.png");

        // Submitted again: both are left, each with its reason.
        tree->clearSelection();
        lineOf(*w, "6602.01")->setSelected(true);
        lineOf(*w, "6602.03")->setSelected(true);
        const auto again = w->moveSelected(store::ApprovalAction::Submit);
        ASSERT_EQ(again.size(), 2u);
        EXPECT_FALSE(again[0].changed);
        EXPECT_NE(again[0].refusal.find("only a draft can be submitted"), std::string::npos);
        w->close();
        list->unload();
    });
    list->showModal();
    EXPECT_EQ(client.ledger().budgetControl(wages, 0).state, store::BudgetState::Submitted);
}

// Export… and printing to a file write as every file is written: one of the
// ledger's own files (the ledger under another name or a link, its log, its
// journal that is not there yet) is refused with a sentence naming it, and
// nothing is written; any other file is written whole.
TEST_F(ReportWindowTest, ExportAndPrintToAFileRefuseTheLedgersOwnFiles)
{
    namespace fs = std::filesystem;
    const auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    host::Client client(settings);
    report::ReportWindow w(client.ledger(), settings.user, [](std::string_view chinese) { return std::string(chinese); },
                           {});
    const fs::path dir = m_dir.path();
    const fs::path ledger = settings.db;
    fs::create_directory(dir / "sub");
    fs::create_hard_link(ledger, dir / "report.xlsx");
    ASSERT_TRUE(fs::exists(ledger.string() + "-wal")) << "the client keeps the ledger's log open";
    const std::string before = bytes(ledger);
    const auto refused = [&](const std::string& path, const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << path << " was written";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), path + " is the ledger's own file; name another file");
            EXPECT_EQ(w.messageLine()->text().toStdString(), e.what()) << "the message line says why";
        }
        EXPECT_EQ(bytes(ledger), before) << path;
    };
    for (const std::string& path : {(dir / "sub" / ".." / ledger.filename()).string(), ledger.string() + "-wal",
                                   (dir / "report.xlsx").string()})
        refused(path, [&] { w.exportTo(QString::fromStdString(path)); });
    const std::string journal = ledger.string() + "-journal";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(journal));
    refused(journal, [&] { w.printTo(printer); });
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(printer.outputFileName().toStdString(), journal) << "the printer keeps its file";

    // Other files are written, and no temporary file stays beside them.
    // The message line says what was written where.
    w.exportTo(QString::fromStdString((dir / "sub" / "r.csv").string()));
    EXPECT_EQ(w.messageLine()->text().toStdString(), "已导出到：" + (dir / "sub" / "r.csv").string());
    printer.setOutputFileName(QString::fromStdString((dir / "sub" / "r.pdf").string()));
    w.printTo(printer);
    EXPECT_EQ(w.messageLine()->text().toStdString(), "已打印到：" + (dir / "sub" / "r.pdf").string());
    // A folder that is not there is named, whatever the form.
    for (const char* name : {"r.csv", "r.xlsx", "r.pdf"}) {
        const fs::path missing = dir / "gone" / name;
        EXPECT_THROW(w.exportTo(QString::fromStdString(missing.string())), std::exception) << name;
        EXPECT_EQ(w.messageLine()->text().toStdString(),
                  "cannot write " + missing.string() + ": there is no folder " + (dir / "gone").string());
    }
    EXPECT_EQ(bytes(dir / "sub" / "r.csv").rfind("account,name,", 0), 0u);
    EXPECT_EQ(bytes(dir / "sub" / "r.pdf").rfind("%PDF", 0), 0u);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "sub"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"r.csv", "r.pdf"}));

    EXPECT_TRUE(client.ledger().checkBalances().differences.empty());
    EXPECT_EQ(store::openLedger(settings.db)->fiscal().currentYear, client.ledger().fiscal().currentYear);
}

}  // namespace
