// Windows: life cycle, activation, resizing, focus and the key path, as
// tables of the events a person's actions raise.

#include <gtest/gtest.h>

#include <functional>

#include "automation/Error.h"
#include "forms/Forms.h"
#include "support/EventLog.h"
#include "support/RowNames.h"

namespace forms::test {
namespace {

// A dialog shaped like the compile dialog: a frame with two options, a
// percentage box, OK (default) and Cancel.
std::shared_ptr<Window> makeDialog(const std::string& name = "frmAuto")
{
    // The order of the add calls below is the TAB order the later tests walk: OptB1, OptB2,
    // txtPer, btnOk, btnCancel, with the frame and the labels passed over.
    auto w = std::make_shared<Window>(name);
    w->setCaption("自动编制预算");
    w->setBorderStyle(WindowBorder::FixedDialog);
    w->setStartPosition(StartPosition::CenterScreen);
    // The size is in twips; the centring check after the first show works from these 3510 x 2535.
    w->move(0, 0, 3510, 2535);
    auto frame = w->add<Frame>("Frame1");
    frame->setCaption("数据来源");
    // Passing the frame as parent puts OptB1 and OptB2 in one option group, so choosing one clears
    // the other and TAB stops only at the chosen one.
    auto o1 = w->add<OptionButton>("OptB1", frame.get());
    o1->setCaption("上年实际数");
    // OptB1 starts chosen, which is why it is the control that gets the focus on the first show.
    o1->setValue(true);
    w->add<OptionButton>("OptB2", frame.get())->setCaption("上年预算数");
    w->add<Label>("Label1")->setCaption("比例数：");
    w->add<TextBox>("txtPer")->setText("0");
    w->add<Label>("Label2")->setCaption("(%)");
    auto ok = w->add<CommandButton>("btnOk");
    ok->setCaption("确定");
    // As the default button, btnOk is what Enter presses when the focus is not on another button.
    ok->setDefault(true);
    w->add<CommandButton>("btnCancel")->setCaption("取消");
    return w;
}

using WindowLife = HeadlessFixture;

TEST_F(WindowLife, ModelessShowRaisesLoadResizeActivateThenFocus)
{
    auto w = makeDialog();
    EventLog log;
    // watchAll logs the window and each control on it; the focus line for OptB1 comes from that.
    log.watchAll(*w);
    w->show();
    // Load and the first Resize come before Activate, and the focus enters the window only after
    // it is active.
    EXPECT_EQ(log.take(), (Lines{"frmAuto.Load", "frmAuto.Resize", "frmAuto.Activate", "OptB1.GotFocus"}));
    EXPECT_TRUE(w->isActive());
    EXPECT_EQ(activeWindow(), w.get());
    // Centred on the headless screen of 15360 x 11520 twips.
    EXPECT_EQ(w->left(), (15360 - 3510) / 2);
    // Worked: (15360 − 3510) / 2 = 5925 for the left and (11520 − 2535) / 2 = 4492 for the top,
    // with integer division.
    EXPECT_EQ(w->top(), (11520 - 2535) / 2);

    w->hide();
    // Hiding raises only Deactivate: the window stays loaded, keeps its controls' state and leaves
    // no window active.
    EXPECT_EQ(log.take(), (Lines{"frmAuto.Deactivate"}));
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(activeWindow(), nullptr);

    // Shown again: no Load and no Resize; the focus is where it was.
    w->show();
    // No GotFocus either, since OptB1 kept the focus while the window was hidden.
    EXPECT_EQ(log.take(), (Lines{"frmAuto.Activate"}));
    EXPECT_EQ(w->activeControl()->name(), "OptB1");
    w->unload();
}

TEST_F(WindowLife, ModalDisplaysNestAndTheOwnerIsActivatedBeforeShowModalReturns)
{
    auto main = std::make_shared<Window>("frmMain");
    auto cmdAb = main->add<CommandButton>("cmdAb");
    auto btnExit = main->add<CommandButton>("btnExit");
    auto dlg = makeDialog();
    EventLog log;
    // Each element is watched one by one here, so only these five appear in the log; OptB2, txtPer
    // and the other dialog controls stay silent.
    log.watch(*main);
    log.watch(*cmdAb);
    log.watch(*btnExit);
    log.watch(*dlg);
    log.watch(dlg->control<CommandButton>("btnOk"));

    // This handler is connected before the one that sets the tag, so on a click the dialog is
    // hidden first and tagged after.
    dlg->control<CommandButton>("btnOk").onClick.connect([&] { dlg->hide(); });
    cmdAb->onClick.connect([&] {
        dlg->showModal();
        log.add("showModal returned, tag " + dlg->tag());
    });
    btnExit->onClick.connect([&] { main->unload(); });
    // Each Load clears the tag, so a tag of OK can only come from this display's OK click.
    dlg->onLoad.connect([&] { dlg->setTag(""); });
    // The tag reads OK when showModal returns although hide ran first: the modal display ends only
    // after the whole Click, both handlers included, has finished.
    dlg->control<CommandButton>("btnOk").onClick.connect([&] { dlg->setTag("OK"); });

    // whenShown scripts what a person does once the named window's modal display starts; the
    // frmMain script clicks cmdAb, which runs the dialog nested inside it, then clicks btnExit.
    tk.whenShown("frmMain", [&](Window& w) {
        w.control<CommandButton>("cmdAb").click();
        w.control<CommandButton>("btnExit").click();
    });
    tk.whenShown("frmAuto", [](Window& d) {
        // Clicking OptB2 chooses it and clears OptB1, as checked after the run.
        d.control<OptionButton>("OptB2").click();
        d.control<TextBox>("txtPer").enterText("50");
        d.control<CommandButton>("btnOk").click();
    });
    // Returns only once btnExit has unloaded frmMain.
    main->showModal();

    // cmdAb loses the focus only when btnExit takes it: the dialog's focus is its own and leaves
    // frmMain's active control in place. frmMain is deactivated after the dialog's Resize and
    // activated again before showModal returns to the click handler.
    EXPECT_EQ(log.take(), (Lines{
                              "frmMain.Load",
                              "frmMain.Resize",
                              "frmMain.Activate",
                              "cmdAb.GotFocus",
                              "cmdAb.Click",
                              "frmAuto.Load",
                              "frmAuto.Resize",
                              "frmMain.Deactivate",
                              "frmAuto.Activate",
                              "btnOk.GotFocus",
                              "btnOk.Click",
                              "frmAuto.Deactivate",
                              "frmMain.Activate",
                              "showModal returned, tag OK",
                              "cmdAb.LostFocus",
                              "btnExit.GotFocus",
                              "btnExit.Click",
                              "frmMain.Unload",
                          }));
    // modalWindows keeps every window whose modal display started, in start order, even after the
    // displays have ended.
    EXPECT_EQ(tk.modalWindows(), (Lines{"frmMain", "frmAuto"}));
    // The dialog's controls are read after its display ended; this works because OK hid it rather
    // than unloading it.
    EXPECT_TRUE(dlg->control<OptionButton>("OptB2").value());
    EXPECT_FALSE(dlg->control<OptionButton>("OptB1").value());
    EXPECT_EQ(dlg->control<TextBox>("txtPer").text(), "50");
    EXPECT_TRUE(dlg->isLoaded());  // hidden, not unloaded
    EXPECT_FALSE(main->isLoaded());
    // With frmMain unloaded and the dialog hidden, no window is active.
    EXPECT_EQ(activeWindow(), nullptr);
}

TEST_F(WindowLife, AWindowUnloadedByItsOwnActivateEndsTheModalDisplayAtOnce)
{
    auto w = std::make_shared<Window>("frmBudget");
    EventLog log;
    log.watch(*w);
    // Unloads from inside Activate, which showModal raises before its display starts.
    w->onActivate.connect([&] { w->unload(); });
    w->showModal();  // no script step: the display never starts
    // Unload follows Activate at once, with no Deactivate between them.
    EXPECT_EQ(log.take(), (Lines{"frmBudget.Load", "frmBudget.Resize", "frmBudget.Activate", "frmBudget.Unload"}));
    EXPECT_FALSE(w->isLoaded());
    // The display never started, so modalWindows records nothing.
    EXPECT_TRUE(tk.modalWindows().empty());
}

TEST_F(WindowLife, UnloadCanBeCancelledAndTheCloseBoxUnloads)
{
    auto w = makeDialog();
    w->show();
    EventLog log;
    log.watch(*w);
    bool keepOpen = true;
    // Unload passes a cancel flag by reference; setting it true keeps the window loaded and shown.
    w->onUnload.connect([&](bool& cancel) { cancel = keepOpen; });

    // closeBox acts as a person's click on the window's close box and goes through Unload.
    w->closeBox();
    EXPECT_EQ(log.take(), (Lines{"frmAuto.Unload"}));
    EXPECT_TRUE(w->isShown());

    keepOpen = false;
    w->closeBox();
    // The same single Unload line, but now nothing cancels it: the window is unloaded and no
    // longer visible either.
    EXPECT_EQ(log.take(), (Lines{"frmAuto.Unload"}));
    EXPECT_FALSE(w->isLoaded());
    EXPECT_FALSE(w->visible());

    // A new display loads it again, with Load and the first-display Resize.
    w->show();
    // Only the window is watched here, so no focus lines appear; unlike the show after a hide,
    // Load and Resize come again.
    EXPECT_EQ(log.take(), (Lines{"frmAuto.Load", "frmAuto.Resize", "frmAuto.Activate"}));
    w->unload();
}

TEST_F(WindowLife, HidingTheActiveWindowActivatesTheOneBelowAndAClickActivatesAnother)
{
    auto a = std::make_shared<Window>("frmA");
    auto b = std::make_shared<Window>("frmB");
    a->show();
    // b, shown last, is the active window when the log starts.
    b->show();
    EventLog log;
    log.watch(*a);
    log.watch(*b);
    a->activate();
    // Deactivate of the old window comes before Activate of the new one.
    EXPECT_EQ(log.take(), (Lines{"frmB.Deactivate", "frmA.Activate"}));
    a->hide();
    // Hiding the active a hands the activation back to b without any call to activate it.
    EXPECT_EQ(log.take(), (Lines{"frmA.Deactivate", "frmB.Activate"}));
    EXPECT_EQ(activeWindow(), b.get());
    b->unload();
    a->unload();
}

TEST_F(WindowLife, ObserversHearWhenTheWindowIsLoadedShownAndGone)
{
    auto w = makeDialog();
    std::vector<Property> seen;
    // Only three properties are kept; any other change the window reports is ignored.
    ScopedConnection c = w->propertyChanged.connect([&](const Change& ch) {
        if (ch.property == Property::Loaded || ch.property == Property::Visible || ch.property == Property::Focus)
            seen.push_back(ch.property);
    });
    w->show();
    w->hide();
    w->unload();
    // show reports Loaded, Visible and Focus in that order, hide reports only Visible, and unload
    // reports Loaded.
    EXPECT_EQ(seen, (std::vector<Property>{Property::Loaded, Property::Visible, Property::Focus, Property::Visible,
                                           Property::Loaded}));
}

TEST_F(WindowLife, AShownWindowCannotBeShownModally)
{
    auto w = makeDialog();
    w->show();
    // ADD_FAILURE is reached only if showModal returns without throwing; the catch then checks the
    // error number.
    try {
        w->showModal();
        ADD_FAILURE() << "no error";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), err::AlreadyShown);
    }
    w->unload();
}

