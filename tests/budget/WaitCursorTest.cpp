/*
 * Checks that nested WaitCursor scopes share one wait count and show the hourglass only once. The
 * hourglass stays while any scope is open and goes back to the default pointer when the count
 * reaches zero, including when an exception leaves the scope. EndWait with no open wait raises
 * automation error 1 and leaves the count at 0.
 */
#include <gtest/gtest.h>

#include "automation/Error.h"
#include "budget/WaitCursor.h"
#include "forms/HeadlessToolkit.h"

namespace {

TEST(WaitCursor, NestedScopesShowOneHourglass)
{
    forms::HeadlessToolkit tk;
    forms::ScopedToolkit use(tk);
    {
        budget::WaitCursor outer;
        EXPECT_EQ(forms::mousePointer(), forms::MousePointer::Hourglass);
        {
            budget::WaitCursor inner;
            EXPECT_EQ(budget::WaitCount(), 2);
        }
        EXPECT_EQ(forms::mousePointer(), forms::MousePointer::Hourglass) << "the outer scope still runs";
    }
    EXPECT_EQ(forms::mousePointer(), forms::MousePointer::Default);
    EXPECT_EQ(budget::WaitCount(), 0);
    // Only two pointer changes are recorded, because the inner scope neither sets nor resets the
    // pointer.
    EXPECT_EQ(tk.pointerChanges(),
              (std::vector<forms::MousePointer>{forms::MousePointer::Hourglass, forms::MousePointer::Default}));
}

TEST(WaitCursor, AScopeLeftByAnErrorEndsItsWait)
{
    forms::HeadlessToolkit tk;
    forms::ScopedToolkit use(tk);
    try {
        budget::WaitCursor wait;
        throw automation::Error(5);
    } catch (const automation::Error&) {
    }
    EXPECT_EQ(budget::WaitCount(), 0);
    EXPECT_EQ(forms::mousePointer(), forms::MousePointer::Default);
}

TEST(WaitCursor, AnEndWithoutBeginRaisesErrorOne)
{
    try {
        budget::EndWait();
        FAIL() << "EndWait without BeginWait raises";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), 1);
    }
    EXPECT_EQ(budget::WaitCount(), 0);
}

}  // namespace
