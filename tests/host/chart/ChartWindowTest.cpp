// The chart window and its picture: the service the editor calls, the
// measure chosen in the window, the picture written without a display, and
// the editor's chart tool reaching the real window while the editor runs.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QStandardPaths>
#include <QLabel>

#include <memory>
#include <set>
#include <string>

#include "chart/BudgetChart.h"
#include "chart/ChartWindow.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "foundation/KeyDict.h"
#include "support/EditorFixture.h"
#include "support/AccessibleNames.h"
#include "support/ErrorExpect.h"

namespace {

using automation::Variant;
using budget::FrmBudget;

// Pixels are compared by exact equality, so only pixels of precisely this colour count as the mark
// of a broken limit.
const QColor kBreakRed(208, 33, 43);

// Whether the picture holds pixels of the colour that marks a broken limit.
int pixelsOf(const QImage& image, const QColor& color)
{
    // Returns a count rather than a yes or no; the caller compares it with 50.
    int n = 0;
    // Stepping by 2 in both directions samples one pixel in four, so a count of 50 stands for
    // about 200 pixels of the colour.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

// Builds 2026 data from (actual, highest) pairs, numbering periods from 1 in the order given and
// setting last year to 80% of each actual. The lowest is flagged as present.
host::ChartData plan(const std::vector<std::pair<double, double>>& actualAndHighest)
{
    host::ChartData d;
    d.year = 2026;
    d.hasLowest = true;
    int period = 0;
    for (const auto& [actual, highest] : actualAndHighest) {
        host::ChartPeriod p;
        p.period = ++period;
        p.actual = actual;
        p.lastYear = actual * 0.8;
        p.highest = highest;
        // A highest of 0 is no limit: {100, 80} is above, while {120, 0} and {90, 100} are not.
        p.aboveHighest = highest != 0 && actual > highest;
        d.periods.push_back(p);
    }
    return d;
}

TEST(ChartPicture, IsWrittenAtTheSizeAskedWithTheBrokenPeriodsInRed)
{
    testsupport::TempDir dir("chart-picture");
    const host::ClientTexts texts("EN", "chart");
    struct Case {
        const char* name;
        host::ChartData data;
        bool red;
    };
    // The two cases differ only in the first period, 100 against 70 under 80, so only the red mark
    // should change.
    const Case cases[] = {
        {"breaks", plan({{100, 80}, {50, 80}, {120, 0}, {90, 100}}), true},
        {"within", plan({{70, 80}, {50, 80}, {120, 0}, {90, 100}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromStdString((dir.path() / (std::string(c.name) + ".png")).string());
        // The picture must come out at exactly the size asked.
        ASSERT_TRUE(host::writeChartPng(c.data, "1001 现金 - 人民币 - 2026", texts, file, QSize(900, 560)));
        QImage image(file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(900, 560));
        // Counting distinct colours in every seventh pixel tells a drawn chart from an empty or
        // single-colour picture.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8u) << "a drawn chart, not a plain picture";
        // More than 50 sampled red pixels where a period breaks its limit, and at most 50 where
        // none does.
        EXPECT_EQ(pixelsOf(image, kBreakRed) > 50, c.red);
    }
    // The amounts' axis: its name upright above it in the session's
    // language, its figures grouped in thousands.
    for (const char* language : {"CHS", "EN"}) {
        // The chart is built without a view, so the unique_ptr owns it and deletes it.
        std::unique_ptr<QChart> chart(host::buildChart(cases[0].data, "1001", host::ClientTexts(language, "chart")));
        const auto axes = chart->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_TRUE(axes[0]->titleText().isEmpty()) << "no name turned along the axis";
        std::vector<QString> upright;
        // Gathers the chart's child text items that are unrotated, painted and visible; exactly
        // one is expected, naming the amounts in the language asked.
        for (QGraphicsItem* item : chart->childItems())
            if (const auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
                text && text->rotation() == 0 && text->brush().style() != Qt::NoBrush && text->isVisible())
                upright.push_back(text->text());
        EXPECT_EQ(upright, std::vector<QString>{QString::fromUtf8(std::string(language) == "EN" ? "Amount" : "金额")});
        EXPECT_TRUE(chart->localizeNumbers());
        // Both languages expect the same comma grouping from the chart's locale.
        EXPECT_EQ(chart->locale().toString(1234567.0, 'f', 0), QStringLiteral("1,234,567"));
    }
    // A path through folders that do not exist makes the write fail; the folders are not created.
    EXPECT_FALSE(host::writeChartPng(cases[0].data, "x", texts,
                                     QString::fromStdString((dir.path() / "no" / "such" / "x.png").string()),
                                     QSize(300, 200)));
}

// The chart service over a copy of the demo ledger, the editor opened on it
// with the headless toolkit, the chart window on real widgets.
class ChartServiceTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Registers the chart service once the editor fixture stands, before any test creates it
        // through service().
        host::registerBudgetChart();
    }
    void TearDown() override
    {
        // Closes any window a test left open, so the next test starts without one.
        host::closeChartWindow();
        EditorTest::TearDown();
    }

    // Builds the record key passed to every service call: account and currency ids in a shared
    // KeyDict.
    static Variant key(int account, int currency)
    {
        auto k = std::make_shared<foundation::KeyDict>();
        k->set(budget::field::kAccountID, account);
        k->set(budget::field::kCurrencyID, currency);
        return Variant(k);
    }
    // The lookup is used without a check, so the number must exist in the fixture's ledger.
    int accountId(std::string_view number) { return host::ledger()->accountByNumber(number)->id; }
    // This is the only year the service accepts; the refusal test passes the year before it.
    int year() { return host::ledger()->fiscal().currentYear; }
    // Makes a new automation object on each call; the follow step below uses two of them.
    static Variant service() { return Variant(automation::createObject(budget::service::kBudgetChart)); }
};

TEST_F(ChartServiceTest, ShowsTheRecordInTheSessionLanguageAndFollowsOnlyWhileOpen)
{
    signOn("EN");
    const Variant chart = service();
    // Following needs an open window; without one, the call returns false and creates nothing.
    EXPECT_FALSE(automation::call(chart, budget::service::budget_chart::kFollowChart, testsupport::sessionProps("EN"),
                                  key(accountId("1122"), 1), year())
                     .toBool())
        << "no window yet: nothing opens";
    EXPECT_EQ(host::chartWindow(), nullptr);

    EXPECT_TRUE(automation::call(chart, budget::service::budget_chart::kShowChart, testsupport::sessionProps("EN"),
                                 key(accountId("1122"), 1), year())
                    .toBool());
    host::ChartWindow* w = host::chartWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Budget against actual - 1122 ")));
    EXPECT_EQ(w->data().periods.size(), 12u);
    EXPECT_EQ(w->data().measure, host::ChartMeasure::Balance);

    // The measure is chosen in the window, and kept across a follow.
    auto* measure = w->findChild<QComboBox*>(QStringLiteral("cboMeasure"));
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->itemText(1), QStringLiteral("Debit of the period"));
    // Choosing the second item changes the window's data at once, with no service call in between.
    measure->setCurrentIndex(1);
    EXPECT_EQ(w->data().measure, host::ChartMeasure::Debit);
    const std::string rmb = w->subject();

    // Another service object reaches the same window: a follow to US dollars.
    const int usd = host::ledger()->currencies().back().id;
    EXPECT_TRUE(automation::call(service(), budget::service::budget_chart::kFollowChart,
                                 testsupport::sessionProps("EN"), key(accountId("1122"), usd), year())
                    .toBool());
    // The same window is used, not a second one: the subject changes, and the chosen measure
    // survives the follow.
    EXPECT_EQ(host::chartWindow(), w);
    EXPECT_NE(w->subject(), rmb);
    EXPECT_EQ(w->data().measure, host::ChartMeasure::Debit);

    testsupport::TempDir dir("chart-window");
    const QString file = QString::fromStdString((dir.path() / "window.png").string());
    ASSERT_TRUE(w->savePng(file));
    // The window's picture is written at its chart view's size, not at a size asked.
    EXPECT_EQ(QImage(file).size(), w->chartView()->size());
    // A picture never replaces the ledger's own file, whatever leads to it.
    const auto ledgerFile = m_directory / "ledger.sqlite";
    const auto link = dir / "ledger.png";
    // The link resolves to the ledger's database file, so the refusal must look through links and
    // not only at the name given.
    std::filesystem::create_symlink(ledgerFile, link);
    const auto size = std::filesystem::file_size(ledgerFile);
    std::string reason;
    // After the refusal, the link stays a link and the ledger keeps its size in bytes.
    EXPECT_FALSE(w->savePng(QString::fromStdString(link.string()), &reason));
    EXPECT_EQ(reason, link.string() + " is the ledger's own file; name another file");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::file_size(ledgerFile), size);
    // The save dialog offers the subject as the file's name.
    const QFileInfo offered(w->suggestedFile());
    // The file name offered is the subject followed by .png.
    EXPECT_EQ(offered.fileName().toStdString(), w->subject() + ".png");
    EXPECT_TRUE(offered.dir().exists());

    w->close();
    // After closing, following another account returns false, and the subject still names 1122.
    EXPECT_FALSE(automation::call(chart, budget::service::budget_chart::kFollowChart, testsupport::sessionProps("EN"),
                                  key(accountId("1001"), 1), year())
                     .toBool());
    EXPECT_NE(w->subject().rfind("1122", 0), std::string::npos) << "a closed window follows nothing";
}

TEST_F(ChartServiceTest, TheOfferedFileNameKeepsAnAccountNameInItsFolder)
{
    int id = 0;
    store::NewAccount account;
    account.number = "9001";
    // The name holds parent-folder steps and both kinds of separator.
    account.name = "../../etc/x\\y";
    host::ledger()->write([&](store::Writer& w) { id = w.addAccount(account); });
    automation::call(service(), budget::service::budget_chart::kShowChart, testsupport::sessionProps("EN"), key(id, 1),
                     year());
    host::ChartWindow* w = host::chartWindow();
    ASSERT_NE(w, nullptr);
    const QFileInfo offered(w->suggestedFile());
    // The separators of the name are no folders: the file stays in the
    // pictures folder (or the home folder where there is none).
    EXPECT_TRUE(offered.fileName().startsWith(QStringLiteral("9001 .._.._etc_x_y - ")))
        << offered.fileName().toStdString();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Any other folder fails this check, including one that the name's '..' steps would lead to.
    EXPECT_TRUE(offered.absolutePath() == QDir(pictures).absolutePath() ||
                offered.absolutePath() == QDir::home().absolutePath())
        << offered.absolutePath().toStdString();
    w->close();
}

TEST_F(ChartServiceTest, RefusesAnotherYearAndAnUnknownAccountAsRunTimeErrors)
{
    const Variant chart = service();
    // A year other than the current one is refused as not found, in a CHS session without sign-on.
    testsupport::expectError(budget::ledger::kErrNotFound,
                             [&] {
                                 automation::call(chart, budget::service::budget_chart::kShowChart,
                                                  testsupport::sessionProps("CHS"), key(accountId("1001"), 1),
                                                  year() - 1);
                             },
                             {"current year"});
    testsupport::expectError(budget::ledger::kErrNotFound,
                             [&] {
                                 // An account id that is not in the ledger gives the same error,
                                 // with the id in the message.
                                 automation::call(chart, budget::service::budget_chart::kShowChart,
                                                  testsupport::sessionProps("CHS"), key(99999, 1), year());
                             },
                             {"99999"});
}

TEST_F(ChartServiceTest, EveryControlOfTheWindowHasAnAccessibleName)
{
    signOn("EN");
    automation::call(service(), budget::service::budget_chart::kShowChart, testsupport::sessionProps("EN"),
                     key(accountId("1001"), 1), year());
    host::ChartWindow* w = host::chartWindow();
    ASSERT_NE(w, nullptr);
    // unnamedWidgets lists the controls without an accessible name; the list must be empty.
    EXPECT_EQ(testsupport::unnamedWidgets(*w), std::vector<std::string>{});
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboMeasure"))->accessibleName(), QStringLiteral("Measure"));
    // The line under the chart is read as it shows; the chart's description
    // holds its subject and that finding.
    const auto* breaks = w->findChild<QLabel*>(QStringLiteral("lbBreaks"));
    ASSERT_NE(breaks, nullptr);
    EXPECT_TRUE(breaks->accessibleName().isEmpty()) << "named by its text";
    const QString description = w->findChild<QWidget*>(QStringLiteral("chartView"))->accessibleDescription();
    EXPECT_TRUE(description.startsWith(QString::fromStdString(w->subject()))) << description.toStdString();
    EXPECT_TRUE(description.endsWith(breaks->text())) << description.toStdString();
}

// The editor's tool and key reach the real chart window with what the editor
// shows, and the window follows the editor's currency.
TEST_F(ChartServiceTest, TheEditorsToolOpensTheChartOfWhatItShowsAndTheWindowFollows)
{
    signOn("EN");
    open("1122", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The chart tool must be found in the view band; clicking it alone shows the window.
        ASSERT_TRUE(e.Bar->clickTool(FrmBudget::ViewBand, budget::ChartLink::ChartTool));
        host::ChartWindow* chart = host::chartWindow();
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(chart->isVisible());
        EXPECT_EQ(chart->subject().rfind("1122 ", 0), 0u) << chart->subject();
        const std::string first = chart->subject();

        // Another currency in the editor: the open chart follows.
        for (int i = 0; i < e.Combcy->listCount(); ++i)
            if (e.Combcy->itemData(i) != e.currencyId()) {
                // Takes the first currency other than the editor's own; changing the editor's
                // choice is enough to change the open chart's subject.
                e.Combcy->choose(i);
                break;
            }
        EXPECT_NE(chart->subject(), first);

        chart->close();
        // After the window is closed, the editor's chart key shows the same window object again.
        w.pressKey(budget::ChartLink::ChartKey);
        EXPECT_TRUE(chart->isVisible()) << "F11 opens it again";
        w.closeBox();
    });
}

}  // namespace
