#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "app/Settings.h"

namespace store {
class Ledger;
}

namespace host {

// A failure of the client that the user is told about as it stands.
class ClientError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The signed-on general-ledger client: the ledger is open, the user checked,
// the session's properties published in the shared-property store under this
// process, and every host service installed. Destroying it signs off.
class Client final {
public:
    // Raises ClientError when the ledger cannot be opened or the user is no
    // user of it.
    explicit Client(const Settings& settings);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& user() const { return m_user; }
    // The session language ("CHS", "EN" …).
    const std::string& language() const { return m_language; }
    bool chinese() const;
    store::Ledger& ledger() const { return *m_ledger; }

    // Opens the budget editor of the account with that number through the
    // component "Budget.BudgetSet" and returns when the user has closed it.
    // Raises ClientError when the component is not registered or the account
    // does not exist.
    void openBudget(const std::string& accountNumber);

private:
    std::shared_ptr<store::Ledger> m_ledger;
    std::string m_user;
    std::string m_language;
};

}  // namespace host
