#pragma once

#include <string_view>

namespace budget {

// A tool of the editor's toolbar as the design names and describes it: its
// name, and its caption and tip in the design's words, which the session
// language looks up.
struct ToolText {
    std::string_view name;
    const char* caption;
    const char* toolTip;
};

}  // namespace budget
