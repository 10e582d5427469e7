/*
 * Reads and writes the text fields of budget rows and item-pair arguments. Each reader refuses
 * through invalid(), a StoreError of kind Invalid quoting an excerpt; readBudgetRow combines the
 * smaller readers field by field, and budgetRowFields writes a row back in the same order.
 */
#include "store/FileFields.h"

#include "store/BudgetRecord.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <charconv>

namespace store {

namespace {

[[noreturn]] void invalid(const std::string& message)
{
    throw StoreError(ErrorKind::Invalid, message);
}

// Drops only spaces and tabs; a line break or other whitespace stays.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<ItemText> readItemPairs(std::string_view text)
{
    std::vector<ItemText> pairs;
    while (!text.empty()) {
        // Without a ';' end is npos, substr takes the rest and text empties, ending the loop. "
        // 001 = C01 ;;002=D02" gives 001/C01 and 002/D02, the empty pair skipped.
        const std::size_t end = text.find(';');
        const std::string_view pair = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        const std::string_view itemClass = trimmed(pair.substr(0, eq));
        const std::string_view item = eq == std::string_view::npos ? std::string_view() : trimmed(pair.substr(eq + 1));
        // The first '=' splits, so the class holds none; a second '=' in the item, as in
        // "001=C01=X", is refused.
        if (eq == std::string_view::npos || itemClass.empty() || item.empty() || item.find('=') != item.npos)
            invalid("the item pair " + quotedExcerpt(pair) + " is not written class=item (e.g. 001=C01)");
        pairs.push_back({std::string(itemClass), std::string(item)});
    }
    return pairs;
}

std::string formatItemPairs(const std::vector<ItemText>& pairs)
{
    std::string text;
    for (const auto& p : pairs)
        text += (text.empty() ? "" : ";") + p.itemClass + "=" + p.item;
    return text;
}

int readBudgetYear(std::string_view text)
{
    // Four digits with a non-zero first one bound the value to 1000 to 9999; "2025" becomes 2*1000
    // + 0*100 + 2*10 + 5.
    const bool fourDigits = text.size() == 4 && text[0] >= '1' && text[0] <= '9' &&
                            text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!fourDigits)
        invalid("the year " + quotedExcerpt(text) + " is no year of the ledger: write the four digits of a year " +
                "from 1000 to 9999");
    return (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
}

int readWholeNumber(std::string_view text, std::string_view what)
{
    int value = 0;
    // from_chars takes a leading '-' but no '+'; a value outside int gives an error code, and the
    // end check refuses trailing text such as "12a".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        invalid(std::string(what) + " " + quotedExcerpt(text) + " is not a whole number");
    return value;
}

Cents readAmountField(std::string_view text, std::string_view what)
{
    const auto amount = readAmount(text);
    if (!amount.cents)
        invalid(std::string(what) + " " + quotedExcerpt(text) + " " + amount.problem + ": " +
                std::string(kAmountRule));
    return *amount.cents;
}

BudgetRow readBudgetRow(const std::vector<std::string>& fields)
{
    if (fields.size() != kBudgetRowFields)
        invalid("expected " + std::to_string(kBudgetRowFields) + " fields, found " + std::to_string(fields.size()));
    BudgetRow row;
    row.year = readBudgetYear(fields[0]);
    row.period = readWholeNumber(fields[1], "the period");
    row.account = fields[2];
    row.currency = fields[3];
    row.items = readItemPairs(fields[4]);
    // Each period field names its limit and whether it fills the original or local array; an empty
    // field stores 0.
    for (std::size_t i = 0; i < kPeriodFields.size(); ++i) {
        const PeriodField& f = kPeriodFields[i];
        const std::string& text = fields[5 + i];
        (f.original ? row.original : row.local)[f.limit] = text.empty() ? 0 : readAmountField(text, f.name);
    }
    return row;
}

std::vector<std::string> budgetRowFields(const BudgetRow& row)
{
    std::vector<std::string> fields{std::to_string(row.year), std::to_string(row.period), row.account, row.currency,
                                    formatItemPairs(row.items)};
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        fields.push_back(formatCents(row.original[k]));
        fields.push_back(formatCents(row.local[k]));
    }
    return fields;
}

}  // namespace store
