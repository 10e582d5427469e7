#pragma once

// Checks of the run-time errors that the automation layer raises.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/Error.h"

namespace testsupport {

// The run-time error that work raises; a test failure, and an error numbered
// 0, when it raises none.
automation::Error errorOf(const std::function<void()>& work);

// Runs work and checks that it raises the run-time error number whose
// description holds every one of the given fragments. Answers the error, for
// checks of its other parts.
automation::Error expectError(std::int32_t number, const std::function<void()>& work,
                              const std::vector<std::string>& fragments = {});

}  // namespace testsupport
