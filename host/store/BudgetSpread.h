#pragma once

#include "store/Ledger.h"

#include "contract/Spread.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// What a year's amount is spread in proportion to (contract/Spread.h); the
// command spreads equally, by a profile or like last year's actual figures.
using budget::SpreadBasis;

struct SpreadRequest {
    int accountId = 0;
    int currencyId = 0;  // a real currency: 1 local, 2 and above foreign
    std::vector<ItemPair> items;
    int year = 0;  // 0: the ledger's current year
    Limit limit = Limit::Budget;
    Cents amount = 0;  // the year's amount in the original currency
    SpreadBasis basis = SpreadBasis::Equal;
    std::string profile;  // the profile's name for SpreadBasis::Profile
    int firstPeriod = 1;
    int lastPeriod = 0;  // 0: the year's last period
    bool checkOnly = false;
    // Removes the limit over the periods: each gets 0.00, which is no limit
    // (amount and basis are not read). Without it a spread that would leave
    // every period at 0.00 is refused.
    bool clear = false;
};

struct SpreadOutcome {
    int year = 0;
    int firstPeriod = 0;
    budget::SpreadKind kind = budget::SpreadKind::Slices;
    // A balance limit (SpreadKind::RunningSum): the balance carried into
    // firstPeriod, in the original currency, that the limits start from.
    Cents carried = 0;
    std::vector<Figure> shares;      // the limit of each period of the range, original and local
    std::vector<int> zeroPeriods;    // the periods the spread leaves at 0.00, which is no limit
    std::vector<int> changedPeriods;  // the periods whose limits the spread changes
    std::int64_t revision = 0;        // the budget's revision after the save (0 when only checked)
};

// The limit a measure word names: "balance", "debit" or "credit" (the highest
// limits), or a limit's field name as export-budgets heads its columns
// ("FBudgetFor", "FMinBudget" ...; the original and the local field name the
// same limit, whose amount is given in the original currency).
std::optional<Limit> limitByMeasure(std::string_view word);

// Which of last year's actual measures (1: balance, 5: debit, 6: credit)
// weighs a spread of the limit like last year.
int lastYearActualMeasure(Limit limit);

// The local amount of an original one at the currency's rate, to the cent,
// halves away from zero (the local currency's amount is itself); nothing past
// the range of a figure.
std::optional<Cents> localAmount(const Currency& currency, Cents original);

// The sentence that says why a spread was refused.
std::string spreadRefusalText(budget::SpreadRefusal refusal, SpreadBasis basis);

// Spreads the amount over the periods of the request and saves the limit as
// the editor saves (Ledger::saveBudgets: the right budgets, every check, one
// revision, the history of the changed periods), keeping every other limit of
// the budget as stored; the local twin follows at the currency's rate. A
// balance limit is the balance carried into the first period (this year's
// actual figures, budget::carriedBalance) plus the shares up to each period;
// every other limit is its period's share (budget::spreadLimits). A spread
// that would leave every period at 0.00 (no limit) is refused unless the
// request clears the limits. A
// highest limit that would fall below its lowest, or a lowest above its
// highest, is refused by the save naming the period. A basis without
// proportion (last year's figures all zero) is refused with a sentence
// (StoreError Invalid), and so is an unknown profile (NotFound).
SpreadOutcome spreadBudget(Ledger& ledger, std::string_view userName, const SpreadRequest& request);

}  // namespace store
