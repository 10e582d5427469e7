/*
 * Implements the window model: its controls, its properties, its life from load to unload, and its
 * late-bound members. A process-wide list of shown windows, with the active one last, decides
 * which window is active. show and showModal run through becomeShown, which places the window,
 * makes it visible and raises Resize, Deactivate on the previous window and Activate; hide and
 * unload run through leaveScreen. Event handlers may hide or unload the window at any step, so
 * each step checks isShown afterwards. Controls are adopted in order, which also sets their first
 * tab order, and script names reach them through invokeUnknown, either as single controls or as
 * control arrays.
 */
#include "forms/Window.h"

#include <algorithm>

#include "forms/Buttons.h"
#include "forms/Label.h"
#include "forms/Toolkit.h"
#include "forms/WindowDetail.h"

namespace forms {

namespace detail {

// Shown windows, the active one last.
std::vector<Window*>& shownWindows()
{
    // The list holds raw pointers. The Window destructor removes its own entry, so activeWindow
    // never returns a destroyed window.
    static std::vector<Window*> windows;
    return windows;
}

void dropShown(const Window* w)
{
    // Removes every entry for w, so a window can later be pushed back in exactly one place.
    std::erase(shownWindows(), w);
}

}  // namespace detail

using detail::dropShown;
using detail::shownWindows;

namespace {

// The window's controls as a late-bound collection: Count, Item(index from
// 0, or name) as the default member.
class ControlCollection final : public automation::Dispatch<ControlCollection> {
public:
    static constexpr std::string_view className = "Controls";

    // A weak_ptr, so a collection held by a script does not keep the window alive. Any later use
    // goes through window(), which raises ObjectNotSet once the window is gone.
    explicit ControlCollection(std::weak_ptr<Window> window) : m_window(std::move(window)) {}

    static void describe(automation::Members<ControlCollection>& m)
    {
        m.property("Count", [](ControlCollection& c, const automation::Args&) {
            return automation::Variant(static_cast<std::int32_t>(c.window().controls().size()));
        });
        m.method("Item", 1, 1, [](ControlCollection& c, const automation::Args& a) {
            Window& w = c.window();
            // A string argument looks the control up by name through find, and a name that matches
            // nothing raises InvalidCall.
            if (a[0].isString()) {
                if (Control* found = w.find(a[0].asString()))
                    return automation::Variant(found->shared_from_this());
                raise(err::InvalidCall, "no control '" + a[0].asString() + "'");
            }
            const int i = a.int32(0);
            // A number counts from 0 in adoption order over all controls, not over the tab order
            // or control-array indexes.
            if (i < 0 || i >= static_cast<int>(w.controls().size()))
                throw automation::Error(automation::err::SubscriptOutOfRange,
                                        automation::standardDescription(automation::err::SubscriptOutOfRange) +
                                            ": control " + std::to_string(i));
            return automation::Variant(automation::ObjectRef(w.controls()[static_cast<std::size_t>(i)]));
        });
        m.defaultMember("Item");
    }

    Window& window() const
    {
        auto w = m_window.lock();
        if (!w)
            throw automation::Error(automation::err::ObjectNotSet, "the window is gone");
        return *w;
    }

private:
    std::weak_ptr<Window> m_window;
};

// The elements of a control array: Count, LBound, UBound, Item(index) as
// the default member.
class ControlArray final : public automation::Dispatch<ControlArray> {
public:
    static constexpr std::string_view className = "ControlArray";

    ControlArray(std::weak_ptr<Window> window, std::string name) : m_window(std::move(window)), m_name(std::move(name))
    {
    }

    static void describe(automation::Members<ControlArray>& m)
    {
        m.property("Count", [](ControlArray& a, const automation::Args&) {
            return automation::Variant(static_cast<std::int32_t>(a.elements().size()));
        });
        m.property("LBound", [](ControlArray& a, const automation::Args&) {
            // LBound and UBound are the lowest and highest element index, not positions. With
            // elements 2 and 5, Count is 2, LBound is 2 and UBound is 5. An empty array gives 0
            // and -1.
            const auto e = a.elements();
            return automation::Variant(e.empty() ? 0 : e.front()->index());
        });
        m.property("UBound", [](ControlArray& a, const automation::Args&) {
            const auto e = a.elements();
            return automation::Variant(e.empty() ? -1 : e.back()->index());
        });
        m.method("Item", 1, 1, [](ControlArray& a, const automation::Args& args) {
            const int i = args.int32(0);
            // Item matches the element's own index. In the example above, Item(1) raises
            // ElementNotFound even though there are two elements.
            for (Control* c : a.elements())
                if (c->index() == i)
                    return automation::Variant(c->shared_from_this());
            raise(err::ElementNotFound, "'" + a.m_name + "(" + std::to_string(i) + ")'");
        });
        m.defaultMember("Item");
    }

