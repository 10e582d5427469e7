#pragma once

// Session values: what the signed-on session shares with the component
// through the host's process-wide shared-property store. Nothing of the
// session is cached here; every value is read when it is needed.

#include <optional>
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace budget {

// GetProperty(current process id, name) of a store made for this call alone,
// unchanged. Raises what the store raises.
automation::Variant GetShareProp(std::string_view name);

// SetProperty(current process id, name, value) of that store: a value kept
// for every component of the process until the session signs off. Raises what
// the store raises.
void SetShareProp(std::string_view name, const automation::Variant& value);

// The session properties string ("name=value;…"); "" when none is stored.
// Raises what GetShareProp raises, or a type mismatch for a value that is no
// text.
std::string GetPropsString();

// The value of the entry name in the session properties string, or, when that
// string is empty, the language service's current language. An entry matches
// only where an entry starts (the string's start or right after ";"), without
// regard to case; the first such entry wins, and a value may hold "=" but not
// ";". Never raises: any failure gives what was reached, at worst "".
std::string GetSessionValue(std::string_view name);

// The value of the entry name in props, read as GetSessionValue reads the
// session properties string; nothing when no entry matches.
std::optional<std::string> sessionValueOf(std::string_view props, std::string_view name);

}  // namespace budget
