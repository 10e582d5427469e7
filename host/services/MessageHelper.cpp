/*
 * Implements the message-box service: each late-bound method reads its arguments, builds the text
 * and hands it to the current forms toolkit. The toolkit's answer comes back as a button code or a
 * button number. Every box title comes from title(sessionLanguage()), so it follows the language
 * the session published in the shared properties. ReportError reads an error object late-bound and
 * takes its details from errorText, with extraValues supplying the optional list. Its headline is
 * the description, or the number's standard text when the description is empty. Optional
 * by-reference arguments receive the same value the method returns.
 */
#include "services/MessageHelper.h"

#include <cstdio>

#include "automation/Error.h"
#include "forms/Text.h"
#include "forms/Toolkit.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

using automation::Args;
using automation::Variant;

// The values of a late-bound list, as text; values that have no text of
// their own (objects, empty) are passed over.
std::vector<std::string> extraValues(const Variant& list)
{
    // A value that is not an object, or a null object reference, gives an empty list; ReportError
    // passes an empty Variant when no extra is given, which ends here.
    std::vector<std::string> out;
    if (!list.isObject() || list.isNothing())
        return out;
    const std::int32_t count = automation::get(list, "Count").toInt32();
    // Late-bound lists run from 1 to Count inclusive; a Count of 0 or less runs no iteration.
    for (std::int32_t i = 1; i <= count; ++i) {
        const Variant v = automation::call(list, "Item", i);
        if (v.isObject() || v.isEmpty() || v.isMissing())
            continue;
        // A Null value is written as the word Null instead of being dropped, so a list holding
        // "a", Null and an object gives two lines: "a" and "Null".
        out.push_back(v.isNull() ? std::string("Null") : v.toString());
    }
    return out;
}

// Application errors are large negative numbers; their hexadecimal form is
// what the documentation of a service lists them by.
std::string numberText(std::int32_t number)
{
    std::string text = std::to_string(number);
    // Only negative numbers gain the hexadecimal suffix: -1 becomes "-1 (0xFFFFFFFF)", while 5
    // stays "5".
    if (number < 0) {
        char hex[16];
        // The cast reinterprets the 32-bit value as unsigned, and %08X pads to eight digits; the
        // 16-byte buffer holds the ten characters plus the terminator.
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(number));
        text += std::string(" (") + hex + ")";
    }
    return text;
}

bool reportError(const Variant& error, const Variant& extra)
{
    const std::int32_t number = automation::get(error, "Number").toInt32();
    // A Number of 0 means the error object holds no error, so nothing is shown and the method
    // answers false.
    if (number == 0)
        return false;
    const std::string description = automation::get(error, "Description").toString();
    const std::string source = automation::get(error, "Source").toString();
    const std::string language = sessionLanguage();
    // A person reads the description; the number, the source and the extra
    // values are details for whoever looks into the fault.
    const std::string said = description.empty() ? automation::standardDescription(number) : description;
    forms::toolkit().showDetailedMessage(said,
                                         MessageHelper::errorText(language, number, description, source,
                                                                  extraValues(extra)),
                                         MessageHelper::title(language));
    return true;
}

}  // namespace

std::string MessageHelper::title(std::string_view language)
{
    // An empty language string also counts as Chinese and so gets the Chinese title.
    return isChineseLanguage(language) ? "提示" : "Notice";
}

std::string MessageHelper::errorText(std::string_view language, std::int32_t number, const std::string& description,
                                     const std::string& source, const std::vector<std::string>& extra)
{
    const bool chinese = isChineseLanguage(language);
    const std::string said = description.empty() ? automation::standardDescription(number) : description;
    // For example, number 5 with description "Bad" in English reads "Error 5: Bad"; the Chinese
    // form uses a full-width colon.
    std::string text = (chinese ? "错误 " : "Error ") + numberText(number) + (chinese ? "：" : ": ") + said;
    if (!source.empty())
        text += (chinese ? "\n来源：" : "\nSource: ") + source;
    // Each extra value goes on its own line after the source line, in list order.
    for (const std::string& value : extra)
        text += "\n" + value;
    return text;
}

