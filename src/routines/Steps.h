#pragma once

// The two ways the editor's routines meet failures.
//
// A run-time error (automation::Error) is the failure the routines expect: a
// host service that refuses, a value that does not convert. Any other
// exception is a programming error; it is never swallowed: it is reported
// through the message helper as an internal error, wherever it happens.
// Reports tell a person what failed in words of the session language; the
// error's number, source and description go along as its details.

#include <exception>
#include <functional>

#include "automation/Error.h"
#include "lang/LangText.h"
#include "session/Messages.h"

namespace budget {

// Reports a programming error as run-time error 51, "Internal error".
inline void reportInternalError(const std::exception& e)
{
    ReportError(automation::Error(51, std::string("Internal error: ") + e.what()), ErrorSentence(51));
}

// Runs one step of a routine whose failing steps are skipped (the target
// keeps what it had); answers whether the step went through. A run-time error
// skips the step silently; a programming error is reported and skips it too.
inline bool step(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const automation::Error&) {
        return false;
    } catch (const std::exception& e) {
        reportInternalError(e);
        return false;
    }
}

// Runs an event handler: a run-time error that no procedure handled is
// reported, as is a programming error, and the event ends there.
inline void handler(const std::function<void()>& body)
{
    try {
        body();
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    } catch (const std::exception& e) {
        reportInternalError(e);
    }
}

}  // namespace budget
