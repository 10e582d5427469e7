#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/Buttons.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace host {

class Client;

// The client's main window: the account tree of the ledger (a summary
// account folds over the accounts under it), a filter box that keeps the
// accounts whose number starts with, or whose name holds, what is typed
// (with the summary accounts above them), and a column that says whether
// the current year has a budget for the account (for a summary account: for
// it or any account under it), and one with its state (draft, submitted,
// approved). The caption names the ledger and the year.
// A double click on a line, Enter, or the open button opens that account's
// budget. The report button, or F9, opens the whole-ledger budget report
// where the client has given the list a way to show it.
class AccountList final : public forms::Window {
public:
    explicit AccountList(Client& client);

    std::shared_ptr<forms::Label> lbFilter;
    std::shared_ptr<forms::TextBox> txtFilter;
    std::shared_ptr<forms::ListView> lvAccounts;
    std::shared_ptr<forms::CommandButton> btnReport;
    std::shared_ptr<forms::CommandButton> btnApproval;
    std::shared_ptr<forms::CommandButton> btnOpen;
    std::shared_ptr<forms::CommandButton> btnClose;

    // The columns of lvAccounts.
    enum Column { Number = 1, Name, Currency, Kind, Items, Budget, State };

    // The account number of the selected line; empty without one.
    std::string selectedAccount() const;

    // What the report button and F9 do; without it the button is hidden.
    void setReportTool(std::function<void()> open);
    void openReport();
    // Reads the budget and state columns anew (another window may have saved
    // budgets).
    void refreshBudgets() { showBudgets(); }

    // The approval button: asks which action to take on the budget of this
    // year of the selected account and of every account below it, takes it
    // where the state allows (the others are left and named) and says what
    // happened. Accounts without a budget this year are left out.
    void approveSelected();

    // Whether an account matches a filter text: its number starts with it, or
    // its name or full name holds it (letters of A to Z in any case); an
    // empty filter matches every account.
    static bool matches(const std::string& filter, const std::string& number, const std::string& name,
                        const std::string& fullName);

private:
    void fill();
    // The first opening: the columns as wide as their texts, and the window
    // as large as they and the lines need, within the screen.
    void fitToContent();
    // Fills the budget column anew from the ledger.
    void showBudgets();
    void applyFilter();
    void openSelected();
    std::string text(const char* chinese, const char* english) const;

    struct Line {
        int id = 0;
        int parentId = 0;
        std::string number;
        std::string name;
        std::string fullName;
    };
    std::vector<Line> m_lines;  // by list line, from 0
    Client& m_client;
    std::function<void()> m_reportTool;
};

}  // namespace host
