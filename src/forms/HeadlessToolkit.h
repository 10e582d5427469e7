#pragma once

// The toolkit without a screen: tests script what a person does while a
// window is modal, answer questions and choose from pop-up menus, and read
// back what was shown. Nothing waits: a modal window runs its script step at
// once, and a window that the script leaves open, a modal window or a
// question without a script, is a failure that is recorded (problems()),
// passed to the problem handler and thrown as ModalScriptError, never a hang.
//
//   forms::HeadlessToolkit tk;
//   forms::ScopedToolkit use(tk);
//   tk.whenShown("frmAuto", [](forms::Window& w) {
//       w.control<forms::OptionButton>("OptB2").click();
//       w.control<forms::TextBox>("txtPer").enterText("50");
//       w.control<forms::CommandButton>("btnOk").click();
//   });
//
// Steps may show further modal windows; their steps run nested, as the
// displays nest.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/Toolkit.h"

namespace forms {

// A modal window or question that the script did not provide for, or a
// window that it left open.
class ModalScriptError final : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class HeadlessToolkit final : public Toolkit {
public:
    using Step = std::function<void(Window&)>;

    struct Message {
        std::string text;
        std::string title;
        bool question = false;
        bool answer = false;  // the answer to a question: true for Yes (or Save)
        Question kind = Question::YesNo;
        Answer reply = Answer::No;
        // A question with named buttons (choose): its details, its buttons
        // and the index of the one chosen.
        std::string details;
        std::vector<std::string> buttons;
        int chosen = -1;
    };

    HeadlessToolkit() = default;
    ~HeadlessToolkit() override;

    // The next modal display of the window named windowName (any case) runs
    // step while the window is modal. Steps for one window run in the order
    // given, one per display; the step must close (hide or unload) the window.
    void whenShown(std::string windowName, Step step);
    // The answer to the next question: true for Yes (or Save), false for No
    // (or Discard). Cancel answers only a question that offers it.
    void answerNextQuestion(bool yes);
    void answerNextQuestion(Answer answer);
    // The button, by index, that answers the next question with named
    // buttons; -1 presses Esc.
    void chooseNext(int button);
    // The file chosen at the next file request: a path (with the index of
    // the filter chosen, -1 for the first), or cancelNextFile for a person
    // who cancels it.
    void chooseNextFile(std::string path, int filter = -1);
    void cancelNextFile();
    // The choice at the next pop-up of the band named bandName (any case):
    // the name of a tool, or empty to dismiss the menu. A pop-up without a
    // choice is dismissed.
    void whenPopup(std::string bandName, std::string toolName);

    // What was shown, in order.
    const std::vector<Message>& messages() const { return m_messages; }
    const std::vector<std::string>& modalWindows() const { return m_modalWindows; }
    const std::vector<std::string>& popups() const { return m_popups; }
    const std::vector<FileRequest>& fileRequests() const { return m_fileRequests; }
    const std::vector<MousePointer>& pointerChanges() const { return m_pointers; }

    // Failures so far, then every step, answer and choice never used.
    std::vector<std::string> problems() const;
    // Called with each failure as it happens (a test reports it there).
    void setProblemHandler(std::function<void(const std::string&)> handler) { m_onProblem = std::move(handler); }

    // ---- Toolkit ----
    void runModal(Window& window) override;
    void showMousePointer(MousePointer pointer) override;
    void showMessage(std::string_view text, std::string_view title) override;
    Answer ask(std::string_view text, std::string_view title, Question kind) override;
    int choose(std::string_view text, std::string_view details, std::string_view title,
               const std::vector<std::string>& buttons, int defaultButton, int escapeButton) override;
    std::string popupMenu(Toolbar& bar, const Band& band, int x, int y) override;
    FileChoice chooseFile(const FileRequest& request) override;

private:
    [[noreturn]] void fail(std::string problem);

    std::deque<std::pair<std::string, Step>> m_steps;
    std::deque<Answer> m_answers;
    std::deque<int> m_buttons;
    std::deque<std::pair<std::string, std::string>> m_choices;
    std::deque<FileChoice> m_files;
    std::vector<FileRequest> m_fileRequests;
    std::vector<Message> m_messages;
    std::vector<std::string> m_modalWindows;
    std::vector<std::string> m_popups;
    std::vector<MousePointer> m_pointers;
    std::vector<std::string> m_failures;
    std::function<void(const std::string&)> m_onProblem;
};

}  // namespace forms
