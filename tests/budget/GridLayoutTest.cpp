/*
 * Checks the budget grid's layout as InitGrid builds it, without opening a window: a headless
 * toolkit stands in for the screen, the editor probe sets the currency and the editable state, and
 * a published session fixes the language. The parameterised test runs one combination per row and
 * compares column visibility, header texts and heights, locking, colours, entry and cell types.
 * The last test checks that hidden local columns still take values and that the number range
 * holds.
 */
#include <gtest/gtest.h>

#include "budget/FrmBudget.h"
#include "forms/HeadlessToolkit.h"
#include "lang/LangText.h"
#include "services/HostServices.h"
#include "session/HostObjects.h"
#include "support/SignOn.h"
#include "support/RowNames.h"
#include "support/EditorProbe.h"

namespace {

using budget::FrmBudget;
// Background of cells that cannot be edited; white marks budget cells open to entry.
constexpr forms::Color Ivory = forms::rgb(255, 255, 240);
constexpr forms::Color White = forms::rgb(255, 255, 255);

// One grid state: three inputs, then what InitGrid is expected to produce from them.
struct Layout {
    std::int32_t cyId;
    bool editable;
    const char* language;
    // expected
    int shownColumns;
    const char* header1;
    bool budgetLocked;
    forms::Color budgetColor;
    int headerHeight;
};

// Found by gtest so that a failing row names its inputs.
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << "CyID " << l.cyId << (l.editable ? " editable " : " read-only ") << "language '" << l.language << "'";
}

class GridLayout : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        // Host services are registered and earlier language objects released before the session is
        // published, so this row's language is the one in use.
        host::registerHostServices();
        budget::ReleaseLangObjects();
        testsupport::publishSession(automation::Variant(std::string("Language=") + GetParam().language));
        // Fixes FontLanguage as the editor's Load does; the font service
        // itself does not matter here.
        try {
            budget::ApplyFormFont(automation::Variant::nothing());
        } catch (const std::exception&) {
        }
    }
    void TearDown() override
    {
        budget::ReleaseLangObjects();
        budget::ReleaseHostObjects();
        testsupport::signOff();
    }
};

TEST_P(GridLayout, FollowsCurrencyEditableStateAndLanguage)
{
    const Layout& p = GetParam();
    forms::HeadlessToolkit tk;
    forms::ScopedToolkit use(tk);
    auto e = std::make_shared<FrmBudget>();
    // Rows are set before InitGrid, which the row-count check shows it keeps.
    e->vaSp1->setMaxRows(12);
    budget::EditorProbe::setCurrency(*e, p.cyId);
    budget::EditorProbe::setEditable(*e, p.editable);
    e->InitGrid();
    const forms::Grid& g = *e->vaSp1;

    EXPECT_EQ(g.maxCols(), 44);
    EXPECT_EQ(g.maxRows(), 12) << "the row count belongs to the loading of figures";
    int shown = 0;
    // Counts the visible columns of the 44; it is 22 when only one column of each pair shows.
    for (int c = 1; c <= 44; ++c)
        shown += g.columnHidden(c) ? 0 : 1;
    EXPECT_EQ(shown, p.shownColumns);
    EXPECT_EQ(g.text(1, 0), p.header1);
    // Height 30 goes with the Chinese headers, 40 with the English ones.
    if (p.headerHeight == 30) {
        EXPECT_EQ(g.text(2, 0), "上年实际余额本位币");
        EXPECT_EQ(g.text(44, 0), "本期单笔最低预算贷方发生额本位币");
    } else {
        EXPECT_EQ(g.text(2, 0), "Last year's actual balance (local currency)") << "translated as one text";
    }
    EXPECT_EQ(g.colWidth(1), 9);
    EXPECT_EQ(g.colWidth(9), 12);
    EXPECT_EQ(g.rowHeight(0), p.headerHeight);
    EXPECT_EQ(g.rowHeight(1), 10);

    // Columns 1 to 28 hold reference figures.
    EXPECT_TRUE(g.locked(1, 1) && g.locked(28, 12)) << "reference figures are always locked";
    EXPECT_EQ(g.backColor(1, 1), Ivory);
    // In budget columns 29, 30 and 44, cells are locked only in the comprehensive view and white
    // only when editable and unlocked.
    for (int c : {29, 30, 44}) {
        EXPECT_EQ(g.locked(c, 1), p.budgetLocked) << c;
        EXPECT_EQ(g.backColor(c, 1), p.budgetColor) << c;
    }
    EXPECT_EQ(g.operationMode(), p.editable ? forms::OperationMode::Normal : forms::OperationMode::ReadOnly);
    EXPECT_EQ(e->cmdAb->enabled(), p.editable && p.cyId != 0) << "no compile in the comprehensive view";
    EXPECT_EQ(g.canEnter(29, 1), p.editable && !p.budgetLocked);
    EXPECT_FALSE(g.canEnter(1, 1));

    // Balance limits may be negative; debit, credit and single-entry limits not.
    EXPECT_EQ(g.cellType(31, 5), forms::CellType::number(-9999999999999.99, 9999999999999.99, 2, true));
    // Columns 33, 36 and 44 are among the limits that start at zero.
    for (int c : {33, 36, 44})
        EXPECT_EQ(g.cellType(c, 5), forms::CellType::number(0, 9999999999999.99, 2, true)) << c;
    EXPECT_EQ(g.alignment(33, 5), forms::Alignment::Right);
}

