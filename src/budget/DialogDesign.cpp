/*
 * Gives the editor's dialogs one design. designDialog frames a window as a fixed, centred dialog,
 * and placeInDialog sizes a control. fieldLabel places a captioned label through placeInDialog,
 * and helpOnF1 connects the window's key-down event to the help routine.
 */
#include "budget/DialogDesign.h"

#include "routines/Steps.h"
#include "session/HostObjects.h"
#include "session/Messages.h"

namespace budget {

void designDialog(forms::Window& w, const char* caption, int width, int height)
{
    w.setCaption(caption);
    w.move(0, 0, width, height);
    w.setStartPosition(forms::StartPosition::CenterScreen);
    w.setBorderStyle(forms::WindowBorder::FixedDialog);
    w.setMinButton(false);
    w.setMaxButton(false);
    w.setShowInTaskbar(false);
    w.setFont(DialogFont);
}

void placeInDialog(forms::Control& c, int left, int top, int width, int height)
{
    c.move(left, top, width, height);
    c.setFont(DialogFont);
}

std::shared_ptr<forms::Label> fieldLabel(forms::Window& w, const char* name, const char* caption, int top)
{
    auto label = w.add<forms::Label>(name);
    // The label sits 45 twips below the field's top, so a field at top 600 gets its label at 645.
    placeInDialog(*label, 180, top + 45, 1650, 240);
    label->setCaption(caption);
    return label;
}

void helpOnF1(forms::Window& w)
{
    w.onKeyDown.connect([](int& key, int& /*shift*/) {
        handler([&] { ShowHelpOnKey(static_cast<std::int16_t>(key), BudgetHelpTopic, "", 0, "", 0); });
    });
}

}  // namespace budget
