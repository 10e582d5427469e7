/*
 * Turns a request to spread a year's amount into period limits and saves them through the ledger
 * as one budget save. spreadBudget checks the periods, amount and currency, then reads the stored
 * limits and last year's actual figures. It derives one weight per period from the basis, hands
 * the weights to budget::spreadLimits, and builds a KeyRecord whose periods repeat every stored
 * limit except the one being spread. The helpers map a measure word to a Limit, pick the actual
 * measure that weighs a limit, convert an original amount to local currency and word a refusal.
 */
#include "store/BudgetSpread.h"

#include "store/Text.h"

#include <algorithm>
#include <cmath>

namespace store {

std::optional<Limit> limitByMeasure(std::string_view word)
{
    // The three words name the highest limits; any other word is matched against each limit's
    // local field name and that name with the original suffix, so both columns give the same
    // Limit.
    if (word == "balance")
        return Limit::Budget;
    if (word == "debit")
        return Limit::BudgetDebit;
    if (word == "credit")
        return Limit::BudgetCredit;
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        const std::string local(kLimitFieldNames[k]);
        if (word == local || word == local + std::string(budget::ledger::kOriginalSuffix))
            return static_cast<Limit>(k);
    }
    return std::nullopt;
}

int lastYearActualMeasure(Limit limit)
{
    // A value outside the listed limits falls through to the balance measure, 1.
    switch (limit) {
    case Limit::Budget:
    case Limit::MinBudget:
        return 1;
    case Limit::BudgetDebit:
    case Limit::SingMaxDebit:
    case Limit::SingMinDebit:
        return 5;
    case Limit::BudgetCredit:
    case Limit::SingMaxCredit:
    case Limit::SingMinCredit:
        return 6;
    }
    return 1;
}

std::optional<Cents> localAmount(const Currency& currency, Cents original)
{
    if (currency.id == kLocalCurrency)
        return original;
    // The rate divides when op is "/" and multiplies otherwise: 1000 cents at rate 1.5 by
    // multiplication gives 1500.
    const long double local = currency.op == "/" ? static_cast<long double>(original) / currency.rate
                                                 : static_cast<long double>(original) * currency.rate;
    // The negated comparison also refuses NaN, since every comparison with NaN is false.
    if (!(std::fabs(local) <= static_cast<long double>(kMaxFigure)))
        return std::nullopt;
    // llround rounds halves away from zero: 250.5 becomes 251 and -250.5 becomes -251.
    return static_cast<Cents>(std::llround(local));
}

std::string spreadRefusalText(budget::SpreadRefusal refusal, SpreadBasis basis)
{
    // None gives an empty text, as does any value past the listed refusals.
    switch (refusal) {
    case budget::SpreadRefusal::None:
        return {};
    case budget::SpreadRefusal::NoPeriods:
        return "there is no period to spread the amount over";
    case budget::SpreadRefusal::ZeroWeights:
        return basis == SpreadBasis::LastYearActual
                   ? "last year's actual figures of these periods are all zero, so there is no proportion to spread "
                     "the amount by; choose a profile or equal periods"
                   : "the profile gives these periods nothing, so there is no proportion to spread the amount by";
    case budget::SpreadRefusal::MixedSigns:
        return "last year's actual figures of these periods are partly positive and partly negative, so they give no "
               "proportion to spread the amount by; choose a profile or equal periods";
    case budget::SpreadRefusal::PastRange:
        return "the balance carried into the first period plus the amount lies past " + formatCents(kMaxFigure) +
               ", the largest limit";
    }
    return {};
}

