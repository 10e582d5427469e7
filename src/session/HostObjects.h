#pragma once

// The component-wide host objects. Each is made at its first use by the one
// function that answers it and then held until the component is unloaded; a
// creation that fails leaves the holder empty, so the next use tries again.

#include <cstdint>
#include <string>

#include "automation/Variant.h"

namespace budget {

// "Corvane.GLData": ledger master data.
automation::Variant GetGLData();
// "Corvane.GLView": ready-made ledger windows.
automation::Variant GetGLView();
// "Ovrath.LangInfo": the language service asked when the session has no
// properties string.
automation::Variant GetLangInfo();
// The session profile of the GL data service, read anew on every call.
automation::Variant GetSystemProfile();

// The help key of every window: F1 (key code 112, whatever the shift state)
// asks the help tool ("Halvick.ClsCHMHelp") for topic and answers true; any
// other key answers false and makes nothing. The key is not swallowed.
bool ShowHelpOnKey(std::int16_t keyCode, std::int32_t topic, const std::string& text1, std::int32_t number1,
                   const std::string& text2, std::int32_t number2);

// The help topic of the account budget editor and its dialogs.
inline constexpr std::int32_t BudgetHelpTopic = 370026;

// Releases every component-wide object, as unloading the component does.
void ReleaseHostObjects();

}  // namespace budget
