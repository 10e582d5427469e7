// The window's part of a person's input: activating, keys and the focus.

#include "forms/Window.h"

#include <algorithm>

#include "forms/Buttons.h"
#include "forms/Keys.h"
#include "forms/Text.h"
#include "forms/WindowDetail.h"

namespace forms {

using detail::dropShown;
using detail::shownWindows;

// ---- a person's actions ----

void Window::closeBox()
{
    // Only a shown window reacts to the close box. unload()'s result, false when an Unload handler
    // cancelled, is dropped here.
    if (isShown())
        unload();
}

void Window::activate()
{
    // A hidden window, the active one, or one that takes no activation ignores the click, so no
    // Deactivate or Activate is raised.
    if (!isShown() || isActive() || !m_takesActivation)
        return;
    // Later entries in the shown list lie above this one. Any modal window among them blocks the
    // click. When this window is not in the list, the loop starts at end and checks nothing.
    auto& s = shownWindows();
    const auto here = std::find(s.begin(), s.end(), this);
    for (auto it = here == s.end() ? here : here + 1; it != s.end(); ++it)
        if ((*it)->isModal())
            return;
    // Holds a reference so the window outlives handlers that drop the last shared_ptr to it.
    const auto hold = weak_from_this().lock();
    Window* previous = activeWindow();
    if (previous) {
        previous->onDeactivate.emit();
        // A Deactivate handler may have hidden or unloaded this window; it then gets no Activate.
        if (!isShown())
            return;
    }
    // Moving this window to the end of the shown list makes it the active one, before Activate is
    // raised.
    dropShown(this);
    s.push_back(this);
    onActivate.emit();
}

void Window::pressKey(int keyCode, int shiftState)
{
    deliverKey(keyCode, shiftState, characterOfKey(keyCode, shiftState));
}

void Window::typeChar(char32_t ch)
{
    const KeyStroke k = keyOfCharacter(ch);
    // A character with no key of its own goes with key code 0, so deliverKey raises only KeyPress
    // and the control's reaction.
    deliverKey(k.keyCode == key::ProcessKey ? 0 : k.keyCode, k.shift, static_cast<int>(ch));
}

void Window::typeText(std::string_view utf8)
{
    const auto hold = weak_from_this().lock();
    // Typing stops at the first character after which a handler hid or unloaded the window.
    for (char32_t ch : text::decode(utf8)) {
        if (!isShown())
            break;
        typeChar(ch);
    }
}

void Window::accessKey(char32_t ch)
{
    // The character is upper-cased to find its key. A character with no key does nothing. The full
    // key path then runs with Alt and reaches handleAccessKey in step 3.
    const KeyStroke k = keyOfCharacter(text::upperAscii(ch));
    if (k.keyCode == key::ProcessKey || k.keyCode == 0)
        return;
    pressKey(k.keyCode, shift::Alt);
}

CommandButton* Window::enterButton() const
{
    // The focused command button comes before the default button. Either one must be shown and
    // usable.
    if (auto* b = dynamic_cast<CommandButton*>(m_active); b && b->isShown() && b->isUsable())
        return b;
    if (auto* b = defaultButton(); b && b->isShown() && b->isUsable())
        return b;
    return nullptr;
}

void Window::deliverKey(int keyCode, int shiftState, int character)
{
    if (!isShown())
        return;
    const auto hold = weak_from_this().lock();
    // The focused control is looked up again at each step, since handlers may move the focus. A
    // control that cannot take the focus counts as none, which sends the key events to the window
    // even without key preview.
    auto focused = [this]() -> Control* { return m_active && m_active->canFocus() ? m_active : nullptr; };
    const auto gone = [this] { return !isShown(); };

    // 1. Keys of the window itself: focus moves and button presses.
    if (Control* target = focused(); keyCode != 0 && !(target && target->wantsKey(keyCode, shiftState))) {
        const bool noCtrlAlt = (shiftState & (shift::Ctrl | shift::Alt)) == 0;
        // TAB with Ctrl or Alt is not a focus move; it falls through to the ordinary key events.
        if (keyCode == key::Tab && noCtrlAlt) {
            moveFocus((shiftState & shift::Shift) == 0);
            return;
        }
        // Alt+Enter presses no button, but Ctrl+Enter and Shift+Enter do. Escape presses the
        // cancel button under any shift state.
        if (keyCode == key::Return && (shiftState & shift::Alt) == 0)
            if (CommandButton* b = enterButton()) {
                b->press();
                return;
            }
        if (keyCode == key::Escape)
            if (CommandButton* b = cancelButton(); b && b->isShown() && b->isUsable()) {
                b->press();
                return;
            }
    }

    // 2. KeyDown and the control's reaction; 3. access keys.
    if (keyCode != 0) {
        // These are copies, so handlers can change the code and shift for this step only. KeyUp
        // starts again from the caller's values.
        int code = keyCode;
        int shiftNow = shiftState;
        if (m_keyPreview || !focused()) {
            onKeyDown.emit(code, shiftNow);
            if (gone())
                return;
        }
        if (Control* target = focused(); target && code != 0) {
            const auto holdTarget = target->weak_from_this().lock();
            // A control that reacts first runs its reaction before its KeyDown. The hasFocus
            // checks skip the control's KeyDown or reaction once a handler has moved the focus
            // away from it.
            const bool first = target->actsBeforeKeyDown(code, shiftNow);
            if (first) {
                target->keyDownAction(code, shiftNow);
                if (gone())
                    return;
            }
            if (target->hasFocus()) {
                target->onKeyDown.emit(code, shiftNow);
                if (gone())
                    return;
            }
            if (!first && code != 0 && target->hasFocus()) {
                target->keyDownAction(code, shiftNow);
                if (gone())
                    return;
            }
        }
        // The access key uses the code and shift as the KeyDown handlers left them, so a handler
        // that zeroes the code or clears Alt stops it.
        if (code != 0 && (shiftNow & shift::Alt) != 0) {
            handleAccessKey(code);
            if (gone())
                return;
        }
    }

    // 4. The character.
    if (character != 0) {
        int ch = character;
        if (m_keyPreview || !focused()) {
            onKeyPress.emit(ch);
            if (gone())
                return;
        }
        // A character zeroed by the window's KeyPress skips the control entirely. One zeroed by
        // the control's KeyPress skips only characterAction.
        if (Control* target = focused(); target && ch != 0) {
            const auto holdTarget = target->weak_from_this().lock();
            target->onKeyPress.emit(ch);
            if (gone())
                return;
            if (ch != 0 && target->hasFocus()) {
                target->characterAction(ch);
                if (gone())
                    return;
            }
        }
    }

    // 5. KeyUp.
    if (keyCode != 0) {
        int code = keyCode;
        int shiftNow = shiftState;
        if (m_keyPreview || !focused()) {
            onKeyUp.emit(code, shiftNow);
            if (gone())
                return;
        }
        if (Control* target = focused(); target && code != 0)
            target->onKeyUp.emit(code, shiftNow);
    }
}

void Window::handleAccessKey(int keyCode)
{
    char32_t ch = 0;
    // Only letter and digit keys can be access keys. The key code itself is the character compared
    // with each caption's access key.
    if ((keyCode >= key::A && keyCode <= key::A + 25) || (keyCode >= key::Digit0 && keyCode <= key::Digit0 + 9))
        ch = static_cast<char32_t>(keyCode);
    if (ch == 0)
        return;
    // The first shown and usable control in TAB order wins; later controls with the same access
    // key are never reached.
    for (Control* c : tabOrder()) {
        if (!c->isShown() || !c->isUsable())
            continue;
        if (text::accessKeyOf(c->accessCaption()) == ch) {
            c->accessKeyAction();
            return;
        }
    }
}

void Window::setActiveControl(Control* c)
{
    // Setting the control that already has the focus raises nothing.
    if (c == m_active)
        return;
    const auto hold = weak_from_this().lock();
    Control* old = m_active;
    if (old) {
        // focusLeaving may itself move the focus. If m_active changed, that inner call already
        // raised the events, so this outer one stops.
        old->focusLeaving();
        if (m_active != old)
            return;
    }
    // m_active changes before LostFocus, so its handlers see the new control. GotFocus is skipped
    // when a LostFocus handler moved the focus elsewhere.
    m_active = c;
    notify(Property::Focus);
    if (old)
        old->onLostFocus.emit();
    if (c && m_active == c)
        c->onGotFocus.emit();
}

void Window::moveFocus(bool forward)
{
    if (Control* next = nextFocusable(m_active, forward, true); next && next != m_active)
        setActiveControl(next);
}

Control* Window::nextFocusable(const Control* after, bool forward, bool tabStopsOnly) const
{
    const auto order = tabOrder();
    const auto n = static_cast<int>(order.size());
    if (n == 0)
        return nullptr;
    // Reports whether another option button in the same container is on.
    auto groupHasChoice = [this](const OptionButton* o) {
        for (const auto& c : m_controls)
            if (auto* other = dynamic_cast<const OptionButton*>(c.get());
                other && other != o && other->container() == o->container() && other->value())
                return true;
        return false;
    };
    auto candidate = [&](const Control* c) {
        if (!c->canFocus())
            return false;
        if (!tabStopsOnly)
            return true;
        if (!c->tabStop())
            return false;
        // In a group that has a chosen option, only the chosen button is a TAB stop. In a group
        // with none chosen, every button is one.
        if (auto* o = dynamic_cast<const OptionButton*>(c); o && !o->value() && groupHasChoice(o))
            return false;
        return true;
    };
    // Without a starting control (or with one not in the order), at is -1 or n, so the first step
    // lands on index 0 or n-1.
    int at = forward ? -1 : n;
    if (after)
        for (int i = 0; i < n; ++i)
            if (order[static_cast<std::size_t>(i)] == after)
                at = i;
    for (int step = 1; step <= n; ++step) {
        // Wraps both ways. Example: n=4, backwards from at=0: ((0-1)%4+4)%4 = 3.
        const int i = ((at + (forward ? step : -step)) % n + n) % n;
        // After n steps the search comes back to `after` itself, so it is returned when it is the
        // only candidate.
        if (candidate(order[static_cast<std::size_t>(i)]))
            return order[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

}  // namespace forms
