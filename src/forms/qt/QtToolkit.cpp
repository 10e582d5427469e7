/*
 * Implements the Toolkit interface on Qt widgets by giving each shown model Window a WindowView,
 * kept in m_views under the window's address and pruned once the view's model is gone. The
 * application-wide event filter catches key, input-method and mouse events of widgets inside those
 * views and passes them to the view, which turns them into model input; sendNatively sets
 * m_passing so a re-sent key skips that routing. Message boxes, the file dialog and popup menus
 * have no owning window and are made transient over the visible view of the active window. A
 * QApplication must exist before construction, since the constructor throws otherwise and installs
 * the filter on qApp.
 */
#include "forms/qt/QtToolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

#include "forms/Toolbar.h"
#include "forms/Window.h"
#include "forms/qt/Convert.h"
#include "forms/qt/WindowView.h"

namespace forms::qt {

QtToolkit::QtToolkit(QObject* parent) : QObject(parent)
{
    // qobject_cast yields null for a bare QCoreApplication or QGuiApplication, and for no
    // application at all, so only a widget application passes.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("the Qt toolkit needs a QApplication");
    qApp->installEventFilter(this);
    // Message boxes and menus use the application font: let it fall back to
    // the Chinese font for characters it lacks.
    if (const QString chinese = chineseFamily(); !chinese.isEmpty()) {
        QFont f = QApplication::font();
        QStringList families = f.families();
        // families() can be empty when only a single family was set; seeding it with family()
        // keeps that font first, ahead of the appended fallback.
        if (families.isEmpty())
            families << f.family();
        if (!families.contains(chinese)) {
            families << chinese;
            f.setFamilies(families);
            QApplication::setFont(f);
        }
    }
}

QtToolkit::~QtToolkit()
{
    // The application may already have been destroyed, leaving qApp null.
    if (qApp)
        qApp->removeEventFilter(this);
    // A QPointer whose view Qt already deleted yields null here, and deleting null does nothing.
    for (auto& [window, view] : m_views)
        delete view.data();
    m_views.clear();
    // showMousePointer pushes at most one override cursor, so one restore balances it.
    if (m_waitCursor)
        QGuiApplication::restoreOverrideCursor();
}

// ---- views ----

WindowView* QtToolkit::findView(const Window& window) const
{
    const auto it = m_views.find(&window);
    // The key is only an address: a window freed and another made at the same place would find the
    // old view, so the view's own model must also be this window.
    if (it == m_views.end() || !it->second || it->second->modelGone() || it->second->model().get() != &window)
        return nullptr;
    return it->second.data();
}

void QtToolkit::sweep()
{
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!it->second || it->second->modelGone()) {
            if (WindowView* v = it->second.data()) {
                v->hide();
                // deleteLater defers the delete to the event loop, so a view still on the call
                // stack, such as one whose event is being filtered, is not freed under it.
                v->deleteLater();
            }
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
}

WindowView& QtToolkit::viewFor(Window& window)
{
    sweep();
    if (WindowView* v = findView(window))
        return *v;
    // weak_from_this locks to null for a window not owned by a std::shared_ptr, such as one on the
    // stack; the view needs a shared owner to hold.
    const auto model = std::static_pointer_cast<Window>(window.weak_from_this().lock());
    if (!model)
        throw std::logic_error("window '" + window.name() +
                               "' is shown through the Qt toolkit but is not held by "
                               "std::shared_ptr");
    auto* view = new WindowView(*this, model);
    m_views[&window] = view;
    return *view;
}

void QtToolkit::dropView(WindowView* view)
{
    // The map is keyed by window, not view, so the view is found by a linear search; only the
    // first match is erased.
    for (auto it = m_views.begin(); it != m_views.end(); ++it)
        if (it->second == view) {
            m_views.erase(it);
            break;
        }
    view->hide();
    view->deleteLater();
}

QWidget* QtToolkit::widgetOf(const Window& window) const
{
    return findView(window);
}

QWidget* QtToolkit::widgetOf(const Control& control) const
{
    const Window* w = control.window();
    const WindowView* view = w ? findView(*w) : nullptr;
    const ControlView* c = view ? view->viewOf(&control) : nullptr;
    return c ? c->widget() : nullptr;
}

QWidget* QtToolkit::dialogParent() const
{
    const Window* w = activeWindow();
    QWidget* view = w ? findView(*w) : nullptr;
    // A hidden view would put a dialog over nothing on screen, so only a visible one serves as
    // parent.
    return view && view->isVisible() ? view : nullptr;
}

void QtToolkit::sendNatively(QWidget* target, QKeyEvent* event)
{
    const bool was = m_passing;
    m_passing = true;
    QCoreApplication::sendEvent(target, event);
    // Restoring the earlier value rather than false keeps a nested call from reopening routing
    // while an outer send is still running.
    m_passing = was;
}

// ---- input ----

bool QtToolkit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Events sent through sendNatively, and events of non-widget objects, reach their target
    // untouched.
    if (m_passing || !watched->isWidgetType())
        return false;
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    // Only widgets whose top-level is a WindowView are routed; message boxes, the file dialog and
    // menus are other top-levels and keep their normal input.
    auto* view = dynamic_cast<WindowView*>(widget->window());
    if (!view)
        return false;
    if (view->modelGone()) {
        dropView(view);
        // Returning true swallows the event, so a widget of an unloaded window never acts on it.
        return true;
    }
    // Keep the view while a model handler might unload its window.
    const QPointer<WindowView> guard(view);
    switch (type) {
    case QEvent::ShortcutOverride:
        // No Qt shortcut or mnemonic fires in the models' windows: every key
        // comes as a key press, for the models' own access keys.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const auto input = toKeyInput(*key))
            view->deliver(*input, key);
        // A key that toKeyInput cannot map is still consumed, so the widget never handles it
        // itself.
        return true;
    }
    case QEvent::KeyRelease:
        // The model's key path raised KeyUp with the key press.
        return true;
    case QEvent::InputMethod: {
        const QString committed = static_cast<QInputMethodEvent*>(event)->commitString();
        // A composition still in progress commits nothing and is left to the widget to show.
        if (committed.isEmpty())
            return false;
        for (const uint ch : committed.toUcs4()) {
            if (!guard)
                break;
            // Each committed code point goes in as a character alone, with zero key code and
            // shift; "你好" becomes two deliveries.
            view->deliver(KeyInput{0, 0, static_cast<int>(ch)}, nullptr);
        }
        return true;
    }
    default:
        // The view's answer decides whether the widget also gets the mouse event.
        return view->mouseInput(widget, static_cast<QMouseEvent*>(event));
    }
}

