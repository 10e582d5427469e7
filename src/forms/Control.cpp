/*
 * Gives every control its shared behaviour: TAB and tool-tip settings, visibility and usability
 * through the chain of containing frames, focus through the window, and a person's simulated
 * clicks and keys. Keys are handed to the window, which runs the full key path.
 */
#include "forms/Control.h"

#include "forms/Keys.h"
#include "forms/Label.h"
#include "forms/Window.h"

namespace forms {

Control::Control(std::string name) : Element(std::move(name)) {}

automation::ObjectRef Control::parentObject() const
{
    return m_window ? m_window->weak_from_this().lock() : automation::ObjectRef();
}

void Control::setTabIndex(int v)
{
    // A negative index is rejected before the window or the control changes.
    if (v < 0)
        raiseInvalidValue("TabIndex", "negative");
    if (m_window) {
        // On a window the window moves the control and renumbers the others; off a window the
        // value is only stored.
        m_window->controlTabIndexChanged(*this, v);
    } else if (v != m_tabIndex) {
        m_tabIndex = v;
        notify(Property::TabOrder);
    }
}

void Control::setTabStop(bool v)
{
    if (v == m_tabStop)
        return;
    m_tabStop = v;
    notify(Property::TabOrder);
}

void Control::setToolTip(std::string v)
{
    if (v == m_toolTip)
        return;
    m_toolTip = std::move(v);
    notify(Property::ToolTip);
}

void Control::setAccessibleName(std::string v)
{
    if (v == m_accessibleName)
        return;
    m_accessibleName = std::move(v);
    notify(Property::AccessibleName);
}

bool Control::isShown() const
{
    if (!visible() || !m_window || !m_window->isShown())
        return false;
    // Walks the frames outward; a single hidden frame anywhere in the chain hides the control.
    for (const Control* f = m_container; f; f = f->container())
        if (!f->visible())
            return false;
    return true;
}

bool Control::isUsable() const
{
    if (!enabled() || !m_window || !m_window->enabled())
        return false;
    for (const Control* f = m_container; f; f = f->container())
        if (!f->enabled())
            return false;
    return true;
}

bool Control::hasFocus() const
{
    return m_window && m_window->activeControl() == this;
}

void Control::setFocus()
{
    if (!m_window || !canFocus())
        raise(err::InvalidCall, "'" + name() + "' cannot take the focus");
    m_window->setActiveControl(this);
}

void Control::click()
{
    if (!isShown() || !isUsable())
        return;
    // These references keep the window and the control alive through the focus events and the
    // reaction, whose handlers may unload them.
    const auto holdWindow = m_window->weak_from_this().lock();
    const auto holdSelf = weak_from_this().lock();
    if (takesFocus() && !hasFocus()) {
        setFocus();
        // A LostFocus or GotFocus handler may have hidden the control; then its reaction is
        // skipped.
        if (!isShown())
            return;
    }
    clickAction();
}

namespace {
void ensureFocus(Control& c)
{
    if (!c.window())
        raise(err::InvalidCall, "'" + c.name() + "' is on no window");
    if (!c.hasFocus())
        c.setFocus();
}
}  // namespace

void Control::pressKey(int keyCode, int shiftState)
{
    ensureFocus(*this);
    m_window->pressKey(keyCode, shiftState);
}

void Control::typeChar(char32_t ch)
{
    ensureFocus(*this);
    m_window->typeChar(ch);
}

void Control::typeText(std::string_view utf8)
{
    ensureFocus(*this);
    m_window->typeText(utf8);
}

void Control::receiveKeyDown(int keyCode, int shiftState)
{
    const auto holdSelf = weak_from_this().lock();
    int code = keyCode;
    int shiftNow = shiftState;
    // A control that acts first reacts and then raises KeyDown, so zeroing the code has no effect
    // there. Otherwise KeyDown comes first, and a handler that sets the code to 0 suppresses the
    // reaction.
    const bool first = actsBeforeKeyDown(code, shiftNow);
    if (first)
        keyDownAction(code, shiftNow);
    onKeyDown.emit(code, shiftNow);
    if (!first && code != 0)
        keyDownAction(code, shiftNow);
}

void Control::accessKeyAction()
{
    if (canFocus()) {
        setFocus();
        return;
    }
    if (!m_window)
        return;
    // A control that cannot take the focus, such as a label, passes it to the control that
    // nextFocusable returns after it.
    if (Control* next = m_window->nextFocusable(this, true, false))
        next->setFocus();
}

}  // namespace forms