TEST_F(WindowLife, AWindowThatTakesNoActivationLeavesTheActiveWindowActive)
{
    auto main = makeDialog("frmEntry");
    main->show();
    auto list = std::make_shared<Window>("frmItemNameList");
    // A window that takes no activation is shown but never becomes the active window, so main
    // keeps the activation throughout.
    list->setTakesActivation(false);
    list->setBorderStyle(WindowBorder::None);
    list->setStartPosition(StartPosition::Manual);
    auto lines = list->add<ListView>("lvNames");
    lines->addColumn("代码", 1500);
    lines->addItem("a", "01");
    lines->addItem("b", "02");
    EventLog log;
    log.watchAll(*main);
    log.watchAll(*list);

    list->show();
    // No Activate and no focus lines: showing it raised only Load and Resize.
    EXPECT_EQ(log.take(), (Lines{"frmItemNameList.Load", "frmItemNameList.Resize"}));
    EXPECT_TRUE(list->isShown());
    EXPECT_FALSE(list->isActive());
    EXPECT_EQ(activeWindow(), main.get());
    EXPECT_EQ(main->activeControl()->name(), "OptB1") << "the focus stays in the active window";

    // A click on a line acts on the list; the activation stays where it was.
    list->activate();
    // Lines are numbered from 1, so 2 is the second line, b; the list view gets the focus inside
    // its own window while main stays active.
    lines->clickItem(2);
    EXPECT_EQ(log.take(), (Lines{"lvNames.GotFocus", "lvNames.ItemClick 2"}));
    EXPECT_EQ(activeWindow(), main.get());
    list->show();
    EXPECT_EQ(activeWindow(), main.get()) << "showing it again does not activate it either";

    main->pressKey(key::Tab);
    // From the chosen OptB1 the TAB goes to txtPer, skipping OptB2 of the same group and the
    // label.
    EXPECT_EQ(log.take(), (Lines{"OptB1.LostFocus", "txtPer.GotFocus"})) << "keys go on to the active window";

    list->hide();
    list->unload();
    // Hiding a window that is not active raises no Deactivate, so only Unload is logged.
    EXPECT_EQ(log.take(), (Lines{"frmItemNameList.Unload"}));
    EXPECT_EQ(activeWindow(), main.get());

    try {
        // A window that takes no activation cannot be shown modally: the call fails with
        // InvalidCall and the window stays unshown.
        list->showModal();
        ADD_FAILURE() << "no error";
    } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
    }
    EXPECT_FALSE(list->isShown());
    main->unload();
}