// Language "" gets the Chinese layout, and "en" gets the same layout as "EN";
// testsupport::RowNames names each row.
INSTANTIATE_TEST_SUITE_P(
    States, GridLayout,
    ::testing::Values(Layout{0, true, "CHS", 22, "上年实际余额", true, Ivory, 30},        // comprehensive view
                      Layout{1, true, "CHS", 22, "上年实际余额", false, White, 30},       // local currency
                      Layout{2, true, "CHS", 44, "上年实际余额原币", false, White, 30},   // foreign currency
                      Layout{3, false, "CHS", 44, "上年实际余额原币", false, Ivory, 30},  // not editable
                      Layout{1, false, "CHS", 22, "上年实际余额", false, Ivory, 30},
                      Layout{0, false, "CHS", 22, "上年实际余额", true, Ivory, 30},
                      Layout{1, true, "", 22, "上年实际余额", false, White, 30},
                      Layout{1, true, "en", 22, "Last year's actual balance", false, White, 40},
                      Layout{2, true, "EN", 44, "Last year's actual balance (original currency)", false, White, 40}),
    testsupport::RowNames());

TEST(GridLayoutFigures, TheHiddenLocalColumnsStayEnterableAndTheRangeHolds)
{
    forms::HeadlessToolkit tk;
    forms::ScopedToolkit use(tk);
    auto e = std::make_shared<FrmBudget>();
    e->vaSp1->setMaxRows(12);
    budget::EditorProbe::setCurrency(*e, 1);
    budget::EditorProbe::setEditable(*e, true);
    e->InitGrid();
    forms::Grid& g = *e->vaSp1;
    // With currency 1, column 30 is hidden.
    EXPECT_TRUE(g.columnHidden(30));
    EXPECT_FALSE(g.locked(30, 1)) << "hidden but unlocked";
    // Thirteen integer digits with two decimals is the largest value accepted; a refused setText
    // leaves the earlier value in place.
    EXPECT_TRUE(g.setText(29, 1, "9999999999999.99"));
    EXPECT_FALSE(g.setText(29, 1, "10000000000000")) << "above the range";
    EXPECT_FALSE(g.setText(29, 1, "-10000000000000")) << "below the range";
    EXPECT_EQ(g.value(29, 1), "9999999999999.99");
    EXPECT_TRUE(g.setValue(31, 2, 1234.5));
    // setValue formats with a thousands separator and two decimals.
    EXPECT_EQ(g.text(31, 2), "1,234.50");
}

}  // namespace
