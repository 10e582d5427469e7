#pragma once

namespace forms::qt {
class QtToolkit;
}

namespace report {
class ReportWindow;
}

namespace host {

class AccountList;
class Client;

// Gives the account list its report tool: the button and F9 open the
// whole-ledger report window (one per list, brought to the front when open),
// a window of its own that belongs to the list so that it takes input beside
// it. From the report, a double click opens the budget editor (the list's
// budget column and the report are read again when it closes) and F11 the
// chart of the row.
void installReportTool(AccountList& list, Client& client, forms::qt::QtToolkit& tk);

// The report window the list opened; null before the first opening.
report::ReportWindow* reportWindowOf(const AccountList& list);

}  // namespace host