using WindowSize = HeadlessFixture;

TEST_F(WindowSize, ResizeFollowsSizeChangesAlsoFromItsOwnHandler)
{
    auto w = std::make_shared<Window>("frmBudget");
    w->move(0, 0, 9825, 5550);
    w->show();
    EventLog log;
    // The log's own Resize handler is connected before the size handler below, so in each pair the
    // Resize line comes before the size line.
    log.watch(*w);
    // A handler that keeps a minimum size changes the size again inside Resize.
    w->onResize.connect([&] {
        log.add("size " + std::to_string(w->width()) + "x" + std::to_string(w->height()));
        if (w->width() < 5000)
            w->setWidth(5000);
    });
    w->move(100, 100);
    EXPECT_EQ(log.take(), Lines{});  // a move alone is no resize
    w->move(100, 100, 4000, 4000);
    // Worked: the move to 4000 x 4000 raises Resize; the handler sees 4000 < 5000 and sets 5000,
    // which raises a second Resize inside the first; that one sees 5000 and stops.
    EXPECT_EQ(log.take(), (Lines{"frmBudget.Resize", "size 4000x4000", "frmBudget.Resize", "size 5000x4000"}));
    EXPECT_EQ(w->width(), 5000);
    w->unload();
}

TEST_F(WindowSize, AMinimisedWindowCannotBeSizedAndHasNoInnerArea)
{
    auto w = std::make_shared<Window>("frmEntry");
    w->move(0, 0, 6075, 3495);
    w->show();
    // scaleWidth and scaleHeight measure the inner area: the outer size less the toolkit's frame
    // margins on each side.
    const Margins m = toolkit().frameMargins(*w);
    EXPECT_EQ(w->scaleWidth(), 6075 - m.left - m.right);
    EXPECT_EQ(w->scaleHeight(), 3495 - m.top - m.bottom);

    EventLog log;
    log.watch(*w);
    w->setWindowState(WindowState::Minimized);
    // Minimising counts as a resize, and the inner area then has no height.
    EXPECT_EQ(log.take(), (Lines{"frmEntry.Resize"}));
    EXPECT_EQ(w->scaleHeight(), 0);
    try {
        w->setWidth(7000);
        ADD_FAILURE() << "no error";
    } catch (const automation::Error& e) {
        // The width of a minimised window cannot be set; after restoring, the width is still 6075.
        EXPECT_EQ(e.number(), err::CannotSizeMinimized);
    }
    w->setWindowState(WindowState::Normal);
    EXPECT_EQ(w->width(), 6075);
    w->unload();
}

