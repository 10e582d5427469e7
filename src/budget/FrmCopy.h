#pragma once

// The copy dialog: the limits of another budget, scaled by a percentage,
// into the budget shown: another item combination of this account (a row of
// the item grid), the same account's budget of another year, or another
// account's budget in the same currency. The editor fills the row list,
// shows it modally and reads the entries when its tag is "OK".

#include <memory>

#include "forms/Buttons.h"
#include "forms/DropDownList.h"
#include "forms/Label.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace budget {

// The sources, as the kind list holds them in each entry's item datum.
inline constexpr int CopyFromRow = 0;
inline constexpr int CopyFromYear = 1;
inline constexpr int CopyFromAccount = 2;

class FrmCopy final : public forms::Window {
public:
    static constexpr int DesignWidth = 6720;
    static constexpr int DesignHeight = 3420;

    FrmCopy();

    std::shared_ptr<forms::Label> lblKind;
    std::shared_ptr<forms::DropDownList> cboKind;
    std::shared_ptr<forms::Label> lblRow;
    std::shared_ptr<forms::DropDownList> cboRow;  // item datum: the row of the item grid
    std::shared_ptr<forms::Label> lblYear;
    std::shared_ptr<forms::TextBox> txtYear;
    std::shared_ptr<forms::Label> lblAccount;
    std::shared_ptr<forms::TextBox> txtAccount;
    std::shared_ptr<forms::Label> lblPer;
    std::shared_ptr<forms::TextBox> txtPer;
    std::shared_ptr<forms::CommandButton> btnOk;
    std::shared_ptr<forms::CommandButton> btnCancel;

private:
    void design();
    void formLoad();
    void btnOkClick();
};

}  // namespace budget
