/*
 * Bridges the form models to Qt widgets. makeControlView picks a view class from the model's
 * dynamic type, and each ControlView subscribes to the model's propertyChanged and writes every
 * change into its widget through apply. refresh writes the common properties first, then the
 * view's own through applyAll. Widgets never take the focus or change a checked state on their
 * own: a left press asks the model for the focus, keys go to Window::deliverKey, and the model
 * decides what happens.
 */
#include "forms/qt/ControlViews.h"

#include <QMouseEvent>

#include "forms/Grid.h"
#include "forms/Window.h"
#include "forms/qt/GridView.h"
#include "forms/qt/WindowView.h"

namespace forms::qt {

namespace {

// Buttons whose checked state only the model changes: a click goes to the
// model, which sets the state it decides.
class ModelCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // An empty nextCheckState stops Qt from toggling the box on a click, while clicked is still
    // emitted for ButtonView to forward.
    void nextCheckState() override {}
};

class ModelRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

bool leftPress(const QMouseEvent& e)
{
    // A double-click's second press counts as well, so it also focuses the control.
    return e.button() == Qt::LeftButton &&
           (e.type() == QEvent::MouseButtonPress || e.type() == QEvent::MouseButtonDblClick);
}

}  // namespace

void reportUncaught(const char* what)
{
    qWarning("forms: a person's action ended with an error: %s", what);
}

// ---- ControlView ----

ControlView::ControlView(WindowView& owner, std::shared_ptr<Control> model, QWidget* widget)
    : m_owner(owner), m_model(model), m_widget(widget)
{
    // Elements of a control array are named with their index, such as "Option1(2)". Other controls
    // use the plain name.
    m_widget->setObjectName(model->index() >= 0 ? toQString(model->name()) + QLatin1Char('(') +
                                                      QString::number(model->index()) + QLatin1Char(')')
                                                : toQString(model->name()));
    // The keyboard focus follows the model's focus only.
    m_widget->setFocusPolicy(Qt::NoFocus);
    m_connection = model->propertyChanged.connect([this](const Change& c) { onChange(c); });
}

ControlView::~ControlView() = default;

void ControlView::onChange(const Change& change)
{
    // A change that arrives after the model is gone is ignored.
    if (model())
        apply(change);
}

void ControlView::refresh()
{
    if (!model())
        return;
    // The common properties are applied in a fixed order before the view's own properties.
    for (Property p : {Property::Geometry, Property::Font, Property::ToolTip, Property::AccessibleName,
                       Property::Enabled, Property::Visible})
        apply(Change{p});
    applyAll();
}

void ControlView::apply(const Change& change)
{
    const Control& c = *model();
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Geometry: {
        // A docked control is placed by the owner's dock layout rather than by its own geometry.
        if (docked()) {
            m_owner.layoutDock();
            break;
        }
        // The edges are rounded, not the size, so that neighbours stay flush.
        const int top = m_widget->parentWidget() == &m_owner ? m_owner.client()->y() : 0;
        const int x = toPixels(c.left());
        const int y = toPixels(c.top());
        // Example: a control at left 100 with width 50 ends at toPixels(150), the same pixel where
        // a neighbour at left 150 begins, so no gap or overlap appears.
        m_widget->setGeometry(x, top + y, toPixels(c.left() + c.width()) - x, toPixels(c.top() + c.height()) - y);
        break;
    }
    case Property::Visible:
        m_widget->setVisible(c.visible());
        // Showing, hiding or changing the font of a docked control changes the space it takes, so
        // the dock is laid out again.
        if (docked())
            m_owner.layoutDock();
        break;
    case Property::Enabled:
        m_widget->setEnabled(c.enabled());
        break;
    case Property::Font:
        m_widget->setFont(toQFont(c.font()));
        if (docked())
            m_owner.layoutDock();
        break;
    case Property::ToolTip:
        m_widget->setToolTip(toQString(c.toolTip()));
        break;
    case Property::AccessibleName:
        m_widget->setAccessibleName(toQString(c.accessibleName()));
        break;
    default:
        break;
    }
}

bool ControlView::mouseEvent(QWidget* /*receiver*/, QMouseEvent* event)
{
    if (!leftPress(*event))
        return false;
    // A left press gives the focus to the model when it can take it. Returning false lets the
    // widget still handle the press, for example as a button's click.
    if (const auto c = lockModel(); c && c->canFocus() && !c->hasFocus())
        c->setFocus();
    return false;
}

void ControlView::keyEvent(Window& window, const KeyInput& key, QKeyEvent* /*event*/)
{
    // Qt's own key event is not used; the model's key path handles the key.
    window.deliverKey(key.keyCode, key.shift, key.character);
}

std::unique_ptr<ControlView> makeControlView(WindowView& owner, const std::shared_ptr<Control>& control,
                                             QWidget* parent)
{
    // The kinds are tried in order and the first match decides the view.
    if (auto g = std::dynamic_pointer_cast<Grid>(control))
        return std::make_unique<GridView>(owner, g, parent);
    if (auto l = std::dynamic_pointer_cast<Label>(control))
        return std::make_unique<LabelView>(owner, l, parent);
    if (auto t = std::dynamic_pointer_cast<TextBox>(control)) {
        if (t->multiLine())
            return std::make_unique<MultiLineTextView>(owner, t, parent);
        return std::make_unique<TextBoxView>(owner, t, parent);
    }
    if (auto b = std::dynamic_pointer_cast<CommandButton>(control))
        return std::make_unique<ButtonView>(owner, b, new QPushButton(parent));
    if (auto b = std::dynamic_pointer_cast<CheckBox>(control)) {
        auto* box = new ModelCheckBox(parent);
        // Tristate lets the Grayed value be shown.
        box->setTristate(true);
        return std::make_unique<ButtonView>(owner, b, box);
    }
    if (auto b = std::dynamic_pointer_cast<OptionButton>(control)) {
        // Exclusive, so that a screen reader hears an option button rather
        // than a check box; the model decides which one is on (see the view's
        // Value).
        auto* radio = new ModelRadioButton(parent);
        // Option buttons in one parent form an exclusive group. ButtonView lifts that exclusivity
        // while it writes each button's value.
        radio->setAutoExclusive(true);
        return std::make_unique<ButtonView>(owner, b, radio);
    }
    if (auto f = std::dynamic_pointer_cast<Frame>(control))
        return std::make_unique<FrameView>(owner, f, parent);
    if (auto d = std::dynamic_pointer_cast<DropDownList>(control))
        return std::make_unique<DropDownView>(owner, d, parent);
    if (auto l = std::dynamic_pointer_cast<ListView>(control))
        return std::make_unique<ReportListView>(owner, l, parent);
    if (auto t = std::dynamic_pointer_cast<Toolbar>(control))
        return std::make_unique<ToolbarView>(owner, t, parent);
    // A model of any other kind gets no view.
    return nullptr;
}

}  // namespace forms::qt
