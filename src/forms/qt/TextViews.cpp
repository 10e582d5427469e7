// The views of labels and text boxes of one line or several.

#include "forms/qt/ControlViews.h"

#include <QMouseEvent>

#include "forms/Keys.h"
#include "forms/Window.h"
#include "forms/qt/QtToolkit.h"
#include "forms/qt/WindowView.h"

namespace forms::qt {

namespace {

bool leftReleaseInside(const QWidget& w, const QMouseEvent& e)
{
    return e.type() == QEvent::MouseButtonRelease && e.button() == Qt::LeftButton &&
           w.rect().contains(e.position().toPoint());
}

// A label's caption without the '&' that marks its access key ("&&" shows one '&').
QString withoutAccessMark(std::string_view caption)
{
    const QString s = toQString(caption);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('&') && i + 1 < s.size())
            ++i;
        out += s.at(i);
    }
    return out;
}

}  // namespace

// ---- LabelView ----

LabelView::LabelView(WindowView& owner, std::shared_ptr<Label> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QLabel(parent))
{
    m_label = static_cast<QLabel*>(widget());
    m_label->setTextFormat(Qt::PlainText);
    m_label->setLineWidth(1);
    // A label lies under the window's other controls, as a control without a
    // window of its own does: a caption that runs on over a button leaves the
    // button to the clicks.
    m_label->lower();
}

void LabelView::applyAll()
{
    for (Property p : {Property::Caption, Property::WordWrap, Property::Alignment, Property::BackStyle,
                       Property::BorderStyle, Property::AutoSize})
        apply(Change{p});
}

void LabelView::apply(const Change& change)
{
    const Label& l = label();
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Caption:
        m_label->setText(withoutAccessMark(l.caption()));
        applyAccessibleName();
        break;
    case Property::AccessibleName:
        applyAccessibleName();
        break;
    case Property::WordWrap:
    case Property::AutoSize:
        // A label of fixed size breaks its text into lines that fit its
        // width; one that sizes itself wraps only when told to.
        m_label->setWordWrap(l.wordWrap() || !l.autoSize());
        break;
    case Property::Alignment:
        m_label->setAlignment(toQtAlignment(l.alignment(), Qt::AlignTop));
        break;
    case Property::BackStyle:
    case Property::BackColor:
    case Property::ForeColor: {
        QPalette p = m_label->palette();
        p.setColor(QPalette::Window, toQColor(l.backColor()));
        p.setColor(QPalette::WindowText, toQColor(l.foreColor()));
        m_label->setPalette(p);
        m_label->setAutoFillBackground(!l.transparent());
        break;
    }
    case Property::BorderStyle:
        m_label->setFrameStyle(l.borderStyle() == BorderStyle::FixedSingle ? QFrame::Box | QFrame::Plain
                                                                           : QFrame::NoFrame);
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

void LabelView::applyAccessibleName()
{
    // A screen reader speaks a label by its name, and a name given to a
    // label would hide what it shows (a status line's message): the name
    // leads and the text follows, "Status: The figures were saved".
    const QString name = toQString(label().accessibleName());
    const QString text = m_label->text();
    m_label->setAccessibleName(name.isEmpty() || text.isEmpty() ? name : name + QStringLiteral(": ") + text);
}

bool LabelView::mouseEvent(QWidget* receiver, QMouseEvent* event)
{
    if (receiver == m_label && leftReleaseInside(*m_label, *event))
        if (const auto c = lockModel())
            c->click();
    return false;
}

// ---- TextBoxView ----

TextBoxView::TextBoxView(WindowView& owner, std::shared_ptr<TextBox> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QLineEdit(parent))
{
    m_edit = static_cast<QLineEdit*>(widget());
    // Edits that do not come as keys (the context menu's paste, undo, a
    // drop) reach the model as its new text; keys reach it as keys.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (applying())
            return;
        if (const auto hold = lockModel())
            userAction([&] {
                const int caret = toCharacterIndex(text, m_edit->cursorPosition());
                box().setText(toUtf8(text));
                box().select(caret, 0);
            });
    });
    connect(m_edit, &QLineEdit::selectionChanged, this, [this] { takeSelection(); });
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, [this](int, int) { takeSelection(); });
}

void TextBoxView::applyAll()
{
    for (Property p : {Property::Text, Property::Locked, Property::MaxLength, Property::Alignment})
        apply(Change{p});
}

