#pragma once

#include <array>
#include <string_view>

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
// The first column of the budget limits (measure 15).
inline constexpr int FirstBudgetColumn = 29;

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
inline constexpr double MaxFigure = 9999999999999.99;
inline constexpr double MinFigure = -9999999999999.99;

}  // namespace budget
