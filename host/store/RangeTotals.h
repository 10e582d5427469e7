#pragma once

#include "store/Types.h"

#include <optional>
#include <vector>

namespace store {

// The sums of a range of periods of one year, for every account at once: the
// whole-ledger report reads them.
struct RangeQuery {
    int year = 0;         // 0: the ledger's current year
    int firstPeriod = 1;  // 1 .. lastPeriod
    int lastPeriod = 0;   // firstPeriod .. period count; 0: the last period of the year
    // kAllCurrencies: every currency, in local amounts; else that currency only,
    // in its own amounts.
    int currencyId = kAllCurrencies;
    // Also one entry per item combination of each account with item classes.
    bool byCombination = false;
};

// The figures of one account (added up over it and every account below it) or
// of one item combination of an account, for the range asked for and the same
// range of the year before. A balance is debits minus credits, from the
// ledger's first posting on; the movements count the range's periods only.
struct RangeTotals {
    int accountId = 0;
    bool combination = false;  // false: the account as a whole
    Combination items;         // of a combination entry, in the account's class order

    Cents balance = 0;  // at the end of the range's last period
    Cents debit = 0;    // over the range
    Cents credit = 0;
    Cents lastYearBalance = 0;
    Cents lastYearDebit = 0;
    Cents lastYearCredit = 0;
    // The part of balance, debit and credit that lies in currencies and
    // combinations without a stored budget of the year (in any period): no
    // limit counts it. The limits are compared with the rest, the actual of
    // the currencies and combinations whose budgets made them.
    Cents unbudgetedBalance = 0;
    Cents unbudgetedDebit = 0;
    Cents unbudgetedCredit = 0;

    // The stored limits that apply to the range: the highest and lowest
    // balance of its last period, and the highest debit and credit of each
    // of its periods added up. 0 where nothing is stored.
    Cents highestBalance = 0;
    Cents lowestBalance = 0;
    Cents highestDebit = 0;
    Cents highestCredit = 0;
    // Whether the year holds a stored budget here, in any period.
    bool hasBudget = false;
};

// The postings behind a figure of the report: those of an account and every
// account below it, in a range of periods of one year.
struct PostingQuery {
    int accountId = 0;
    int year = 0;  // 0: the ledger's current year
    int firstPeriod = 1;
    int lastPeriod = 0;  // 0: the last period of the year
    int currencyId = kAllCurrencies;
    // Only the postings of exactly this item combination; none: every one.
    std::optional<std::vector<ItemPair>> combination;
    std::optional<Side> side;  // only debits or only credits
    std::size_t limit = 10000;  // at most this many, the first written
};

}  // namespace store
