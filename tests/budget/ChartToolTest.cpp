// The editor's chart tool and key: what the editor tells the host's chart
// service, and that a host without one leaves the editor working.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "foundation/KeyDict.h"
#include "forms/Keys.h"
#include "support/ItemModeFixture.h"

namespace {

using budget::FrmBudget;

// The host's chart service as a recorder of its calls: the method, then the
// record's account, currency and items (class id -> item id) and the year.
// The real service draws with Qt; the editor's side of it is what is tested
// here.
class RecordingChart final : public automation::Dispatch<RecordingChart> {
public:
    // withRecorder registers the recorder under this same service name, so with it registered the
    // chart calls land here instead of finding no service.
    static constexpr std::string_view className = budget::service::kBudgetChart;
    // One recorded call; items maps class id to item id and stays empty when the key carries no
    // items, which the tests read as the chart of the account as a whole.
    struct Call {
        std::string method;
        int account = 0;
        int currency = 0;
        std::map<std::string, int> items;
        int year = 0;
    };
    // Both chart methods get the same handler and take exactly three arguments: the second is read
    // as the record's key, the third as the year, and the first is not read.
    static void describe(automation::Members<RecordingChart>& m)
    {
        for (const std::string_view name :
             {budget::service::budget_chart::kShowChart, budget::service::budget_chart::kFollowChart})
            m.method(name, 3, 3, [name](RecordingChart&, const automation::Args& a) {
                // Account and currency are read from the key without a check, while the items
                // field is read only when the key contains it.
                const auto key = std::dynamic_pointer_cast<foundation::KeyDict>(a[1].toObject());
                Call c{std::string(name),
                       key->get(budget::field::kAccountID).toInt32(),
                       key->get(budget::field::kCurrencyID).toInt32(),
                       {},
                       a.int32(2)};
                // Each entry of the items dictionary is stored under its key with its value
                // converted to int, so a repeated class id keeps only its last item.
                if (key->contains(budget::field::kItems))
                    for (const auto& entry :
                         *std::dynamic_pointer_cast<foundation::KeyDict>(key->get(budget::field::kItems).toObject()))
                        c.items[entry.key] = entry.value.toInt32();
                // Every call goes into one shared list that TearDown clears, so one test's calls
                // never show up in the next test.
                calls().push_back(c);
                // The editor gets true back for every call the recorder takes.
                return automation::Variant(true);
            });
    }
    // The list is a function-local static because the registry builds instances through its
    // factory, while the tests read the calls through the class without holding any instance.
    static std::vector<Call>& calls()
    {
        static std::vector<Call> c;
        return c;
    }
};

class ChartToolTest : public ItemModeTest {
protected:
    // The class is unregistered and the calls cleared before the base teardown, so the next test
    // starts with a host that has no chart unless it calls withRecorder again.
    void TearDown() override
    {
        automation::ClassRegistry::instance().unregisterClass(budget::service::kBudgetChart);
        RecordingChart::calls().clear();
        ItemModeTest::TearDown();
    }
    // Each creation gets a fresh recorder from the factory; a test that skips this call exercises
    // a host without the chart service.
    static void withRecorder()
    {
        automation::ClassRegistry::instance().registerClass(std::string(budget::service::kBudgetChart),
                                                            [] { return std::make_shared<RecordingChart>(); });
    }
    // The current fiscal year of the ledger, which the editor is expected to pass as the third
    // argument of each call.
    static int year() { return host::ledger()->fiscal().currentYear; }
};

TEST_F(ChartToolTest, TheToolSitsInTheViewBandWithItsTextsInTheSessionLanguage)
{
    // Each tuple holds a session language with the caption and tooltip the tool must show in it.
    for (const auto& [language, caption, tip] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"CHS", "预算执行图", "预算与实际对比图 (F11)"},
                                                                        {"EN", "Budget chart",
                                                                         "Budget against actual, as a chart (F11)"}}) {
        // Signing on again per language, with the language objects released at the end of each
        // pass, is needed so that the second pass does not reuse the first language's texts.
        signOn(language);
        open("1001", [&](forms::Window& w) {
            forms::Band* view = editorOf(w).Bar->band(FrmBudget::ViewBand);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->kind(), forms::BandKind::Normal);
            ASSERT_NE(view->findTool(budget::ChartLink::ChartTool), nullptr);
            EXPECT_EQ(view->findTool(budget::ChartLink::ChartTool)->caption(), caption);
            EXPECT_EQ(view->findTool(budget::ChartLink::ChartTool)->toolTip(), tip);
            // The editor is closed inside each pass so the next language opens a fresh one.
            w.closeBox();
        });
        budget::ReleaseLangObjects();
    }
}

