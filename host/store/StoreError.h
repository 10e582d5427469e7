#pragma once

#include <stdexcept>
#include <string>

namespace store {

enum class ErrorKind {
    Invalid,       // a record or argument that breaks a rule of the ledger
    NotFound,      // no ledger, or no such account, currency, item ...
    AccessDenied,  // the user lacks the right the action needs
    Database,      // the database refused or failed (damaged file, lost server ...)
    Import,        // a bad row of an import file; the text names file and line
    Conflict,      // the data changed since the caller read it (another user saved first)
};

// Every failure of the store. The text says what is wrong in words a user can
// act on; it never holds a password.
class StoreError : public std::runtime_error {
public:
    StoreError(ErrorKind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}

    ErrorKind kind() const noexcept { return m_kind; }

private:
    ErrorKind m_kind;
};

}  // namespace store
