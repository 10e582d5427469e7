/*
 * Ties one report window to each account list: a process-wide map from the list's address to a
 * QPointer finds the open window, so the tool raises it instead of making a second. The window
 * deletes itself on close, which turns its QPointer null, and the list's unload closes it and
 * drops the map entry.
 */
#include "app/ReportTool.h"

#include <QPointer>

#include <map>

#include "app/AccountList.h"
#include "app/Client.h"
#include "chart/ChartWindow.h"
#include "forms/qt/QtToolkit.h"
#include "report/qt/ReportWindow.h"
#include "services/ClientTexts.h"
#include "store/Ledger.h"

namespace host {

namespace {

std::map<const AccountList*, QPointer<report::ReportWindow>>& windows()
{
    static std::map<const AccountList*, QPointer<report::ReportWindow>> open;
    return open;
}

}  // namespace

report::ReportWindow* reportWindowOf(const AccountList& list)
{
    const auto it = windows().find(&list);
    // data() is null once the window has been deleted, so a closed window reads as none.
    return it == windows().end() ? nullptr : it->second.data();
}

void installReportTool(AccountList& list, Client& client, forms::qt::QtToolkit& tk)
{
    list.onUnload.connect([&list](bool&) {
        if (auto* w = reportWindowOf(list))
            w->close();
        // Erasing the entry keeps a later list at the same address from finding this one's window.
        windows().erase(&list);
    });
    list.setReportTool([&list, &client, &tk] {
        if (auto* open = reportWindowOf(list)) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
        // Shared so that the translator handed to the window keeps the texts alive after this call
        // returns.
        auto texts = std::make_shared<ClientTexts>(client.language(), "report");
        report::WindowActions actions;
        actions.openBudget = [&list, &client](int accountId) {
            const auto account = client.ledger().account(accountId);
            if (!account)
                return;
            client.openBudget(account->number);
            list.refreshBudgets();
        };
        // Both start empty: self is set once the window exists, chart on the first chart request,
        // with the report as its parent; a chart window that has been deleted reads null and is
        // made again.
        auto chart = std::make_shared<QPointer<ChartWindow>>();
        auto self = std::make_shared<QPointer<report::ReportWindow>>();
        actions.openChart = [&client, chart, self](int accountId, int currencyId, const store::Combination& items) {
            store::KeyRecord key;
            key.FAccountID = accountId;
            key.FCurrencyID = currencyId;
            for (const auto& item : items)
                key.Items.emplace_back(std::to_string(item.classId), item.itemId);
            if (!*chart)
                *chart = new ChartWindow(self->data());
            (*chart)->showFigures(key, client.ledger().fiscal().currentYear, client.language());
        };
        auto* window = new report::ReportWindow(
            client.ledger(), client.user(), [texts](std::string_view chinese) { return (*texts)(chinese); },
            std::move(actions), tk.widgetOf(list));
        *self = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        windows()[&list] = window;
        window->show();
    });
}

}  // namespace host
