#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// "Dunmere.DunmereLoader": the form resource service that gives a window the
// fonts of a session language.
//
//   SetFrmFont(form, language)
//     The window and every control of it that carries a font get the face
//     and character set of the language; each keeps its own size, bold,
//     italic and underline, so the design proportions (11.25 pt windows,
//     9 pt controls, bold labels) survive. Chinese languages ("CHS", "CHT",
//     "zh...") and the empty language (the system's own texts are Chinese)
//     take a CJK face in character set 134; every other language a Latin UI
//     face in character set 0. Controls without a font (image lists) are
//     passed over. The window is walked late-bound: its Font, then
//     Controls.Count and Controls.Item(0 .. Count - 1), each with its Font.
//     form must be an object (nothing raises 91); a control whose font
//     refuses the change raises that error to the caller.
class FormFontLoader final : public automation::Dispatch<FormFontLoader> {
public:
    static constexpr std::string_view className = budget::service::kFormFontLoader;
    static void describe(automation::Members<FormFontLoader>& m);

    struct Face {
        std::string name;
        std::int32_t charset = 0;
    };
    // The face chosen for a session language.
    static Face faceFor(std::string_view language);
    // SetFrmFont as a function, for the host's own windows.
    static void setFormFont(const automation::Variant& form, std::string_view language);

    // The faces themselves: free fonts that the host's set-up installs
    // (fonts-wqy-microhei, fonts-dejavu-core).
    static constexpr std::string_view kCjkFace = "WenQuanYi Micro Hei";
    static constexpr std::string_view kLatinFace = "DejaVu Sans";
    static constexpr std::int32_t kChineseCharset = 134;
    static constexpr std::int32_t kWesternCharset = 0;
};

}  // namespace host
