/*
 * Holds the component-wide host objects in one static struct. Each is made on its first request by
 * held and shared afterwards; ReleaseHostObjects resets the struct so that every object is made
 * again at its next use.
 */
#include "session/HostObjects.h"

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "contract/Services.h"

namespace budget {

namespace {

struct Holders {
    automation::ObjectRef glData;
    automation::ObjectRef glView;
    automation::ObjectRef langInfo;
    automation::ObjectRef help;
};

Holders& holders()
{
    static Holders h;
    return h;
}

// The slot is passed by reference so that the object made here fills the shared holder.
automation::Variant held(automation::ObjectRef& slot, std::string_view progId)
{
    if (!slot)
        slot = automation::createObject(progId);  // a failure leaves the slot empty
    return automation::Variant(slot);
}

}  // namespace

automation::Variant GetGLData()
{
    return held(holders().glData, service::kGLData);
}

automation::Variant GetGLView()
{
    return held(holders().glView, service::kGLView);
}

automation::Variant GetLangInfo()
{
    return held(holders().langInfo, service::kLangInfo);
}

automation::Variant GetSystemProfile()
{
    // The profile itself is not held: each call reads the property anew through the held GL data
    // object.
    return automation::get(GetGLData(), service::gl_data::kSystemProfile);
}

bool ShowHelpOnKey(std::int16_t keyCode, std::int32_t topic, const std::string& text1, std::int32_t number1,
                   const std::string& text2, std::int32_t number2)
{
    constexpr std::int16_t F1 = 112;
    // The help tool is made only when F1 first arrives.
    if (keyCode != F1)
        return false;
    automation::call(held(holders().help, service::kHelpTool), service::help_tool::kShowHelp, topic, std::int16_t{0},
                     text1, number1, text2, number2);
    return true;
}

void ReleaseHostObjects()
{
    holders() = Holders{};
}

}  // namespace budget
