/*
 * Tests the run-time error type and the current-error slot: the standard descriptions for numbers
 * given alone, setting, raising and clearing the slot, SavedError putting a caller's error back at
 * scope end, and the late-bound error object reading, writing, clearing and raising through that
 * same slot. The tests share the slot, so each that reads it sets it first.
 */
#include <gtest/gtest.h>

#include "automation/ErrObject.h"
#include "automation/Error.h"

namespace {

using automation::currentError;
using automation::Error;

TEST(RunTimeError, CarriesEveryFieldAndAStandardDescription)
{
    const Error e(450);
    EXPECT_EQ(e.number(), 450);
    EXPECT_EQ(e.description(), "Wrong number of arguments or invalid property assignment");
    // what() gives the description text.
    EXPECT_STREQ(e.what(), e.description().c_str());

    const Error full(1001, "Bad period", "Teskel.BudgetUpdate", "budget.html", 370026);
    EXPECT_EQ(full.source(), "Teskel.BudgetUpdate");
    EXPECT_EQ(full.helpFile(), "budget.html");
    EXPECT_EQ(full.helpContext(), 370026);
    // A number without a standard text, here 1, gets the generic application text.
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
    // Raising a cleared slot, number 0, throws nothing.
    EXPECT_NO_THROW(automation::raiseCurrentError());
}

TEST(CurrentError, SavedErrorPutsTheCallersErrorBack)
{
    automation::setCurrentError(Error(91, "", "Caller"));
    const automation::ErrorInfo before = currentError();
    {
        automation::SavedError saved;
        automation::setCurrentError(Error(429, "inner failure"));
        // Even a clear inside the scope is undone; the comparison covers the whole ErrorInfo.
        automation::clearCurrentError();
    }
    EXPECT_EQ(currentError(), before);
    automation::clearCurrentError();
}

}  // namespace

namespace {

TEST(ErrObject, ReadsAndWritesTheCurrentErrorLateBound)
{
    const automation::Variant err(automation::errObject());
    automation::setCurrentError(Error(1004, "Save refused", "Teskel.BudgetUpdate", "budget.html", 12));
    EXPECT_EQ(automation::get(err, "Number").toInt32(), 1004);
    // Converting the object itself reads Number.
    EXPECT_EQ(err.toInt32(), 1004) << "Number is the default member";
    EXPECT_EQ(automation::get(err, "Description").toString(), "Save refused");
    EXPECT_EQ(automation::get(err, "Source").toString(), "Teskel.BudgetUpdate");
    EXPECT_EQ(automation::get(err, "HelpContext").toInt32(), 12);

    automation::put(err, "Description", "changed");
    EXPECT_EQ(currentError().description, "changed");
    automation::call(err, "Clear");
    EXPECT_EQ(currentError().number, 0);

    try {
        // Raise takes its arguments as number, source and description, in that order.
        automation::call(err, "Raise", 5, "Budget", "bad period");
        FAIL() << "Raise raises";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_EQ(e.source(), "Budget");
        EXPECT_EQ(e.description(), "bad period");
    }
}

}  // namespace
