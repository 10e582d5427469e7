#pragma once

#include <string_view>

#include "automation/Object.h"
#include "automation/Variant.h"

namespace foundation {

// The number conversion of cell texts and other user-typed values. It never
// fails on text: blanks anywhere are ignored, the thousands separator and the
// decimal point of the user's locale (automation::numberLocale()) are
// accepted, and a text that is no number gives 0. Numbers pass through as
// doubles (a Boolean as -1 or 0); Empty, Null and an omitted value give 0; an
// object converts through its default value.
double toNumber(const automation::Variant& value);

// The process-wide conversion object, late bound:
//   ToNumber(value [, flags])   toNumber(value) as a Double; flags (callers
//                               pass the 16-bit integer 0) change nothing.
class NumberConverter final : public automation::Dispatch<NumberConverter> {
public:
    static constexpr std::string_view className = "NumberConverter";
    static void describe(automation::Members<NumberConverter>& m);
};

// The one instance, created at first use and kept for the life of the process.
automation::ObjectRef numberConverter();

}  // namespace foundation
