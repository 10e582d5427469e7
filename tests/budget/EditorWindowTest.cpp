// The editor in real Qt widgets, offscreen: a person's clicks and keys reach
// the editor through the Qt binding and end as the headless actions do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "automation/Object.h"
#include "budget/BudgetSet.h"
#include "budget/FrmBudget.h"
#include "forms/qt/QtToolkit.h"
#include "lang/LangText.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "services/SharedProperties.h"
#include "session/HostObjects.h"
#include "store/DemoLedger.h"
#include "store/Ledger.h"

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = std::filesystem::temp_directory_path() /
                 ("budget-editor-window-" + std::to_string(::getpid()) + ".sqlite");
        std::filesystem::remove(m_file);
        auto ledger = store::openLedger(m_file.string(), store::OpenMode::Create);
        store::buildDemoLedger(*ledger);
        host::setLedger(std::shared_ptr<store::Ledger>(std::move(ledger)));
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        host::registerHostServices();
        host::SharedProperties::instance().set(::getpid(), "PropsString", "UserName=manager;Language=CHS");
    }
    void TearDown() override
    {
        budget::ReleaseLangObjects();
        budget::ReleaseHostObjects();
        host::SharedProperties::instance().removeProcess(::getpid());
        host::setLedger(nullptr);
        std::filesystem::remove(m_file);
    }

    // LoadBudget with the person's actions run once the editor is on screen.
    void open(const char* account, std::function<void(budget::FrmBudget&)> person)
    {
        QTimer::singleShot(0, [person] {
            settle();
            auto editor = budget::frmBudget();
            ASSERT_NE(editor, nullptr);
            person(*editor);
            if (editor->isLoaded()) {
                editor->vaSp1->cancelEdit();
                editor->BudgetChanged = false;
                editor->unload();
            }
        });
        automation::call(automation::Variant(std::make_shared<budget::BudgetSet>()), "LoadBudget", account);
    }

    template <class W>
    W* widget(const forms::Control& c) const
    {
        return dynamic_cast<W*>(tk.widgetOf(c));
    }

    // A person clicks the cell and types text into it, without confirming.
    void typeInto(budget::FrmBudget& e, int col, int row, const char* text)
    {
        auto* table = widget<QTableView>(*e.vaSp1);
        ASSERT_NE(table, nullptr);
        const QModelIndex cell = table->model()->index(row - 1, col - 1);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QWidget* window = tk.widgetOf(e);
        for (const char* p = text; *p; ++p)
            QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, *p);
    }

    store::Figures figures(const char* account, int currency)
    {
        auto& ledger = *host::ledger();
        return ledger.figures(ledger.accountByNumber(account)->id, currency);
    }

    forms::qt::QtToolkit tk;
    forms::ScopedToolkit use{tk};
    std::filesystem::path m_file;
};

TEST_F(EditorWindow, AFigureTypedAndSavedWithOneClickIsStoredWithItsLocalAmount)
{
    open("1002.02", [&](budget::FrmBudget& e) {  // US dollars, "*" 7.1
        typeInto(e, 35, 3, "1");  // an earlier edit, confirmed, enables the save
        QTest::keyClick(tk.widgetOf(e)->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(e.BtnSave->enabled());
        typeInto(e, 33, 3, "100");
        ASSERT_TRUE(e.vaSp1->isEditing());
        auto* save = widget<QPushButton>(*e.BtnSave);
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        EXPECT_FALSE(e.BudgetChanged);
        EXPECT_EQ(e.vaSp1->number(34, 3), 710.0);
    });
    const auto f = figures("1002.02", 2);
    EXPECT_EQ(f.at(17, 3).original, 10000);
    EXPECT_EQ(f.at(17, 3).local, 71000);
}

TEST_F(EditorWindow, ARefusedEntryIsNamedInTheStatusLine)
{
    open("1001", [&](budget::FrmBudget& e) {
        ASSERT_TRUE(e.vaSp1->setValue(29, 2, 125.0));
        typeInto(e, 29, 2, "abc");
        QWidget* window = tk.widgetOf(e);
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        settle();
        EXPECT_EQ(e.vaSp1->number(29, 2), 125.0);
        auto* status = widget<QLabel>(*e.LBMsg);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text().toStdString(), "第2期“本年最高预算余额”：“abc”不是有效的金额，单元格保留原值。");
    });
}


}  // namespace
