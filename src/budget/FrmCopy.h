#pragma once

// The copy dialog: the limits of another budget, scaled by a percentage,
// into the budget shown: another item combination of this account (a row of
// the item grid) of the year shown, the same account's budget of another
// year, or another account's budget in the same currency of any year. The
// fields a source does not use are disabled while it is chosen. The editor
// fills the row list, gives the year shown, shows it modally and reads the
// entries when its tag is "OK".

#include <memory>
#include <optional>
#include <string>

#include "forms/Buttons.h"
#include "forms/DropDownList.h"
#include "forms/Label.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace budget {

// The sources; the kind list holds each entry's as its item datum
// (copySourceDatum).
enum class CopySource {
    Row,      // another item combination of this account, of the year shown
    Year,     // this account's budget of another year
    Account,  // another account's budget in the same currency
};
constexpr int copySourceDatum(CopySource source) { return static_cast<int>(source); }

class FrmCopy final : public forms::Window {
public:
    static constexpr int DesignWidth = 6720;
    static constexpr int DesignHeight = 3420;

    FrmCopy();

    // The year shown in the editor. The year field offers the year before it
    // for this account's other year and the year itself for another account
    // (and, disabled, for another combination); a year the person typed stays
    // when the source changes.
    void setYearShown(int year);
    // The source chosen in the kind list; nothing for none.
    std::optional<CopySource> chosenKind() const;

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
    // Enables the fields the chosen source uses, and offers its year.
    void kindChosen();
    int yearOffered(CopySource kind) const;

    int m_yearShown = 0;
    std::optional<CopySource> m_kindShown;  // the source the year field shows its year for
    std::string m_typedYear;  // the year the person typed; empty: the one offered
};

}  // namespace budget