    // The elements are gathered again on each call, so later adoptions are seen. Only controls
    // with index >= 0 are elements, and names match without regard to case. The result is sorted
    // by index, which is what LBound and UBound rely on.
    std::vector<Control*> elements() const
    {
        std::vector<Control*> out;
        if (auto w = m_window.lock())
            for (const auto& c : w->controls())
                if (c->index() >= 0 && automation::equalsNoCase(c->name(), m_name))
                    out.push_back(c.get());
        std::sort(out.begin(), out.end(), [](Control* a, Control* b) { return a->index() < b->index(); });
        return out;
    }

private:
    std::weak_ptr<Window> m_window;
    std::string m_name;
};

}  // namespace

Window* activeWindow()
{
    auto& s = shownWindows();
    // The active window is the last shown window that takes activation, or nullptr when none is
    // shown.
    return s.empty() ? nullptr : s.back();
}

Window::Window(std::string name) : Bound(std::move(name))
{
    // The window starts at 4800 x 3600 twips. Its normal rectangle starts equal to that, because
    // setWindowState restores the normal rectangle when leaving Maximized or Minimized. The window
    // starts hidden; Element::setVisible is called directly so that none of show's steps run.
    storeGeometry(0, 0, 4800, 3600);
    m_normalWidth = 4800;
    m_normalHeight = 3600;
    Element::setVisible(false);
}

Window::~Window()
{
    // Removing the window from the shown list first keeps activeWindow from returning a dangling
    // pointer. Controls are held by shared_ptr, so their back-pointers to this window and to their
    // frames are cleared.
    dropShown(this);
    for (const auto& c : m_controls) {
        c->m_window = nullptr;
        c->m_container = nullptr;
        if (auto* f = dynamic_cast<Frame*>(c.get()))
            f->m_children.clear();
    }
}

// ---- controls ----

void Window::adopt(std::shared_ptr<Control> c, int index, Frame* container)
{
    // -1 marks a plain control, and 0 or above marks a control-array element.
    if (index < -1)
        throw std::invalid_argument("a control array element needs an index of 0 or above");
    if (container && container->window() != this)
        throw std::invalid_argument("frame '" + container->name() + "' is not on window '" + name() + "'");
    // Names are compared without regard to case. A plain control cannot share its name with any
    // other control, and elements of one array need distinct indexes. So "cmd"(0) and "cmd"(1) may
    // both be added, but "cmd"(0) after a plain "cmd" throws.
    for (const auto& other : m_controls) {
        if (!automation::equalsNoCase(other->name(), c->name()))
            continue;
        if (index == -1 || other->index() == -1 || other->index() == index)
            throw std::invalid_argument("window '" + name() + "' has a control '" + c->name() + "' already");
    }
    c->m_window = this;
    c->m_container = container;
    c->m_index = index;
    // Tab indexes start in adoption order. controlTabIndexChanged later renumbers them densely.
    c->m_tabIndex = m_nextTabIndex++;
    if (container)
        container->m_children.push_back(c.get());
    m_controls.push_back(std::move(c));
    notify(Property::Controls);
}

Control* Window::find(std::string_view name, int index) const
{
    // Both name and index must match, so a plain control and an array element never answer for
    // each other.
    for (const auto& c : m_controls)
        if (c->index() == index && automation::equalsNoCase(c->name(), name))
            return c.get();
    return nullptr;
}

std::string Window::missingControl(std::string_view name, int index) const
{
    std::string what(name);
    if (index >= 0)
        what += "(" + std::to_string(index) + ")";
    return "window '" + this->name() + "' has no control '" + what + "' of that kind";
}

std::vector<Control*> Window::tabOrder() const
{
    std::vector<Control*> order;
    order.reserve(m_controls.size());
    for (const auto& c : m_controls)
        order.push_back(c.get());
    // stable_sort keeps adoption order among controls with equal tab indexes.
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex() < b->tabIndex(); });
    return order;
}

