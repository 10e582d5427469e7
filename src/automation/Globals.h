#pragma once

#include <string_view>

#include "automation/Object.h"

namespace automation {

// Global objects of host libraries: objects a component reaches by name
// without creating them (a library's one message helper, say). The host
// installs them at start; a name that nothing is installed under raises
// run-time error 429 naming it. Names compare without regard to case.
void setGlobalObject(std::string_view name, ObjectRef object);
ObjectRef globalObject(std::string_view name);

}  // namespace automation