SpreadOutcome spreadBudget(Ledger& ledger, std::string_view userName, const SpreadRequest& r)
{
    const Fiscal fiscal = ledger.fiscal();
    SpreadOutcome out;
    // Zero year and zero last period stand for the ledger's current year and its last period.
    out.year = r.year != 0 ? r.year : fiscal.currentYear;
    const int last = r.lastPeriod != 0 ? r.lastPeriod : fiscal.periodCount;
    // With 12 periods, first 3 and last 2 is refused, as is first 0 or last 13.
    if (r.firstPeriod < 1 || last > fiscal.periodCount || r.firstPeriod > last)
        throw StoreError(ErrorKind::Invalid, "the periods " + std::to_string(r.firstPeriod) + " to " +
                                                 std::to_string(last) + " lie outside the year's periods 1 to " +
                                                 std::to_string(fiscal.periodCount));
    if (!withinFigureRange(r.amount))
        throw StoreError(ErrorKind::Invalid, "the amount " + formatCents(r.amount) + " lies past " +
                                                 formatCents(kMaxFigure));
    const auto currency = ledger.currency(r.currencyId);
    // A currency the ledger knows is still refused when it is kAllCurrencies, since a budget needs
    // one real currency.
    if (!currency || r.currencyId == kAllCurrencies)
        throw StoreError(ErrorKind::NotFound, "there is no currency " + std::to_string(r.currencyId) +
                                                  " to keep a budget in");
    out.firstPeriod = r.firstPeriod;
    // Periods 3 to 12 give a count of 10; every vector below is indexed from firstPeriod.
    const auto count = static_cast<std::size_t>(last - r.firstPeriod + 1);

    // The limits as they stand, and last year's actual figures.
    const Figures figures = ledger.figuresOfYear(r.accountId, r.currencyId, r.items, out.year);
    // The limits are read as measures from 15 onward in Limit order, so the limit numbered 2 is
    // measure 17.
    const int target = 15 + static_cast<int>(r.limit);
    out.kind = budget::spreadKindOf(r.limit);
    // Only a running-sum limit starts from a carried balance, built from measures 4, 9 and 10 of
    // the first period.
    if (out.kind == budget::SpreadKind::RunningSum)
        out.carried =
            budget::carriedBalance(figures.at(4, r.firstPeriod).original, figures.at(9, r.firstPeriod).original,
                                   figures.at(10, r.firstPeriod).original);

    std::vector<long long> weights;
    // Clearing forces equal weights, so neither a profile nor last year's figures is looked up.
    switch (r.clear ? SpreadBasis::Equal : r.basis) {
    case SpreadBasis::Equal:
        weights.assign(count, 1);
        break;
    case SpreadBasis::Profile: {
        const auto profiles = ledger.profiles();
        const auto p = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const SpreadProfile& x) { return x.name == r.profile; });
        if (p == profiles.end())
            throw StoreError(ErrorKind::NotFound, "there is no profile named " + quotedExcerpt(r.profile));
        // The profile must reach the last period asked for; the message gives the year's period
        // count.
        if (static_cast<int>(p->shares.size()) < last)
            throw StoreError(ErrorKind::Invalid, "the profile " + quotedExcerpt(r.profile) + " has " +
                                                     std::to_string(p->shares.size()) + " periods; the year has " +
                                                     std::to_string(fiscal.periodCount));
        // First period 3 and last 5 take shares at indexes 2 to 4.
        weights.assign(p->shares.begin() + (r.firstPeriod - 1), p->shares.begin() + last);
        break;
    }
    case SpreadBasis::LastYearActual:
        for (int period = r.firstPeriod; period <= last; ++period)
            weights.push_back(figures.at(lastYearActualMeasure(r.limit), period).original);
        break;
    case SpreadBasis::LastYearBudget:
        throw StoreError(ErrorKind::Invalid, "a spread like last year's budget is made in the editor");
    }
    budget::SpreadLimits spread;
    if (r.clear) {
        // Clearing writes 0 to every period and lists all of them as zero periods.
        spread.limits.assign(count, 0);
        for (std::size_t i = 0; i < count; ++i)
            spread.zeroPeriods.push_back(r.firstPeriod + static_cast<int>(i));
    } else {
        spread = budget::spreadLimits(r.amount, weights, out.kind, out.carried, r.firstPeriod);
        // The spread converts to false on a refusal, whose reason spreadRefusalText words.
        if (!spread)
            throw StoreError(ErrorKind::Invalid, spreadRefusalText(spread.refusal, r.basis));
        if (spread.everyPeriodZero())
            throw StoreError(ErrorKind::Invalid,
                             "the spread would leave every period from " + std::to_string(r.firstPeriod) + " to " +
                                 std::to_string(last) +
                                 " at 0.00, which is no limit; nothing was written (to remove the limits, clear "
                                 "them)");
    }
    out.zeroPeriods = spread.zeroPeriods;

    KeyRecord record;
    record.FAccountID = r.accountId;
    record.FCurrencyID = r.currencyId;
    for (const auto& pair : r.items)
        record.Items.emplace_back(std::to_string(pair.classId), pair.itemId);
    for (std::size_t i = 0; i < count; ++i) {
        const int period = r.firstPeriod + static_cast<int>(i);
        const Cents limit = spread.limits[i];
        // The local twin can lie past the range even when the original does not, at a rate above
        // 1.
        const auto local = localAmount(*currency, limit);
        if (!local)
            throw StoreError(ErrorKind::Invalid, "the limit of period " + std::to_string(period) + ", " +
                                                     formatCents(limit) +
                                                     ", lies past the range of a figure in local currency");
        out.shares.push_back({limit, *local});
        PeriodRecord p;
        p.FPeriod = period;
        for (std::size_t k = 0; k < kLimitCount; ++k) {
            const Figure stored = figures.at(15 + static_cast<int>(k), period);
            // Only the target limit takes the spread; every other limit is written back from its
            // stored figures, so the save keeps it.
            const bool spreadHere = 15 + static_cast<int>(k) == target;
            p.original[k] = formatCents(spreadHere ? limit : stored.original);
            p.local[k] = formatCents(spreadHere ? *local : stored.local);
        }
        record.FBudgetFor.push_back(std::move(p));
    }

    std::vector<std::vector<int>> changed;
    BudgetSaveOptions options;
    options.checkOnly = r.checkOnly;
    // With onlyChanged the save fills changed with one list of periods per save; this call makes
    // one save, so only the first list matters.
    options.onlyChanged = true;
    options.changedPeriods = &changed;
    const auto revisions = ledger.saveBudgets(userName, {BudgetSave{out.year, record}}, options);
    if (!changed.empty())
        out.changedPeriods = changed.front();
    // An empty answer leaves revision at 0, as after a check only.
    if (!revisions.empty())
        out.revision = revisions.front();
    return out;
}

}  // namespace store
