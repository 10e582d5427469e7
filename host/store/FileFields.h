#pragma once

#include "store/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace store {

// The fields of the ledger's files and of the commands' arguments as a person
// writes them, read before anything is looked up in a ledger. Every reader
// refuses with a StoreError (kind Invalid) that quotes at most the start of
// what it refuses (quotedExcerpt).

// One class=item pair as written: the item class (its number, or for an
// argument also its name) and the item number.
struct ItemText {
    std::string itemClass;
    std::string item;
    bool operator==(const ItemText&) const = default;
};

// "001=C01;002=D02": pairs separated by ";", class and item by "=". Blanks
// around "=" and ";" and at either end are dropped, and so is an empty pair
// ("001=C01;"); a pair without "=" or with an empty side is refused.
std::vector<ItemText> readItemPairs(std::string_view text);
// The pairs as readItemPairs reads them back.
std::string formatItemPairs(const std::vector<ItemText>& pairs);

// A year of a budget file: four digits, 1000 to 9999. "0", "0000" or "25"
// is no year of the ledger, never the current year.
int readBudgetYear(std::string_view text);

// A whole number such as a period: digits with a leading "-" for a negative
// one; no "+", blanks or decimals.
int readWholeNumber(std::string_view text, std::string_view what);

// An amount by readAmount's rule; what names the field in a refusal.
Cents readAmountField(std::string_view text, std::string_view what);

// One row of a budget file, as exportBudgets writes it: year, period,
// account, currency, items and the sixteen amounts (an empty amount is 0).
struct BudgetRow {
    int year = 0;
    int period = 0;
    std::string account;
    std::string currency;
    std::vector<ItemText> items;
    Limits original{};
    Limits local{};
    bool operator==(const BudgetRow&) const = default;
};
inline constexpr std::size_t kBudgetRowFields = 21;

// Reads the kBudgetRowFields fields of a row (blanks around them already
// dropped, as the import's reader drops them).
BudgetRow readBudgetRow(const std::vector<std::string>& fields);
// The fields of a row as exportBudgets writes them, before the CSV quoting.
std::vector<std::string> budgetRowFields(const BudgetRow& row);

}  // namespace store
