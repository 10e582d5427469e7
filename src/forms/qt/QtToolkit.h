#pragma once

// The Qt 6 toolkit: every model window is shown as a real top-level widget
// and every control as a child widget at its place, kept in step with the
// models both ways. What a person does on the widgets reaches the models as
// the user actions that the headless tests use (Window::closeBox,
// Window::deliverKey, Grid::click, DropDownList::choose, Toolbar::clickTool
// …), so the same events fire in the same order; model changes
// (propertyChanged) update the widgets, and a change that a person's input
// caused is not fed back to the widget as a new input.
//
//   QApplication app(argc, argv);
//   forms::qt::QtToolkit tk;            // after the QApplication, before any window is shown
//   forms::ScopedToolkit use(tk);
//   auto w = std::make_shared<MyWindow>();
//   w->show();                          // or showModal(): runs the window's own event loop
//   return app.exec();
//
// Places and sizes: twips are converted with the primary screen's logical
// resolution (pixels = twips * dpi / 1440). A window's Left and Top are the
// place of its frame and its Width and Height its outer size; the widget's
// inner area is that less frameMargins(), which counts the window system's
// frame and caption (none offscreen) and the toolbars docked at the top of
// the window (a toolbar never given a size docks there).
//
// Keys: every key pressed in one of the windows goes to its model window
// (Window::deliverKey) whichever widget Qt delivered it to; the model's
// active control decides where it acts, and the keyboard focus follows the
// model's. Qt's own shortcuts and mnemonics do not fire inside the windows:
// access keys are the model's.

#include <QObject>
#include <QPointer>

#include <memory>
#include <unordered_map>

#include "forms/Toolkit.h"

class QKeyEvent;
class QMessageBox;
class QTranslator;
class QWidget;

namespace forms::qt {

class WindowView;

class QtToolkit final : public QObject, public Toolkit {
public:
    // Needs a QApplication. Installs an application event filter that routes
    // the input of the toolkit's windows to their models.
    explicit QtToolkit(QObject* parent = nullptr);
    ~QtToolkit() override;

    // The top-level widget of a window; nothing before the window was first
    // shown or measured, and after it was unloaded.
    QWidget* widgetOf(const Window& window) const;
    // The widget of a control of a window that has one; nothing otherwise
    // (an image list has no widget).
    QWidget* widgetOf(const Control& control) const;

    // Qt's own texts (the buttons of message boxes, the context menus of
    // text boxes) in the language of a session: Qt's Chinese translation for
    // Chinese, its built-in English otherwise. False when the translation is
    // not installed; the texts stay English then.
    bool useLanguage(bool chinese);

    // ---- Toolkit ----
    void windowShown(Window& window) override;
    void runModal(Window& window) override;
    void showMousePointer(MousePointer pointer) override;
    void showMessage(std::string_view text, std::string_view title) override;
    Answer ask(std::string_view text, std::string_view title, Question kind) override;
    int choose(std::string_view text, std::string_view details, std::string_view title,
               const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override;
    void showDetailedMessage(std::string_view text, std::string_view details, std::string_view title) override;
    std::string clipboardText() const override;
    void setClipboardText(std::string_view text) override;
    std::string popupMenu(Toolbar& bar, const Band& band, int x, int y) override;
    // Qt's file dialog (not the desktop's own), modal over the active window.
    FileChoice chooseFile(const FileRequest& request) override;
    Size screenSize() const override;
    Margins frameMargins(const Window& window) const override;
    Size measureText(const FontInfo& font, std::string_view text, int wrapWidth) const override;

    // For the window views: the view of a window, made when it has none.
    WindowView& viewFor(Window& window);
    // A view whose window was unloaded or is gone: deleted later.
    void dropView(WindowView* view);
    // Lets target handle a key event itself, past the routing to the models.
    void sendNatively(QWidget* target, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowView* findView(const Window& window) const;
    // Deletes the views whose windows are gone.
    void sweep();
    QWidget* dialogParent() const;
    // Runs a message box that no window owns, placed over the active window:
    // a window unloaded while the box is open (by a timer, by code of another
    // window) must not take the box with it.
    int runMessageBox(QMessageBox& box) const;

    std::unordered_map<const Window*, QPointer<WindowView>> m_views;
    std::unique_ptr<QTranslator> m_translator;
    bool m_waitCursor = false;
    bool m_passing = false;
};

}  // namespace forms::qt
