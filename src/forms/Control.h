#pragma once

// The base of the controls of a window: container, tab order, focus and the
// keyboard.
//
// Keys. A person's key reaches the window's active control through the
// window (Window::pressKey documents the whole path): the window's own
// KeyDown first when its key preview is on, then the control's KeyDown, the
// control's own reaction to the key (a list moves its selection, a grid its
// active cell), the character of the key through KeyPress (window first with
// key preview, then the control, then the control's reaction: a text box
// inserts it), and last KeyUp (window, then control). A handler that sets the
// key code of KeyDown to 0 stops that key's KeyDown and reaction there; one
// that sets the character of KeyPress to 0 discards the character.

#include <memory>
#include <string>
#include <string_view>

#include "forms/Element.h"

namespace forms {

class Window;
class Frame;

class Control : public Element {
public:
    // The window that holds the control; nothing once that window is gone.
    Window* window() const { return m_window; }
    // The frame that holds the control, or nothing when it sits on the window.
    Frame* container() const { return m_container; }
    // Element number of a control array, -1 for a control of its own.
    int index() const { return m_index; }
    // The window as a late-bound object (nothing once it is gone).
    automation::ObjectRef parentObject() const;

    // Place in the window's TAB order, from 0. Setting it moves the control
    // there and renumbers the others, keeping their order.
    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int v);
    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool v);
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string v);
    // What a screen reader calls the control. Controls that show a caption
    // are called by it; the others (lists, grids, text boxes, toolbars) are
    // given a name by their window.
    const std::string& accessibleName() const { return m_accessibleName; }
    void setAccessibleName(std::string v);

    // Whether this kind of control takes the keyboard focus at all (labels,
    // frames, image lists and toolbars do not).
    virtual bool takesFocus() const { return true; }
    // Visible, in visible containers, on a visible window.
    bool isShown() const;
    // Enabled, in enabled containers, on an enabled window.
    bool isUsable() const;
    bool canFocus() const { return takesFocus() && isShown() && isUsable(); }
    bool hasFocus() const;
    // Gives the control the focus: LostFocus of the window's active control,
    // then GotFocus here; nothing when it has the focus already. Raises 5 when
    // it cannot take the focus (hidden, disabled, or on a hidden window).
    void setFocus();

    // ---- a person's actions ----
    // A left click. Nothing on a hidden or disabled control. Order: the
    // focus moves here first when the control takes the focus (LostFocus,
    // GotFocus), then the control's reaction (each kind documents its own).
    virtual void click();
    // A key pressed while this control has the focus (given it first, with
    // LostFocus and GotFocus, if it lacks it); see Window::pressKey.
    void pressKey(int keyCode, int shiftState = 0);
    // A character typed on the keyboard into this control (focused first):
    // the key of the character goes down, its KeyPress follows, the key goes
    // up, as for pressKey. Characters without a key of their own (Chinese
    // through an input method) raise only KeyPress.
    void typeChar(char32_t ch);
    // Each character of utf8 in turn, as typeChar. A TAB or Enter among them
    // acts as those keys do, and the characters after it go to whatever
    // control has the focus then.
    void typeText(std::string_view utf8);
    // A key-down message sent to the control by code: the control's KeyDown
    // and its reaction to the key, as for a key pressed in it, without the
    // window's key preview, without KeyPress and KeyUp, and without moving
    // the focus.
    void receiveKeyDown(int keyCode, int shiftState = 0);

    // ---- events ----
    Signal<> onGotFocus;
    Signal<> onLostFocus;
    Signal<int&, int&> onKeyDown;  // key code, shift state
    Signal<int&> onKeyPress;       // character code; 0 discards it
    Signal<int&, int&> onKeyUp;

protected:
    explicit Control(std::string name);

    // Whether the control handles Tab, Enter or Escape itself, instead of
    // the window moving the focus or pressing its default or cancel button.
    virtual bool wantsKey(int /*keyCode*/, int /*shiftState*/) const { return false; }
    // Whether the control reacts to the key before raising its own KeyDown
    // (a grid moves its active cell first, so that its KeyDown handlers see
    // where the key took it).
    virtual bool actsBeforeKeyDown(int /*keyCode*/, int /*shiftState*/) const { return false; }
    virtual void keyDownAction(int /*keyCode*/, int /*shiftState*/) {}
    virtual void characterAction(int /*ch*/) {}
    // The control's own part of a click, after the focus moved.
    virtual void clickAction() {}
    // Called before the control loses the focus (a grid ends its edit).
    virtual void focusLeaving() {}
    // The caption whose '&' marks the control's access key.
    virtual std::string_view accessCaption() const { return {}; }
    // What the access key does: the default gives the focus to this control,
    // or to the next control in TAB order after a control that takes none.
    virtual void accessKeyAction();

private:
    friend class Window;
    friend class Frame;
    Window* m_window = nullptr;
    Frame* m_container = nullptr;
    int m_index = -1;
    int m_tabIndex = 0;
    bool m_tabStop = true;
    std::string m_toolTip;
    std::string m_accessibleName;
};

namespace bind {
// Every control: the element members, Index, TabIndex, TabStop,
// ToolTipText, SetFocus and Parent (the window).
template <class T>
void control(automation::Members<T>& m)
{
    element(m);
    m.property("Index", get<T>(&Control::index));
    m.property("TabIndex", get<T>(&Control::tabIndex), set<T>(&Control::setTabIndex));
    m.property("TabStop", get<T>(&Control::tabStop), set<T>(&Control::setTabStop));
    m.property("ToolTipText", get<T>(&Control::toolTip), set<T>(&Control::setToolTip));
    m.method("SetFocus", 0, 0, [](T& t, const automation::Args&) {
        t.setFocus();
        return automation::Variant();
    });
    m.property("Parent", [](T& t, const automation::Args&) { return automation::Variant(t.parentObject()); });
}
}  // namespace bind

}  // namespace forms
