/*
 * Implements the scripted toolkit: the script-setting calls queue steps, answers, buttons, files
 * and pop-up choices, and each Toolkit callback consumes the first matching entry and records what
 * was shown. Steps are matched to windows and choices to bands by name with case ignored; answers,
 * buttons and files are used first in, first out. A callback with nothing queued, or with a queued
 * entry it cannot accept, goes through fail, which records the problem, calls the handler and
 * throws ModalScriptError. problems() then reports those failures and every queued entry left
 * unused.
 */
#include "forms/HeadlessToolkit.h"

#include <algorithm>

#include "automation/Variant.h"
#include "forms/Toolbar.h"
#include "forms/Window.h"

namespace forms {

HeadlessToolkit::~HeadlessToolkit() = default;

void HeadlessToolkit::whenShown(std::string windowName, Step step)
{
    m_steps.emplace_back(std::move(windowName), std::move(step));
}

void HeadlessToolkit::answerNextQuestion(bool yes)
{
    m_answers.push_back(yes ? Answer::Yes : Answer::No);
}

void HeadlessToolkit::answerNextQuestion(Answer answer)
{
    m_answers.push_back(answer);
}

void HeadlessToolkit::whenPopup(std::string bandName, std::string toolName)
{
    m_choices.emplace_back(std::move(bandName), std::move(toolName));
}

std::vector<std::string> HeadlessToolkit::problems() const
{
    // Recorded failures come first, then the leftovers of each queue in queue order; an empty
    // result means nothing failed and every scripted entry was used.
    std::vector<std::string> out = m_failures;
    for (const auto& [name, step] : m_steps)
        out.push_back("the script's step for window '" + name + "' never ran");
    for (Answer a : m_answers)
        out.push_back(std::string("the script's answer '") +
                      (a == Answer::Yes  ? "yes"
                       : a == Answer::No ? "no"
                                         : "cancel") +
                      "' was never asked for");
    for (int button : m_buttons)
        out.push_back("the script's button " + std::to_string(button) + " was never asked for");
    for (const FileChoice& f : m_files)
        out.push_back(f.cancelled() ? std::string("the script's cancel of a file request was never asked for")
                                    : "the script's file '" + f.path + "' was never asked for");
    for (const auto& [band, tool] : m_choices)
        out.push_back("the script's choice '" + tool + "' in pop-up band '" + band + "' was never offered");
    return out;
}

void HeadlessToolkit::fail(std::string problem)
{
    // The problem is recorded and handed to the handler before the throw, so it stays listed in
    // problems() even when the caller catches ModalScriptError.
    m_failures.push_back(problem);
    if (m_onProblem)
        m_onProblem(problem);
    throw ModalScriptError(problem);
}

void HeadlessToolkit::runModal(Window& window)
{
    const std::string name = window.name();
    // The window is logged before its step is looked up, so a window that fails still appears in
    // modalWindows().
    m_modalWindows.push_back(name);
    // Takes the first step whose window name matches, case ignored, so several steps for one
    // window run one per display in the order given.
    const auto it = std::find_if(m_steps.begin(), m_steps.end(),
                                 [&](const auto& s) { return automation::equalsNoCase(s.first, name); });
    if (it == m_steps.end()) {
        // The modal display is abandoned before each failure and before rethrowing a step's
        // exception.
        window.abandonModal();
        fail("window '" + name + "' was shown modally, but the script has no step for it");
    }
    // The step is moved out and erased before it runs, so a nested modal display of the same
    // window inside the step takes the next step for it, not this one.
    const Step step = std::move(it->second);
    m_steps.erase(it);
    try {
        step(window);
    } catch (...) {
        window.abandonModal();
        throw;
    }
    // A step must hide or unload its window; a window still shown afterwards is a failure.
    if (window.isShown()) {
        window.abandonModal();
        fail("the script left window '" + name + "' open");
    }
}

void HeadlessToolkit::showMousePointer(MousePointer pointer)
{
    m_pointers.push_back(pointer);
}

void HeadlessToolkit::showMessage(std::string_view text, std::string_view title)
{
    Message shown;
    shown.text = std::string(text);
    shown.title = std::string(title);
    m_messages.push_back(shown);
}

Answer HeadlessToolkit::ask(std::string_view text, std::string_view title, Question kind)
{
    Message asked;
    asked.text = std::string(text);
    asked.title = std::string(title);
    asked.question = true;
    asked.kind = kind;
    // Even a question that fails is logged first, so messages() shows it.
    if (m_answers.empty()) {
        m_messages.push_back(asked);
        fail("question '" + asked.text + "' was asked, but the script has no answer for it");
    }
    const Answer answer = m_answers.front();
    // Cancel is accepted only by a SaveDiscardCancel question; fail throws before pop_front, so a
    // rejected answer stays queued and shows up again in problems().
    if (answer == Answer::Cancel && kind != Question::SaveDiscardCancel) {
        m_messages.push_back(asked);
        fail("question '" + asked.text + "' offers no Cancel, but the script answers it so");
    }
    m_answers.pop_front();
    // answer is true only for Yes; reply keeps the full value, including Cancel.
    asked.answer = answer == Answer::Yes;
    asked.reply = answer;
    m_messages.push_back(asked);
    return answer;
}

void HeadlessToolkit::chooseNext(int button)
{
    m_buttons.push_back(button);
}

int HeadlessToolkit::choose(std::string_view text, std::string_view details, std::string_view title,
                            const std::vector<std::string>& buttons, int /*defaultButton*/, int escapeButton)
{
    Message asked;
    asked.text = std::string(text);
    asked.title = std::string(title);
    asked.question = true;
    asked.details = std::string(details);
    asked.buttons = buttons;
    if (m_buttons.empty()) {
        m_messages.push_back(asked);
        fail("question '" + asked.text + "' was asked, but the script has no button chosen for it");
    }
    // A queued negative index stands for Esc and becomes escapeButton; defaultButton plays no
    // part. Example: buttons Save, Discard, Cancel with escapeButton 2 and -1 queued give 2.
    const int button = m_buttons.front() < 0 ? escapeButton : m_buttons.front();
    // The resulting index is checked against the buttons offered, so a negative escapeButton also
    // fails here; the queued entry is kept.
    if (button < 0 || button >= static_cast<int>(buttons.size())) {
        m_messages.push_back(asked);
        fail("question '" + asked.text + "' has no button " + std::to_string(button));
    }
    m_buttons.pop_front();
    asked.chosen = button;
    m_messages.push_back(asked);
    return button;
}

void HeadlessToolkit::chooseNextFile(std::string path, int filter)
{
    m_files.push_back(FileChoice{std::move(path), filter});
}

void HeadlessToolkit::cancelNextFile()
{
    m_files.push_back(FileChoice{});
}

FileChoice HeadlessToolkit::chooseFile(const FileRequest& request)
{
    m_fileRequests.push_back(request);
    if (m_files.empty())
        fail("a file was asked for ('" + request.title + "'), but the script has none");
    FileChoice choice = std::move(m_files.front());
    m_files.pop_front();
    // A path chosen with filter -1 gets the first filter (0) when the request offers filters; with
    // no filters it stays -1.
    if (!choice.cancelled() && choice.filter < 0 && !request.filters.empty())
        choice.filter = 0;
    return choice;
}

std::string HeadlessToolkit::popupMenu(Toolbar& /*bar*/, const Band& band, int /*x*/, int /*y*/)
{
    m_popups.push_back(band.name());
    const auto it = std::find_if(m_choices.begin(), m_choices.end(),
                                 [&](const auto& c) { return automation::equalsNoCase(c.first, band.name()); });
    // A pop-up with no queued choice for its band returns an empty name, which dismisses the menu,
    // and is not a failure.
    if (it == m_choices.end())
        return {};
    std::string tool = std::move(it->second);
    m_choices.erase(it);
    return tool;
}

}  // namespace forms
