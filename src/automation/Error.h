#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace automation {

// Run-time error numbers used by the runtime itself. The numbers are the ones
// callers of a late-bound object conventionally test for.
namespace err {
inline constexpr std::int32_t InvalidCall = 5;  // invalid procedure call or argument
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t ObjectNotSet = 91;  // call on nothing
inline constexpr std::int32_t InvalidUseOfNull = 94;
inline constexpr std::int32_t ObjectRequired = 424;
inline constexpr std::int32_t CannotCreateObject = 429;
inline constexpr std::int32_t NotSupported = 438;  // unknown member
inline constexpr std::int32_t ArgumentNotOptional = 449;
inline constexpr std::int32_t WrongArgumentCount = 450;
}  // namespace err

// The standard description of a run-time error number ("" for an unknown one).
std::string standardDescription(std::int32_t number);

// A run-time error: thrown by every late-bound call that fails, caught by the
// procedures that handle errors. It carries what the platform's error object
// carries, so that a handler can report it and a callee can raise its own.
class Error : public std::runtime_error {
public:
    explicit Error(std::int32_t number, std::string description = {}, std::string source = {},
                   std::string helpFile = {}, std::int32_t helpContext = 0);

    std::int32_t number() const noexcept { return m_number; }
    const std::string& description() const noexcept { return m_description; }
    const std::string& source() const noexcept { return m_source; }
    const std::string& helpFile() const noexcept { return m_helpFile; }
    std::int32_t helpContext() const noexcept { return m_helpContext; }

private:
    std::int32_t m_number;
    std::string m_description;
    std::string m_source;
    std::string m_helpFile;
    std::int32_t m_helpContext;
};

// The current-error slot: what a procedure with an error handler reads after
// catching, and what the error object passed to a reporter shows. One slot per
// thread, as every procedure of a window runs on its window thread.
struct ErrorInfo {
    std::int32_t number = 0;
    std::string description;
    std::string source;
    std::string helpFile;
    std::int32_t helpContext = 0;

    bool operator==(const ErrorInfo&) const = default;
};

ErrorInfo& currentError() noexcept;
void setCurrentError(const Error& error);
void clearCurrentError() noexcept;
// Raises the current error again as an exception (number 0 raises nothing).
void raiseCurrentError();

// Saves the current error and puts it back when the scope ends, so that a
// function that handles errors of its own leaves its caller's pending error
// exactly as it was.
class SavedError final {
public:
    SavedError() : m_saved(currentError()) {}
    ~SavedError() { currentError() = m_saved; }
    SavedError(const SavedError&) = delete;
    SavedError& operator=(const SavedError&) = delete;

private:
    ErrorInfo m_saved;
};

}  // namespace automation
