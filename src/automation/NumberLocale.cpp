/*
 * Reads the decimal point and thousands separator of the environment's LC_NUMERIC locale once, on
 * first use, into one process-wide value that numberLocale returns and setNumberLocale replaces.
 */
#include "automation/NumberLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <utility>

namespace automation {

namespace {

NumberLocale fromEnvironment()
{
    NumberLocale result;
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return result;
    const char* decimal = nl_langinfo_l(RADIXCHAR, loc);
    const char* thousands = nl_langinfo_l(THOUSEP, loc);
    if (decimal && *decimal)
        result.decimal = decimal;
    // A missing separator, or one equal to the decimal point, keeps the default ","; with a ","
    // decimal point it becomes "." so the two never clash.
    if (thousands && *thousands && result.decimal != thousands)
        result.thousands = thousands;
    else if (result.decimal == ",")
        result.thousands = ".";
    freelocale(loc);
    return result;
}

NumberLocale& slot()
{
    static NumberLocale value = fromEnvironment();
    return value;
}

}  // namespace

const NumberLocale& numberLocale()
{
    return slot();
}

void setNumberLocale(NumberLocale locale)
{
    slot() = std::move(locale);
}

}  // namespace automation
