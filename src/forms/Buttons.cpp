/*
 * Implements the members of the three button kinds. Each describe registers the late-bound
 * properties with the automation binding. Setters ignore an unchanged value and otherwise store it
 * and notify the change. Default and Cancel are kept on one command button per window, and a
 * chosen option on one option button per container. Click reaches a button in four ways:
 * clickAction after Control::click has moved the focus, accessKeyAction, characterAction for
 * Space, and press for Enter, Escape or Value set by code.
 */
#include "forms/Buttons.h"

#include "forms/Window.h"

namespace forms {

// ---- CommandButton ----

CommandButton::CommandButton(std::string name) : Bound(std::move(name)) {}

void CommandButton::describe(automation::Members<CommandButton>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::control(m);
    bind::font(m);
    m.property("Caption", bind::get<CommandButton>(&CommandButton::caption),
               bind::set<CommandButton>(&CommandButton::setCaption));
    m.property("Default", bind::get<CommandButton>(&CommandButton::isDefault),
               bind::set<CommandButton>(&CommandButton::setDefault));
    m.property("Cancel", bind::get<CommandButton>(&CommandButton::isCancel),
               bind::set<CommandButton>(&CommandButton::setCancel));
    // Value always reads false. Writing a true value presses the button, which raises Click only
    // when it is shown and usable; writing false does nothing.
    m.property(
        "Value", [](CommandButton&, const Args&) { return Variant(false); },
        [](CommandButton& b, const Args&, const Variant& v) {
            if (v.toBool())
                b.press();
        });
    // As the default member, assigning to the button itself writes Value and so presses it.
    m.defaultMember("Value");
}

void CommandButton::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    notify(Property::Caption);
}

void CommandButton::setDefault(bool v)
{
    if (v == m_default)
        return;
    // Only when turning Default on, every other command button of the window loses its flag and is
    // notified, so at most one stays default. A button on no window changes only its own flag.
    if (v && window())
        for (const auto& c : window()->controls())
            if (auto* b = dynamic_cast<CommandButton*>(c.get()); b && b != this && b->m_default) {
                b->m_default = false;
                b->notify(Property::Default);
            }
    m_default = v;
    notify(Property::Default);
}

void CommandButton::setCancel(bool v)
{
    if (v == m_cancel)
        return;
    // Same rule as Default: turning Cancel on clears it on every other command button of the
    // window.
    if (v && window())
        for (const auto& c : window()->controls())
            if (auto* b = dynamic_cast<CommandButton*>(c.get()); b && b != this && b->m_cancel) {
                b->m_cancel = false;
                b->notify(Property::Cancel);
            }
    m_cancel = v;
    notify(Property::Cancel);
}

void CommandButton::press()
{
    // press skips the focus move of Control::click, so it checks here that the button is shown and
    // usable.
    if (isShown() && isUsable())
        onClick.emit();
}

void CommandButton::clickAction()
{
    // Control::click has already checked shown and usable and moved the focus.
    onClick.emit();
}

void CommandButton::accessKeyAction()
{
    if (!canFocus())
        return;
    setFocus();
    // The check is repeated after setFocus because LostFocus or GotFocus handlers may hide or
    // disable the button.
    if (isShown() && isUsable())
        onClick.emit();
}

void CommandButton::characterAction(int ch)
{
    // Only Space clicks; any other character leaves the button alone.
    if (ch == ' ')
        onClick.emit();
}

// ---- CheckBox ----

CheckBox::CheckBox(std::string name) : Bound(std::move(name)) {}

void CheckBox::describe(automation::Members<CheckBox>& m)
{
    bind::control(m);
    bind::font(m);
    m.property("Caption", bind::get<CheckBox>(&CheckBox::caption), bind::set<CheckBox>(&CheckBox::setCaption));
    m.property("Value", bind::get<CheckBox>(&CheckBox::value), bind::set<CheckBox>(&CheckBox::setValue));
    m.defaultMember("Value");
}

void CheckBox::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    notify(Property::Caption);
}

void CheckBox::setValue(int v)
{
    // An out-of-range value such as 3 raises before anything changes.
    if (v < Unchecked || v > Grayed)
        raiseInvalidValue("Value", "0, 1 or 2");
    if (v == m_value)
        return;
    m_value = v;
    notify(Property::Value);
    // Click follows every change of Value, by code or by a person, after the change is notified.
    onClick.emit();
}

void CheckBox::clickAction()
{
    // Only Unchecked turns into Checked; Checked and Grayed both go to Unchecked (2 becomes 0).
    setValue(m_value == Unchecked ? Checked : Unchecked);
}

void CheckBox::accessKeyAction()
{
    if (!canFocus())
        return;
    setFocus();
    if (isShown() && isUsable())
        clickAction();
}

void CheckBox::characterAction(int ch)
{
    if (ch == ' ')
        clickAction();
}

// ---- OptionButton ----

OptionButton::OptionButton(std::string name) : Bound(std::move(name)) {}

void OptionButton::describe(automation::Members<OptionButton>& m)
{
    bind::control(m);
    bind::font(m);
    m.property("Caption", bind::get<OptionButton>(&OptionButton::caption),
               bind::set<OptionButton>(&OptionButton::setCaption));
    m.property("Value", bind::get<OptionButton>(&OptionButton::value),
               bind::set<OptionButton>(&OptionButton::setValue));
    m.defaultMember("Value");
}

void OptionButton::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    notify(Property::Caption);
}

void OptionButton::setValue(bool v)
{
    if (v == m_value)
        return;
    // The group is the option buttons with the same container; buttons sitting on the window all
    // have none and form one group. Cleared buttons get a notification but no Click.
    if (v && window())
        for (const auto& c : window()->controls())
            if (auto* o = dynamic_cast<OptionButton*>(c.get());
                o && o != this && o->container() == container() && o->m_value) {
                o->m_value = false;
                o->notify(Property::Value);
            }
    m_value = v;
    notify(Property::Value);
    // Click only on becoming chosen; setValue(false) stays silent.
    if (v)
        onClick.emit();
}

void OptionButton::clickAction()
{
    // On an already chosen button setValue returns early, so no Click follows.
    setValue(true);
}

void OptionButton::accessKeyAction()
{
    if (!canFocus())
        return;
    setFocus();
    if (isShown() && isUsable())
        clickAction();
}

}  // namespace forms
