#pragma once

// A single-line text box.

#include <string>

#include "forms/Control.h"

namespace forms {

// Text, caret and selection are counted in characters. Change is raised
// after every change of the text, whoever makes it (code, typing, a host
// object that works on the box), and only when the text really changes.
//
// Events of a person's keys (with the window's key path, Window::pressKey):
//   a printable character: KeyDown, KeyPress, [the selection is replaced by
//       the character: Change], KeyUp
//   Backspace: KeyDown, KeyPress(8), [the selection or the character before the
//       caret is removed: Change], KeyUp
//   Delete (46): KeyDown, [the selection or the character after the caret is
//       removed: Change], KeyUp
//   Left, Right, Home, End: KeyDown (the caret moves), KeyUp
//   Enter, Escape, Ctrl+letter: KeyDown, KeyPress, KeyUp (nothing is inserted)
// A locked (read-only) box raises the same events but its text stays.
// setText() by code: Change (caret to the start, nothing selected).
// enterText(): a person clicks into the box, selects all its text and types.
class TextBox final : public Bound<TextBox, Control> {
public:
    static constexpr std::string_view className = "TextBox";
    static void describe(automation::Members<TextBox>& m);

    explicit TextBox(std::string name);

    const std::string& text() const { return m_text; }
    void setText(std::string v);
    // Read-only for the person; code may still set the text.
    bool locked() const { return m_locked; }
    void setLocked(bool v);
    // At most this many characters can be typed (0: no limit).
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int v);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment v);
    // A box of several lines (breaking at its width, with a vertical scroll
    // bar) rather than one; a design setting, read when the box is shown.
    bool multiLine() const { return m_multiLine; }
    void setMultiLine(bool v);

    int selStart() const { return m_selStart; }
    int selLength() const { return m_selLength; }
    std::string selText() const;
    // Clipped to the text.
    void setSelStart(int v);
    void setSelLength(int v);
    void select(int start, int length);
    void selectAll() { select(0, length()); }
    // Replaces the selection (Change when that changes the text).
    void setSelText(std::string_view v);
    int length() const;

    // ---- a person's actions ----
    // Focus to the box (LostFocus, GotFocus), all its text selected, then
    // each character typed as Control::typeChar; an empty text deletes the
    // selection with the Delete key.
    void enterText(std::string_view utf8);

    Signal<> onChange;
    Signal<> onClick;

protected:
    void keyDownAction(int keyCode, int shiftState) override;
    void characterAction(int ch) override;
    void clickAction() override { onClick.emit(); }

private:
    void replaceSelection(std::string_view with);
    void changeText(std::string text, int caret);

    std::string m_text;
    bool m_locked = false;
    bool m_multiLine = false;
    int m_maxLength = 0;
    Alignment m_alignment = Alignment::Left;
    int m_selStart = 0;
    int m_selLength = 0;
};

}  // namespace forms
