#include "forms/qt/WindowView.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <mutex>

#include "forms/Label.h"
#include "forms/Toolbar.h"
#include "forms/qt/QtToolkit.h"

namespace forms::qt {

namespace {

// A window of the forms is a frame or a dialog to a screen reader, which
// then speaks its title as it becomes active; a plain widget would be an
// unnamed area.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    // As the window's style is now: a style change makes a window a dialog.
    QAccessible::Role role() const override
    {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

QAccessibleInterface* windowAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(WindowView::staticMetaObject.className()))
        return nullptr;
    return new WindowAccessible(static_cast<WindowView*>(object));
}

// Platforms that draw no frame around windows.
bool undecoratedPlatform()
{
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

}  // namespace

WindowView::WindowView(QtToolkit& toolkit, const std::shared_ptr<Window>& model)
    : QWidget(nullptr, Qt::Window), m_toolkit(toolkit), m_model(model)
{
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(windowAccessible); });
    setObjectName(toQString(model->name()));
    setFocusPolicy(Qt::NoFocus);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAutoFillBackground(true);
    m_client->setFocusPolicy(Qt::NoFocus);
    m_connection = model->propertyChanged.connect([this](const Change& c) { onChange(c); });

    const ApplyGuard guard(m_applying);
    setWindowTitle(toQString(model->caption()));
    setFont(toQFont(model->font()));
    setEnabled(model->enabled());
    applyBackground();
    applyStyle();
    addControlViews();
    applyGeometry();
}

WindowView::~WindowView()
{
    m_connection.disconnect();
    // The control views first: they let go of their widgets' signals
    // before Qt deletes the widgets.
    m_controls.clear();
}

ControlView* WindowView::viewOf(const Control* control) const
{
    for (const auto& v : m_controls)
        if (v->model() == control)
            return v.get();
    return nullptr;
}

ControlView* WindowView::viewHolding(const QWidget* w) const
{
    for (; w && w != this; w = w->parentWidget())
        for (const auto& v : m_controls)
            if (v->widget() == w)
                return v.get();
    return nullptr;
}

void WindowView::addControlViews()
{
    const auto w = model();
    if (!w)
        return;
    for (const auto& c : w->controls()) {
        if (viewOf(c.get()))
            continue;
        QWidget* parent = m_client;
        if (const Frame* f = c->container()) {
            if (const ControlView* frame = viewOf(f); frame && frame->childArea())
                parent = frame->childArea();
        } else if (dynamic_cast<const Toolbar*>(c.get())) {
            parent = this;  // above the inner area, docked or placed
        }
        if (auto view = makeControlView(*this, c, parent)) {
            view->refresh();
            m_controls.push_back(std::move(view));
        }
    }
    layoutDock();
}

void WindowView::onChange(const Change& change)
{
    const auto w = model();
    if (!w)
        return;
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Caption:
        setWindowTitle(toQString(w->caption()));
        break;
    case Property::Geometry:
        applyGeometry();
        break;
    case Property::Visible:
        // Showing goes through the toolkit (Toolkit::windowShown), which
        // places, styles and activates the window.
        if (!w->visible())
            hide();
        break;
    case Property::Loaded:
        if (!w->isLoaded()) {
            hide();
            m_toolkit.dropView(this);
        }
        break;
    case Property::WindowStyle:
        applyStyle();
        applyGeometry();
        break;
    case Property::WindowState:
        applyState();
        break;
    case Property::Font:
        setFont(toQFont(w->font()));
        break;
    case Property::BackColor:
        applyBackground();
        break;
    case Property::Enabled:
        setEnabled(w->enabled());
        break;
    case Property::Focus:
        showFocus();
        break;
    case Property::Controls:
        addControlViews();
        break;
    default:
        break;
    }
}

void WindowView::applyBackground()
{
    const auto w = model();
    QPalette p = m_client->palette();
    p.setColor(QPalette::Window, toQColor(w->backColor()));
    m_client->setPalette(p);
    QPalette own = palette();
    own.setColor(QPalette::Window, toQColor(w->backColor()));
    setPalette(own);
}

