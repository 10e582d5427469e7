#pragma once

// The session of this process as the host publishes it: the properties
// string under the process id in the shared properties.

#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace testsupport {

// The properties string of a user signed on in a language.
std::string sessionProps(std::string_view language, std::string_view user = "manager");

// Signs this process on as user, in language.
void signOn(std::string_view language, std::string_view user = "manager");
// Publishes props as they stand, for the cases about the string itself
// (or about a value that is no string at all).
void publishSession(const automation::Variant& props);
// Takes this process's properties away again.
void signOff();

}  // namespace testsupport
