/*
 * Turns the ledger's yearly figures into chart data and builds the chart's texts. chartData picks
 * one row of a fixed table by the measure and copies four measures of store::Figures for every
 * period of the year, flagging each period whose actual breaks a limit that is set. measureName
 * and chartSubject look up display texts through ClientTexts, and chartSubject also reads the
 * account, currency and items from the ledger.
 */
#include "services/ChartData.h"

#include <algorithm>
#include <cctype>

#include "services/ClientTexts.h"
#include "store/Ledger.h"

namespace host {

// The name is lowered byte by byte, so "Debit" and "DEBIT" both match; any other name gives
// nothing.
std::optional<ChartMeasure> chartMeasureNamed(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "balance")
        return ChartMeasure::Balance;
    if (lower == "debit")
        return ChartMeasure::Debit;
    if (lower == "credit")
        return ChartMeasure::Credit;
    return std::nullopt;
}

std::vector<int> ChartData::breakingPeriods() const
{
    std::vector<int> out;
    for (const auto& p : periods)
        if (p.breaks())
            out.push_back(p.period);
    return out;
}

ChartData chartData(const store::Figures& figures, ChartMeasure measure)
{
    // The measures of store::Figures, numbered as the budget grid numbers
    // them; 0: the measure has no such limit.
    struct Source {
        int actual, lastYear, highest, lowest;
    };
    // Indexed by the measure's enum value. Each number is the measure passed to figures.at; for
    // the balance, actual is measure 4 and the highest limit is 15.
    static constexpr Source sources[kChartMeasureCount] = {
        {4, 1, 15, 16},  // balance at the end of the period
        {9, 5, 17, 0},   // debit of the period
        {10, 6, 18, 0},  // credit of the period
    };
    const Source& s = sources[static_cast<int>(measure)];
    ChartData data;
    data.year = figures.year;
    data.measure = measure;
    data.hasLowest = s.lowest != 0;
    // Measure 0 always gives 0.0, so debit and credit get lowest 0 and never set belowLowest.
    // Amounts are the original-currency cents as doubles.
    const auto value = [&](int m, int period) {
        return m == 0 ? 0.0 : store::centsToDouble(figures.at(m, period).original);
    };
    for (int j = 1; j <= figures.periodCount; ++j) {
        ChartPeriod p;
        p.period = j;
        p.actual = value(s.actual, j);
        p.lastYear = value(s.lastYear, j);
        p.highest = value(s.highest, j);
        p.lowest = value(s.lowest, j);
        // A limit of 0 never breaks: with highest 500 and actual 620 the period is above it, but
        // with highest 0 it is not.
        p.aboveHighest = p.highest != 0 && p.actual > p.highest;
        p.belowLowest = p.lowest != 0 && p.actual < p.lowest;
        data.periods.push_back(p);
    }
    return data;
}

// Balance, like any value outside the cases, gets the end-of-period balance name after the switch.
std::string measureName(ChartMeasure measure, const ClientTexts& texts)
{
    switch (measure) {
    case ChartMeasure::Debit:
        return texts("借方发生额");
    case ChartMeasure::Credit:
        return texts("贷方发生额");
    case ChartMeasure::Balance:
        break;
    }
    return texts("期末余额");
}

std::string chartSubject(store::Ledger& ledger, const store::KeyRecord& key, int year, const ClientTexts& texts)
{
    const auto account = ledger.account(key.FAccountID);
    if (!account)
        throw store::StoreError(store::ErrorKind::NotFound, "there is no account " + std::to_string(key.FAccountID));
    std::string subject = account->number + " " + account->fullName + " - ";
    // kAllCurrencies reads no currency from the ledger and shows the comprehensive local-currency
    // text instead.
    if (key.FCurrencyID == store::kAllCurrencies) {
        subject += texts("综合本位币");
    } else {
        const auto currency = ledger.currency(key.FCurrencyID);
        if (!currency)
            throw store::StoreError(store::ErrorKind::NotFound,
                                    "there is no currency " + std::to_string(key.FCurrencyID));
        subject += currency->name;
    }
    // The items in the account's class order, whatever order the record
    // gives them in.
    for (const int classId : account->itemClassIds)
        for (const auto& [classText, itemId] : key.Items) {
            // The class text must equal the plain decimal id, so text such as "07" never matches
            // class 7.
            if (classText != std::to_string(classId))
                continue;
            const auto item = ledger.item(itemId);
            if (!item)
                throw store::StoreError(store::ErrorKind::NotFound, "there is no item " + std::to_string(itemId));
            subject += " - " + item->number + " " + item->name;
        }
    return subject + " - " + std::to_string(year);
}

}  // namespace host
