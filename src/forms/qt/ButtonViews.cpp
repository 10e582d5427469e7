// The views of push buttons, check boxes, option buttons and the frames that
// group them.

#include "forms/qt/ControlViews.h"

namespace forms::qt {

// ---- ButtonView ----

ButtonView::ButtonView(WindowView& owner, std::shared_ptr<Control> model, QAbstractButton* button)
    : ControlView(owner, std::move(model), button), m_button(button)
{
    // Auto-default is turned off so Qt does not make a focused push button the default. Enter is
    // handled by the model's key path.
    if (auto* push = qobject_cast<QPushButton*>(m_button))
        push->setAutoDefault(false);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // Clicks that arrive while the view is writing the model's state into the widget are
        // ignored.
        if (applying())
            return;
        if (const auto c = lockModel()) {
            userAction([&] { c->click(); });
            // The check box and option button widgets do not change their own state. So after the
            // model's click, its Value is written back, unless the click released the model.
            if (this->model())
                apply(Change{Property::Value});
        }
    });
}

void ButtonView::applyAll()
{
    // Only the button-specific properties are applied here; the common ones come from refresh.
    for (Property p : {Property::Caption, Property::Default, Property::Value})
        apply(Change{p});
}

void ButtonView::apply(const Change& change)
{
    Control& c = *model();
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Caption: {
        std::string caption;
        // Each of the three button models keeps its own caption. Any other model gets an empty
        // text.
        if (auto* b = dynamic_cast<CommandButton*>(&c))
            caption = b->caption();
        else if (auto* k = dynamic_cast<CheckBox*>(&c))
            caption = k->caption();
        else if (auto* o = dynamic_cast<OptionButton*>(&c))
            caption = o->caption();
        m_button->setText(toQString(caption));
        // The '&' shows the access key; the model handles the key itself.
        m_button->setShortcut(QKeySequence());
        break;
    }
    case Property::Default:
        // Only a command button shown as a QPushButton reflects the default flag.
        if (auto* b = dynamic_cast<CommandButton*>(&c))
            if (auto* push = qobject_cast<QPushButton*>(m_button))
                push->setDefault(b->isDefault());
        break;
    case Property::Value:
        // Grayed shows as partially checked. Any value other than Checked or Grayed shows as
        // unchecked.
        if (auto* k = dynamic_cast<CheckBox*>(&c))
            static_cast<QCheckBox*>(m_button)->setCheckState(k->value() == CheckBox::Checked  ? Qt::Checked
                                                             : k->value() == CheckBox::Grayed ? Qt::PartiallyChecked
                                                                                              : Qt::Unchecked);
        else if (auto* o = dynamic_cast<OptionButton*>(&c)) {
            // Qt keeps the one checked button of an exclusive group checked,
            // and would turn off the others itself; the model's state is
            // applied as it is, button by button.
            m_button->setAutoExclusive(false);
            m_button->setChecked(o->value());
            m_button->setAutoExclusive(true);
        }
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

// ---- FrameView ----

FrameView::FrameView(WindowView& owner, std::shared_ptr<Frame> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QGroupBox(parent))
{
    // widget() is the QGroupBox created in the initialiser list.
    m_box = static_cast<QGroupBox*>(widget());
}

void FrameView::applyAll()
{
    apply(Change{Property::Caption});
    apply(Change{Property::BorderStyle});
}

void FrameView::apply(const Change& change)
{
    const Frame& f = static_cast<const Frame&>(*model());
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Caption:
        m_box->setTitle(toQString(f.caption()));
        break;
    case Property::BorderStyle:
        // A frame with no border is drawn as a flat group box.
        m_box->setFlat(f.borderStyle() == BorderStyle::None);
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

}  // namespace forms::qt