// A plain TEST without the headless fixture: only the models are used, and no window is shown.
TEST(ElementGeometry, NegativeSizesAreInvalidPropertyValues)
{
    auto w = std::make_shared<Window>("frmX");
    auto t = w->add<TextBox>("txt");
    // Each setter is tried in turn; all three must throw InvalidPropertyValue.
    for (auto set : std::vector<std::function<void()>>{[&] { t->setWidth(-1); }, [&] { t->setHeight(-30); },
                                                       [&] { w->move(0, 0, -5, 10); }}) {
        try {
            set();
            ADD_FAILURE() << "no error";
        } catch (const automation::Error& e) {
            EXPECT_EQ(e.number(), err::InvalidPropertyValue);
        }
    }
    // The refused setWidth(-1) left the box at its starting width of 0.
    EXPECT_EQ(t->width(), 0);
}

// ---- focus and keys ----

// A window with key preview: two boxes, a list, OK (default), No (cancel),
// a check box and a label with access keys.
class KeyWindow : public HeadlessFixture {
protected:
    // Key preview makes the window see each key before the focused control, as the KeyDown and
    // KeyUp pairs below show.
    KeyWindow()
    {
        w = std::make_shared<Window>("frm");
        w->setKeyPreview(true);
        txtA = w->add<TextBox>("txtA");
        lstB = w->add<DropDownList>("lstB");
        for (const char* s : {"一", "二", "三"})
            lstB->addItem(s);
        lstB->setListIndex(0);
        btnOk = w->add<CommandButton>("btnOk");
        btnOk->setCaption("确定(&O)");
        btnOk->setDefault(true);
        btnNo = w->add<CommandButton>("btnNo");
        btnNo->setCaption("取消");
        btnNo->setCancel(true);
        chkC = w->add<CheckBox>("chkC");
        chkC->setCaption("&Check");
        lblD = w->add<Label>("lblD");
        lblD->setCaption("名称(&N):");
        txtE = w->add<TextBox>("txtE");
        w->show();
        // Watching starts after show, so its Load, Resize, Activate and focus lines never reach a
        // test.
        log.watchAll(*w);
    }
    // Each test ends with the window unloaded.
    ~KeyWindow() override { w->unload(); }

