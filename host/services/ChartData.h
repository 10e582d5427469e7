#pragma once

// What the budget-against-actual chart shows, computed from the ledger's
// figures without any window, so that the picture and the numbers behind it
// are the same wherever the chart is drawn.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/BudgetRecord.h"
#include "store/Types.h"

namespace store {
class Ledger;
}

namespace host {

class ClientTexts;

// The measure the chart compares: the balance at the end of each period, or
// the debit or credit amount of the period.
enum class ChartMeasure { Balance = 0, Debit = 1, Credit = 2 };
inline constexpr int kChartMeasureCount = 3;

// The measure named "balance", "debit" or "credit" (any case).
std::optional<ChartMeasure> chartMeasureNamed(std::string_view name);

// One period of the chart, in units of the currency shown (local currency
// for the comprehensive view). A limit of 0 is no limit: 0 is how a figure
// is deleted.
struct ChartPeriod {
    int period = 0;
    double actual = 0;
    double lastYear = 0;
    double highest = 0;
    double lowest = 0;
    bool aboveHighest = false;  // a highest limit is set and actual exceeds it
    bool belowLowest = false;   // a lowest limit is set and actual falls short of it
    bool breaks() const { return aboveHighest || belowLowest; }
};

struct ChartData {
    int year = 0;
    ChartMeasure measure = ChartMeasure::Balance;
    // Whether the measure has a lowest limit at all (only the balance has).
    bool hasLowest = false;
    std::vector<ChartPeriod> periods;

    // The periods that break a limit, in order.
    std::vector<int> breakingPeriods() const;
};

// The chart of one measure from the 22 measures of the year: this year's
// actual against its highest and lowest limits and last year's actual.
ChartData chartData(const store::Figures& figures, ChartMeasure measure);

// The name of a measure in the chart's texts.
std::string measureName(ChartMeasure measure, const ClientTexts& texts);

// The subject of a chart: account number and full name, currency (or the
// comprehensive local-currency view for currency 0), the items of the
// combination in the account's class order, and the year; one line, parts
// joined by " - ". Unknown account, currency or item: StoreError NotFound.
std::string chartSubject(store::Ledger& ledger, const store::KeyRecord& key, int year, const ClientTexts& texts);

}  // namespace host
