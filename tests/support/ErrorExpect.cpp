/*
 * Runs the given work and catches only automation::Error, so any other exception passes through to
 * the test. When nothing is raised, both helpers record a non-fatal failure and return an error
 * numbered 0, so the test can keep going.
 */
#include "support/ErrorExpect.h"

#include <gtest/gtest.h>

namespace testsupport {

automation::Error errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const automation::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no run-time error was raised";
    return automation::Error(0, "(none)");
}

automation::Error expectError(std::int32_t number, const std::function<void()>& work,
                              const std::vector<std::string>& fragments)
{
    try {
        work();
    } catch (const automation::Error& e) {
        // A wrong number is reported but checking goes on. Each fragment missing from the
        // description adds its own failure.
        EXPECT_EQ(e.number(), number) << e.description();
        for (const auto& f : fragments)
            EXPECT_NE(e.description().find(f), std::string::npos)
                << "description \"" << e.description() << "\" lacks \"" << f << "\"";
        return e;
    }
    ADD_FAILURE() << "no error raised, expected " << number;
    return automation::Error(0, "(none)");
}

}  // namespace testsupport
