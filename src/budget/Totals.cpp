// The totals line under the budget grid: for each column the year's sum of a
// debit or credit, the year end of a balance (the last period's), or the
// highest (or lowest) single-entry limit set in the periods, kept in step with
// every change of the cells.

#include <algorithm>
#include <cmath>

#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "lang/LangText.h"

namespace budget {

std::optional<double> totalOfColumn(TotalKind kind, const std::vector<std::optional<double>>& periods)
{
    if (periods.empty())
        return std::nullopt;
    // A limit of 0.00 is no limit.
    const auto isLimit = [](const std::optional<double>& v) { return v && *v != 0.0; };
    switch (kind) {
    case TotalKind::LastPeriod:
        return periods.back();
    case TotalKind::LastLimit:
        return isLimit(periods.back()) ? periods.back() : std::nullopt;
    case TotalKind::YearSum: {
        // In cents, so that the sum of figures of two decimals is exact.
        long long cents = 0;
        for (const auto& v : periods)
            cents += std::llround(v.value_or(0.0) * 100.0);
        return static_cast<double>(cents) / 100.0;
    }
    case TotalKind::Highest:
    case TotalKind::Lowest: {
        std::optional<double> best;
        for (const auto& v : periods)
            if (isLimit(v))
                best = !best ? *v : kind == TotalKind::Highest ? std::max(*best, *v) : std::min(*best, *v);
        return best;
    }
    }
    return std::nullopt;
}

void FrmBudget::showTotalsLine()
{
    vaSp1->setTotalsLine(true, GetLangText(TotalsLabel), forms::Color{255, 255, 240});
    fillTotals(-1);
}

void FrmBudget::fillTotals(int col)
{
    forms::Grid& g = *vaSp1;
    if (!g.hasTotals())
        return;
    const int first = col >= 1 ? col : 1;
    const int last = col >= 1 ? std::min(col, g.maxCols()) : g.maxCols();
    std::vector<std::optional<double>> periods;
    for (int c = first; c <= last; ++c) {
        periods.clear();
        for (int r = 1; r <= g.maxRows(); ++r)
            periods.push_back(g.number(c, r));
        const int measure = (c + 1) / 2;
        g.setTotal(c, measure >= 1 && measure <= MeasureCount ? totalOfColumn(totalKindOf(measure), periods)
                                                             : std::nullopt);
    }
}

void FrmBudget::gridChanged(const forms::Change& change)
{
    const forms::Grid& g = *vaSp1;
    switch (change.property) {
    case forms::Property::CellText:
        // The totals' own changes come as the row after the last.
        if (change.row > g.maxRows() || change.col == 0 || change.row == 0)
            return;
        fillTotals(change.row < 0 ? -1 : change.col);
        return;
    case forms::Property::Everything:
    case forms::Property::GridSize:
    case forms::Property::CellStyle:
        fillTotals(-1);
        return;
    default:
        return;
    }
}

}  // namespace budget
