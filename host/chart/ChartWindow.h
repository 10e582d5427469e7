#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

#include "services/ChartData.h"
#include "services/ClientTexts.h"
#include "store/BudgetRecord.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace host {

// The chart of one measure: this year's actual and last year's actual per
// period as bars, the highest and lowest limits as lines (a period without a
// limit leaves a gap), and the bars of the periods that break a limit in red
// with a marker of their own. The caller owns the chart.
QChart* buildChart(const ChartData& data, const std::string& subject, const ClientTexts& texts);

// Draws the chart into a PNG file of the given size; false when the file
// cannot be written. Needs a QApplication, not a display.
bool writeChartPng(const ChartData& data, const std::string& subject, const ClientTexts& texts, const QString& file,
                   QSize size);

// The host's chart window for one account, currency and item combination of
// the current year. The chart view owns the chart it shows. The measure is chosen in the window; the picture can be
// saved as PNG. The figures are read from the ledger the host services use.
class ChartWindow final : public QWidget {
    Q_OBJECT
public:
    // parent: the window it belongs to (it stays a window of its own).
    explicit ChartWindow(QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Shows the figures of key (year: the ledger's current year) in language,
    // brought to the front when front is set; store failures pass on as
    // run-time errors of the chart service.
    void showFigures(const store::KeyRecord& key, int year, const std::string& language, bool front = true);

    // Saves the picture as shown, through report::writeOutsideLedger (one
    // of the ledger's own files is refused); false when the file cannot be
    // written, with the reason in reason.
    bool savePng(const QString& file, std::string* reason = nullptr) const;
    // The file the save dialog offers: the chart's subject as a name, in the
    // user's pictures folder.
    QString suggestedFile() const;

    const ChartData& data() const { return m_data; }
    const std::string& subject() const { return m_subject; }
    ChartMeasure measure() const;
    void setMeasure(ChartMeasure measure);
    QChartView* chartView() const { return m_view; }

private:
    void retranslate();
    void redraw();
    void saveAs();

    store::KeyRecord m_key;
    int m_year = 0;
    std::string m_language;
    ClientTexts m_texts;
    store::Figures m_figures;
    ChartData m_data;
    std::string m_subject;

    QLabel* m_measureLabel = nullptr;
    QComboBox* m_measure = nullptr;
    QChartView* m_view = nullptr;
    QLabel* m_breaks = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace host
