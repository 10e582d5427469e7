// The headless toolkit: scripted modal windows (nested, and failing rather
// than hanging when a script leaves a window open), questions, messages,
// pop-up menus, the mouse pointer and key sending.

#include <gtest/gtest.h>

#include "forms/Forms.h"
#include "support/EventLog.h"

namespace forms::test {
namespace {

// A window with one button whose click runs `onClick`.
std::shared_ptr<Window> windowWithButton(const std::string& name, std::function<void()> onClick)
{
    // The window owns its buttons and their handlers. btnClose therefore captures the raw pointer
    // and not the shared_ptr, which would make the window hold a reference to itself. The caller's
    // shared_ptr must outlive any click on btnClose.
    auto w = std::make_shared<Window>(name);
    auto b = w->add<CommandButton>("btnGo");
    b->onClick.connect(std::move(onClick));
    w->add<CommandButton>("btnClose")->onClick.connect([raw = w.get()] { raw->unload(); });
    return w;
}

// Each step runs inside the showModal call that its window's display makes. A btnGo click that
// opens the next window therefore does not return until that window's step has closed it. The
// trace shows this: the innermost "returned" line comes first, and the active window during each
// step is the window being displayed.
TEST(HeadlessModal, ScriptStepsRunNestedAsTheModalDisplaysNest)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    Lines trace;
    // Both pointers are declared before the lambdas that capture them by reference, and inner is
    // assigned before middle's handler can run, so each click finds its target already built.
    std::shared_ptr<Window> inner;
    std::shared_ptr<Window> middle;
    inner = windowWithButton("frmInner", [] {});
    middle = windowWithButton("frmMiddle", [&] {
        inner->showModal();
        trace.push_back("inner returned");
    });
    auto outer = windowWithButton("frmOuter", [&] {
        middle->showModal();
        trace.push_back("middle returned");
    });

    tk.whenShown("frmOuter", [&](Window& w) {
        trace.push_back("outer step");
        w.control<CommandButton>("btnGo").click();
        w.control<CommandButton>("btnClose").click();
    });
    // The step's name is written in upper case and still matches frmMiddle, which shows that
    // whenShown matches window names without regard to case.
    tk.whenShown("FRMMIDDLE", [&](Window& w) {
        trace.push_back("middle step, active " + activeWindow()->name());
        w.control<CommandButton>("btnGo").click();
        w.control<CommandButton>("btnClose").click();
    });
    tk.whenShown("frmInner", [&](Window& w) {
        trace.push_back("inner step, active " + activeWindow()->name());
        // Hiding the window is enough to end its modal display; it does not need to be unloaded.
        w.hide();
    });
    outer->showModal();

    EXPECT_EQ(trace, (Lines{"outer step", "middle step, active frmMiddle", "inner step, active frmInner",
                            "inner returned", "middle returned"}));
    // modalWindows lists the names in the order the displays opened, outermost first.
    EXPECT_EQ(tk.modalWindows(), (Lines{"frmOuter", "frmMiddle", "frmInner"}));
    EXPECT_TRUE(tk.problems().empty());
    // With every display closed, no window is left active.
    EXPECT_EQ(activeWindow(), nullptr);
}

// Steps for the same window name form a queue, and each modal display of that window takes the
// next one.
TEST(HeadlessModal, StepsForOneWindowRunInTheOrderGivenOnePerDisplay)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    auto dlg = std::make_shared<Window>("frmAuto");
    auto txt = dlg->add<TextBox>("txtPer");
    tk.whenShown("frmAuto", [](Window& w) {
        w.control<TextBox>("txtPer").enterText("50");
        w.hide();
    });
    tk.whenShown("frmAuto", [](Window& w) {
        // The second display sees the first step's text because hide leaves the window loaded with
        // its controls as they were.
        EXPECT_EQ(w.control<TextBox>("txtPer").text(), "50");  // the entries of the first display
        w.control<TextBox>("txtPer").enterText("110");
        w.hide();
    });
    dlg->showModal();
    dlg->showModal();
    EXPECT_EQ(txt->text(), "110");
    EXPECT_TRUE(tk.problems().empty());
    // Hiding does not unload the window, so the test unloads it itself.
    dlg->unload();
}