// ---- Toolkit ----

void QtToolkit::windowShown(Window& window)
{
    viewFor(window).showAsModel();
}

void QtToolkit::runModal(Window& window)
{
    QEventLoop loop;
    // The connection ends when the function returns, so the lambda never outlives the local loop
    // it quits.
    const ScopedConnection watch = window.propertyChanged.connect([&](const Change& c) {
        if ((c.property == Property::Visible || c.property == Property::Loaded) && !window.isShown())
            loop.quit();
    });
    // A window already hidden or unloaded before this point needs no loop.
    if (window.isShown())
        loop.exec(QEventLoop::DialogExec);
    // The application is quitting: the modal display cannot go on.
    if (window.isShown())
        window.abandonModal();
}

void QtToolkit::showMousePointer(MousePointer pointer)
{
    const bool wait = pointer == MousePointer::Hourglass;
    // Only Hourglass pushes an override; every other pointer restores, and an unchanged state
    // returns early, so the override stack never grows past one.
    if (wait == m_waitCursor)
        return;
    if (wait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
    m_waitCursor = wait;
}

int QtToolkit::runMessageBox(QMessageBox& box) const
{
    box.setWindowModality(Qt::ApplicationModal);
    if (QWidget* over = dialogParent()) {
        // winId forces a native window, so windowHandle is non-null and can take a transient
        // parent.
        box.winId();
        if (QWindow* own = box.windowHandle())
            own->setTransientParent(over->windowHandle());
        // The box's size is known once it is shown.
        box.show();
        const QRect frame = box.frameGeometry();
        // Centres the box over the parent's frame: a parent centred at (500, 400) and a box of 300
        // by 120 gives (350, 340).
        box.move(over->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    return box.exec();
}

void QtToolkit::showMessage(std::string_view text, std::string_view title)
{
    QMessageBox box(QMessageBox::Information, toQString(title), toQString(text), QMessageBox::Ok);
    runMessageBox(box);
}

Answer QtToolkit::ask(std::string_view text, std::string_view title, Question kind)
{
    if (kind == Question::SaveDiscardCancel) {
        QMessageBox box(QMessageBox::Question, toQString(title), toQString(text),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        // Esc and the close box keep everything as it was.
        box.setEscapeButton(QMessageBox::Cancel);
        // Save maps to Yes and Discard to No; Esc and the close box give Cancel.
        switch (runMessageBox(box)) {
        case QMessageBox::Save:
            return Answer::Yes;
        case QMessageBox::Discard:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
    QMessageBox box(QMessageBox::Question, toQString(title), toQString(text), QMessageBox::Yes | QMessageBox::No);
    // Only YesNoDefaultNo defaults to No; any other kind here defaults to Yes, and Esc always
    // answers No.
    box.setDefaultButton(kind == Question::YesNoDefaultNo ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return runMessageBox(box) == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

int QtToolkit::choose(std::string_view text, std::string_view details, std::string_view title,
                      const std::vector<std::string>& buttons, int defaultButton, int escapeButton)
{
    QMessageBox box(QMessageBox::Question, toQString(title), toQString(text));
    std::vector<QPushButton*> shown;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        // The escape button closes the box like Cancel; the others act.
        shown.push_back(box.addButton(toQString(buttons[i]), static_cast<int>(i) == escapeButton
                                                                 ? QMessageBox::RejectRole
                                                                 : QMessageBox::AcceptRole));
    if (defaultButton >= 0 && defaultButton < static_cast<int>(shown.size()))
        box.setDefaultButton(shown[static_cast<std::size_t>(defaultButton)]);
    if (escapeButton >= 0 && escapeButton < static_cast<int>(shown.size()))
        box.setEscapeButton(shown[static_cast<std::size_t>(escapeButton)]);
    if (!details.empty())
        box.setDetailedText(toQString(details));
    runMessageBox(box);
    const auto it = std::find(shown.begin(), shown.end(), box.clickedButton());
    // When no shown button was clicked, the caller's escapeButton is returned as given, even if it
    // is -1 or out of range; with three buttons and escape 2, pressing Esc clicks the third and
    // returns 2.
    return it == shown.end() ? escapeButton : static_cast<int>(it - shown.begin());
}

FileChoice QtToolkit::chooseFile(const FileRequest& request)
{
    // Qt's own dialog, the same on every desktop and offscreen; like a
    // message box it belongs to no window, placed over the active one.
    QFileDialog dialog(nullptr, toQString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    const bool save = request.mode == FileMode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const std::string& f : request.filters)
        filters << toQString(f);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // A file to save takes the extension of the kind chosen when its name
    // has none.
    const auto suffixOf = [](const QString& filter) {
        // For "Images (*.png)" the text after "(*." up to the next space or ')' gives "png"; with
        // "(*.txt *.csv)" only the first, "txt", is taken, and a filter without "(*." gives no
        // suffix.
        const qsizetype star = filter.indexOf(QStringLiteral("(*."));
        if (star < 0)
            return QString();
        const qsizetype end = filter.indexOf(QRegularExpression(QStringLiteral("[ )]")), star + 3);
        return filter.mid(star + 3, end < 0 ? -1 : end - star - 3);
    };
    if (save && !filters.isEmpty()) {
        dialog.setDefaultSuffix(suffixOf(filters.front()));
        QObject::connect(&dialog, &QFileDialog::filterSelected,
                         [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
        // The kind list of Qt's own dialog tells a choice at once, before
        // the dialog is accepted.
        if (auto* kinds = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            QObject::connect(kinds, &QComboBox::currentIndexChanged, &dialog, [&dialog, filters, suffixOf](int i) {
                if (i >= 0 && i < filters.size())
                    dialog.setDefaultSuffix(suffixOf(filters[i]));
            });
    }
    if (!request.suggested.empty()) {
        const QFileInfo suggested(toQString(request.suggested));
        // A relative suggestion keeps the dialog's default directory and only preselects the file
        // name.
        if (suggested.isAbsolute())
            dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    }
    if (QWidget* over = dialogParent()) {
        dialog.winId();
        if (QWindow* own = dialog.windowHandle())
            own->setTransientParent(over->windowHandle());
    }
    const int accepted = dialog.exec();
    if (accepted != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    FileChoice choice;
    choice.path = dialog.selectedFiles().front().toStdString();
    // The index of the chosen filter in the request's list; -1 when there were no filters or the
    // chosen one is not among them.
    choice.filter = filters.isEmpty() ? -1 : static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return choice;
}

bool QtToolkit::useLanguage(bool chinese)
{
    if (m_translator) {
        // The old translator is removed first, so switching language never leaves two installed
        // and a failed load leaves Qt's English.
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    if (!chinese)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

void QtToolkit::showDetailedMessage(std::string_view text, std::string_view details, std::string_view title)
{
    QMessageBox box(QMessageBox::Information, toQString(title), toQString(text), QMessageBox::Ok);
    box.setDetailedText(toQString(details));
    runMessageBox(box);
}

std::string QtToolkit::clipboardText() const
{
    return toUtf8(QGuiApplication::clipboard()->text());
}

void QtToolkit::setClipboardText(std::string_view text)
{
    QGuiApplication::clipboard()->setText(toQString(text));
}

std::string QtToolkit::popupMenu(Toolbar& bar, const Band& band, int x, int y)
{
    QWidget* owner = widgetOf(bar);
    // The menu's parent is the toolbar's widget, else the active visible view, else none.
    QMenu menu(owner ? owner : dialogParent());
    menu.setObjectName(toQString(band.name()));
    menu.setFont(toQFont(bar.font()));
    for (int i = 0; i < band.toolCount(); ++i) {
        const Tool& tool = band.tool(i);
        // Hidden tools are left out, while disabled ones are shown but cannot be chosen.
        if (!tool.visible())
            continue;
        QAction* action = menu.addAction(toQString(tool.caption()));
        action->setEnabled(tool.enabled());
        action->setData(toQString(tool.name()));
        action->setToolTip(toQString(tool.toolTip()));
    }
    // (-1, -1) opens the menu at the mouse pointer; other values are twips, converted to pixels
    // and passed to exec as a screen position.
    const QPoint at = x == -1 && y == -1 ? QCursor::pos() : QPoint(toPixels(x), toPixels(y));
    const QAction* chosen = menu.exec(at);
    // The chosen tool's name was stored in the action's data; a dismissed menu returns an empty
    // string.
    return chosen ? toUtf8(chosen->data().toString()) : std::string();
}

Size QtToolkit::screenSize() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return Toolkit::screenSize();
    return {toTwips(s->geometry().width()), toTwips(s->geometry().height())};
}

Margins QtToolkit::frameMargins(const Window& window) const
{
    const WindowView* view = findView(window);
    if (!view)
        return Toolkit::frameMargins(window);
    Margins m = view->decoration();
    // Toolbars docked at the top take space inside the frame, so their height in twips is added to
    // the top margin.
    m.top += toTwips(view->dockedHeight());
    return m;
}

Size QtToolkit::measureText(const FontInfo& font, std::string_view text, int wrapWidth) const
{
    const QFontMetrics metrics(toQFont(font));
    // 1 << 20 pixels is a bound no text reaches, so the rectangle never clips the measurement.
    constexpr int kLarge = 1 << 20;
    const QString s = toQString(text);
    const QRect r = wrapWidth > 0 ? metrics.boundingRect(QRect(0, 0, toPixels(wrapWidth), kLarge), Qt::TextWordWrap, s)
                                  : metrics.boundingRect(QRect(0, 0, kLarge, kLarge), 0, s);
    // Empty text still measures one line high, not zero.
    const int height = s.isEmpty() ? metrics.height() : r.height();
    return {toTwips(r.width()), toTwips(height)};
}

}  // namespace forms::qt
