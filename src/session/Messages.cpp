/*
 * Wraps the host's global message-box object: every function looks it up anew through helper and
 * makes one late-bound call. Host answer codes become a bool, a SaveChoice or a 0-based button
 * index. The ReportError overloads report through errObject, so the current-error slot must hold
 * what the host should show when the call is made.
 */
#include "session/Messages.h"

#include <memory>

#include "automation/ErrObject.h"
#include "automation/Globals.h"
#include "automation/Object.h"
#include "contract/Services.h"
#include "foundation/ObjectList.h"

namespace budget {

namespace {
automation::Variant helper()
{
    return automation::Variant(automation::globalObject(service::kMessageBoxes));
}
}  // namespace

void ShowMessage(const std::string& text)
{
    automation::call(helper(), service::message_boxes::kShowMessage, text);
}

bool AskYesNo(const std::string& text, bool defaultNo)
{
    // The answer is passed by reference for the host to fill, but the call's return value is what
    // is used.
    automation::Variant answer(std::int16_t{0});
    if (defaultNo)
        return automation::call(helper(), service::message_boxes::kAskYesNo, text, automation::ByRef(answer), true)
            .toBool();
    return automation::call(helper(), service::message_boxes::kAskYesNo, text, automation::ByRef(answer)).toBool();
}

SaveChoice AskSaveDiscardCancel(const std::string& text)
{
    // The button codes of the host's message boxes.
    constexpr std::int32_t Yes = 6;
    constexpr std::int32_t No = 7;
    automation::Variant answer(std::int16_t{0});
    const std::int32_t code =
        automation::call(helper(), service::message_boxes::kAskSaveDiscardCancel, text, automation::ByRef(answer))
            .toInt32();
    // Code 6 gives Save and 7 gives Discard; any other code, as for Cancel or the close box, gives
    // Cancel.
    return code == Yes ? SaveChoice::Save : code == No ? SaveChoice::Discard : SaveChoice::Cancel;
}

int AskChoice(const std::string& text, const std::string& details, const std::vector<std::string>& buttons,
              int defaultButton, int escapeButton)
{
    auto labels = std::make_shared<foundation::ObjectList>();
    for (const std::string& label : buttons)
        labels->add(automation::Variant(label));
    automation::Variant answer(std::int32_t{0});
    // Button indexes go to the host 1-based and the answer comes back 0-based: host answer 2 gives
    // 1, and 0 gives -1.
    return automation::call(helper(), service::message_boxes::kAskChoice, text, details, labels,
                            static_cast<std::int32_t>(defaultButton + 1), static_cast<std::int32_t>(escapeButton + 1),
                            automation::ByRef(answer))
               .toInt32() -
           1;
}

void ReportError(const automation::Error& error)
{
    // Set before the call because errObject reads the slot when the host looks at it.
    automation::setCurrentError(error);
    try {
        automation::call(helper(), service::message_boxes::kReportError, automation::errObject(),
                         std::make_shared<foundation::ObjectList>());
    } catch (const std::exception&) {
        // Nothing else can show it: the report is dropped, the error stays
        // in the current-error slot.
    }
}

void ReportError(const automation::Error& error, const std::string& sentence)
{
    // When the sentence adds nothing beyond the description, the plain report is made.
    if (sentence.empty() || sentence == error.description()) {
        ReportError(error);
        return;
    }
    std::vector<std::string> details;
    if (!error.description().empty())
        details.push_back(error.description());
    ReportError(error, sentence, details);
}

void ReportError(const automation::Error& error, const std::string& sentence, const std::vector<std::string>& details)
{
    try {
        // For the report only, the slot holds the sentence as its description, with the raised
        // number, source and help data.
        automation::setCurrentError(
            automation::Error(error.number(), sentence, error.source(), error.helpFile(), error.helpContext()));
        auto extra = std::make_shared<foundation::ObjectList>();
        for (const std::string& line : details)
            if (!line.empty() && line != sentence)
                extra->add(automation::Variant(line));
        automation::call(helper(), service::message_boxes::kReportError, automation::errObject(), extra);
    } catch (const std::exception&) {
        // As above: nothing else can show it.
    }
    // The slot gets the raised error back even when the report failed.
    automation::setCurrentError(error);
}

void SelectAllText(automation::Variant& textBox)
{
    automation::call(helper(), service::message_boxes::kSelectAllText, automation::ByRef(textBox));
}

}  // namespace budget