void TextBoxView::apply(const Change& change)
{
    const TextBox& t = box();
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Text:
        if (const QString text = toQString(t.text()); m_edit->text() != text)
            m_edit->setText(text);
        showSelection();
        break;
    case Property::Selection:
        showSelection();
        break;
    case Property::Locked:
        m_edit->setReadOnly(t.locked());
        break;
    case Property::MaxLength:
        m_edit->setMaxLength(t.maxLength() > 0 ? t.maxLength() : 32767);
        break;
    case Property::Alignment:
        m_edit->setAlignment(toQtAlignment(t.alignment()));
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

// ---- MultiLineTextView ----

MultiLineTextView::MultiLineTextView(WindowView& owner, std::shared_ptr<TextBox> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QPlainTextEdit(parent))
{
    m_edit = static_cast<QPlainTextEdit*>(widget());
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MultiLineTextView::applyAll()
{
    for (Property p : {Property::Text, Property::Locked})
        apply(Change{p});
}

void MultiLineTextView::apply(const Change& change)
{
    const TextBox& t = box();
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Text:
        if (const QString text = toQString(t.text()); m_edit->toPlainText() != text)
            m_edit->setPlainText(text);
        break;
    case Property::Locked:
        m_edit->setReadOnly(t.locked());
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

void TextBoxView::showSelection()
{
    const TextBox& t = box();
    const ApplyGuard guard(m_applying);
    const QString text = m_edit->text();
    const int start = toUtf16Index(text, t.selStart());
    const int end = toUtf16Index(text, t.selStart() + t.selLength());
    if (end > start)
        m_edit->setSelection(start, end - start);
    else
        m_edit->setCursorPosition(start);
}

void TextBoxView::takeSelection()
{
    if (applying())
        return;
    const auto hold = lockModel();
    if (!hold)
        return;
    const QString text = m_edit->text();
    if (m_edit->hasSelectedText()) {
        const int start = m_edit->selectionStart();
        box().select(toCharacterIndex(text, start),
                     toCharacterIndex(text, start + static_cast<int>(m_edit->selectedText().size())) -
                         toCharacterIndex(text, start));
    } else {
        box().select(toCharacterIndex(text, m_edit->cursorPosition()), 0);
    }
}

bool TextBoxView::mouseEvent(QWidget* receiver, QMouseEvent* event)
{
    ControlView::mouseEvent(receiver, event);
    if (receiver == m_edit && leftReleaseInside(*m_edit, *event))
        if (const auto c = lockModel())
            c->click();
    return false;
}

void TextBoxView::keyEvent(Window& window, const KeyInput& key, QKeyEvent* event)
{
    // Keys the model has no part for: selecting with Shift and the
    // clipboard. The model raises their key events; then the line edit acts
    // from the selection it had, and its new selection or text goes back to
    // the model.
    const bool ctrl = (key.shift & shift::Ctrl) != 0;
    const bool shiftOnly = key.shift == shift::Shift;
    const bool native =
        event && ((shiftOnly && (key.keyCode == key::Left || key.keyCode == key::Right || key.keyCode == key::Home ||
                                 key.keyCode == key::End || key.keyCode == key::Insert)) ||
                  (ctrl && (key.keyCode == key::A || key.keyCode == key::A + 2 || key.keyCode == key::A + 21 ||
                            key.keyCode == key::A + 23 || key.keyCode == key::A + 24 || key.keyCode == key::A + 25 ||
                            key.keyCode == key::Insert)));
    if (!native) {
        window.deliverKey(key.keyCode, key.shift, key.character);
        return;
    }
    const QString text = m_edit->text();
    const int cursor = m_edit->cursorPosition();
    const int selStart = m_edit->selectionStart();
    const int selLength = static_cast<int>(m_edit->selectedText().size());
    const auto hold = lockModel();
    window.deliverKey(key.keyCode, key.shift, key.character);
    if (!hold || !model() || !window.isShown() || !hold->hasFocus() || m_edit->text() != text)
        return;
    {
        const ApplyGuard guard(m_applying);
        if (selLength > 0 && cursor == selStart)
            m_edit->setSelection(selStart + selLength, -selLength);
        else if (selLength > 0)
            m_edit->setSelection(selStart, selLength);
        else
            m_edit->setCursorPosition(cursor);
    }
    m_owner.toolkit().sendNatively(m_edit, event);
}

}  // namespace forms::qt