    std::shared_ptr<Window> w;
    std::shared_ptr<TextBox> txtA, txtE;
    std::shared_ptr<DropDownList> lstB;
    std::shared_ptr<CommandButton> btnOk, btnNo;
    std::shared_ptr<CheckBox> chkC;
    std::shared_ptr<Label> lblD;
    EventLog log;
};

// what names the row, focus is the control focused before act runs, and expected lists the log
// lines act must raise.
struct KeyCase {
    const char* what;
    const char* focus;
    std::function<void(Window&)> act;
    Lines expected;
};
// GoogleTest prints a parameter through this overload, so a failing row is shown by its
// description.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.what;
}

class KeyPath : public KeyWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPath, RaisesTheEventsInOrder)
{
    const KeyCase& c = GetParam();
    // Setting the focus raises focus lines of its own; log.take drops them before the act.
    w->find(c.focus)->setFocus();
    log.take();
    c.act(*w);
    EXPECT_EQ(log.take(), c.expected) << c.what;
}

// In the logged lines the first number is the key code and the second the shift state: 0 with
// none, 1 with Shift, 4 with Alt, as the rows show. KeyPress lines carry the character code. TAB,
// Enter on a button and Escape raise no key lines at all, and after an access key the KeyUp goes
// to the control that took the focus.
INSTANTIATE_TEST_SUITE_P(
    Window, KeyPath,
    ::testing::Values(
        KeyCase{"F1 reaches the window before the focused control",
                "txtA",
                [](Window& w) { w.pressKey(key::F1); },
                {"frm.KeyDown 112 0", "txtA.KeyDown 112 0", "frm.KeyUp 112 0", "txtA.KeyUp 112 0"}},
        KeyCase{"Shift+F1 carries the shift state",
                "txtA",
                [](Window& w) { w.pressKey(key::F1, shift::Shift); },
                {"frm.KeyDown 112 1", "txtA.KeyDown 112 1", "frm.KeyUp 112 1", "txtA.KeyUp 112 1"}},
        KeyCase{"a typed digit: key down, key press, the change, key up",
                "txtA",
                [](Window& w) { w.typeChar(U'5'); },
                {"frm.KeyDown 53 0", "txtA.KeyDown 53 0", "frm.KeyPress 53", "txtA.KeyPress 53", "txtA.Change",
                 "frm.KeyUp 53 0", "txtA.KeyUp 53 0"}},
        KeyCase{"a Chinese character from an input method has no key",
                "txtA",
                [](Window& w) { w.typeChar(U'部'); },
                {"frm.KeyPress 37096", "txtA.KeyPress 37096", "txtA.Change"}},
        KeyCase{"TAB moves the focus and raises no key event",
                "txtA",
                [](Window& w) { w.tab(); },
                {"txtA.LostFocus", "lstB.GotFocus"}},
        KeyCase{"Shift+TAB goes back, wrapping round",
                "txtA",
                [](Window& w) { w.backTab(); },
                {"txtA.LostFocus", "txtE.GotFocus"}},
        KeyCase{"Enter presses the default button, the focus stays",
                "txtA",
                [](Window& w) { w.pressEnter(); },
                {"btnOk.Click"}},
        KeyCase{"Enter presses the focused button rather than the default one",
                "btnNo",
                [](Window& w) { w.pressEnter(); },
                {"btnNo.Click"}},
        KeyCase{"Escape presses the cancel button", "txtA", [](Window& w) { w.pressEscape(); }, {"btnNo.Click"}},
        KeyCase{"Alt+C: key down, then the check box takes the focus and is clicked",
                "txtA",
                [](Window& w) { w.accessKey(U'c'); },
                {"frm.KeyDown 67 4", "txtA.KeyDown 67 4", "txtA.LostFocus", "chkC.GotFocus", "chkC.Click",
                 "frm.KeyUp 67 4", "chkC.KeyUp 67 4"}},
        KeyCase{"Alt+O presses the button with that access key",
                "txtA",
                [](Window& w) { w.accessKey(U'O'); },
                {"frm.KeyDown 79 4", "txtA.KeyDown 79 4", "txtA.LostFocus", "btnOk.GotFocus", "btnOk.Click",
                 "frm.KeyUp 79 4", "btnOk.KeyUp 79 4"}},
        KeyCase{"a label's access key sends the focus to the next control",
                "txtA",
                [](Window& w) { w.accessKey(U'n'); },
                {"frm.KeyDown 78 4", "txtA.KeyDown 78 4", "txtA.LostFocus", "txtE.GotFocus", "frm.KeyUp 78 4",
                 "txtE.KeyUp 78 4"}},
        KeyCase{"Down in the drop-down list selects the next entry",
                "lstB",
                [](Window& w) { w.pressKey(key::Down); },
                {"frm.KeyDown 40 0", "lstB.KeyDown 40 0", "lstB.Click", "frm.KeyUp 40 0", "lstB.KeyUp 40 0"}},
        KeyCase{"Space ticks the focused check box",
                "chkC",
                [](Window& w) { w.pressKey(key::Space); },
                {"frm.KeyDown 32 0", "chkC.KeyDown 32 0", "frm.KeyPress 32", "chkC.KeyPress 32", "chkC.Click",
                 "frm.KeyUp 32 0", "chkC.KeyUp 32 0"}}),
    testsupport::RowNames());

