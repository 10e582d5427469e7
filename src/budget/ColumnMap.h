#pragma once

#include <array>
#include <string_view>

#include "contract/LedgerRules.h"

namespace budget {

// The 22 measures of the budget grid. Measure i (1-based) occupies column
// 2i - 1 (original currency) and column 2i (local currency).
struct Measure {
    std::string_view text;  // header text of the original-currency column
    bool budget;            // a budget limit the user enters (else a reference figure)
    int width;              // column width in the grid's units
};

inline constexpr int MeasureCount = 22;
inline constexpr int BudgetColumnCount = 2 * MeasureCount;
// The first column of the budget limits (measure 15); they run to the last column.
inline constexpr int FirstBudgetMeasure = 15;
inline constexpr int FirstBudgetColumn = 29;
inline constexpr int LastBudgetColumn = BudgetColumnCount;
// The first column of the limits that cannot be negative: the debit and
// credit of the period and the single entries (measures 17 to 22).
inline constexpr int FirstAmountLimitColumn = 33;

inline constexpr int originalColumn(int measure)
{
    return 2 * measure - 1;
}
inline constexpr int localColumn(int measure)
{
    return 2 * measure;
}
// An original-currency column of a budget limit; its local twin is the next column.
inline constexpr bool isBudgetOriginalColumn(int col)
{
    return col >= FirstBudgetColumn && col < LastBudgetColumn && col % 2 == 1;
}

// A highest limit and the lowest limit that must not exceed it, by their
// original-currency columns; each local twin is the column after.
struct LimitPair {
    int highest;
    int lowest;
};
inline constexpr LimitPair LimitPairs[] = {
    {29, 31},  // this year's highest and lowest balance
    {37, 39},  // highest and lowest single-entry debit
    {41, 43},  // highest and lowest single-entry credit
};

// The pair whose highest or lowest original-currency column col is;
// nothing for any other column.
inline constexpr const LimitPair* limitPairOf(int col)
{
    for (const LimitPair& p : LimitPairs)
        if (p.highest == col || p.lowest == col)
            return &p;
    return nullptr;
}

// The automatic compile: which reference figure fills which budget limit,
// by original-currency columns.
struct CompileLine {
    int source;
    int target;
};
inline constexpr CompileLine CompileFromLastYearActual[] = {
    {1, 29},   // last year's actual balance -> highest balance
    {9, 33},   // last year's actual debit -> highest debit of the period
    {11, 35},  // last year's actual credit -> highest credit of the period
};
inline constexpr CompileLine CompileFromLastYearBudget[] = {
    {3, 29}, {5, 31}, {13, 33}, {15, 35}, {21, 37}, {23, 39}, {25, 41}, {27, 43},
};

// What the totals line under the grid shows for a measure: the year's sum
// of a debit or credit of the period, the year end of a balance (the last
// period's actual balance; the last period's balance limit, none where it is
// 0.00), and the highest (or lowest) of the single-entry limits set (not
// 0.00) in the periods.
enum class TotalKind { YearSum, LastPeriod, LastLimit, Highest, Lowest };
inline constexpr TotalKind totalKindOf(int measure)
{
    switch (measure) {
    case 1: case 4:
        return TotalKind::LastPeriod;
    case 2: case 3: case 15: case 16:
        return TotalKind::LastLimit;
    case 11: case 13: case 19: case 21:
        return TotalKind::Highest;
    case 12: case 14: case 20: case 22:
        return TotalKind::Lowest;
    default:
        return TotalKind::YearSum;
    }
}

inline constexpr int NarrowWidth = 9;
inline constexpr int WideWidth = 12;

inline constexpr std::array<Measure, MeasureCount> Measures = {{
    {"上年实际余额", false, NarrowWidth},
    {"上年最高预算余额", false, NarrowWidth},
    {"上年最低预算余额", false, NarrowWidth},
    {"本年实际余额", false, NarrowWidth},
    {"上年本期实际借方发生额", false, WideWidth},
    {"上年本期实际贷方发生额", false, WideWidth},
    {"上年本期最高预算借方发生额", false, WideWidth},
    {"上年本期最高预算贷方发生额", false, WideWidth},
    {"本期实际借方发生额", false, WideWidth},
    {"本期实际贷方发生额", false, WideWidth},
    {"上年本期单笔最高预算借方发生额", false, WideWidth},
    {"上年本期单笔最低预算借方发生额", false, WideWidth},
    {"上年本期单笔最高预算贷方发生额", false, WideWidth},
    {"上年本期单笔最低预算贷方发生额", false, WideWidth},
    {"本年最高预算余额", true, NarrowWidth},
    {"本年最低预算余额", true, NarrowWidth},
    {"本期最高预算借方发生额", true, WideWidth},
    {"本期最高预算贷方发生额", true, WideWidth},
    {"本期单笔最高预算借方发生额", true, WideWidth},
    {"本期单笔最低预算借方发生额", true, WideWidth},
    {"本期单笔最高预算贷方发生额", true, WideWidth},
    {"本期单笔最低预算贷方发生额", true, WideWidth},
}};

// The range of every figure.
inline constexpr double MaxFigure = ledger::kMaxFigure / 100.0;
inline constexpr double MinFigure = -MaxFigure;

}  // namespace budget
