#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/Error.h"

namespace foundation::test {

// Runs fn and checks that it raises the run-time error number whose
// description holds every one of the given fragments.
inline void expectError(std::int32_t number, const std::function<void()>& fn,
                        const std::vector<std::string>& fragments = {})
{
    try {
        fn();
        ADD_FAILURE() << "no error raised, expected " << number;
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), number) << e.description();
        for (const auto& f : fragments)
            EXPECT_NE(e.description().find(f), std::string::npos)
                << "description \"" << e.description() << "\" lacks \"" << f << "\"";
    }
}

}  // namespace foundation::test