// Moves c to newIndex and renumbers all controls 0..n-1, and newIndex is clamped to the end. For
// example, with A=0, B=1, C=2, moving C to 0 gives C, A, B, and all three are notified. Only
// controls whose number changed get a TabOrder notification.
void Window::controlTabIndexChanged(Control& c, int newIndex)
{
    auto order = tabOrder();
    std::erase(order, &c);
    // A negative newIndex, once converted to size_t, is larger than the list size, so the control
    // goes last.
    const auto at = std::min(static_cast<std::size_t>(newIndex), order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), &c);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->m_tabIndex != static_cast<int>(i)) {
            order[i]->m_tabIndex = static_cast<int>(i);
            order[i]->notify(Property::TabOrder);
        }
    }
}

// ---- properties ----

void Window::setCaption(std::string v)
{
    // Like the setters below, this returns early when nothing changed, so observers see only real
    // changes.
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    notify(Property::Caption);
}

void Window::setStartPosition(StartPosition v)
{
    if (v == m_startPosition)
        return;
    m_startPosition = v;
    notify(Property::WindowStyle);
}

void Window::setBorderStyle(WindowBorder v)
{
    if (v == m_border)
        return;
    m_border = v;
    notify(Property::WindowStyle);
}

void Window::setMinButton(bool v)
{
    if (v == m_minButton)
        return;
    m_minButton = v;
    notify(Property::WindowStyle);
}

void Window::setMaxButton(bool v)
{
    if (v == m_maxButton)
        return;
    m_maxButton = v;
    notify(Property::WindowStyle);
}

void Window::setShowInTaskbar(bool v)
{
    if (v == m_showInTaskbar)
        return;
    m_showInTaskbar = v;
    notify(Property::WindowStyle);
}

void Window::setTakesActivation(bool v)
{
    if (v == m_takesActivation)
        return;
    m_takesActivation = v;
    notify(Property::WindowStyle);
}

void Window::setKeyPreview(bool v)
{
    if (v == m_keyPreview)
        return;
    m_keyPreview = v;
    notify(Property::KeyPreview);
}

void Window::setBackColor(Color v)
{
    if (v == m_backColor)
        return;
    m_backColor = v;
    notify(Property::BackColor);
}

void Window::setWindowState(WindowState v)
{
    if (v == m_state)
        return;
    // Keeps this window alive while notifications and Resize run, since a handler may drop the
    // last reference to it.
    const auto hold = weak_from_this().lock();
    // The normal rectangle is saved only when leaving Normal. Going from Minimized to Maximized
    // therefore keeps the rectangle saved before minimizing.
    if (m_state == WindowState::Normal) {
        m_normalLeft = left();
        m_normalTop = top();
        m_normalWidth = width();
        m_normalHeight = height();
    }
    if (v == WindowState::Maximized) {
        const Size screen = toolkit().screenSize();
        storeGeometry(0, 0, screen.width, screen.height);
    } else {
        // Both Normal and Minimized restore the saved normal rectangle. Only Maximized covers the
        // screen from 0, 0.
        storeGeometry(m_normalLeft, m_normalTop, m_normalWidth, m_normalHeight);
    }
    m_state = v;
    notify(Property::WindowState);
    notify(Property::Geometry);
    if (m_loaded)
        onResize.emit();
}

void Window::applyGeometry(int left, int top, int width, int height)
{
    // A window that is minimized or maximized cannot be moved or sized.
    if (m_state != WindowState::Normal)
        raise(err::CannotSizeMinimized, "'" + name() + "'");
    const bool sized = width != this->width() || height != this->height();
    storeGeometry(left, top, width, height);
    notify(Property::Geometry);
    // Resize follows only a change of size, not a move, and only once the window is loaded.
    if (sized && m_loaded)
        onResize.emit();
}

int Window::scaleWidth() const
{
    if (m_state == WindowState::Minimized)
        return 0;
    // The inner width is the outer width less the frame. A Sizable window 4800 wide gives 4800 -
    // 120 = 4680. A minimized window reports 0, and a frame wider than the window clamps the
    // result to 0.
    const Margins m = toolkit().frameMargins(*this);
    return std::max(0, width() - m.left - m.right);
}

int Window::scaleHeight() const
{
    if (m_state == WindowState::Minimized)
        return 0;
    const Margins m = toolkit().frameMargins(*this);
    return std::max(0, height() - m.top - m.bottom);
}

CommandButton* Window::defaultButton() const
{
    // The first default button in adoption order wins if several claim to be the default.
    for (const auto& c : m_controls)
        if (auto* b = dynamic_cast<CommandButton*>(c.get()); b && b->isDefault())
            return b;
    return nullptr;
}

