/*
 * Checks how LoadBudget opens the editor and what the opened window shows. The checks cover the
 * caption and title for each kind of account, whether the grid is editable, the English texts, the
 * designed layout and resizing, a failing GL data service and F1 help. Each test goes through the
 * fixture's open, so the budget set is called late-bound and the lambda runs while the window is
 * modal. After a close, frmBudget() must be null again, because the process-wide editor is
 * released with its window. The anonymous namespace is opened again further down to add the
 * failing service and the key test with their own includes.
 */
#include "support/EditorFixture.h"

#include "support/BudgetColumns.h"

namespace {

using budget::FrmBudget;

// The expected opening of one account: its title, whether chkItem is enabled, and whether the
// budget can be edited.
struct Opening {
    const char* account;
    const char* title;
    bool chkItemEnabled;
    bool editable;
};

TEST_F(EditorTest, OpensForEachKindOfAccount)
{
    const std::string year = std::to_string(host::ledger()->fiscal().currentYear);
    // Local- and foreign-currency accounts are editable, the summary account is read-only, and
    // only the account with item classes enables the items box.
    const Opening cases[] = {
        {"1001", "库存现金 - 1001", false, true},                       // local currency
        {"1002.02", "银行存款_中国银行美元户 - 1002.02", false, true},  // foreign currency
        {"1002", "银行存款 - 1002", false, false},                      // summary account
        {"6602.02", "管理费用_差旅费 - 6602.02", true, false},          // three item classes
    };
    for (const auto& c : cases) {
        // seen proves the step ran, since an account whose editor never shows would leave it
        // false.
        bool seen = false;
        open(c.account, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            seen = true;
            EXPECT_EQ(e.caption(), std::string("科目预算 : ") + c.title + " - " + year + "年") << c.account;
            EXPECT_EQ(e.lbAcct->caption(), c.title);
            EXPECT_EQ(e.chkItem->enabled(), c.chkItemEnabled) << c.account;
            EXPECT_EQ(e.chkItem->value(), forms::CheckBox::Unchecked);
            EXPECT_EQ(e.budgetEditable(), c.editable) << c.account;
            EXPECT_EQ(e.vaSp1->operationMode(),
                      c.editable ? forms::OperationMode::Normal : forms::OperationMode::ReadOnly)
                << c.account;
            EXPECT_EQ(e.cmdAb->enabled(), c.editable) << c.account;
            // firstActivate() is already false by the time the shown step runs.
            EXPECT_FALSE(e.firstActivate());
            // While the window is open, the process-wide pointer refers to this very editor.
            EXPECT_EQ(budget::frmBudget().get(), &e) << "the process-wide editor while open";
            w.closeBox();
        });
        EXPECT_TRUE(seen) << c.account;
        EXPECT_EQ(budget::frmBudget(), nullptr) << "released when the editor closes";
    }
}

TEST_F(EditorTest, AnUnknownAccountReturnsAtOnceShowingNothing)
{
    // The call is made directly instead of through open, because no window is expected to appear
    // for the step to run in.
    automation::call(automation::Variant(std::make_shared<budget::BudgetSet>()), "LoadBudget", "9999");
    EXPECT_TRUE(tk.modalWindows().empty()) << "no window stays";
    EXPECT_TRUE(tk.messages().empty()) << "nothing is shown";
    EXPECT_EQ(budget::frmBudget(), nullptr);
}

TEST_F(EditorTest, ASecondLoadBudgetStartsAFreshEditor)
{
    std::string first;
    open("1001", [&](forms::Window& w) {
        first = w.caption();
        w.closeBox();
    });
    open("1001", [&](forms::Window& w) {
        // The caption is rebuilt from the design each time, so opening twice gives the same text
        // rather than a doubled title.
        EXPECT_EQ(w.caption(), first) << "built anew from the design caption, not appended";
        EXPECT_TRUE(editorOf(w).AccountKey == automation::Variant("1001"));
        w.closeBox();
    });
}

