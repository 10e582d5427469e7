#pragma once

// The editor's number rules: how figures arrive from the budget service, how
// a typed percentage is read, and how the compile scales an amount; and how
// a time the ledger keeps reads.

#include <optional>
#include <string>
#include <string_view>

#include "contract/Percent.h"

namespace budget {

// Reads the leading decimal number of a text as the figures arrive: blanks
// anywhere are skipped, "." is the decimal point, and a text that does not
// begin with a number gives 0.
double leadingNumber(std::string_view text);

// Reads a number typed in the user's number format (blanks around it,
// thousands separators, the locale's decimal point, an exponent); nothing
// when the text is no number.
std::optional<DecimalNumber> readTypedNumber(std::string_view text);

// A time the ledger keeps in UTC ("2025-03-04T05:06:07.089Z") as a person
// reads it: the local date and time to the minute. A text of another shape
// is shown as it came.
std::string localTimeOf(const std::string& utc);

}  // namespace budget