CommandButton* Window::cancelButton() const
{
    for (const auto& c : m_controls)
        if (auto* b = dynamic_cast<CommandButton*>(c.get()); b && b->isCancel())
            return b;
    return nullptr;
}

// ---- life ----

bool Window::isActive() const
{
    return isShown() && activeWindow() == this;
}

void Window::load()
{
    // Returns early when already loaded. m_loaded is set before Load fires, so an onLoad handler
    // that calls load or show does not fire Load again.
    if (m_loaded)
        return;
    const auto hold = weak_from_this().lock();
    m_loaded = true;
    notify(Property::Loaded);
    onLoad.emit();
}

void Window::show()
{
    const auto hold = weak_from_this().lock();
    load();
    // An onLoad handler may have unloaded the window, and in that case nothing is shown.
    if (!m_loaded)
        return;
    // Showing a window that is already shown only activates it.
    if (isShown()) {
        activate();
        return;
    }
    becomeShown();
}

void Window::showModal()
{
    // Raises for a window that is already shown, and for a window that cannot be activated, since
    // a modal window must become the active one.
    if (isShown())
        raise(err::AlreadyShown, "'" + name() + "'");
    if (!m_takesActivation)
        raise(err::InvalidCall, "'" + name() + "' takes no activation and cannot be shown modally");
    const auto hold = weak_from_this().lock();
    load();
    if (!m_loaded)
        return;
    // m_modal is cleared on every exit, even when runModal throws. While it is set, leaveScreen
    // does not activate the window below, because showModal does that after runModal returns.
    struct ModalFlag {
        Window& w;
        explicit ModalFlag(Window& window) : w(window) { w.m_modal = true; }
        ~ModalFlag() { w.m_modal = false; }
        ModalFlag(const ModalFlag&) = delete;
        ModalFlag& operator=(const ModalFlag&) = delete;
    };
    {
        const ModalFlag flag(*this);
        becomeShown();
        // A handler run during becomeShown may already have hidden or unloaded the window, and
        // then runModal is skipped.
        if (isShown())
            toolkit().runModal(*this);
    }
    // If runModal returns while the window is still shown, the window below is not reactivated.
    if (isShown())
        return;
    if (Window* below = activeWindow())
        below->onActivate.emit();
}

void Window::becomeShown()
{
    Window* previous = activeWindow();
    // Placement happens only at the first display after load, and only when StartPosition is not
    // Manual. The window that was active before is passed as the owner.
    if (!m_everShown && m_startPosition != StartPosition::Manual)
        toolkit().placeWindow(*this, previous);
    Element::setVisible(true);
    toolkit().windowShown(*this);
    const bool first = !m_everShown;
    m_everShown = true;
    // Resize is raised once per load, at the first display. Its handler may hide the window, which
    // ends the sequence.
    if (first) {
        onResize.emit();
        if (!isShown())
            return;
    }
    // A window that takes no activation stays visible but never enters the shown list, so it never
    // becomes the active window.
    if (!m_takesActivation)
        return;
    if (previous && previous != this) {
        previous->onDeactivate.emit();
        if (!isShown())
            return;
    }
    // Dropping the window before pushing it moves it to the end of the list if it was already
    // listed lower down.
    dropShown(this);
    shownWindows().push_back(this);
    onActivate.emit();
    if (!isShown())
        return;
    // Focus returns to the control that was active before if it can still take focus. Otherwise
    // focus goes to the first focusable control in tab order.
    if (m_active && m_active->canFocus()) {
        notify(Property::Focus);
        return;
    }
    m_active = nullptr;
    if (Control* firstInTabOrder = nextFocusable(nullptr, true, true))
        setActiveControl(firstInTabOrder);
}

void Window::leaveScreen(bool raiseDeactivate)
{
    // Read before the window leaves the list, because isActive depends on that list.
    const bool wasActive = isActive();
    Element::setVisible(false);
    dropShown(this);
    if (wasActive && raiseDeactivate)
        onDeactivate.emit();
    // A modal window leaves reactivation of the window below to showModal.
    if (wasActive && !m_modal)
        if (Window* below = activeWindow())
            below->onActivate.emit();
}

void Window::hide()
{
    if (!visible())
        return;
    const auto hold = weak_from_this().lock();
    // A window that is not loaded yet is visible has never entered the shown list, so only its
    // flag is cleared and no events fire.
    if (!m_loaded) {
        Element::setVisible(false);
        return;
    }
    leaveScreen(true);
}

