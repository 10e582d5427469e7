#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "report/ReportColumns.h"
#include "report/ReportFigures.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace store {
class Ledger;
}

namespace report {

// What the window asks of the client it belongs to.
struct WindowActions {
    // Opens the budget editor of the account and returns once it is closed.
    std::function<void(int accountId)> openBudget;
    // Opens the chart of the account (or of one item combination of it) in
    // a currency (store::kAllCurrencies: every currency in local amounts).
    std::function<void(int accountId, int currencyId, const store::Combination& items)> openChart;
};

// The whole-ledger budget report in a window of its own (not modal): the
// year, range, measure and currency chosen at the top, filters and a find
// box, the account tree with one column per figure, sortable by any column;
// broken limits red, summary rows bold. A double click (or Enter) opens the
// budget editor of the row's account and reads the report again when it
// closes; F11 opens the chart of the row and F8 lists the postings behind
// its figure. Export… writes CSV, XLSX or PDF;
// Print… prints. The choices and column widths are kept per ledger user.
class ReportWindow final : public QWidget {
    Q_OBJECT
public:
    ReportWindow(store::Ledger& ledger, std::string user, Translate tr, WindowActions actions,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    // Reads the figures again with the choices shown.
    void refresh();
    const Report& report() const { return m_report; }
    Options options() const;
    Filter filter() const;
    // The rows shown (not hidden by the filter), by report row index.
    std::vector<int> shownRows() const;
    // The report row of a tree line; -1 for none.
    int rowOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOfRow(int row) const;
    // The selected row; -1 without one.
    int selectedRow() const;

    // Moves the budgets of the accounts of the selected rows (an item row
    // counts for its account, each account once) by an action, in one
    // transaction in the name of the window's user; those the action does
    // not lead from are left as they are and answered with the reason. The
    // report is read again. A refused user or a failing ledger throws.
    std::vector<store::StateOutcome> moveSelected(store::ApprovalAction action);
    QPushButton* approvalButton() const { return m_approval; }

    // Writes the report as shown (filtered) to file, its form from the
    // ending (.csv, .xlsx, .pdf), through writeOutsideLedger (one of the
    // ledger's own files is refused); throws std::exception with the reason.
    // The message line says what was written where, or why nothing was.
    void exportTo(const QString& file);
    // Prints the report as shown on printer; a printer that prints to a
    // PDF file writes it as exportTo writes its files. Throws
    // std::exception with the reason. The message line says where the
    // report went, or why it did not.
    void printTo(QPrinter& printer);

    QSpinBox* yearBox() const { return m_year; }
    QSpinBox* fromBox() const { return m_from; }
    QSpinBox* toBox() const { return m_to; }
    QComboBox* measureBox() const { return m_measure; }
    QComboBox* currencyBox() const { return m_currency; }
    QCheckBox* itemsBox() const { return m_items; }
    QCheckBox* overBox() const { return m_over; }
    QCheckBox* budgetBox() const { return m_withBudget; }
    QLineEdit* findBox() const { return m_find; }
    QTreeWidget* tree() const { return m_tree; }
    // The list of the postings behind the last row asked for; null before.
    QWidget* postingsList() const { return m_postings; }
    // The message line: what the last export or print wrote, and where, or
    // why it wrote nothing.
    QLabel* messageLine() const { return m_message; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void fill();
    void applyFilter();
    void openBudgetOf(int row);
    void openChartOf(int row);
    void listPostingsOf(int row);
    void approvalAsked();
    void exportAsked();
    void printAsked();
    void restoreChoices();
    void saveChoices() const;
    // Runs write, which returns what it did; the message line says it, or
    // the reason write threw (which goes on to the caller).
    void tell(const std::function<QString()>& write);
    QString text(const char* chinese) const;
    QString settingsGroup() const;

    store::Ledger& m_ledger;
    std::string m_user;
    Translate m_tr;
    WindowActions m_actions;
    Report m_report;
    std::vector<QTreeWidgetItem*> m_lineOfRow;
    bool m_filling = false;

    QSpinBox* m_year = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QComboBox* m_measure = nullptr;
    QComboBox* m_currency = nullptr;
    QCheckBox* m_items = nullptr;
    QCheckBox* m_over = nullptr;
    QCheckBox* m_withBudget = nullptr;
    QLineEdit* m_find = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_chart = nullptr;
    QPushButton* m_approval = nullptr;
    QPushButton* m_postingsButton = nullptr;
    QPointer<QWidget> m_postings;
    QPushButton* m_export = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace report
