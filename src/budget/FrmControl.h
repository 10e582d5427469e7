#pragma once

// The budget control dialog: what an overrun of the account's budget for the
// year does to a posting (stop it, warn and post it, or post it without a
// word) and the share of a highest limit at which a posting warns. OK and
// Cancel hide it and leave their answer in the window's tag ("OK",
// "CANCEL"). A user who may not change the budget (no right, or a budget
// that is submitted or approved) sees the setting and cannot change it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "forms/Buttons.h"
#include "forms/DropDownList.h"
#include "forms/Label.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace budget {

class FrmControl final : public forms::Window {
public:
    static constexpr int DesignWidth = 3930;
    static constexpr int DesignHeight = 2160;
    // The words the ledger keeps for each choice of the list, in its order.
    static constexpr std::string_view OnExceedWords[] = {"stop", "warn", "ignore"};

    FrmControl();

    std::shared_ptr<forms::Label> lbExceed;
    std::shared_ptr<forms::DropDownList> cboExceed;
    std::shared_ptr<forms::Label> lbWarn;
    std::shared_ptr<forms::TextBox> txtWarn;
    std::shared_ptr<forms::Label> lbPercent;
    std::shared_ptr<forms::CommandButton> btnOk;
    std::shared_ptr<forms::CommandButton> btnCancel;

    // Shows a setting: the ledger's word for what an overrun does and the
    // share (0: none, shown empty); editable says whether it may change.
    void showSetting(std::string_view onExceed, int warnAt, bool editable);
    // The word of the choice made.
    std::string onExceed() const;
    // The share typed: 0 for an empty box, nothing for a text that is no
    // whole number of 0 to 100.
    std::optional<int> warnAt() const;

private:
    void design();
    void formLoad();
    void btnOkClick();
    void btnCancelClick();
};

}  // namespace budget
