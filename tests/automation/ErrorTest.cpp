#include <gtest/gtest.h>

#include "automation/Error.h"

namespace {

using automation::currentError;
using automation::Error;

TEST(RunTimeError, CarriesEveryFieldAndAStandardDescription)
{
    const Error e(450);
    EXPECT_EQ(e.number(), 450);
    EXPECT_EQ(e.description(), "Wrong number of arguments or invalid property assignment");
    EXPECT_STREQ(e.what(), e.description().c_str());

    const Error full(1001, "Bad period", "Teskel.BudgetUpdate", "budget.html", 370026);
    EXPECT_EQ(full.source(), "Teskel.BudgetUpdate");
    EXPECT_EQ(full.helpFile(), "budget.html");
    EXPECT_EQ(full.helpContext(), 370026);
    EXPECT_EQ(Error(1).description(), "Application-defined or object-defined error");
}

TEST(CurrentError, IsSetClearedAndRaisedAgain)
{
    automation::setCurrentError(Error(13, "Type mismatch", "Test"));
    EXPECT_EQ(currentError().number, 13);
    EXPECT_EQ(currentError().source, "Test");
    try {
        automation::raiseCurrentError();
        ADD_FAILURE() << "the current error is raised again";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.source(), "Test");
    }
    automation::clearCurrentError();
    EXPECT_EQ(currentError().number, 0);
    EXPECT_NO_THROW(automation::raiseCurrentError());
}

TEST(CurrentError, SavedErrorPutsTheCallersErrorBack)
{
    automation::setCurrentError(Error(91, "", "Caller"));
    const automation::ErrorInfo before = currentError();
    {
        automation::SavedError saved;
        automation::setCurrentError(Error(429, "inner failure"));
        automation::clearCurrentError();
    }
    EXPECT_EQ(currentError(), before);
    automation::clearCurrentError();
}

}  // namespace
