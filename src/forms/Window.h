#pragma once

// A window (form) and its controls.
//
// Life of a window: created (not loaded) -> load() raises Load -> shown
// (show() or showModal()) -> hidden (hide(): still loaded, keeps its
// controls' states) or unloaded (unload(), the close box). A window is held by
// std::shared_ptr, as it hands itself out as a late-bound object. Its
// controls are added once, by the code that designs the window, before it is
// shown; the window owns them.
//
// Order of events (each line raised only when it applies):
//   show() / showModal() of a window that is not loaded:
//       Load; [first display] placing by StartPosition; Resize; Deactivate of the window
//       that was active; Activate; GotFocus of the first control in TAB order that can take
//       the focus (or of the control that had it when the window was hidden)
//   showModal() then runs the toolkit's modal display until the window is hidden or
//       unloaded; after that the window that was active before gets Activate again, and
//       only then does showModal() return.
//   hide():     Deactivate (when it was active); the window below gets Activate unless this
//               window is modal (its showModal() raises that on return)
//   unload(), closeBox():
//               Unload(cancel); when no handler cancels: hidden as above without Deactivate,
//               and no longer loaded. A later show() loads it again (Load runs again) with
//               the controls as they were.
//   move() that changes the width or height of a loaded window: Resize (also inside a
//               Resize handler that changes the size). A minimised or maximised window
//               cannot be moved or sized (run-time error 384).
//   setWindowState(): Resize.
//   A window that takes no activation (setTakesActivation(false)) is shown by
//       show() with Load and, at its first display, placing and Resize; it
//       raises no Activate or Deactivate, here or in any other window, and
//       no GotFocus. The active window stays active under it.
//
// Keys: see pressKey().

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "forms/Control.h"

namespace forms {

class CommandButton;
class Frame;

class Window : public Bound<Window, Element> {
public:
    static constexpr std::string_view className = "Form";
    static void describe(automation::Members<Window>& m);

    explicit Window(std::string name);
    ~Window() override;

    // ---- controls ----
    // Adds a control named name, on the window or in a frame of this window.
    // Names are unique (case-insensitive) unless they name a control array.
    template <class C>
    std::shared_ptr<C> add(std::string name, Frame* container = nullptr)
    {
        return addElement<C>(std::move(name), -1, container);
    }
    // Adds element index (0 or above) of the control array name.
    template <class C>
    std::shared_ptr<C> addElement(std::string name, int index, Frame* container = nullptr)
    {
        static_assert(std::is_base_of_v<Control, C>, "a window holds controls");
        auto c = std::make_shared<C>(std::move(name));
        adopt(c, index, container);
        return c;
    }
    // The control of that name (any case); index selects the element of a
    // control array (-1: a control of its own). Nothing when there is none.
    Control* find(std::string_view name, int index = -1) const;
    // The same, of kind C; throws std::out_of_range naming the control when
    // there is none of that kind.
    template <class C>
    C& control(std::string_view name, int index = -1) const
    {
        if (auto* c = dynamic_cast<C*>(find(name, index)))
            return *c;
        throw std::out_of_range(missingControl(name, index));
    }
    // All controls in the order they were added (frames' children included).
    const std::vector<std::shared_ptr<Control>>& controls() const { return m_controls; }
    // All controls in TAB order.
    std::vector<Control*> tabOrder() const;

    // ---- properties ----
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    StartPosition startPosition() const { return m_startPosition; }
    void setStartPosition(StartPosition v);
    WindowBorder borderStyle() const { return m_border; }
    void setBorderStyle(WindowBorder v);
    bool minButton() const { return m_minButton; }
    void setMinButton(bool v);
    bool maxButton() const { return m_maxButton; }
    void setMaxButton(bool v);
    bool showInTaskbar() const { return m_showInTaskbar; }
    void setShowInTaskbar(bool v);
    // False for a window that shows itself without taking the activation (a
    // completion list beside the box a person types into): shown, it stays
    // out of the activation order, so that the active window keeps the
    // keyboard and raises neither Deactivate nor Activate; activate() and a
    // click on it leave the activation where it is. It cannot be shown
    // modally (run-time error 5). True by default.
    bool takesActivation() const { return m_takesActivation; }
    void setTakesActivation(bool v);
    // With key preview the window's KeyDown, KeyPress and KeyUp see every key
    // before the active control does.
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool v);
    WindowState windowState() const { return m_state; }
    void setWindowState(WindowState v);
    Color backColor() const { return m_backColor; }
    void setBackColor(Color v);
    // The inner area (outer size less border and caption, by the toolkit's
    // measure); 0 while minimised.
    int scaleWidth() const;
    int scaleHeight() const;

    // The buttons that Enter and Escape press (see CommandButton::setDefault
    // and setCancel); nothing when there is none.
    CommandButton* defaultButton() const;
    CommandButton* cancelButton() const;
    // The control with the focus (kept while the window is hidden).
    Control* activeControl() const { return m_active; }

