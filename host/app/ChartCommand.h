#pragma once

#include <iosfwd>

#include "app/Settings.h"

namespace host {

// budget-host chart ACCOUNT --png FILE: writes the budget-against-actual
// chart of the account's current year as a PNG picture, without a display.
// The currency is the account's own (--currency CODE another; an account kept
// in every currency shows the comprehensive local-currency view), the measure
// the balance (--measure debit or credit another). Needs a QApplication.
int runChart(const Settings& s, std::ostream& out, std::ostream& err);

}  // namespace host
