// The client's windows on real Qt widgets, offscreen, as a person meets them:
// the account tree folds and filters, Enter opens the editor of the account
// found, F11 there opens the chart; every control of the three windows has a
// name that a screen reader can say.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AccountList.h"
#include "app/Client.h"
#include "ClientFixture.h"
#include "automation/ClassRegistry.h"
#include "chart/BudgetChart.h"
#include "chart/ChartWindow.h"
#include "forms/qt/QtToolkit.h"
#include "support/AccessibleNames.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class HostWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        ASSERT_NO_FATAL_FAILURE(prepareClient(m_dir.path(), settings));
    }
    void TearDown() override
    {
        host::closeChartWindow();
        automation::ClassRegistry::instance().setRegistryPath({});
    }

    // Runs person once the window shown next is on screen.
    static void whenShown(std::function<void()> person)
    {
        QTimer::singleShot(0, [person] {
            settle();
            person();
        });
    }

    testsupport::TempDir m_dir{"host-windows"};
    host::Settings settings;
    forms::qt::QtToolkit tk;
    forms::ScopedToolkit use{tk};
};

TEST_F(HostWindows, TheTreeFoldsFiltersAndEnterOpensTheEditorWhereF11OpensTheChart)
{
    host::Client client(settings);
    host::registerBudgetChart();
    auto list = std::make_shared<host::AccountList>(client);
    std::vector<std::string> editorUnnamed{"not opened"};
    std::string editorCaption;
    std::string chartSubject;
    whenShown([&] {
        QWidget* window = tk.widgetOf(*list);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(testsupport::unnamedWidgets(*window), std::vector<std::string>{});
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
        auto* tree = dynamic_cast<QTreeWidget*>(tk.widgetOf(*list->lvAccounts));
        ASSERT_NE(tree, nullptr);

        // 1002 holds its three bank accounts as children in the widget too.
        const int bank = list->lvAccounts->findKey("A1002");
        QTreeWidgetItem* bankItem = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QStringLiteral("1002"))
                bankItem = tree->topLevelItem(i);
        ASSERT_NE(bankItem, nullptr);
        EXPECT_EQ(bankItem->childCount(), 3);
        EXPECT_EQ(bankItem->child(1)->text(0), QStringLiteral("1002.02"));

        // A click on the fold mark folds the summary account.
        tree->scrollToItem(bankItem);
        const QRect cell = tree->visualItemRect(bankItem);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() - 8, cell.center().y()));
        EXPECT_FALSE(list->lvAccounts->item(bank).expanded);
        EXPECT_FALSE(bankItem->isExpanded());

        // Typing into the filter box keeps 1002.02 and unfolds 1002 for it.
        auto* filter = dynamic_cast<QLineEdit*>(tk.widgetOf(*list->txtFilter));
        ASSERT_NE(filter, nullptr);
        QTest::mouseClick(filter, Qt::LeftButton);
        QTest::keyClicks(window->focusWidget(), QStringLiteral("1002.02"));
        EXPECT_EQ(list->txtFilter->text(), "1002.02");
        EXPECT_TRUE(bankItem->isExpanded());
        EXPECT_FALSE(bankItem->isHidden());
        EXPECT_FALSE(bankItem->child(1)->isHidden());
        EXPECT_TRUE(bankItem->child(0)->isHidden());
        EXPECT_TRUE(bankItem->child(2)->isHidden());
        EXPECT_TRUE(tree->topLevelItem(0)->isHidden()) << "1001";
        EXPECT_EQ(list->selectedAccount(), "1002") << "the selection moved to the first line kept";

        // A click on the account found, then Enter.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(bankItem->child(1)).center());
        EXPECT_EQ(list->selectedAccount(), "1002.02");

        whenShown([&] {
            forms::Window* editor = forms::activeWindow();
            ASSERT_NE(editor, nullptr);
            editorCaption = editor->caption();
            QWidget* editorWidget = tk.widgetOf(*editor);
            ASSERT_NE(editorWidget, nullptr);
            editorUnnamed = testsupport::unnamedWidgets(*editorWidget);
            // A screen reader finds a window by its title, not an unnamed area.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(editorWidget);
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(a->role() == QAccessible::Window || a->role() == QAccessible::Dialog) << a->role();
            EXPECT_EQ(a->text(QAccessible::Name).toStdString(), editorCaption);
            QTest::keyClick(editorWidget->focusWidget() ? editorWidget->focusWidget() : editorWidget, Qt::Key_F11);
            settle();
            if (host::ChartWindow* chart = host::chartWindow()) {
                chartSubject = chart->subject();
                EXPECT_EQ(testsupport::unnamedWidgets(*chart), std::vector<std::string>{});
                chart->close();
            }
            editor->unload();
        });
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        list->unload();
    });
    list->showModal();
    EXPECT_EQ(editorCaption, "Account budget : 银行存款_中国银行美元户 - 1002.02 - 2025");
    EXPECT_EQ(editorUnnamed, std::vector<std::string>{});
    EXPECT_EQ(chartSubject.rfind("1002.02 ", 0), 0u) << chartSubject;
}

}  // namespace