TEST_F(EditorTest, LaterActivationsChangeNothing)
{
    open("1002.02", [&](forms::Window& w) {
        const std::string caption = w.caption();
        const std::string header = editorOf(w).vaSp1->text(col::LastYearBalance.original, 0);
        // Emitting onActivate stands for the window getting the focus back; neither the caption
        // nor the grid header may be built again.
        w.onActivate.emit();  // a message box or dialog over it closed
        EXPECT_EQ(w.caption(), caption);
        EXPECT_EQ(editorOf(w).vaSp1->text(col::LastYearBalance.original, 0), header);
        w.closeBox();
    });
}

TEST_F(EditorTest, EnglishSessionsSeeEveryTextInEnglish)
{
    // Signing on in English before open switches every editor text. The account name in the
    // caption stays as the ledger stores it.
    signOn("EN");
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        EXPECT_EQ(e.caption(),
                  "Account budget : 库存现金 - 1001 - " + std::to_string(host::ledger()->fiscal().currentYear));
        EXPECT_EQ(e.BtnSave->caption(), "&Save");
        EXPECT_EQ(e.btnExit->caption(), "&Exit");
        EXPECT_EQ(e.cmdAb->caption(), "Auto compile");
        EXPECT_EQ(e.chkItem->caption(), "Items");
        EXPECT_EQ(e.lb->caption(), "Curr.:");
        EXPECT_EQ(e.Bar->tool("newrow")->caption(), "New row");
        EXPECT_EQ(e.Bar->band(FrmBudget::RowBand)->tool(1).toolTip(), "Delete current accounting item");
        EXPECT_EQ(e.vaSp1->toolTip(), "To delete data, simply set it to 0");
        EXPECT_EQ(e.vaSp1->text(col::LastYearBalance.original, 0), "Last year's actual balance");
        w.closeBox();
    });
}

TEST_F(EditorTest, DesignOfTheWindow)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        EXPECT_TRUE(e.keyPreview());
        EXPECT_EQ(e.startPosition(), forms::StartPosition::CenterScreen);
        EXPECT_EQ(e.borderStyle(), forms::WindowBorder::Sizable);
        EXPECT_TRUE(e.minButton() && e.maxButton());
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_FALSE(e.BtnItemAdd->visible());
        EXPECT_FALSE(e.BtnItemDel->visible());
        EXPECT_FALSE(e.vaSp2->visible());
        EXPECT_EQ(e.Bar->tools().size(), 17u)
            << "the design's ten, the chart, the spread, the copy, the three file tools and the budget control";
        ASSERT_NE(e.Bar->band(FrmBudget::PopRow), nullptr);
        EXPECT_EQ(e.Bar->band(FrmBudget::PopRow)->kind(), forms::BandKind::Popup);
        EXPECT_TRUE(e.LbRate->font().bold);
        EXPECT_TRUE(e.lbAcct->font().bold);
        EXPECT_EQ(e.lbAcct->alignment(), forms::Alignment::Center);
        EXPECT_EQ(e.btnExit->left(), 3360);
        w.closeBox();
    });
}

TEST_F(EditorTest, ResizeKeepsTheGridFillingTheWindow)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // At the design size the grid is 200 narrower than the window. Growing the window by 1000
        // × 600 widens the grid by 1000 and moves the bottom controls down by 600 (4750 to 5350),
        // while the buttons keep their left positions.
        w.move(w.left(), w.top(), FrmBudget::DesignWidth, FrmBudget::DesignHeight);
        EXPECT_EQ(e.vaSp1->width(), FrmBudget::DesignWidth - 200);
        EXPECT_EQ(e.vaSp1->height(), 3070);
        EXPECT_EQ(e.cmdAb->top(), 4750);
        w.move(w.left(), w.top(), FrmBudget::DesignWidth + 1000, FrmBudget::DesignHeight + 600);
        EXPECT_EQ(e.vaSp1->width(), FrmBudget::DesignWidth + 800);
        EXPECT_EQ(e.vaSp2->left() + e.vaSp2->width(), e.vaSp1->left() + e.vaSp1->width()) << "common right edge";
        EXPECT_EQ(e.cmdAb->top(), 5350);
        EXPECT_EQ(e.LBMsg->top(), 5350);
        EXPECT_EQ(e.BtnSave->left(), 2130) << "buttons keep their left places";
        // A request for 3000 × 2000 is held at a minimum of 5000 × 3800.
        w.move(w.left(), w.top(), 3000, 2000);
        EXPECT_EQ(w.width(), 5000);
        EXPECT_EQ(w.height(), 3800);
        w.closeBox();
    });
}

}  // namespace

