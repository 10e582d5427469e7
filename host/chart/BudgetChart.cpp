/*
 * Registers the automation class that shows the host's one chart window, which lives in a
 * function-local QPointer shared by both methods and by chartWindow and closeChartWindow.
 * ShowChart creates the window on first use, parented to the active modal window if there is one,
 * and brings it to the front; FollowChart only refreshes a window that exists and is visible.
 * Because the QPointer turns null once the window is destroyed, a later ShowChart builds a new
 * one.
 */
#include "chart/BudgetChart.h"

#include <QApplication>
#include <QPointer>

#include "automation/ClassRegistry.h"
#include "chart/ChartWindow.h"
#include "services/BudgetRecords.h"
#include "services/HostContext.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

QPointer<ChartWindow>& window()
{
    static QPointer<ChartWindow> w;
    return w;
}

std::string languageOf(std::string_view props)
{
    // The language entry of props, or else the session's language when props has none.
    return sessionEntry(props, budget::service::share_props::kLanguage).value_or(sessionLanguage());
}

}  // namespace

ChartWindow* chartWindow()
{
    return window().data();
}

void closeChartWindow()
{
    // Deleting through the QPointer also nulls it; when no window exists this deletes nothing.
    delete window().data();
}

void BudgetChart::describe(automation::Members<BudgetChart>& m)
{
    namespace budget_chart = budget::service::budget_chart;
    using automation::Args;
    using automation::Variant;

    // Takes exactly three arguments: props at 0, the key record at 1 and the year at 2.
    m.method(budget_chart::kShowChart, 3, 3, [](BudgetChart&, const Args& a) {
        const store::KeyRecord key = keyRecordOf(a[1], false, className);
        // A modal window (the editor) takes the input of every window but
        // its own: the chart belongs to it, so that a person can use both.
        QWidget* modal = QApplication::activeModalWidget();
        if (!window())
            window() = new ChartWindow(modal);
        else if (modal && window()->parentWidget() != modal)
            window()->setParent(modal, Qt::Window);
        window()->showFigures(key, a.int32(2), languageOf(a.string(0)));
        return Variant(true);
    });

    m.method(budget_chart::kFollowChart, 3, 3, [](BudgetChart&, const Args& a) {
        const store::KeyRecord key = keyRecordOf(a[1], false, className);
        if (!window() || !window()->isVisible())
            return Variant(false);
        // The trailing false leaves the window where it is instead of showing and raising it.
        window()->showFigures(key, a.int32(2), languageOf(a.string(0)), false);
        return Variant(true);
    });
}

void registerBudgetChart()
{
    automation::ClassRegistry::instance().registerClass(std::string(BudgetChart::className),
                                                        [] { return std::make_shared<BudgetChart>(); });
}

}  // namespace host
