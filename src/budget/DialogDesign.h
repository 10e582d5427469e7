#pragma once

// What the editor's dialogs share in their design: the font, the frame of
// a fixed dialog, the place of a control, a field's label, and F1 for help.

#include <memory>

#include "forms/Label.h"
#include "forms/Window.h"

namespace budget {

// The dialogs' font: 宋体 9 points in the Chinese character set.
inline const forms::FontInfo DialogFont{"宋体", 9, false, false, false, 134};

// Gives w its caption and design size (twips), centred on the screen, with
// a fixed border, without minimize and maximize, out of the task bar, in
// DialogFont.
void designDialog(forms::Window& w, const char* caption, int width, int height);
// Puts c at left, top, width and height (twips) in DialogFont.
void placeInDialog(forms::Control& c, int left, int top, int width, int height);
// A field's label, at the dialog's left edge beside the field whose top is
// top.
std::shared_ptr<forms::Label> fieldLabel(forms::Window& w, const char* name, const char* caption, int top);
// F1 on w shows the editor's help.
void helpOnF1(forms::Window& w);

}  // namespace budget
