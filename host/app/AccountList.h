#pragma once

#include <memory>
#include <string>

#include "forms/Buttons.h"
#include "forms/ListView.h"
#include "forms/Window.h"

namespace host {

class Client;

// The client's main window: the accounts of the ledger, one a line; a double
// click on a line, Enter, or the open button opens that account's budget.
class AccountList final : public forms::Window {
public:
    explicit AccountList(Client& client);

    std::shared_ptr<forms::ListView> lvAccounts;
    std::shared_ptr<forms::CommandButton> btnOpen;
    std::shared_ptr<forms::CommandButton> btnClose;

    // The account number of the selected line; empty without one.
    std::string selectedAccount() const;

private:
    void fill();
    void openSelected();
    std::string text(const char* chinese, const char* english) const;

    Client& m_client;
};

}  // namespace host
