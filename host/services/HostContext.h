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
#include "session/LedgerRules.h"
#include "store/Ledger.h"

namespace host {

// Run-time error numbers of the ledger services, in the range that automation
// sets aside for application errors (0x80040000 + n). Descriptions say what is
// wrong in the store's own words; none ever holds a password.
namespace err {
inline constexpr std::int32_t kApplicationBase = static_cast<std::int32_t>(0x80040000u);
inline constexpr std::int32_t NoLedger = kApplicationBase + 1001;      // the host has no ledger open
inline constexpr std::int32_t InvalidData = kApplicationBase + 1002;   // a record breaks a rule of the ledger
inline constexpr std::int32_t NotFound = kApplicationBase + 1003;      // no such account, currency, item ...
inline constexpr std::int32_t AccessDenied = kApplicationBase + 1004;  // unknown user, or one without the right
inline constexpr std::int32_t Database = kApplicationBase + 1005;      // the database failed
inline constexpr std::int32_t BadRecord = kApplicationBase + 1006;     // a key record of the wrong shape
inline constexpr std::int32_t ImportFailed = kApplicationBase + 1007;
// a save of a budget that changed since it was read: the description names
// who saved it and when, and nothing was written
inline constexpr std::int32_t BudgetChanged = budget::ledger::kErrBudgetChanged;
static_assert(BudgetChanged == kApplicationBase + 1008);
inline constexpr std::int32_t Unexpected = kApplicationBase + 1099;  // any other failure of the store
}  // namespace err

// The ledger the services work on, one per process. The host opens it when
// the user signs on and sets it here; setLedger(nullptr) closes it.
void setLedger(std::shared_ptr<store::Ledger> ledger);
// The open ledger; raises err::NoLedger from source when there is none.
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

// The session's user ("UserName"); raises err::AccessDenied when the
// properties name none.
std::string sessionUser(std::string_view props, std::string_view source);

// Raises err::AccessDenied unless userName is a user of the ledger who holds
// right; the description names the user, the right and what was refused
// (functionName).
void requireRight(store::Ledger& ledger, std::string_view userName, std::int32_t right, std::string_view functionName,
                  std::string_view source);

}  // namespace host
