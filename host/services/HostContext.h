#pragma once

// What the ledger services share: the ledger the host has open, the run-time
// errors they raise, and the session's user.

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "automation/Error.h"
#include "contract/LedgerRules.h"
#include "store/Ledger.h"

namespace host {

// The run-time errors the services raise carry the numbers of the contract
// (budget::ledger::kErr... in contract/LedgerRules.h). Descriptions say what
// is wrong in the store's own words; none ever holds a password.

// The ledger the services work on, one per process. The host opens it when
// the user signs on and sets it here; setLedger(nullptr) closes it.
void setLedger(std::shared_ptr<store::Ledger> ledger);
// The open ledger; raises kErrNoLedger from source when there is none.
std::shared_ptr<store::Ledger> ledger(std::string_view source = "host");

[[noreturn]] void raiseError(std::int32_t number, const std::string& description, std::string_view source);
// The run-time error of a store failure, its text kept.
[[noreturn]] void raiseStoreError(const store::StoreError& error, std::string_view source);

namespace detail {
// A store::Ledger is not for two threads at once; the services of every
// thread share the one ledger, so they take turns on it.
std::mutex& ledgerMutex();
[[noreturn]] void raiseUnexpected(const std::exception& error, std::string_view source);
}  // namespace detail

// Runs work(store::Ledger&) on the open ledger and answers what it answers.
// Store failures become run-time errors raised with source (the service's
// programmatic identifier); run-time errors pass unchanged. work must not
// call back into onLedger.
template <class Work>
auto onLedger(std::string_view source, Work&& work)
{
    const auto open = ledger(source);
    std::lock_guard lock(detail::ledgerMutex());
    try {
        return std::forward<Work>(work)(*open);
    } catch (const automation::Error&) {
        throw;
    } catch (const store::StoreError& e) {
        raiseStoreError(e, source);
    } catch (const std::exception& e) {
        detail::raiseUnexpected(e, source);
    }
}

// The value of the entry name in a session properties string
// ("UserName=manager;Language=CHS"): an entry counts only at the start of the
// string or right after a ";", its name compared without regard to case;
// the value runs to the next ";". Nothing when there is no such entry.
std::optional<std::string> sessionEntry(std::string_view props, std::string_view name);

// The session's user ("UserName"); raises kErrAccessDenied when the
// properties name none.
std::string sessionUser(std::string_view props, std::string_view source);

// Raises kErrAccessDenied unless userName is a user of the ledger who holds
// right; the description names the user, the right and what was refused
// (functionName).
void requireRight(store::Ledger& ledger, std::string_view userName, std::int32_t right, std::string_view functionName,
                  std::string_view source);

}  // namespace host