TEST_F(KeyWindow, AKeyCodeSetToZeroInThePreviewStopsTheKeyThere)
{
    lstB->setFocus();
    // Zeroing the code in the window's KeyDown keeps the key from the list: no lstB.KeyDown and no
    // Click, and listIndex stays 0, yet both KeyUp lines still come.
    w->onKeyDown.connect([](int& code, int&) {
        if (code == key::Down)
            code = 0;
    });
    log.take();
    w->pressKey(key::Down);
    EXPECT_EQ(log.take(), (Lines{"frm.KeyDown 40 0", "frm.KeyUp 40 0", "lstB.KeyUp 40 0"}));
    EXPECT_EQ(lstB->listIndex(), 0);
}

TEST_F(KeyWindow, AKeyPressHandlerDiscardsOrChangesTheCharacter)
{
    txtA->setFocus();
    // The KeyPress handler gets the character by reference: 0 discards it, another value replaces
    // it.
    txtA->onKeyPress.connect([](int& ch) {
        if (ch == 'x')
            ch = 0;  // discarded
        else if (ch >= 'a' && ch <= 'z')
            ch = ch - 'a' + 'A';  // upper-cased
    });
    // Worked: a becomes A, x is dropped, b becomes B, giving AB.
    txtA->typeText("axb");
    EXPECT_EQ(txtA->text(), "AB");
}

TEST_F(KeyWindow, AHandlerThatUnloadsTheWindowEndsTheKeyPath)
{
    txtA->setFocus();
    // Unloading inside the window's preview KeyDown ends the key path there: the text box gets no
    // KeyDown and no KeyUp follows.
    w->onKeyDown.connect([&](int& code, int&) {
        if (code == key::F4)
            w->unload();
    });
    log.take();
    w->pressKey(key::F4);
    EXPECT_EQ(log.take(), (Lines{"frm.KeyDown 115 0", "frm.Unload"}));
}

