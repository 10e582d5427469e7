#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// "MessageHelper": the host library's global message object, which a
// component reaches by name without creating it (registerHostServices
// installs one). Every box goes through the current forms toolkit, so a test
// scripts the answers with the headless toolkit. Its title is "提示" in a
// Chinese session language and "Notice" in any other.
//
//   ShowMessage(text)                a message with an OK button.
//   AskYesNo(text [, answer [, defaultNo]])
//                                    a Yes/No question; answers true for Yes.
//                                    answer, passed by reference, becomes the
//                                    16-bit button code: 6 Yes, 7 No. With
//                                    defaultNo true, No is the default button
//                                    (for what cannot be undone).
//   AskSaveDiscardCancel(text [, answer])
//                                    a question with Save, Discard and Cancel
//                                    (Esc and the close box: Cancel); answers
//                                    the button code: 6 Save, 7 Discard,
//                                    2 Cancel, and sets answer to it.
//   AskChoice(text, details, buttons, default, escape [, answer])
//                                    a question whose buttons are the texts
//                                    of the list buttons (Count, Item(1 ..
//                                    Count)), for answers that Yes, No and
//                                    Cancel do not say; details, when not
//                                    empty, show on request. Enter gives
//                                    button number default, Esc and the close
//                                    box button number escape. Answers the
//                                    number of the button chosen, from 1,
//                                    and sets answer to it.
//   ReportError(error [, extra])     shows the error's number, description
//                                    and source, read late-bound from an
//                                    error object (Number, Description,
//                                    Source); an empty description gives the
//                                    number's standard text. extra, a list of
//                                    values (Count, Item(1 .. Count)), adds
//                                    each value on a line of its own. An
//                                    error object whose Number is 0 holds no
//                                    error: nothing is shown and the answer
//                                    is false (true when a report was shown).
//   SelectAllText(textBox)           selects the whole text of a text box
//                                    (SelStart 0, SelLength its length in
//                                    characters); the box may come by
//                                    reference or by value.
class MessageHelper final : public automation::Dispatch<MessageHelper> {
public:
    static constexpr std::string_view className = budget::service::kMessageBoxes;
    static void describe(automation::Members<MessageHelper>& m);

    static constexpr std::int16_t kYes = 6;
    static constexpr std::int16_t kNo = 7;
    static constexpr std::int16_t kCancel = 2;

    // The title of every box in a session language.
    static std::string title(std::string_view language);
    // The details of an error report in a session language: the number, the
    // description, the source and the extra values.
    static std::string errorText(std::string_view language, std::int32_t number, const std::string& description,
                                 const std::string& source, const std::vector<std::string>& extra);
};

}  // namespace host