void WindowView::applyStyle()
{
    const auto w = model();
    Qt::WindowFlags f;
    const Qt::WindowFlags caption = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    switch (w->borderStyle()) {
    case WindowBorder::None:
        f = Qt::Window | Qt::FramelessWindowHint;
        break;
    case WindowBorder::FixedToolWindow:
    case WindowBorder::SizableToolWindow:
        f = Qt::Tool | caption;
        break;
    case WindowBorder::FixedDialog:
        f = Qt::Dialog | caption | Qt::WindowSystemMenuHint;
        break;
    case WindowBorder::FixedSingle:
    case WindowBorder::Sizable:
        // A window outside the taskbar is a dialog of the window below it.
        f = (w->showInTaskbar() ? Qt::Window : Qt::Dialog) | caption | Qt::WindowSystemMenuHint;
        if (w->minButton())
            f |= Qt::WindowMinimizeButtonHint;
        if (w->maxButton())
            f |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (!w->takesActivation()) {
        // Shown beside the active window and never over it as the active
        // one: the window system gives it neither the activation nor the
        // keyboard, not even on a click.
        f = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    }
    setAttribute(Qt::WA_ShowWithoutActivating, !w->takesActivation());
    if (f == windowFlags())
        return;
    const bool shown = isVisible();
    setWindowFlags(f);
    if (shown)
        show();
}

Margins WindowView::decoration() const
{
    const auto w = model();
    if (undecoratedPlatform() || !w)
        return {};
    if (isVisible() && windowHandle()) {
        const QMargins m = windowHandle()->frameMargins();
        return {toTwips(m.left()), toTwips(m.top()), toTwips(m.right()), toTwips(m.bottom())};
    }
    // Not on the screen yet: the window system's frame is not known.
    return m_toolkit.Toolkit::frameMargins(*w);
}

int WindowView::dockedHeight() const
{
    int height = 0;
    for (const auto& v : m_controls)
        if (v->docked() && !v->widget()->isHidden())
            height += v->widget()->sizeHint().height();
    return height;
}

void WindowView::layoutDock()
{
    int y = 0;
    for (const auto& v : m_controls) {
        if (!v->docked() || v->widget()->isHidden())
            continue;
        const int h = v->widget()->sizeHint().height();
        v->widget()->setGeometry(0, y, width(), h);
        v->widget()->raise();
        y += h;
    }
    if (m_client->geometry() != QRect(0, y, width(), std::max(0, height() - y))) {
        m_client->setGeometry(0, y, width(), std::max(0, height() - y));
        // Toolbars placed on the inner area move with it.
        for (const auto& v : m_controls)
            if (!v->docked() && v->widget()->parentWidget() == this && v->model())
                v->refresh();
    }
}

void WindowView::applyGeometry()
{
    const auto w = model();
    if (!w || w->windowState() != WindowState::Normal)
        return;
    const ApplyGuard guard(m_applying);
    const Margins d = decoration();
    const QSize inner(std::max(0, toPixels(w->width() - d.left - d.right)),
                      std::max(0, toPixels(w->height() - d.top - d.bottom)));
    move(toPixels(w->left()), toPixels(w->top()));
    const bool fixed = w->borderStyle() != WindowBorder::Sizable && w->borderStyle() != WindowBorder::SizableToolWindow;
    if (fixed) {
        setFixedSize(inner);
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(inner);
    }
    layoutDock();
}

void WindowView::applyState()
{
    const auto w = model();
    const ApplyGuard guard(m_applying);
    switch (w->windowState()) {
    case WindowState::Minimized:
        setWindowState((windowState() & ~(Qt::WindowMaximized)) | Qt::WindowMinimized);
        break;
    case WindowState::Maximized:
        setWindowState((windowState() & ~(Qt::WindowMinimized)) | Qt::WindowMaximized);
        break;
    case WindowState::Normal:
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        applyGeometry();
        break;
    }
}

void WindowView::takeGeometry()
{
    const auto w = model();
    if (m_applying > 0 || !w || !w->isShown() || w->windowState() != WindowState::Normal ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    const Margins d = decoration();
    const int left = toTwips(pos().x());
    const int top = toTwips(pos().y());
    const int outerWidth = toTwips(width()) + d.left + d.right;
    const int outerHeight = toTwips(height()) + d.top + d.bottom;
    userAction([&] { w->move(left, top, outerWidth, outerHeight); });
}

void WindowView::showAsModel()
{
    const auto w = model();
    if (!w)
        return;
    if (!w->takesActivation()) {
        {
            const ApplyGuard guard(m_applying);
            applyStyle();
            // It belongs to the active window, so that a modal active window
            // does not block the clicks on it.
            Window* owner = activeWindow();
            if (QWidget* ownerWidget = owner && owner != w.get() ? m_toolkit.widgetOf(*owner) : nullptr) {
                winId();
                if (windowHandle() && ownerWidget->windowHandle())
                    windowHandle()->setTransientParent(ownerWidget->windowHandle());
            }
            applyGeometry();
        }
        show();
        if (!undecoratedPlatform())
            raise();
        return;
    }
    {
        const ApplyGuard guard(m_applying);
        applyStyle();
        const Qt::WindowModality modality = w->isModal() ? Qt::ApplicationModal : Qt::NonModal;
        if (windowModality() != modality) {
            hide();
            setWindowModality(modality);
        }
        // A modal window or dialog stays above the window it was opened from,
        // and a window opened from a modal one (a help window over a modal
        // editor) belongs to it, so that the modal window does not block it.
        Window* active = activeWindow();
        if (w->isModal() || windowFlags().testFlag(Qt::Dialog) || (active && active->isModal())) {
            Window* owner = active;
            if (QWidget* ownerWidget = owner && owner != w.get() ? m_toolkit.widgetOf(*owner) : nullptr) {
                winId();
                if (windowHandle() && ownerWidget->windowHandle())
                    windowHandle()->setTransientParent(ownerWidget->windowHandle());
            }
        }
        applyGeometry();
        applyState();
    }
    show();
    if (!undecoratedPlatform())
        raise();  // offscreen there is no stacking to change
    activateWindow();
    showFocus();
    // The model measured its inner area with the usual frame when it raised
    // its first Resize, and the widget took its size from that frame; once
    // shown, the real frame and a docked toolbar are known: the widget takes
    // its size again and the window lays its controls out for the new area.
    const Margins assumed = m_toolkit.Toolkit::frameMargins(*w);
    applyGeometry();
    const Margins real = m_toolkit.frameMargins(*w);
    if (!undecoratedPlatform() && !(assumed == real) && w->isShown())
        userAction([&] { w->onResize.emit(); });
}

void WindowView::showFocus()
{
    const auto w = model();
    if (!w || !isVisible())
        return;
    if (Control* active = w->activeControl())
        if (ControlView* v = viewOf(active)) {
            v->focusWidget()->setFocus(Qt::OtherFocusReason);
            return;
        }
    m_client->setFocus(Qt::OtherFocusReason);
}

void WindowView::deliver(const KeyInput& key, QKeyEvent* event)
{
    const auto w = model();
    if (!w || !w->isShown())
        return;
    Control* active = w->activeControl();
    if (active && active->canFocus())
        if (ControlView* v = viewOf(active)) {
            const auto hold = v->lockModel();
            userAction([&] { v->keyEvent(*w, key, event); });
            return;
        }
    userAction([&] { w->deliverKey(key.keyCode, key.shift, key.character); });
}

bool WindowView::mouseInput(QWidget* receiver, QMouseEvent* event)
{
    const auto w = model();
    if (!w)
        return false;
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // A click on a window while another one is active activates it.
    if (press && w->isShown() && !w->isActive())
        userAction([&] { w->activate(); });
    if (event->type() == QEvent::MouseMove && event->buttons() == Qt::NoButton)
        return false;
    ControlView* v = viewHolding(receiver);
    if (!v || !v->model())
        return false;
    const auto hold = v->lockModel();
    bool handled = false;
    userAction([&] { handled = v->mouseEvent(receiver, event); });
    return handled;
}

void WindowView::closeEvent(QCloseEvent* event)
{
    const auto w = model();
    if (!w) {
        event->accept();
        return;
    }
    // The model decides: Unload may cancel; when it does not, the window is
    // hidden and unloaded by the model, and this widget follows.
    event->ignore();
    userAction([&] { w->closeBox(); });
}

void WindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDock();
    if (event->spontaneous())
        takeGeometry();
}

void WindowView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (event->spontaneous())
        takeGeometry();
}

void WindowView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_applying > 0)
        return;
    const auto w = model();
    if (!w || !w->isShown())
        return;
    const WindowState state = isMinimized()   ? WindowState::Minimized
                              : isMaximized() ? WindowState::Maximized
                                              : WindowState::Normal;
    if (state != w->windowState())
        userAction([&] { w->setWindowState(state); });
}

}  // namespace forms::qt
