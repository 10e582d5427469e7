#pragma once

#include <string>

namespace automation {

// The user's number format: decimal point and thousands separator of the
// LC_NUMERIC locale of the environment, read once. A locale that has no
// thousands separator (C, POSIX) counts as ",".
struct NumberLocale {
    std::string decimal = ".";
    std::string thousands = ",";
};

const NumberLocale& numberLocale();
// Replaces the format for the rest of the process (tests, a host that knows
// better than the environment).
void setNumberLocale(NumberLocale locale);

}  // namespace automation
