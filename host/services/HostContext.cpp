/*
 * Holds the process's one open ledger behind a mutex and hands each caller its own shared_ptr
 * copy, so a ledger closed with setLedger(nullptr) stays alive until running services let go of
 * it. Store failures become automation errors that carry the contract's numbers and the caller's
 * source. The session helpers read the user from a "name=value;..." properties string, and
 * requireRight checks that user against the ledger before a service acts.
 */
#include "services/HostContext.h"

#include <algorithm>

#include "automation/Variant.h"
#include "contract/Services.h"

namespace host {

namespace {

struct Context {
    std::mutex mutex;  // guards the pointer, not the ledger
    std::shared_ptr<store::Ledger> ledger;
};

// A function-local static built on the first call; C++ constructs it exactly once even when
// threads call this together.
Context& context()
{
    static Context c;
    return c;
}

// A kind the switch does not list, such as a value cast into the enum, falls through to
// kErrUnexpected.
std::int32_t numberOf(store::ErrorKind kind)
{
    switch (kind) {
    case store::ErrorKind::Invalid:
        return budget::ledger::kErrInvalidData;
    case store::ErrorKind::NotFound:
        return budget::ledger::kErrNotFound;
    case store::ErrorKind::AccessDenied:
        return budget::ledger::kErrAccessDenied;
    case store::ErrorKind::Database:
        return budget::ledger::kErrDatabase;
    case store::ErrorKind::Import:
        return budget::ledger::kErrImportFailed;
    case store::ErrorKind::Conflict:
        return budget::ledger::kErrBudgetChanged;
    }
    return budget::ledger::kErrUnexpected;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Names the rights this ledger knows, for messages.
std::string rightText(std::int32_t right)
{
    std::string text = "the right " + std::to_string(right);
    if (right == store::kRightMaintainBudgets)
        text += " (maintain account budgets)";
    return text;
}

}  // namespace

void setLedger(std::shared_ptr<store::Ledger> ledger)
{
    Context& c = context();
    std::lock_guard lock(c.mutex);
    c.ledger = std::move(ledger);
}

std::shared_ptr<store::Ledger> ledger(std::string_view source)
{
    Context& c = context();
    // The pointer is copied under the lock and the lock is dropped before the check, so the copy
    // keeps the ledger alive even if setLedger runs meanwhile.
    std::shared_ptr<store::Ledger> open;
    {
        std::lock_guard lock(c.mutex);
        open = c.ledger;
    }
    if (!open)
        raiseError(budget::ledger::kErrNoLedger,
                   "no ledger is open: the host must open a ledger before its services are used", source);
    return open;
}

void raiseError(std::int32_t number, const std::string& description, std::string_view source)
{
    throw automation::Error(number, description, std::string(source));
}

void raiseStoreError(const store::StoreError& error, std::string_view source)
{
    raiseError(numberOf(error.kind()), error.what(), source);
}

namespace detail {

std::mutex& ledgerMutex()
{
    static std::mutex m;
    return m;
}

void raiseUnexpected(const std::exception& error, std::string_view source)
{
    raiseError(budget::ledger::kErrUnexpected, std::string("the ledger failed: ") + error.what(), source);
}

}  // namespace detail

std::optional<std::string> sessionEntry(std::string_view props, std::string_view name)
{
    std::size_t start = 0;
    // Using <= lets an empty last entry after a trailing ";" be looked at. For
    // "UserName=manager;Language=CHS" and the name "language", the first entry ends at the ";" at
    // 16 and does not match, start moves to 17, and "Language=CHS" answers "CHS".
    while (start <= props.size()) {
        const std::size_t end = std::min(props.find(';', start), props.size());
        const std::string_view entry = props.substr(start, end - start);
        // An entry without "=" is skipped, the value runs from the first "=" (so "a=b=c" gives
        // "b=c"), and the first matching entry wins over later duplicates.
        const std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos && automation::equalsNoCase(entry.substr(0, eq), name))
            return std::string(entry.substr(eq + 1));
        start = end + 1;
    }
    return std::nullopt;
}

std::string sessionUser(std::string_view props, std::string_view source)
{
    auto user = sessionEntry(props, budget::service::share_props::kUserName);
    // An empty value ("UserName=") is refused like a missing one.
    if (!user || user->empty())
        raiseError(budget::ledger::kErrAccessDenied,
                   "the session names no user: its properties hold no " +
                       quoted(budget::service::share_props::kUserName) + " entry",
                   source);
    return *user;
}

void requireRight(store::Ledger& ledger, std::string_view userName, std::int32_t right, std::string_view functionName,
                  std::string_view source)
{
    // The existence check comes first, so an unknown user is told so rather than being said to
    // lack the right.
    if (!ledger.userExists(userName))
        raiseError(budget::ledger::kErrAccessDenied,
                   "user " + quoted(userName) + " is not a user of this ledger and may not use " + quoted(functionName),
                   source);
    if (!ledger.hasRight(userName, right))
        raiseError(budget::ledger::kErrAccessDenied,
                   "user " + quoted(userName) + " lacks " + rightText(right) + " and may not use " +
                       quoted(functionName),
                   source);
}

}  // namespace host
