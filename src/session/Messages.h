#pragma once

// The host's message helper, a global object of a host library: messages,
// yes/no questions and error reports, shown the host's way.

#include <string>

#include "automation/Error.h"
#include "automation/Variant.h"

namespace budget {

void ShowMessage(const std::string& text);
// True for yes.
bool AskYesNo(const std::string& text);
// Puts error into the current-error slot and reports it with an empty list of
// extra values. Never raises: a report that cannot be made is dropped.
void ReportError(const automation::Error& error);
// Selects the whole text of a text box that gets the focus.
void SelectAllText(automation::Variant& textBox);

}  // namespace budget