void MessageHelper::describe(automation::Members<MessageHelper>& m)
{
    namespace message_boxes = budget::service::message_boxes;
    // The two numbers are the fewest and the most arguments accepted, matching the argument lists
    // in the header: here, exactly one.
    m.method(message_boxes::kShowMessage, 1, 1, [](MessageHelper&, const Args& a) {
        forms::toolkit().showMessage(a.string(0), title(sessionLanguage()));
        return Variant();
    });
    m.method(message_boxes::kAskYesNo, 1, 3, [](MessageHelper&, const Args& a) {
        const std::string text = a.string(0);
        // defaultNo is the third argument; the second is the by-reference answer. A missing
        // defaultNo means Yes stays the default.
        const bool defaultNo = a.given(2) && a.boolean(2);
        const bool yes = forms::toolkit().ask(text, title(sessionLanguage()),
                                              defaultNo ? forms::Question::YesNoDefaultNo : forms::Question::YesNo) ==
                         forms::Answer::Yes;
        // The answer argument is written only when the caller passed it, and it receives the
        // 16-bit button code while the return value is a Boolean.
        if (a.given(1))
            a[1] = Variant(yes ? kYes : kNo);
        return Variant(yes);
    });
    m.method(message_boxes::kAskSaveDiscardCancel, 1, 2, [](MessageHelper&, const Args& a) {
        const std::string text = a.string(0);
        const forms::Answer answer =
            forms::toolkit().ask(text, title(sessionLanguage()), forms::Question::SaveDiscardCancel);
        // Any answer other than Yes or No, including Esc or the close box, maps to kCancel.
        const std::int16_t code = answer == forms::Answer::Yes ? kYes : answer == forms::Answer::No ? kNo : kCancel;
        if (a.given(1))
            a[1] = Variant(code);
        return Variant(code);
    });
    m.method(message_boxes::kAskChoice, 5, 6, [](MessageHelper&, const Args& a) {
        // The buttons pass through extraValues, so objects and empty entries are dropped and a
        // Null becomes a button labelled Null; if nothing remains, the call is refused.
        const std::vector<std::string> buttons = extraValues(a[2]);
        if (buttons.empty())
            throw automation::Error(automation::err::InvalidCall, "AskChoice needs at least one button");
        const auto count = static_cast<std::int32_t>(buttons.size());
        const std::int32_t byDefault = a.int32(3);
        const std::int32_t onEscape = a.int32(4);
        // default and escape are 1-based and are checked against the buttons left after filtering:
        // with 3 buttons, 0 and 4 are refused.
        if (byDefault < 1 || byDefault > count || onEscape < 1 || onEscape > count)
            throw automation::Error(automation::err::InvalidCall,
                                    "AskChoice's default and escape buttons must lie between 1 and " +
                                        std::to_string(count));
        // The toolkit works with 0-based indices, so both numbers are lowered by one here and the
        // chosen index is raised by one below: picking the second button answers 2.
        const int chosen = forms::toolkit().choose(a.string(0), a.string(1), title(sessionLanguage()), buttons,
                                                   byDefault - 1, onEscape - 1);
        const Variant answer(static_cast<std::int32_t>(chosen + 1));
        if (a.given(5))
            a[5] = answer;
        return answer;
    });
    m.method(message_boxes::kReportError, 1, 2,
             [](MessageHelper&, const Args& a) { return Variant(reportError(a[0], a.valueOr(1, Variant()))); });
    m.method(message_boxes::kSelectAllText, 1, 1, [](MessageHelper&, const Args& a) {
        const Variant& box = a[0];
        // The length comes from forms::text::length rather than the string's byte count, so
        // SelLength covers the characters the box holds.
        const auto length = static_cast<std::int32_t>(forms::text::length(automation::get(box, "Text").toString()));
        automation::put(box, "SelStart", Variant(std::int32_t{0}));
        automation::put(box, "SelLength", Variant(length));
        return Variant();
    });
}

}  // namespace host
