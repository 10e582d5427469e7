#pragma once

#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

class ChartWindow;

// "Teskel.BudgetChart": the host's budget-against-actual chart.
//
//   ShowChart(props, keyRecord, year)
//     Opens the chart window (or brings the open one to the front) for the
//     key record's "FAccountID", "FCurrencyID" and optional "Items", as
//     BudgetInfo's GetBudgetBalance reads them, in the session language of
//     props. year must be the ledger's current year. Answers true.
//   FollowChart(props, keyRecord, year)
//     While the chart window is open, shows the figures of another record in
//     it (the editor switched currency or item row) and answers true; answers
//     false and opens nothing when the window is closed.
//
// There is one chart window per host process; the service objects are only
// ways to reach it. The class exists only in a host that can show windows.
class BudgetChart final : public automation::Dispatch<BudgetChart> {
public:
    static constexpr std::string_view className = budget::service::kBudgetChart;
    static void describe(automation::Members<BudgetChart>& m);
};

// Registers "Teskel.BudgetChart" in the process's class registry.
void registerBudgetChart();

// The chart window of the process; null before the first ShowChart.
ChartWindow* chartWindow();
// Closes and destroys the chart window (before the QApplication ends).
void closeChartWindow();

}  // namespace host
