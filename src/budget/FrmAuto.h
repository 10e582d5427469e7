#pragma once

// The automatic compile dialog: the source of the figures (last year's
// actual or budget figures) and a percentage. OK and Cancel hide it and leave
// their answer in the window's tag ("OK", "CANCEL"); it stays loaded between
// compiles of one editor, so that the next compile offers the same entries.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "forms/Buttons.h"
#include "forms/Label.h"
#include "forms/TextBox.h"
#include "forms/Window.h"

namespace budget {

class FrmAuto final : public forms::Window {
public:
    static constexpr int DesignWidth = 3510;
    static constexpr int DesignHeight = 2535;
    // The longest percentage text, blanks around it not counted.
    static constexpr std::size_t MaxPercentageLength = 9;

    FrmAuto();

    std::shared_ptr<forms::Frame> Frame1;
    std::shared_ptr<forms::OptionButton> OptB1;
    std::shared_ptr<forms::OptionButton> OptB2;
    std::shared_ptr<forms::Label> Label1;
    std::shared_ptr<forms::TextBox> txtPer;
    std::shared_ptr<forms::Label> Label2;
    std::shared_ptr<forms::CommandButton> btnOk;
    std::shared_ptr<forms::CommandButton> btnCancel;

private:
    void design();
    void formLoad();
    void btnOkClick();
    void btnCancelClick();
};

// The process-wide dialog while one is loaded: answers the loaded one, or a
// new one (not loaded yet).
std::shared_ptr<FrmAuto> frmAuto();
// Unloads the dialog if it is loaded and lets go of it, so that the next
// compile starts with the initial entries.
void unloadFrmAuto();

}  // namespace budget
