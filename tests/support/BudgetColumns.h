#pragma once

// The budget grid's columns that the editor's tests use, by the measure
// each one shows: the original-currency column and its local twin, from the
// editor's column map.

#include "budget/ColumnMap.h"

namespace col {

struct Pair {
    int original;
    int local;
};

constexpr Pair ofMeasure(int measure)
{
    return {budget::originalColumn(measure), budget::localColumn(measure)};
}

// Reference figures.
inline constexpr Pair LastYearBalance = ofMeasure(1);
inline constexpr Pair LastYearHighestBalance = ofMeasure(2);
inline constexpr Pair LastYearLowestBalance = ofMeasure(3);

// Budget limits, from budget::FirstBudgetColumn on.
inline constexpr Pair HighestBalance = ofMeasure(budget::FirstBudgetMeasure);
inline constexpr Pair LowestBalance = ofMeasure(16);
inline constexpr Pair HighestDebit = ofMeasure(17);
inline constexpr Pair HighestCredit = ofMeasure(18);
inline constexpr Pair HighestSingleDebit = ofMeasure(19);
inline constexpr Pair LowestSingleDebit = ofMeasure(20);
inline constexpr Pair HighestSingleCredit = ofMeasure(21);
inline constexpr Pair LowestSingleCredit = ofMeasure(22);

static_assert(HighestBalance.original == budget::FirstBudgetColumn);
static_assert(LowestSingleCredit.local == budget::LastBudgetColumn);

}  // namespace col