bool Window::unload()
{
    if (!m_loaded)
        return true;
    const auto hold = weak_from_this().lock();
    bool cancel = false;
    // A handler cancels the unload by setting cancel to true, and then unload returns false and
    // the window stays loaded.
    onUnload.emit(cancel);
    if (cancel)
        return false;
    // The handler may itself have unloaded the window, and that still counts as success.
    if (!m_loaded)
        return true;
    // Deactivate is not raised when unloading, but the window below is still activated.
    if (visible())
        leaveScreen(false);
    m_loaded = false;
    // Clearing m_everShown makes the next show place the window again and raise Resize again.
    m_everShown = false;
    m_active = nullptr;
    notify(Property::Loaded);
    return true;
}

void Window::setVisible(bool v)
{
    if (v)
        show();
    else
        hide();
}

void Window::abandonModal()
{
    if (!visible())
        return;
    // Hides the window and removes it from the shown list without any Deactivate or Activate
    // events.
    Element::setVisible(false);
    dropShown(this);
}

// ---- late binding ----

void Window::describe(automation::Members<Window>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::element(m);
    bind::font(m);
    m.property("Caption", bind::get<Window>(&Window::caption), bind::set<Window>(&Window::setCaption));
    m.property("KeyPreview", bind::get<Window>(&Window::keyPreview), bind::set<Window>(&Window::setKeyPreview));
    m.property(
        "WindowState", [](Window& w, const Args&) { return Variant(static_cast<std::int32_t>(w.windowState())); },
        [](Window& w, const Args&, const Variant& v) {
            const int s = v.toInt32();
            // Only 0 (Normal), 1 (Minimized) and 2 (Maximized) are accepted.
            if (s < 0 || s > 2)
                raiseInvalidValue("WindowState");
            w.setWindowState(static_cast<WindowState>(s));
        });
    m.property("ScaleWidth", bind::get<Window>(&Window::scaleWidth));
    m.property("ScaleHeight", bind::get<Window>(&Window::scaleHeight));
    bind::color(m, "BackColor", &Window::backColor, &Window::setBackColor);
    m.property("Controls", [](Window& w, const Args&) {
        // Each read builds a new collection, which refers to the window only weakly.
        return Variant(std::make_shared<ControlCollection>(std::static_pointer_cast<Window>(w.shared_from_this())));
    });
    m.property("ActiveControl", [](Window& w, const Args&) {
        return w.activeControl() ? Variant(w.activeControl()->shared_from_this()) : Variant::nothing();
    });
    m.method("Show", 0, 2, [](Window& w, const Args& a) {
        // Show 1 is modal, and any other first argument, or none, is modeless.
        if (a.given(0) && a[0].toInt32() == 1)
            w.showModal();
        else
            w.show();
        return Variant();
    });
    m.method("Hide", 0, 0, [](Window& w, const Args&) {
        w.hide();
        return Variant();
    });
}

automation::Variant Window::invokeUnknown(std::string_view member, automation::CallKind kind,
                                          const automation::Args& args, const automation::Variant* putValue)
{
    using automation::Variant;
    // Script names reach controls here. adopt keeps a name either on one plain control or on array
    // elements only, so the first match tells which case applies.
    std::vector<Control*> named;
    for (const auto& c : m_controls)
        if (automation::equalsNoCase(c->name(), member))
            named.push_back(c.get());
    if (named.empty())
        automation::raiseNotSupported(typeName(), member);

    Control* target = nullptr;
    if (named.front()->index() < 0) {
        if (args.size() != 0)
            automation::raiseArgumentCount(member, args.size());
        target = named.front();
    } else {
        // With no argument, an array name reads as the whole array and cannot be assigned. With
        // one argument, it picks the element with that index.
        if (args.size() == 0) {
            if (kind == automation::CallKind::Put)
                automation::raiseNotSupported(typeName(), member);
            return Variant(std::make_shared<ControlArray>(std::static_pointer_cast<Window>(shared_from_this()),
                                                          named.front()->name()));
        }
        if (args.size() != 1)
            automation::raiseArgumentCount(member, args.size());
        const int i = args.int32(0);
        for (Control* c : named)
            if (c->index() == i)
                target = c;
        if (!target)
            raise(err::ElementNotFound, "'" + std::string(member) + "(" + std::to_string(i) + ")'");
    }
    const Variant ref(target->shared_from_this());
    if (kind == automation::CallKind::Put) {
        // Assigning to a control assigns its default member, the member with the empty name.
        automation::put(ref, "", *putValue);
        return {};
    }
    return ref;
}

}  // namespace forms
