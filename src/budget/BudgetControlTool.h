#pragma once

// Budget control in the editor: the state of the account's budget for the
// year (a submitted or approved budget is shown read-only, with a note
// naming the state, who and when), and the tool ControlTool (in its band
// ControlBand), which opens the dialog of what an overrun of the budget does
// and its warning share (FrmControl) for a user who may change the budget to
// set. The tool reaches the editor through ControlEditor, which the editor
// implements.

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace forms {
class Toolbar;
}

namespace budget {

// What budget control uses of the editor.
class ControlEditor {
public:
    // Ends the edit of the active budget cell with every reaction leaving it has.
    virtual void EndCellEdit() = 0;
    // The id of the account shown.
    virtual std::int32_t accountId() const = 0;
    // Whether the session's user may change budgets.
    virtual bool mayChange() const = 0;
    // The budget information service; whoever first needs it makes it.
    virtual automation::Variant& budgetInfoService() = 0;
    // Takes the row tools away (no item row to add or delete).
    virtual void lockRowTools() = 0;
    // Puts a sentence into the status line.
    virtual void showStatus(const std::string& text) = 0;

protected:
    ~ControlEditor() = default;
};

class BudgetControlTool {
public:
    // The tool's band and the tool.
    static constexpr std::string_view ControlBand = "Control";
    static constexpr std::string_view ControlTool = "control";

    explicit BudgetControlTool(ControlEditor& editor) : m_editor(editor) {}

    // Adds the tool and its band to the toolbar; puts their texts in the
    // session language.
    static void addTools(forms::Toolbar& bar);
    static void translateTools(forms::Toolbar& bar);
    // Runs the tool of that name; false for another tool's.
    bool toolClicked(std::string_view name);

    // Asks the budget information service for the state of the account's
    // budget for the year, who moved it there and when, what an overrun does
    // and the warning share; a submitted or approved budget takes the row
    // tools away.
    void readBudgetControl();
    // The state ("draft", "submitted", "approved"), as read; "draft" where it
    // cannot be.
    const std::string& budgetState() const { return m_budgetState; }
    bool budgetLocked() const;
    // The note of a submitted or approved budget: its state, who and when.
    std::string lockedNote() const;
    // The dialog of what an overrun does and the warning share.
    void showControlDialog();

private:
    ControlEditor& m_editor;
    // The state of the account's budget for the year, who moved it there and
    // when (UTC), what an overrun does and the warning share (0: none), as
    // the budget information service answered.
    std::string m_budgetState = "draft";
    std::string m_stateBy;
    std::string m_stateAt;
    std::string m_onExceed = "stop";
    int m_warnAt = 0;
};

}  // namespace budget
