#pragma once

// Command button, check box and option button.

#include <string>

#include "forms/Control.h"

namespace forms {

// A push button. Its caption may mark an access key with '&' ("保存(&S)").
//
// Events:
//   click() (a person's click):  [LostFocus of the focused control, GotFocus] Click
//   press() (Enter on the default or focused button, Escape on the cancel
//            button, Value = true by code):  Click (the focus does not move)
//   access key:  [LostFocus, GotFocus] Click
//   Space while it has the focus: KeyDown, KeyPress, Click, KeyUp
class CommandButton final : public Bound<CommandButton, Control> {
public:
    static constexpr std::string_view className = "CommandButton";
    static void describe(automation::Members<CommandButton>& m);

    explicit CommandButton(std::string name);

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    // The window's default button: Enter presses it unless another command
    // button has the focus or the focused control handles Enter itself.
    // Setting it on one button clears it on the others of the window.
    bool isDefault() const { return m_default; }
    void setDefault(bool v);
    // The window's cancel button: Escape presses it.
    bool isCancel() const { return m_cancel; }
    void setCancel(bool v);

    // Click without moving the focus; nothing when hidden or disabled.
    void press();

    Signal<> onClick;

protected:
    void clickAction() override;
    void accessKeyAction() override;
    std::string_view accessCaption() const override { return m_caption; }
    void characterAction(int ch) override;

private:
    std::string m_caption;
    bool m_default = false;
    bool m_cancel = false;
};

// A check box: Value 0 unticked, 1 ticked, 2 grey.
//
// Events: Click whenever Value changes, by code or by a person.
//   click():  [LostFocus, GotFocus] Value becomes 1 from 0, else 0; Click
//   Space while it has the focus: KeyDown, KeyPress, (toggle) Click, KeyUp
class CheckBox final : public Bound<CheckBox, Control> {
public:
    static constexpr std::string_view className = "CheckBox";
    static void describe(automation::Members<CheckBox>& m);

    static constexpr int Unchecked = 0;
    static constexpr int Checked = 1;
    static constexpr int Grayed = 2;

    explicit CheckBox(std::string name);

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    int value() const { return m_value; }
    // 0, 1 or 2 (anything else raises 380); Click when it changes.
    void setValue(int v);

    Signal<> onClick;

protected:
    void clickAction() override;
    void accessKeyAction() override;
    std::string_view accessCaption() const override { return m_caption; }
    void characterAction(int ch) override;

private:
    std::string m_caption;
    int m_value = Unchecked;
};

// An option button. The option buttons of one container (the window or a
// frame) form a group in which at most one is chosen; TAB stops only at the
// chosen one of a group that has one.
//
// Events:
//   setValue(true) by code or click() by a person, when it was not chosen:
//       [LostFocus, GotFocus (click only)] the other option of the group is
//       cleared (no event), Click
//   click() on the chosen one: [LostFocus, GotFocus] only
//   setValue(false): no event
class OptionButton final : public Bound<OptionButton, Control> {
public:
    static constexpr std::string_view className = "OptionButton";
    static void describe(automation::Members<OptionButton>& m);

    explicit OptionButton(std::string name);

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    bool value() const { return m_value; }
    void setValue(bool v);

    Signal<> onClick;

protected:
    void clickAction() override;
    void accessKeyAction() override;
    std::string_view accessCaption() const override { return m_caption; }

private:
    std::string m_caption;
    bool m_value = false;
};

}  // namespace forms