#include "services/GLData.h"

namespace {

// The host's GL data service with one member failing, as a broken service
// would.
class FailingFullName final : public automation::Dispatch<FailingFullName> {
public:
    // Registered under this same class name, the wrapper is what the editor gets when it creates
    // the GL data service.
    static constexpr std::string_view className = "Corvane.GLData";
    static void describe(automation::Members<FailingFullName>& m)
    {
        // These members forward to the wrapped real service with one or three arguments. Optional
        // arguments that were not given are passed on as missing.
        for (const char* name : {"GetAccount", "GetCurrency", "GetAccountItem", "GetItemClass", "GetItem"})
            m.method(name, 1, 3, [name](FailingFullName& f, const automation::Args& a) {
                if (a.size() == 1)
                    return automation::call(f.m_real, name, a[0]);
                return automation::call(f.m_real, name, a[0], a.valueOr(1, automation::Variant::missing()),
                                        a.valueOr(2, automation::Variant::missing()));
            });
        m.property("SystemProfile", [](FailingFullName& f, const automation::Args&) {
            return automation::get(f.m_real, "SystemProfile");
        });
        // Only the full-name lookup fails, throwing the database error code.
        m.method("GetAccountFullName", 1, 1, [](FailingFullName&, const automation::Args&) -> automation::Variant {
            throw automation::Error(budget::ledger::kErrDatabase, "the ledger cannot be read");
        });
    }

private:
    // The real host service that every forwarding member calls.
    automation::Variant m_real{std::make_shared<host::GLData>()};
};

TEST_F(EditorTest, AFailingGLDataServiceLeavesTheTitleEmpty)
{
    automation::ClassRegistry::instance().registerClass("Corvane.GLData",
                                                        [] { return std::make_shared<FailingFullName>(); });
    open("1001", [&](forms::Window& w) {
        // The title part of the caption is empty while the year still comes from SystemProfile,
        // and the opening continues to set the currency.
        EXPECT_EQ(w.caption(), "科目预算 :  - " + std::to_string(host::ledger()->fiscal().currentYear) + "年")
            << "the year is the system profile's";
        EXPECT_EQ(editorOf(w).lbAcct->caption(), "");
        EXPECT_EQ(editorOf(w).currencyId(), 1) << "the rest of the opening goes on";
        w.closeBox();
    });
}

}  // namespace

#include "forms/Keys.h"

namespace {

TEST_F(EditorTest, F1AnywhereOpensTheEditorsHelpTopicAndTheKeyGoesOn)
{
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // F1 is pressed with a grid cell active, first plain and then with Shift. Each time the
        // help window opens, and the grid's own key handler still sees F1, so the count ends at 2.
        e.vaSp1->click(col::HighestBalance.original, 1);
        int gridKeys = 0;
        e.vaSp1->onKeyDown.connect([&](int& key, int&) { gridKeys += key == forms::key::F1 ? 1 : 0; });
        w.pressKey(forms::key::F1);
        forms::Window* help = forms::activeWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->name(), "frmHelp");
        EXPECT_NE(help->caption().find("科目预算"), std::string::npos) << help->caption();
        help->closeBox();
        // After help closes, the editor is activated again so the second key goes to it.
        w.activate();
        e.vaSp1->click(col::HighestBalance.original, 1);
        w.pressKey(forms::key::F1, forms::shift::Shift);
        EXPECT_EQ(forms::activeWindow()->name(), "frmHelp");
        forms::activeWindow()->closeBox();
        EXPECT_EQ(gridKeys, 2) << "F1 is not swallowed";
        w.activate();
        w.closeBox();
    });
}

}  // namespace