TEST_F(KeyWindow, EnterWithoutADefaultButtonReachesTheTextBoxAsACharacter)
{
    // Without a default button, Enter is an ordinary key for the focused box.
    btnOk->setDefault(false);
    txtA->setFocus();
    log.take();
    w->pressEnter();
    EXPECT_EQ(log.take(), (Lines{"frm.KeyDown 13 0", "txtA.KeyDown 13 0", "frm.KeyPress 13", "txtA.KeyPress 13",
                                 "frm.KeyUp 13 0", "txtA.KeyUp 13 0"}));
    // The carriage return went through KeyPress, yet the box's text stays empty.
    EXPECT_EQ(txtA->text(), "");
    // Ctrl+Enter is a line feed.
    w->pressKey(key::Return, shift::Ctrl);
    // Index 2 is the first KeyPress, after the two KeyDown lines; with Ctrl the character is 10
    // instead of 13.
    EXPECT_EQ(log.take()[2], "frm.KeyPress 10");
}

TEST_F(KeyWindow, OneDefaultAndOneCancelButtonPerWindow)
{
    EXPECT_EQ(w->defaultButton(), btnOk.get());
    // Making btnNo the default clears btnOk's flag, so a window keeps one default button; btnNo is
    // then both default and cancel.
    btnNo->setDefault(true);
    EXPECT_FALSE(btnOk->isDefault());
    EXPECT_EQ(w->defaultButton(), btnNo.get());
    EXPECT_EQ(w->cancelButton(), btnNo.get());
}

TEST_F(KeyWindow, TabSkipsControlsThatCannotTakeTheFocus)
{
    lstB->setEnabled(false);
    btnOk->setVisible(false);
    // Three ways out of the TAB order: disabled, invisible, or no tab stop.
    btnNo->setTabStop(false);
    txtA->setFocus();
    log.take();
    w->tab();
    // From txtA, lstB, btnOk and btnNo are all skipped, so chkC is next.
    EXPECT_EQ(log.take(), (Lines{"txtA.LostFocus", "chkC.GotFocus"}));
    // Moving a control in the TAB order renumbers the others.
    txtE->setTabIndex(0);
    EXPECT_EQ(txtE->tabIndex(), 0);
    EXPECT_EQ(txtA->tabIndex(), 1);
    w->tab();
    // From chkC the label is passed over and the order wraps to txtE, now first.
    EXPECT_EQ(log.take(), (Lines{"chkC.LostFocus", "txtE.GotFocus"}));
}

TEST_F(KeyWindow, FocusToAHiddenOrDisabledControlIsError5)
{
    for (Control* c : {static_cast<Control*>(txtE.get()), static_cast<Control*>(lblD.get())}) {
        // The flag is false only for txtE, so txtE is disabled while lblD stays enabled; setFocus
        // refuses both with InvalidCall.
        c->setEnabled(c != txtE.get());
        try {
            c->setFocus();
            ADD_FAILURE() << c->name() << " took the focus";
        } catch (const automation::Error& e) {
            EXPECT_EQ(e.number(), err::InvalidCall);
        }
    }
}

TEST(OptionGroups, TabStopsOnlyAtTheChosenOptionOfAGroup)
{
    // A plain TEST: it installs its own headless toolkit for its lifetime instead of using the
    // fixture.
    HeadlessToolkit tk;
    ScopedToolkit use(tk);
    auto w = makeDialog();
    w->show();
    EventLog log;
    log.watchAll(*w);
    // From the chosen OptB1, TAB skips OptB2 and the labels.
    w->tab();
    EXPECT_EQ(log.take(), (Lines{"OptB1.LostFocus", "txtPer.GotFocus"}));
    // Clicking OptB2 moves the focus to it before its Click, and clears OptB1.
    w->control<OptionButton>("OptB2").click();
    EXPECT_EQ(log.take(), (Lines{"txtPer.LostFocus", "OptB2.GotFocus", "OptB2.Click"}));
    EXPECT_FALSE(w->control<OptionButton>("OptB1").value());
    w->backTab();
    // Going back from OptB2, OptB1 (no longer chosen) and the frame are passed over, and the order
    // wraps to btnCancel.
    EXPECT_EQ(log.take(), (Lines{"OptB2.LostFocus", "btnCancel.GotFocus"}));
    w->unload();
}

}  // namespace
}  // namespace forms::test
