#pragma once

#include <cstddef>
#include <string_view>

#include "automation/Object.h"

namespace foundation::detail {

// Turns a 1-based position into a 0-based one. A position outside 1 .. count
// (a fraction is rounded as integer conversions round) raises run-time error 9,
// whose description gives the position and the count; source names the
// raising class.
std::size_t checkedPosition(double position, std::size_t count, std::string_view source);

// Argument i of a late-bound call read as a 1-based position: a value that is
// no number raises 13 (449 when omitted), naming the member.
std::size_t positionArg(const automation::Args& args, std::size_t i, std::size_t count, std::string_view source);

}  // namespace foundation::detail
