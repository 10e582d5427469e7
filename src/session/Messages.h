#pragma once

// The host's message helper, a global object of a host library: messages,
// yes/no questions and error reports, shown the host's way.

#include <string>
#include <vector>

#include "automation/Error.h"
#include "automation/Variant.h"

namespace budget {

void ShowMessage(const std::string& text);
// True for yes. With defaultNo, No is the default button: for what cannot
// be undone.
bool AskYesNo(const std::string& text, bool defaultNo = false);
// What to do with unsaved edits before they would be left: save them, drop
// them, or stay where they are (Cancel, Esc, the close box).
enum class SaveChoice { Save, Discard, Cancel };
SaveChoice AskSaveDiscardCancel(const std::string& text);
// A question with buttons named in the session's language, first to last;
// details, when not empty, show on request. Answers the index of the button
// chosen: defaultButton for Enter, escapeButton for Esc and the close box.
int AskChoice(const std::string& text, const std::string& details, const std::vector<std::string>& buttons,
              int defaultButton, int escapeButton);
// Puts error into the current-error slot and reports it with an empty list of
// extra values. Never raises: a report that cannot be made is dropped.
void ReportError(const automation::Error& error);
// The same for an error told in a person's words: the report's description
// is sentence, and the service's own description goes along as its one
// extra value, so that the host shows it with the number and the source.
// The current-error slot keeps error as raised.
void ReportError(const automation::Error& error, const std::string& sentence);
// The same with details in a person's words in place of the service's own
// description: for a refusal the component can explain itself, in the
// session language (the service speaks the ledger's language and names
// rights by number).
void ReportError(const automation::Error& error, const std::string& sentence, const std::vector<std::string>& details);
// Selects the whole text of a text box that gets the focus.
void SelectAllText(automation::Variant& textBox);

}  // namespace budget
