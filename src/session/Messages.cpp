#include "session/Messages.h"

#include <memory>

#include "automation/ErrObject.h"
#include "automation/Globals.h"
#include "automation/Object.h"
#include "foundation/ObjectList.h"

namespace budget {

namespace {
automation::Variant helper()
{
    return automation::Variant(automation::globalObject("MessageHelper"));
}
}  // namespace

void ShowMessage(const std::string& text)
{
    automation::call(helper(), "ShowMessage", text);
}

bool AskYesNo(const std::string& text)
{
    automation::Variant answer(std::int16_t{0});
    return automation::call(helper(), "AskYesNo", text, automation::ByRef(answer)).toBool();
}

void ReportError(const automation::Error& error)
{
    automation::setCurrentError(error);
    try {
        automation::call(helper(), "ReportError", automation::errObject(), std::make_shared<foundation::ObjectList>());
    } catch (const std::exception&) {
        // Nothing else can show it: the report is dropped, the error stays
        // in the current-error slot.
    }
}

void SelectAllText(automation::Variant& textBox)
{
    automation::call(helper(), "SelectAllText", automation::ByRef(textBox));
}

}  // namespace budget
