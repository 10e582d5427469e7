/*
 * Runs work and catches only StoreError, so any other exception passes on to the test. A run that
 * throws nothing is recorded as a test failure.
 */
#include "support/StoreExpect.h"

#include <gtest/gtest.h>

namespace storetest {

store::StoreError storeErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const store::StoreError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing was refused";
    return store::StoreError(store::ErrorKind::Invalid, "");
}

std::string refusal(const std::function<void()>& work, std::optional<store::ErrorKind> kind)
{
    try {
        work();
    } catch (const store::StoreError& e) {
        if (kind) {
            // EXPECT_EQ does not stop the helper, so the words are returned even when the kind
            // differs.
            EXPECT_EQ(e.kind(), *kind) << e.what();
        }
        return e.what();
    }
    ADD_FAILURE() << "nothing was refused";
    return {};
}

bool holds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

}  // namespace storetest