// Here a step returns while its window is still shown. The expected error names the window in
// single quotes and contains "left". The same text goes to the problem handler and into
// problems(), and the window is closed before the error leaves showModal.
TEST(HeadlessModal, AWindowLeftOpenByTheScriptFailsNamingItAndNothingStaysShown)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    std::vector<std::string> reported;
    tk.setProblemHandler([&](const std::string& p) { reported.push_back(p); });
    auto dlg = std::make_shared<Window>("frmEntry");
    tk.whenShown("frmEntry", [](Window&) { /* forgets to close it */ });
    try {
        dlg->showModal();
        // This is reached only if showModal returned normally instead of throwing.
        ADD_FAILURE() << "no failure";
    } catch (const ModalScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("'frmEntry'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("left"), std::string::npos) << e.what();
    }
    EXPECT_EQ(reported, tk.problems());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(dlg->isShown());
    EXPECT_EQ(activeWindow(), nullptr);
}

// With no step for frmAuto, its display throws from inside btnGo's click. The error passes through
// the frmBudget step, so afterInner is never set. Both displays close on the way out. Only one
// problem is recorded, for the window that had no step.
TEST(HeadlessModal, AFailureInsideANestedDisplayUnwindsEveryModalWindow)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    auto inner = std::make_shared<Window>("frmAuto");
    auto outer = windowWithButton("frmBudget", [&] { inner->showModal(); });
    bool afterInner = false;
    tk.whenShown("frmBudget", [&](Window& w) {
        w.control<CommandButton>("btnGo").click();
        afterInner = true;
        w.control<CommandButton>("btnClose").click();
    });
    // No step for frmAuto at all.
    EXPECT_THROW(outer->showModal(), ModalScriptError);
    EXPECT_FALSE(afterInner);
    EXPECT_FALSE(outer->isShown());
    EXPECT_FALSE(inner->isShown());
    EXPECT_EQ(activeWindow(), nullptr);
    ASSERT_EQ(tk.problems().size(), 1u);
    EXPECT_NE(tk.problems()[0].find("'frmAuto' was shown modally"), std::string::npos);
}

// An exception of the step's own type passes through showModal unchanged. It still closes the
// display, but unlike a script error it is not recorded as a problem.
TEST(HeadlessModal, AnExceptionFromAStepClosesTheDisplayAndPropagates)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    auto w = std::make_shared<Window>("frmBudget");
    tk.whenShown("frmBudget", [](Window&) { throw std::runtime_error("step failed"); });
    EXPECT_THROW(w->showModal(), std::runtime_error);
    EXPECT_FALSE(w->isShown());
    EXPECT_TRUE(tk.problems().empty());
}

// No HeadlessToolkit is installed here, so the built-in toolkit handles the display. It throws
// ModalScriptError without waiting and leaves the window not shown.
TEST(HeadlessModal, TheBuiltInToolkitFailsAModalWindowAtOnce)
{
    auto w = std::make_shared<Window>("frmBudget");
    EXPECT_THROW(w->showModal(), ModalScriptError);
    EXPECT_FALSE(w->isShown());
}

// Nothing is shown or asked here, so each scripted entry is left unused. Each leftover, whether a
// step, an answer or a pop-up choice, becomes one problem line that names what the script gave.
TEST(HeadlessScript, UnusedStepsAnswersAndChoicesAreProblems)
{
    HeadlessToolkit tk;
    tk.whenShown("frmAuto", [](Window& w) { w.hide(); });
    tk.answerNextQuestion(true);
    tk.whenPopup("PopRow", "delrow");
    EXPECT_EQ(tk.problems(), (Lines{"the script's step for window 'frmAuto' never ran",
                                    "the script's answer 'yes' was never asked for",
                                    "the script's choice 'delrow' in pop-up band 'PopRow' was never offered"}));
}

TEST(HeadlessScript, QuestionsTakeTheScriptedAnswersAndMessagesAreRecorded)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    // Answers are taken first in, first out: the first question gets false and the second gets
    // true.
    tk.answerNextQuestion(false);
    tk.answerNextQuestion(true);
    toolkit().showMessage("比例数必须为数字。", "预算");
    EXPECT_FALSE(toolkit().askYesNo("是否要保存已修改的数据？", "预算"));
    EXPECT_TRUE(toolkit().askYesNo("是否要保存已修改的数据？", "预算"));
    // messages() keeps the plain message and both questions in order. Each entry records whether
    // it was a question and, for a question, the answer it got.
    ASSERT_EQ(tk.messages().size(), 3u);
    EXPECT_EQ(tk.messages()[0].text, "比例数必须为数字。");
    EXPECT_FALSE(tk.messages()[0].question);
    EXPECT_TRUE(tk.messages()[2].question);
    EXPECT_TRUE(tk.messages()[2].answer);

    // A question the script did not expect fails instead of waiting.
    EXPECT_THROW(toolkit().askYesNo("再问一次？", "预算"), ModalScriptError);
    // The unanswered question becomes the one problem, and its text quotes the question.
    ASSERT_EQ(tk.problems().size(), 1u);
    EXPECT_NE(tk.problems()[0].find("再问一次？"), std::string::npos);
}

