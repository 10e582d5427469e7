#pragma once

// What the models need of the window system, behind one interface with a
// headless implementation (HeadlessToolkit) and a widget one. The process
// has one current toolkit; until one is set, a HeadlessToolkit without a
// script serves, so that a modal window shown by mistake fails at once
// instead of waiting for a person.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Types.h"

namespace forms {

// The buttons of a question.
enum class Question : std::uint8_t {
    YesNo,              // Yes and No, Yes the default
    YesNoDefaultNo,     // Yes and No, No the default: for what cannot be undone
    SaveDiscardCancel,  // Save, Discard and Cancel, Save the default
};
// The button that answered a question: Save answers Yes and Discard No.
enum class Answer : std::uint8_t { Yes, No, Cancel };

// A request for a file: one to read (Open, which must exist) or one to write
// (Save, which may exist: the toolkit asks before it is replaced).
enum class FileMode : std::uint8_t { Open, Save };
struct FileRequest {
    FileMode mode = FileMode::Open;
    std::string title;
    // The kinds of file offered, each a name and its patterns:
    // "CSV (*.csv)", "Excel (*.xlsx)"; the first is chosen at first.
    std::vector<std::string> filters;
    // The name (or path) offered at first; empty for none.
    std::string suggested;
};
// The file chosen: its path, empty when the person cancelled, and the index
// of the filter chosen with it (-1 where none was).
struct FileChoice {
    std::string path;
    int filter = -1;
    bool cancelled() const { return path.empty(); }
};

class Band;
class Control;
class Toolbar;
class Window;

class Toolkit {
public:
    Toolkit() = default;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
    virtual ~Toolkit();

    // A window became visible: it is loaded, placed and visible, not yet
    // active (activeWindow() is still the window that was active before, its
    // owner). Called for modeless and modal displays alike; the window's
    // Visible and Loaded notifications tell when it goes.
    virtual void windowShown(Window& /*window*/) {}
    // The modal display of window: returns once the window is hidden or
    // unloaded. Called by Window::showModal after the window is shown and
    // active; never called for a window that was hidden or unloaded before
    // (by its own Load or Activate).
    virtual void runModal(Window& window) = 0;
    // Shows the screen's mouse pointer (see forms::setMousePointer).
    virtual void showMousePointer(MousePointer /*pointer*/) {}
    // A message box with an OK button; returns when it is closed.
    virtual void showMessage(std::string_view text, std::string_view title) = 0;
    // A message whose details (numbers and names for whoever looks into a
    // fault) are kept apart from the text a person reads: the built-in one
    // shows them after the text.
    virtual void showDetailedMessage(std::string_view text, std::string_view details, std::string_view title);
    // A question with the buttons of kind; Enter gives the default button
    // (Yes, or No for YesNoDefaultNo, or Save). Esc answers Cancel where the
    // question offers it, and No otherwise.
    virtual Answer ask(std::string_view text, std::string_view title, Question kind) = 0;
    // A question whose buttons the caller names, in the order shown, for
    // answers that Yes, No and Cancel do not say. details, when not empty,
    // are shown on request (what a person may want to see before choosing).
    // Enter gives button defaultButton; Esc and the close box give
    // escapeButton. Answers the index of the button chosen.
    virtual int choose(std::string_view text, std::string_view details, std::string_view title,
                       const std::vector<std::string>& buttons, int defaultButton, int escapeButton) = 0;
    // A question with Yes and No buttons, Yes the default; true for Yes.
    bool askYesNo(std::string_view text, std::string_view title)
    {
        return ask(text, title, Question::YesNo) == Answer::Yes;
    }
    // Asks for a file to open or to save; a cancelled request answers an
    // empty path. The built-in answer is a cancel.
    virtual FileChoice chooseFile(const FileRequest& request);
    // Shows band of bar as a pop-up menu at x, y (twips on the screen; -1 for
    // both: at the mouse pointer) and returns when it closes: the name of the
    // tool chosen, or empty when the menu was dismissed.
    virtual std::string popupMenu(Toolbar& bar, const Band& band, int x, int y) = 0;
    // Sends a key-down message for keyCode to target and returns after the
    // target handled it (Control::receiveKeyDown).
    virtual void sendKeyDown(Control& target, int keyCode, int shiftState = 0);
    // Types a TAB key into the active window (Window::pressKey with TAB).
    virtual void typeTab();

    // The text on the clipboard (empty when it holds none), and putting a
    // text there. The built-in clipboard lives as long as the process.
    virtual std::string clipboardText() const;
    virtual void setClipboardText(std::string_view text);

    // ---- measures, in twips ----
    virtual Size screenSize() const;
    // Border and caption of window around its inner area.
    virtual Margins frameMargins(const Window& window) const;
    // The size text takes in font; with wrapWidth > 0 the text wraps at words
    // to lines of at most that width.
    virtual Size measureText(const FontInfo& font, std::string_view text, int wrapWidth) const;
    // Places a window at its first display by its StartPosition (not
    // Manual): centred on the screen or on the active window, or where the
    // window system puts new windows.
    virtual void placeWindow(Window& window, const Window* owner);
};

// The current toolkit.
Toolkit& toolkit();
// Makes tk the current toolkit (nothing: the built-in headless one); answers
// the one it replaces (nothing for the built-in one).
Toolkit* setToolkit(Toolkit* tk);

// Makes a toolkit current for a scope and puts the previous one back.
class ScopedToolkit final {
public:
    explicit ScopedToolkit(Toolkit& tk) : m_previous(setToolkit(&tk)) {}
    ~ScopedToolkit() { setToolkit(m_previous); }
    ScopedToolkit(const ScopedToolkit&) = delete;
    ScopedToolkit& operator=(const ScopedToolkit&) = delete;

private:
    Toolkit* m_previous;
};

// The screen's mouse pointer, shown by the current toolkit.
MousePointer mousePointer();
void setMousePointer(MousePointer pointer);

}  // namespace forms
