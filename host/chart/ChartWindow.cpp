/*
 * Draws budget-against-actual charts with Qt Charts and hosts them in the chart window. buildChart
 * turns ChartData into a new QChart of last-year and this-year bars, dashed limit lines and
 * markers on the periods that break a limit; writeChartPng renders one off screen. ChartWindow
 * keeps the key, year, language and figures given to showFigures, and redraw rebuilds the chart
 * from those stored figures whenever the measure box changes, deleting the previous chart. Saving
 * a picture goes through the ledger, so every file is written by writeOutsideLedger.
 */
#include "chart/ChartWindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLocale>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPixmap>
#include <QStandardPaths>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "contract/Services.h"
#include "forms/qt/FileDialogs.h"
#include "report/ReportFiles.h"
#include "services/HostContext.h"
#include "store/Ledger.h"

namespace host {

namespace {

constexpr std::string_view kSource = budget::service::kBudgetChart;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

const QColor kThisYear(43, 108, 176);
const QColor kLastYear(170, 170, 170);
// kBreak colours both the selected this-year bars and the break markers.
const QColor kBreak(208, 33, 43);
const QColor kHighest(150, 20, 20);
const QColor kLowest(230, 140, 0);

// A limit line: one series per run of periods that have a limit, so that a
// period without one leaves a gap; only the first run is named in the legend.
void addLimitLine(QChart& chart, const ChartData& data, double ChartPeriod::*limit, const QString& name,
                  const QColor& color, QAbstractAxis* x, QAbstractAxis* y)
{
    // A limit of 0 ends the current run, so the next limited period starts a new series; limits at
    // positions 0 to 2 and 5 to 7 give two series with a gap between them.
    QLineSeries* run = nullptr;
    bool named = false;
    for (std::size_t i = 0; i < data.periods.size(); ++i) {
        const double value = data.periods[i].*limit;
        if (value == 0) {
            run = nullptr;
            continue;
        }
        if (!run) {
            run = new QLineSeries;
            run->setName(name);
            QPen pen(color, 2, Qt::DashLine);
            run->setPen(pen);
            run->setPointsVisible(true);
            chart.addSeries(run);
            run->attachAxis(x);
            run->attachAxis(y);
            // Only the first series keeps a visible legend marker; later runs share its name and
            // colour without repeating it.
            const auto markers = chart.legend()->markers(run);
            for (QLegendMarker* m : markers)
                m->setVisible(!named);
            named = true;
        }
        // x is the period's position in data.periods, not its number, matching the bar categories.
        run->append(static_cast<double>(i), value);
    }
}

}  // namespace

QChart* buildChart(const ChartData& data, const std::string& subject, const ClientTexts& texts)
{
    auto* chart = new QChart;
    // The title is rich text: the measure over the subject.
    chart->setTitle(QStringLiteral("<b>") + qs(measureName(data.measure, texts)).toHtmlEscaped() +
                    QStringLiteral("</b><br>") + qs(subject).toHtmlEscaped());
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* thisYear = new QBarSet(qs(texts("本年实际")));
    auto* lastYear = new QBarSet(qs(texts("上年实际")));
    thisYear->setColor(kThisYear);
    thisYear->setBorderColor(kThisYear);
    thisYear->setSelectedColor(kBreak);
    lastYear->setColor(kLastYear);
    lastYear->setBorderColor(kLastYear);
    QStringList periods;
    // low and high start at 0, so the value axis always takes in zero.
    double low = 0;
    double high = 0;
    const auto widen = [&](double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    };
    for (const auto& p : data.periods) {
        *thisYear << p.actual;
        *lastYear << p.lastYear;
        periods << QString::number(p.period);
        widen(p.actual);
        widen(p.lastYear);
        widen(p.highest);
        widen(p.lowest);
    }
    auto* bars = new QBarSeries;
    bars->append(lastYear);
    bars->append(thisYear);
    chart->addSeries(bars);

    auto* x = new QBarCategoryAxis;
    x->append(periods);
    x->setTitleText(qs(texts("期间")));
    auto* y = new QValueAxis;
    // Amounts read with their thousands grouped ("12,000"); the axis's name
    // stands upright above it rather than turned along it, so that it reads
    // like every other text (a Chinese name turned on its side does not).
    QLocale grouped = QLocale::c();
    // The C locale omits group separators by default; clearing its options brings the commas back.
    grouped.setNumberOptions({});
    chart->setLocale(grouped);
    chart->setLocalizeNumbers(true);
    y->setLabelFormat(QStringLiteral("%.0f"));
    auto* yTitle = new QGraphicsSimpleTextItem(qs(texts("金额")), chart);
    // Above the chart's own items, which lie over its children.
    yTitle->setZValue(100);
    // Centres the title over the plot's left edge, no nearer the chart's left than 2, and 6 above
    // the plot; it runs on each plotAreaChanged, as the plot area is known only after layout.
    const auto placeTitle = [yTitle](const QRectF& plot) {
        const QRectF size = yTitle->boundingRect();
        yTitle->setPos(std::max(2.0, plot.left() - size.width() / 2), plot.top() - size.height() - 6);
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, placeTitle);
    // An all-zero chart would give an empty range: low 0 and high 0 become 0 to 1, and with margin
    // 0.08 the axis runs 0 to 1.08 before nice numbers.
    if (high == low)
        high = low + 1;
    // With low -200 and high 1000 the margin is 96 and the range -296 to 1096.
    const double margin = (high - low) * 0.08;
    y->setRange(low < 0 ? low - margin : 0, high > 0 ? high + margin : 0);
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The chart's theme dresses the axis once it belongs to the chart.
    yTitle->setFont(y->titleFont());
    yTitle->setBrush(y->titleBrush());
    bars->attachAxis(x);
    bars->attachAxis(y);

    addLimitLine(*chart, data, &ChartPeriod::highest, qs(texts("最高限额")), kHighest, x, y);
    if (data.hasLowest)
        addLimitLine(*chart, data, &ChartPeriod::lowest, qs(texts("最低限额")), kLowest, x, y);

    // The periods that break a limit: their bars turn red, and a marker
    // above each names them in the legend.
    auto* breaks = new QScatterSeries;
    breaks->setName(qs(texts("超出限额")));
    breaks->setColor(kBreak);
    breaks->setBorderColor(Qt::white);
    breaks->setMarkerSize(11);
    // A breaking bar is selected so that setSelectedColor paints it red; the marker sits 0.18
    // right of the category centre, over the this-year bar, which was appended after last year's.
    for (std::size_t i = 0; i < data.periods.size(); ++i)
        if (data.periods[i].breaks()) {
            thisYear->selectBar(static_cast<int>(i));
            breaks->append(static_cast<double>(i) + 0.18, data.periods[i].actual);
        }
    chart->addSeries(breaks);
    breaks->attachAxis(x);
    breaks->attachAxis(y);
    return chart;
}

bool writeChartPng(const ChartData& data, const std::string& subject, const ClientTexts& texts, const QString& file,
                   QSize size)
{
    // The view takes the chart built here and lives only for this call.
    QChartView view(buildChart(data, subject, texts));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    return view.grab().save(file, "PNG");
}

// m_texts starts in Chinese with the chart catalogue until showFigures sets the session's
// language.
ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent, Qt::Window), m_texts("CHS", "chart")
{
    setObjectName(QStringLiteral("frmChart"));
    // Closing hides the window instead of deleting it, so the QPointer in BudgetChart keeps it and
    // ShowChart reuses it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(960, 620);

    m_measureLabel = new QLabel(this);
    m_measure = new QComboBox(this);
    m_measure->setObjectName(QStringLiteral("cboMeasure"));
    m_measureLabel->setBuddy(m_measure);
    // Each item's data is its index; the texts are filled in by retranslate.
    for (int i = 0; i < kChartMeasureCount; ++i)
        m_measure->addItem(QString(), i);
    m_view = new QChartView(this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_breaks = new QLabel(this);
    m_breaks->setObjectName(QStringLiteral("lbBreaks"));
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("btnSavePng"));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btnClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_measureLabel);
    top->addWidget(m_measure);
    top->addStretch(1);
    top->addWidget(m_save);
    top->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_breaks);

    connect(m_measure, &QComboBox::currentIndexChanged, this, [this] {
        // Before the first showFigures there are no figures, so changing the measure draws
        // nothing.
        if (!m_figures.periodCount)
            return;
        redraw();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    retranslate();
}

ChartWindow::~ChartWindow() = default;

ChartMeasure ChartWindow::measure() const
{
    // clamp turns the -1 of an empty box into the first measure.
    return static_cast<ChartMeasure>(std::clamp(m_measure->currentIndex(), 0, kChartMeasureCount - 1));
}

void ChartWindow::setMeasure(ChartMeasure measure)
{
    m_measure->setCurrentIndex(static_cast<int>(measure));
}

void ChartWindow::retranslate()
{
    m_measureLabel->setText(qs(m_texts("指标(&M)：")));
    m_measure->setAccessibleName(qs(m_texts("指标")));
    for (int i = 0; i < kChartMeasureCount; ++i)
        m_measure->setItemText(i, qs(measureName(static_cast<ChartMeasure>(i), m_texts)));
    m_view->setAccessibleName(qs(m_texts("预算执行图")));
    m_save->setText(qs(m_texts("保存图片(&S)...")));
    m_save->setAccessibleName(qs(m_texts("保存图片")));
    m_close->setText(qs(m_texts("关闭(&C)")));
    m_close->setAccessibleName(qs(m_texts("关闭")));
}

void ChartWindow::showFigures(const store::KeyRecord& key, int year, const std::string& language, bool front)
{
    const ClientTexts texts(language, "chart");
    std::string subject;
    // The year check and the reading of the figures run inside onLedger; the members are assigned
    // only once it has returned, so a failed read keeps the figures shown before.
    const store::Figures figures = onLedger(kSource, [&](store::Ledger& l) {
        const int current = l.fiscal().currentYear;
        if (year != current)
            raiseError(budget::ledger::kErrNotFound,
                       "the ledger holds the figures of its current year " + std::to_string(current) +
                           " only, not of " + std::to_string(year),
                       kSource);
        subject = chartSubject(l, key, year, texts);
        return l.figures(key);
    });
    m_key = key;
    m_year = year;
    m_language = language;
    m_texts = texts;
    m_figures = figures;
    m_subject = subject;
    // retranslate runs before redraw, so the measure box and buttons carry the new language.
    retranslate();
    redraw();
    if (!front)
        return;
    show();
    raise();
    activateWindow();
}

void ChartWindow::redraw()
{
    // m_data is rebuilt from the stored figures for the chosen measure, without reading the
    // ledger.
    m_data = chartData(m_figures, measure());
    QChart* old = m_view->chart();
    m_view->setChart(buildChart(m_data, m_subject, m_texts));
    // setChart releases the previous chart without deleting it, so it is deleted here, once the
    // view holds the new one.
    delete old;
    setWindowTitle(qs(m_texts("预算执行图") + " - " + m_subject));
    const std::vector<int> breaking = m_data.breakingPeriods();
    if (breaking.empty()) {
        m_breaks->setText(qs(m_texts("没有期间超出限额")));
    } else {
        std::string list;
        for (const int p : breaking)
            list += (list.empty() ? "" : ", ") + std::to_string(p);
        m_breaks->setText(qs(m_texts("超出限额的期间：") + list));
    }
    // A screen reader has the picture's subject and its finding; the line
    // under the chart is named by its own text.
    m_view->setAccessibleDescription(qs(m_subject) + QStringLiteral(". ") + m_breaks->text());
}

bool ChartWindow::savePng(const QString& file, std::string* reason) const
{
    // The picture is a grab of the view as shown, at the window's current size and measure.
    const QPixmap picture = m_view->grab();
    const std::string path = file.toStdString();
    // A FileError from writeOutsideLedger becomes the refusal text; an empty refusal means the
    // file was saved.
    const std::string refusal = onLedger(kSource, [&](store::Ledger& l) {
        try {
            report::writeOutsideLedger(l, path, [&](const std::string& temporary) {
                if (!picture.save(QString::fromStdString(temporary), "PNG"))
                    throw report::FileError("cannot write " + path);
            });
        } catch (const report::FileError& e) {
            return std::string(e.what());
        }
        return std::string();
    });
    if (reason)
        *reason = refusal;
    return refusal.empty();
}

QString ChartWindow::suggestedFile() const
{
    // Account names are the ledger's text: no folder separators, control
    // characters or leading dot reach the name.
    QString name = qs(m_subject);
    // "Cash/Bank" becomes "Cash_Bank"; leading dots are then stripped, so "..x" becomes "x".
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A name that is empty or all spaces after this falls back to the chart's title.
    if (name.trimmed().isEmpty())
        name = qs(m_texts("预算执行图"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Without a usable pictures folder the file is suggested in the home folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

void ChartWindow::saveAs()
{
    QString file = forms::qt::chooseFileToSave(this, qs(m_texts("保存图片")), suggestedFile(),
                                                qs(m_texts("PNG 图片")) + QStringLiteral(" (*.png)"));
    if (file.isEmpty())
        return;
    // The ending is compared without case, so "A.PNG" keeps its name and "A" becomes "A.png".
    if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    // A refused or failed save shows the file and the reason; a cancelled dialog returned above
    // without a message.
    if (std::string reason; !savePng(file, &reason))
        QMessageBox::warning(this, windowTitle(), qs(m_texts("无法写入文件：")) + file + QStringLiteral("\n\n") + qs(reason));
}

}  // namespace host
