#include "forms/qt/ControlViews.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>

#include "forms/Grid.h"
#include "forms/Keys.h"
#include "forms/Window.h"
#include "forms/qt/GridView.h"
#include "forms/qt/QtToolkit.h"
#include "forms/qt/WindowView.h"

namespace forms::qt {

namespace {

// Buttons whose checked state only the model changes: a click goes to the
// model, which sets the state it decides.
class ModelCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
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
    return e.button() == Qt::LeftButton &&
           (e.type() == QEvent::MouseButtonPress || e.type() == QEvent::MouseButtonDblClick);
}

bool leftReleaseInside(const QWidget& w, const QMouseEvent& e)
{
    return e.type() == QEvent::MouseButtonRelease && e.button() == Qt::LeftButton &&
           w.rect().contains(e.position().toPoint());
}

// An image list's picture: a file or resource path, an icon of the desktop
// theme, or one of the style's standard pictures by a common name.
QIcon iconFromSource(const std::string& source)
{
    const QString s = toQString(source);
    if (s.isEmpty())
        return {};
    if (QFile::exists(s))
        return QIcon(s);
    if (QIcon themed = QIcon::fromTheme(s); !themed.isNull())
        return themed;
    static const std::pair<const char*, QStyle::StandardPixmap> standard[] = {
        {"folder", QStyle::SP_DirIcon},
        {"folder-open", QStyle::SP_DirOpenIcon},
        {"file", QStyle::SP_FileIcon},
        {"document", QStyle::SP_FileIcon},
        {"computer", QStyle::SP_ComputerIcon},
        {"drive", QStyle::SP_DriveHDIcon},
        {"information", QStyle::SP_MessageBoxInformation},
        {"warning", QStyle::SP_MessageBoxWarning},
        {"error", QStyle::SP_MessageBoxCritical},
        {"question", QStyle::SP_MessageBoxQuestion},
        {"apply", QStyle::SP_DialogApplyButton},
        {"cancel", QStyle::SP_DialogCancelButton},
        {"home", QStyle::SP_DirHomeIcon},
        {"trash", QStyle::SP_TrashIcon},
    };
    for (const auto& [name, pixmap] : standard)
        if (s.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QApplication::style()->standardIcon(pixmap);
    return {};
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

void reportUncaught(const char* what) { qWarning("forms: a person's action ended with an error: %s", what); }

// ---- ControlView ----

ControlView::ControlView(WindowView& owner, std::shared_ptr<Control> model, QWidget* widget)
    : m_owner(owner), m_model(model), m_widget(widget)
{
    m_widget->setObjectName(model->index() >= 0
                                ? toQString(model->name()) + QLatin1Char('(') + QString::number(model->index()) +
                                      QLatin1Char(')')
                                : toQString(model->name()));
    // The keyboard focus follows the model's focus only.
    m_widget->setFocusPolicy(Qt::NoFocus);
    m_connection = model->propertyChanged.connect([this](const Change& c) { onChange(c); });
}

ControlView::~ControlView() = default;

void ControlView::onChange(const Change& change)
{
    if (model())
        apply(change);
}

void ControlView::refresh()
{
    if (!model())
        return;
    for (Property p : {Property::Geometry, Property::Font, Property::ToolTip, Property::Enabled, Property::Visible})
        apply(Change{p});
    applyAll();
}

void ControlView::apply(const Change& change)
{
    const Control& c = *model();
    const ApplyGuard guard(m_applying);
    switch (change.property) {
    case Property::Geometry: {
        if (docked()) {
            m_owner.layoutDock();
            break;
        }
        // The edges are rounded, not the size, so that neighbours stay flush.
        const int top = m_widget->parentWidget() == &m_owner ? m_owner.client()->y() : 0;
        const int x = toPixels(c.left());
        const int y = toPixels(c.top());
        m_widget->setGeometry(x, top + y, toPixels(c.left() + c.width()) - x, toPixels(c.top() + c.height()) - y);
        break;
    }
    case Property::Visible:
        m_widget->setVisible(c.visible());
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
    default:
        break;
    }
}

bool ControlView::mouseEvent(QWidget* /*receiver*/, QMouseEvent* event)
{
    if (!leftPress(*event))
        return false;
    if (const auto c = lockModel(); c && c->canFocus() && !c->hasFocus())
        c->setFocus();
    return false;
}

void ControlView::keyEvent(Window& window, const KeyInput& key, QKeyEvent* /*event*/)
{
    window.deliverKey(key.keyCode, key.shift, key.character);
}

std::unique_ptr<ControlView> makeControlView(WindowView& owner, const std::shared_ptr<Control>& control,
                                             QWidget* parent)
{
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
        box->setTristate(true);
        return std::make_unique<ButtonView>(owner, b, box);
    }
    if (auto b = std::dynamic_pointer_cast<OptionButton>(control)) {
        auto* radio = new ModelRadioButton(parent);
        radio->setAutoExclusive(false);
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
    return nullptr;
}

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
        event &&
        ((shiftOnly && (key.keyCode == key::Left || key.keyCode == key::Right || key.keyCode == key::Home ||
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

// ---- ButtonView ----

ButtonView::ButtonView(WindowView& owner, std::shared_ptr<Control> model, QAbstractButton* button)
    : ControlView(owner, std::move(model), button), m_button(button)
{
    if (auto* push = qobject_cast<QPushButton*>(m_button))
        push->setAutoDefault(false);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (applying())
            return;
        if (const auto c = lockModel()) {
            userAction([&] { c->click(); });
            if (this->model())
                apply(Change{Property::Value});
        }
    });
}

void ButtonView::applyAll()
{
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
        if (auto* b = dynamic_cast<CommandButton*>(&c))
            if (auto* push = qobject_cast<QPushButton*>(m_button))
                push->setDefault(b->isDefault());
        break;
    case Property::Value:
        if (auto* k = dynamic_cast<CheckBox*>(&c))
            static_cast<QCheckBox*>(m_button)->setCheckState(k->value() == CheckBox::Checked   ? Qt::Checked
                                                             : k->value() == CheckBox::Grayed ? Qt::PartiallyChecked
                                                                                              : Qt::Unchecked);
        else if (auto* o = dynamic_cast<OptionButton*>(&c))
            m_button->setChecked(o->value());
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
        m_box->setFlat(f.borderStyle() == BorderStyle::None);
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

// ---- DropDownView ----

DropDownView::DropDownView(WindowView& owner, std::shared_ptr<DropDownList> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QComboBox(parent))
{
    m_combo = static_cast<QComboBox*>(widget());
    m_combo->setEditable(false);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (applying())
            return;
        if (const auto hold = lockModel()) {
            userAction([&] { list().choose(index); });
            if (this->model())
                showSelection();
        }
    });
}

void DropDownView::applyAll() { showEntries(); }

void DropDownView::apply(const Change& change)
{
    switch (change.property) {
    case Property::Items:
        if (const auto& entries = list().entries(); change.index >= 0 &&
                                                    change.index < static_cast<int>(entries.size()) &&
                                                    m_combo->count() == static_cast<int>(entries.size())) {
            const auto& e = entries[static_cast<std::size_t>(change.index)];
            const ApplyGuard guard(m_applying);
            const QSignalBlocker block(m_combo);
            m_combo->setItemText(change.index, toQString(e.text));
            m_combo->setItemData(change.index, QVariant(e.itemData));
        } else {
            showEntries();
        }
        break;
    case Property::ListIndex:
        showSelection();
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

void DropDownView::showEntries()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    for (const auto& e : list().entries())
        m_combo->addItem(toQString(e.text), QVariant(e.itemData));
    showSelection();
}

void DropDownView::showSelection()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_combo);
    m_combo->setCurrentIndex(list().listIndex());
}

// ---- ReportListView ----

ReportListView::ReportListView(WindowView& owner, std::shared_ptr<ListView> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QTreeWidget(parent))
{
    m_tree = static_cast<QTreeWidget*>(widget());
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionsClickable(false);
    m_tree->header()->setSectionsMovable(false);
}

void ReportListView::applyAll()
{
    showColumns();
    showLines();
}

void ReportListView::apply(const Change& change)
{
    switch (change.property) {
    case Property::Columns:
        showColumns();
        break;
    case Property::Items:
        if (change.index >= 1 && change.index <= m_tree->topLevelItemCount())
            showLine(change.index);
        else
            showLines();
        break;
    case Property::SmallIcons:
        showLines();
        break;
    case Property::ListIndex:
        showSelection();
        break;
    default:
        ControlView::apply(change);
        break;
    }
}

void ReportListView::showColumns()
{
    const ListView& l = list();
    const ApplyGuard guard(m_applying);
    m_tree->setColumnCount(std::max(1, l.columnCount()));
    QStringList headers;
    for (int c = 1; c <= l.columnCount(); ++c)
        headers << toQString(l.columnText(c));
    m_tree->setHeaderLabels(headers);
    for (int c = 1; c <= l.columnCount(); ++c)
        m_tree->setColumnWidth(c - 1, toPixels(l.columnWidth(c)));
    for (int i = 1; i <= m_tree->topLevelItemCount(); ++i)
        showLine(i);
}

void ReportListView::showLines()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    for (int i = 1; i <= list().count(); ++i) {
        m_tree->addTopLevelItem(new QTreeWidgetItem());
        showLine(i);
    }
    showSelection();
}

void ReportListView::showLine(int index)
{
    const ListView& l = list();
    QTreeWidgetItem* item = m_tree->topLevelItem(index - 1);
    if (!item || index > l.count())
        return;
    const ApplyGuard guard(m_applying);
    const ListItem& line = l.item(index);
    item->setText(0, toQString(line.text));
    for (int c = 2; c <= l.columnCount(); ++c)
        item->setText(c - 1, toQString(l.subItem(index, c - 1)));
    QIcon icon;
    if (const auto& images = l.smallIcons(); images && !line.smallIcon.empty())
        if (const int at = images->find(line.smallIcon); at > 0)
            icon = iconFromSource(images->image(at).source);
    item->setIcon(0, icon);
}

void ReportListView::showSelection()
{
    const ApplyGuard guard(m_applying);
    const QSignalBlocker block(m_tree);
    const int selected = list().selectedIndex();
    if (QTreeWidgetItem* item = selected > 0 ? m_tree->topLevelItem(selected - 1) : nullptr) {
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    } else {
        m_tree->clearSelection();
        m_tree->setCurrentItem(nullptr);
    }
}

bool ReportListView::mouseEvent(QWidget* receiver, QMouseEvent* event)
{
    if (receiver != m_tree->viewport())
        return ControlView::mouseEvent(receiver, event);
    // Qt's own selecting by press, drag and release is the model's here.
    const auto hold = lockModel();
    QTreeWidgetItem* item = m_tree->itemAt(event->position().toPoint());
    const int index = item ? m_tree->indexOfTopLevelItem(item) + 1 : 0;
    if (event->button() != Qt::LeftButton || index == 0)
        ControlView::mouseEvent(receiver, event);
    else if (event->type() == QEvent::MouseButtonPress)
        list().clickItem(index);
    else if (event->type() == QEvent::MouseButtonDblClick)
        list().completeDoubleClick(index);
    return true;
}

// ---- ToolbarView ----

ToolbarView::ToolbarView(WindowView& owner, std::shared_ptr<Toolbar> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QToolBar(parent))
{
    m_bar = static_cast<QToolBar*>(widget());
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

bool ToolbarView::docked() const
{
    const Control* c = model();
    return c && !c->container() && (c->width() == 0 || c->height() == 0);
}

void ToolbarView::applyAll() { showTools(); }

void ToolbarView::apply(const Change& change)
{
    if (change.property == Property::Tools) {
        showTools();
        return;
    }
    ControlView::apply(change);
    if (change.property == Property::Geometry)
        m_bar->raise();
}

void ToolbarView::showTools()
{
    const Toolbar& bar = static_cast<const Toolbar&>(*model());
    const ApplyGuard guard(m_applying);
    // An action may be the one whose click led here: delete them later.
    const QList<QAction*> old = m_bar->actions();
    for (QAction* a : old) {
        m_bar->removeAction(a);
        a->deleteLater();
    }
    bool first = true;
    for (const auto& band : bar.bands()) {
        if (band->kind() != BandKind::Normal || !band->visible())
            continue;
        if (!first)
            m_bar->addSeparator();
        first = false;
        for (int i = 0; i < band->toolCount(); ++i) {
            const Tool& tool = band->tool(i);
            if (!tool.visible())
                continue;
            QAction* action = m_bar->addAction(toQString(tool.caption()));
            action->setToolTip(toQString(tool.toolTip().empty() ? tool.caption() : tool.toolTip()));
            action->setEnabled(tool.enabled());
            action->setObjectName(toQString(tool.name()));
            connect(action, &QAction::triggered, this, [this, bandName = band->name(), toolName = tool.name()] {
                if (const auto hold = lockModel())
                    userAction([&] { static_cast<Toolbar&>(*hold).clickTool(bandName, toolName); });
            });
        }
    }
    if (docked())
        m_owner.layoutDock();
}

}  // namespace forms::qt