    // ---- life ----
    bool isLoaded() const { return m_loaded; }
    // Loaded and visible.
    bool isShown() const { return m_loaded && visible(); }
    bool isModal() const { return m_modal; }
    // The active window of the process (the top of the shown windows).
    bool isActive() const;
    void load();
    void show();
    // Shows the window modally and returns when it is hidden or unloaded
    // (run-time error 400 when it is shown already).
    void showModal();
    void hide();
    // Unloads the window; false when an Unload handler cancelled.
    bool unload();
    // Visible true shows the window (modeless), false hides it.
    void setVisible(bool v) override;
    // For toolkits only: ends a modal display that cannot go on (a scripted
    // test that failed) by hiding the window without raising any event.
    void abandonModal();

    // ---- a person's actions ----
    // The close box: as unload().
    void closeBox();
    // A click on the window while another window of this process is active:
    // Deactivate there, Activate here. Nothing while a modal window is above it.
    void activate();
    // A key pressed while the window is active. In order:
    //  1. TAB (with or without Shift): the focus moves to the next (previous)
    //     control in TAB order that can take it: LostFocus, GotFocus; no key
    //     events. Enter: the focused command button, else the default button,
    //     is pressed (its Click); no key events, the focus stays. Escape: the
    //     cancel button is pressed likewise. A control that handles these keys
    //     itself (a grid) gets them as ordinary keys instead, as does Enter or
    //     Escape when there is no such button.
    //  2. KeyDown of the window (key preview on, or no control has the focus),
    //     then KeyDown of the active control and its reaction to the key (a
    //     control that reacts first, such as a grid moving its active cell,
    //     raises KeyDown after its reaction). A key code set to 0 by a handler
    //     ends this step.
    //  3. With Alt: the access key (see accessKey).
    //  4. The key's character, if it has one: KeyPress of the window (key
    //     preview) and of the active control, then the control's reaction (a
    //     text box inserts it). A character set to 0 by a handler is discarded.
    //  5. KeyUp of the window (key preview), then of the active control.
    // The path stops where a handler hides or unloads the window; each step
    // goes to the control that has the focus at that moment.
    void pressKey(int keyCode, int shiftState = 0);
    void typeChar(char32_t ch);
    void typeText(std::string_view utf8);
    // TAB and Shift+TAB, Enter and Escape as pressKey.
    void tab() { pressKey(9, 0); }
    void backTab() { pressKey(9, 1); }
    void pressEnter() { pressKey(13, 0); }
    void pressEscape() { pressKey(27, 0); }
    // Alt+ch: KeyDown as pressKey, then the first shown and enabled control
    // in TAB order whose caption marks ch (any case) as its access key acts:
    // a command button takes the focus and raises Click; a check box or
    // option button takes the focus and is clicked; a label or frame sends
    // the focus to the next control in TAB order that can take it.
    void accessKey(char32_t ch);

    // ---- events ----
    Signal<> onLoad;
    Signal<> onActivate;
    Signal<> onDeactivate;
    Signal<> onResize;
    Signal<int&, int&> onKeyDown;
    Signal<int&> onKeyPress;
    Signal<int&, int&> onKeyUp;
    Signal<bool&> onUnload;  // cancel

    // ---- for the controls and a toolkit binding ----
    // Moves the focus to c (nothing: no control has it).
    void setActiveControl(Control* c);
    // The key path of pressKey with the character the key produced (0:
    // none; a key code of 0: a character without a key, only KeyPress). A
    // binding passes the character its keyboard layout gave.
    void deliverKey(int keyCode, int shiftState, int character);
    // Moves the focus to the next (or previous) control in TAB order.
    void moveFocus(bool forward);
    // The first control after `after` in TAB order that can take the focus
    // (wrapping round); nothing when there is none.
    Control* nextFocusable(const Control* after, bool forward, bool tabStopsOnly) const;
    void controlTabIndexChanged(Control& c, int newIndex);

protected:
    automation::Variant invokeUnknown(std::string_view member, automation::CallKind kind, const automation::Args& args,
                                      const automation::Variant* putValue) override;
    void applyGeometry(int left, int top, int width, int height) override;

private:
    void adopt(std::shared_ptr<Control> c, int index, Frame* container);
    std::string missingControl(std::string_view name, int index) const;
    void becomeShown();
    void leaveScreen(bool raiseDeactivate);
    void handleAccessKey(int keyCode);
    CommandButton* enterButton() const;

    std::vector<std::shared_ptr<Control>> m_controls;
    std::string m_caption;
    StartPosition m_startPosition = StartPosition::WindowsDefault;
    WindowBorder m_border = WindowBorder::Sizable;
    bool m_minButton = true;
    bool m_maxButton = true;
    bool m_showInTaskbar = true;
    bool m_takesActivation = true;
    bool m_keyPreview = false;
    WindowState m_state = WindowState::Normal;
    int m_normalLeft = 0;
    int m_normalTop = 0;
    int m_normalWidth = 0;
    int m_normalHeight = 0;
    Color m_backColor = colors::ButtonFace;
    Control* m_active = nullptr;
    bool m_loaded = false;
    bool m_modal = false;
    bool m_everShown = false;
    int m_nextTabIndex = 0;
};

// The active window of the process: the window last shown or activated that
// is still shown; nothing when no window is shown.
Window* activeWindow();

}  // namespace forms