TEST_F(ChartToolTest, AHostWithoutTheChartGetsANoteAndTheEditorWorksOn)
{
    // No recorder is registered here, so the host offers no chart.
    signOn("EN");
    open("1001", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        ASSERT_TRUE(e.Bar->clickTool(FrmBudget::ViewBand, budget::ChartLink::ChartTool));
        // The caption is cleared between the tool and the key, so the second expectation shows
        // that the key wrote the note again rather than leaving the first one.
        EXPECT_EQ(e.LBMsg->caption(), "The chart is not available in this ledger client");
        e.LBMsg->setCaption("");
        w.pressKey(budget::ChartLink::ChartKey);
        EXPECT_EQ(e.LBMsg->caption(), "The chart is not available in this ledger client");

        // The editor goes on: an edit still counts and is saved.
        e.vaSp1->click(29, 1);
        // The tab commits the typed figure; Save turning on shows the edit was counted, and Save
        // turning off after the click shows it was saved.
        e.vaSp1->typeText("1234\t");
        EXPECT_TRUE(e.BtnSave->enabled());
        e.BtnSave->click();
        EXPECT_FALSE(e.BtnSave->enabled());
        w.closeBox();
    });
}

TEST_F(ChartToolTest, TheChartIsAskedForTheFiguresShownAndFollowsCurrencyAndRow)
{
    withRecorder();
    open(Travel, [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The recorder is registered from the start, so an empty list shows the editor follows
        // nothing until the chart is first asked for.
        EXPECT_TRUE(RecordingChart::calls().empty()) << "nothing is followed before the chart is asked for";
        w.pressKey(budget::ChartLink::ChartKey);
        ASSERT_EQ(RecordingChart::calls().size(), 1u);
        const auto first = RecordingChart::calls()[0];
        EXPECT_EQ(first.method, budget::service::budget_chart::kShowChart);
        EXPECT_EQ(first.account, e.AccountID);
        EXPECT_EQ(first.currency, e.currencyId());
        EXPECT_TRUE(first.items.empty()) << "the account as a whole";
        EXPECT_EQ(first.year, year());

        // Item mode on row 2: the chart follows with that row's items.
        itemMode(e);
        e.vaSp2->click(1, 2);
        // At least two calls, not exactly two: only the last call is checked as the follow for row
        // 2.
        ASSERT_GE(RecordingChart::calls().size(), 2u);
        const auto followed = RecordingChart::calls().back();
        EXPECT_EQ(followed.method, budget::service::budget_chart::kFollowChart);
        // Only item ids are compared, as a set, so class ids and the order of entries do not
        // matter; rowB gives the expected item ids.
        std::set<int> items;
        for (const auto& [classId, itemId] : followed.items)
            items.insert(itemId);
        EXPECT_EQ(items, rowB());

        // The tool on a new row without items asks for nothing.
        e.BtnItemAdd->click();
        // The row just added is the last one and has no items; the call count taken before the
        // click proves the tool asks the chart for nothing there.
        e.vaSp2->click(1, e.vaSp2->maxRows());
        const std::size_t calls = RecordingChart::calls().size();
        ASSERT_TRUE(e.Bar->clickTool(FrmBudget::ViewBand, budget::ChartLink::ChartTool));
        EXPECT_EQ(RecordingChart::calls().size(), calls);
        EXPECT_EQ(e.LBMsg->caption(), "本行还没有核算项目，没有可以对比的数据");

        // Back on row 1, then another currency: followed again with it.
        e.vaSp2->click(1, 1);
        const std::size_t before = RecordingChart::calls().size();
        // The first currency in the list that differs from the current one is chosen, and the loop
        // stops after that one change.
        for (int i = 0; i < e.Combcy->listCount(); ++i)
            if (e.Combcy->itemData(i) != e.currencyId()) {
                e.Combcy->choose(i);
                break;
            }
        ASSERT_GT(RecordingChart::calls().size(), before);
        EXPECT_EQ(RecordingChart::calls().back().method, budget::service::budget_chart::kFollowChart);
        // currencyId is read after the change, so this checks the follow carries the new currency.
        EXPECT_EQ(RecordingChart::calls().back().currency, e.currencyId());

        w.closeBox();
    });
}

}  // namespace