TEST(HeadlessScript, FileRequestsTakeTheScriptedFilesOrCancels)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    const FileRequest save{FileMode::Save, "导出", {"CSV (*.csv)", "Excel (*.xlsx)"}, "6602.03.csv"};
    struct Case {
        const char* what;
        std::function<void()> script;
        FileChoice answer;
    };
    // The second argument of chooseNextFile is the filter's index in the request, counted from 0.
    // Leaving it out gives 0. A cancel gives an empty path and the filter -1.
    const Case cases[] = {
        {"a path with its filter", [&] { tk.chooseNextFile("/tmp/b.xlsx", 1); }, {"/tmp/b.xlsx", 1}},
        {"a path without a filter takes the first", [&] { tk.chooseNextFile("/tmp/b.csv"); }, {"/tmp/b.csv", 0}},
        {"a cancel answers no path", [&] { tk.cancelNextFile(); }, {"", -1}},
    };
    for (const auto& c : cases) {
        c.script();
        const FileChoice got = toolkit().chooseFile(save);
        EXPECT_EQ(got.path, c.answer.path) << c.what;
        EXPECT_EQ(got.filter, c.answer.filter) << c.what;
        // In all three cases, cancelled() holds exactly when the returned path is empty.
        EXPECT_EQ(got.cancelled(), c.answer.path.empty()) << c.what;
    }
    // Every request is recorded, including the cancelled one, with its mode, filters and suggested
    // name.
    ASSERT_EQ(tk.fileRequests().size(), 3u);
    EXPECT_EQ(tk.fileRequests()[0].mode, FileMode::Save);
    EXPECT_EQ(tk.fileRequests()[0].filters, save.filters);
    EXPECT_EQ(tk.fileRequests()[0].suggested, "6602.03.csv");

    // A request the script did not expect fails instead of waiting; one
    // scripted and never made is a problem.
    EXPECT_THROW(toolkit().chooseFile({FileMode::Open, "导入预算", {}, ""}), ModalScriptError);
    tk.cancelNextFile();
    tk.chooseNextFile("/tmp/left.csv");
    const auto problems = tk.problems();
    // The unexpected Open request is the first problem. The two leftover scripted entries follow
    // in the order they were given.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("导入预算"), std::string::npos);
    EXPECT_EQ(problems[1], "the script's cancel of a file request was never asked for");
    EXPECT_EQ(problems[2], "the script's file '/tmp/left.csv' was never asked for");
    // The built-in toolkit of a process without a script cancels.
    HeadlessToolkit other;
    // The call names the base class's chooseFile, so it skips the headless override and the
    // script; that base version cancels.
    EXPECT_TRUE(static_cast<Toolkit&>(other).Toolkit::chooseFile(save).cancelled());
}

TEST(HeadlessScript, MousePointerChangesAreShownOncePerChange)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    setMousePointer(MousePointer::Hourglass);
    setMousePointer(MousePointer::Hourglass);
    EXPECT_EQ(mousePointer(), MousePointer::Hourglass);
    setMousePointer(MousePointer::Default);
    // The second Hourglass call changes nothing, so pointerChanges records only the two real
    // changes.
    EXPECT_EQ(tk.pointerChanges(), (std::vector<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));
}

TEST(HeadlessScript, TypingATabGoesToTheActiveWindow)
{
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    auto w = std::make_shared<Window>("frmEntry");
    auto lv = w->add<ListView>("lv");
    auto txt = w->add<TextBox>("txtItem");
    auto tab = w->add<CommandButton>("btnTab");
    // The negative left edge puts the button outside the window. Because it is the default button,
    // pressEnter still clicks it.
    tab->move(-1000, 720, 225, 300);
    tab->setDefault(true);
    // The off-screen default button types a TAB: Enter on the list moves the focus on.
    tab->onClick.connect([] { toolkit().typeTab(); });
    w->show();
    // Showing the window gives the focus to the list view, which was added first.
    ASSERT_TRUE(lv->hasFocus());
    w->pressEnter();
    EXPECT_TRUE(txt->hasFocus());
    w->unload();
    // After unload there is no active window, and typeTab must return without effect rather than
    // fail.
    toolkit().typeTab();  // no active window: nothing
}

}  // namespace
}  // namespace forms::test
