/*
 * Turns a 1-based position from a late-bound call into a 0-based index, or raises the
 * subscript-out-of-range error with the position and the count in its description; positionArg
 * reads the argument as a number and passes it on to checkedPosition.
 */
#include "foundation/Subscript.h"

#include <cmath>
#include <string>

#include "automation/Error.h"
#include "automation/Variant.h"

namespace foundation::detail {

std::size_t checkedPosition(double position, std::size_t count, std::string_view source)
{
    const double r = std::nearbyint(position);
    // The range test is negated so that a NaN position, which fails every comparison, also raises,
    // and a count of 0 rejects every position; 2.5 rounds to 2 under the default rounding mode and
    // gives index 1.
    if (!(r >= 1.0 && r <= static_cast<double>(count)))
        throw automation::Error(automation::err::SubscriptOutOfRange,
                                automation::standardDescription(automation::err::SubscriptOutOfRange) + ": index " +
                                    automation::formatGeneralNumber(position) + ", count " + std::to_string(count),
                                std::string(source));
    return static_cast<std::size_t>(r) - 1;
}

std::size_t positionArg(const automation::Args& args, std::size_t i, std::size_t count, std::string_view source)
{
    return checkedPosition(args.number(i), count, source);
}

}  // namespace foundation::detail
