/*
 * Shows a budget report for one ledger as a sortable tree and lets the user act on its lines.
 * Changing the year, periods, measure, currency or item breakdown calls refresh, which rebuilds
 * m_report through buildReport and then fill, which recreates one tree line per report row.
 * m_lineOfRow holds those lines at the same index as their report row, and kRowRole stores that
 * index on each line. The filters only hide lines, through applyFilter. Buttons and keys act on
 * the chosen rows: approval changes go to the ledger, the budget editor and chart go through the
 * WindowActions callbacks, and postings open in their own list window. Export and print write the
 * filtered report, and the choices and column widths are kept per user in QSettings, read at
 * construction and written on every close.
 */
#include "report/qt/ReportWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include "report/ReportFiles.h"
#include "forms/qt/FileDialogs.h"
#include "report/qt/ReportPdf.h"
#include "store/Ledger.h"

namespace report {

namespace {

// Set only on the Number column, and read back by rowOf; it is the index into m_report.rows and
// into m_lineOfRow.
constexpr int kRowRole = Qt::UserRole;       // the report row of a line
// Absent on cells without a number, which makes the comparison below fall back to text.
constexpr int kSortRole = Qt::UserRole + 1;  // a figure's value, for sorting

// A line that sorts its figure columns by value and the rest by text.
class ReportLine final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // If either cell has a sort value, both are compared as doubles, and a missing value converts
    // to 0. So a blank figure sorts like zero against a filled one: blank against 12.5 compares 0
    // < 12.5.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A line not yet in a tree compares on column 0.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(c, kSortRole);
        const QVariant b = other.data(c, kSortRole);
        if (a.isValid() || b.isValid())
            return a.toDouble() < b.toDouble();
        return text(c) < other.text(c);
    }
};

// Converts a UTF-8 std::string, as the ledger and translator return, into a QString.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The window listing the postings behind a figure: Esc closes it, as it
// closes the report window.
class PostingsList final : public QWidget {
public:
    // The Qt::Window flag makes it a top-level window, though it stays a child of the report
    // window for ownership.
    explicit PostingsList(QWidget* parent) : QWidget(parent, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

// The order matters: the widgets must exist before saved choices are put into them. restoreChoices
// sets m_filling so that those changes do not rebuild the report, and the single refresh
// afterwards builds it once with the restored choices.
ReportWindow::ReportWindow(store::Ledger& ledger, std::string user, Translate tr, WindowActions actions,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), m_ledger(ledger), m_user(std::move(user)), m_tr(std::move(tr)),
      m_actions(std::move(actions))
{
    // Closing only hides the window, so the owner keeps the object and closeEvent saves the
    // choices on each close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    build();
    restoreChoices();
    refresh();
}

ReportWindow::~ReportWindow() = default;

// Every caption is written in Chinese in the code and passed through m_tr for the shown language.
QString ReportWindow::text(const char* chinese) const
{
    return q(m_tr(chinese));
}

void ReportWindow::build()
{
    setWindowTitle(text("预算执行情况表") + QStringLiteral(" - ") + q(m_ledger.displayUrl()));
    setAccessibleName(text("预算执行情况表"));
    resize(1340, 660);
    // The fiscal settings give the default year and the period count that bounds both period
    // boxes. From stays at its minimum 1 and To starts at the last period, so the whole year is
    // shown.
    const store::Fiscal fiscal = m_ledger.fiscal();

    // The buddy makes the caption's & mnemonic move focus to the control. The accessible name is
    // given separately, without the mnemonic.
    const auto labelled = [this](QHBoxLayout* row, const char* caption, QWidget* control, const char* name) {
        auto* label = new QLabel(text(caption), this);
        label->setBuddy(control);
        control->setAccessibleName(text(name));
        row->addWidget(label);
        row->addWidget(control);
    };
    auto* choices = new QHBoxLayout;
    m_year = new QSpinBox(this);
    m_year->setRange(1, 9999);
    m_year->setValue(fiscal.currentYear);
    labelled(choices, "年度(&Y)：", m_year, "年度");
    m_from = new QSpinBox(this);
    m_from->setRange(1, fiscal.periodCount);
    labelled(choices, "期间(&P)：", m_from, "起始期间");
    m_to = new QSpinBox(this);
    m_to->setRange(1, fiscal.periodCount);
    m_to->setValue(fiscal.periodCount);
    labelled(choices, "至", m_to, "截止期间");
    m_measure = new QComboBox(this);
    m_measure->addItem(text("期末余额"), static_cast<int>(Measure::Balance));
    m_measure->addItem(text("借方发生额"), static_cast<int>(Measure::Debit));
    m_measure->addItem(text("贷方发生额"), static_cast<int>(Measure::Credit));
    labelled(choices, "口径(&M)：", m_measure, "比较口径");
    m_currency = new QComboBox(this);
    // The data of each entry is what options() reads back as currencyId: kAllCurrencies for the
    // combined choice, otherwise the ledger currency's id.
    m_currency->addItem(text("综合本位币"), store::kAllCurrencies);
    for (const auto& c : m_ledger.currencies())
        m_currency->addItem(q(c.number + " " + c.name), c.id);
    labelled(choices, "币别(&C)：", m_currency, "币别");
    m_items = new QCheckBox(text("按核算项目展开(&I)"), this);
    m_items->setAccessibleName(text("按核算项目展开"));
    choices->addWidget(m_items);
    choices->addStretch();

    auto* filters = new QHBoxLayout;
    m_over = new QCheckBox(text("只看超预算(&O)"), this);
    m_over->setAccessibleName(text("只看超预算"));
    m_withBudget = new QCheckBox(text("只看有预算(&B)"), this);
    m_withBudget->setAccessibleName(text("只看有预算"));
    filters->addWidget(m_over);
    filters->addWidget(m_withBudget);
    m_find = new QLineEdit(this);
    m_find->setToolTip(text("科目代码的开头，或名称中的文字"));
    m_find->setClearButtonEnabled(true);
    labelled(filters, "查找(&F)：", m_find, "查找科目（代码或名称）");
    filters->addStretch();

    m_tree = new QTreeWidget(this);
    m_tree->setAccessibleName(text("预算执行情况"));
    QStringList headers;
    for (const auto& t : columnTitles(m_tr))
        headers << q(t);
    m_tree->setHeaderLabels(headers);
    m_tree->setSortingEnabled(true);
    // A column of -1 leaves the lines in the order they are added, which is the report's order.
    m_tree->sortByColumn(-1, Qt::AscendingOrder);  // the tree's own order until a heading is clicked
    m_tree->setUniformRowHeights(true);
    // Several accounts are chosen at once for the approval.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setAlternatingRowColors(true);
    m_tree->header()->setSectionsMovable(false);
    // Every column as wide as its heading at least, in any language.
    const int widths[ColumnCount] = {130, 150, 200, 100, 130, 100, 100, 100, 100, 70, 50, 70};
    for (int c = 0; c < ColumnCount; ++c)
        m_tree->setColumnWidth(c, std::max(widths[c], m_tree->header()->sectionSizeHint(c)));

    auto* buttons = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setAccessibleName(text("超预算科目数"));
    buttons->addWidget(m_summary, 1);
    const auto button = [&](const char* caption, const char* name) {
        auto* b = new QPushButton(text(caption), this);
        b->setAccessibleName(text(name));
        buttons->addWidget(b);
        return b;
    };
    m_approval = button("提交与审批(&A)…", "提交与审批");
    m_approval->setToolTip(text("提交、撤回、退回、审批或重新打开所选科目的本年预算（可多选）"));
    m_postingsButton = button("凭证明细(F8)", "凭证明细");
    m_chart = button("预算图(F11)", "预算图");
    m_export = button("导出(&E)…", "导出");
    m_print = button("打印(&R)…", "打印");
    m_close = button("关闭", "关闭");

    // What the last export or print wrote, and where.
    m_message = new QLabel(this);
    m_message->setAccessibleName(text("消息"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(filters);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_message);

    // While m_filling is set, as in restoreChoices, control changes do not rebuild the report.
    const auto reread = [this] {
        if (!m_filling)
            refresh();
    };
    connect(m_year, &QSpinBox::valueChanged, this, reread);
    // This keeps From no greater than To: choosing From 7 while To is 5 moves To to 7. That change
    // runs its own handler as well.
    connect(m_from, &QSpinBox::valueChanged, this, [this, reread](int v) {
        if (m_to->value() < v)
            m_to->setValue(v);
        reread();
    });
    connect(m_to, &QSpinBox::valueChanged, this, [this, reread](int v) {
        if (m_from->value() > v)
            m_from->setValue(v);
        reread();
    });
    connect(m_measure, &QComboBox::currentIndexChanged, this, reread);
    connect(m_currency, &QComboBox::currentIndexChanged, this, reread);
    connect(m_items, &QCheckBox::toggled, this, reread);
    // The filters never rebuild the report; they only hide or show existing lines.
    connect(m_over, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(m_withBudget, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(m_find, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // The editor runs a modal loop of its own: it opens once the double
    // click (or Enter) that asked for it has been handled, not inside it.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // The row number is taken from the item here, and the queued call uses it once the
        // activation has been handled.
        const int row = rowOf(item);
        QMetaObject::invokeMethod(this, [this, row] { openBudgetOf(row); }, Qt::QueuedConnection);
    });
    connect(m_approval, &QPushButton::clicked, this, [this] { approvalAsked(); });
    connect(m_chart, &QPushButton::clicked, this, [this] { openChartOf(selectedRow()); });
    connect(m_postingsButton, &QPushButton::clicked, this, [this] { listPostingsOf(selectedRow()); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportAsked(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printAsked(); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

// Gathers the controls into the Options that buildReport takes; refresh calls it each time.
Options ReportWindow::options() const
{
    Options o;
    o.year = m_year->value();
    o.firstPeriod = m_from->value();
    o.lastPeriod = m_to->value();
    o.measure = static_cast<Measure>(m_measure->currentData().toInt());
    o.currencyId = m_currency->currentData().toInt();
    o.items = m_items->isChecked();
    return o;
}

Filter ReportWindow::filter() const
{
    Filter f;
    f.overOnly = m_over->isChecked();
    f.withBudget = m_withBudget->isChecked();
    // Surrounding blanks in the search text are dropped, so a text of blanks only finds the same
    // as an empty one.
    f.find = m_find->text().trimmed().toStdString();
    return f;
}

// Rebuilds the report and reselects the account line that was current, matched by account id and
// never an item line. If building throws, the tree is left empty and a warning is shown.
void ReportWindow::refresh()
{
    const int selected = selectedRow();
    // Read before m_report is replaced, because the row index refers to the old report.
    const int selectedAccount =
        selected >= 0 ? m_report.rows[static_cast<std::size_t>(selected)].accountId : 0;
    try {
        m_report = buildReport(m_ledger, options());
    } catch (const std::exception& e) {
        m_report.rows.clear();
        QMessageBox::warning(this, windowTitle(), q(e.what()));
    }
    fill();
    for (std::size_t i = 0; i < m_report.rows.size(); ++i)
        if (m_report.rows[i].accountId == selectedAccount && !m_report.rows[i].itemRow)
            m_tree->setCurrentItem(m_lineOfRow[i]);
}

// Sorting is switched off while lines are added and restored to the column and order read here, so
// that the lines are sorted once. Updates are suspended until the end.
void ReportWindow::fill()
{
    m_tree->setUpdatesEnabled(false);
    const int sortColumn = m_tree->sortColumn();
    const Qt::SortOrder order = m_tree->header()->sortIndicatorOrder();
    m_tree->setSortingEnabled(false);
    m_tree->clear();
    // One slot per report row, filled below; applyFilter, shownRows and refresh index it by row.
    m_lineOfRow.assign(m_report.rows.size(), nullptr);
    QFont boldFont = m_tree->font();
    boldFont.setBold(true);
    const QBrush red(QColor(0xC0, 0, 0));
    QList<QTreeWidgetItem*> top;
    for (std::size_t i = 0; i < m_report.rows.size(); ++i) {
        const Row& r = m_report.rows[i];
        // A parent must come earlier in the rows than its children, because only then does its
        // line already exist. A parent index pointing to a later row finds nullptr and makes the
        // line top-level.
        QTreeWidgetItem* parent = r.parent >= 0 ? m_lineOfRow[static_cast<std::size_t>(r.parent)] : nullptr;
        auto* line = parent ? new ReportLine(parent) : new ReportLine();
        // Top-level lines are added in one call after the loop; a child joins its parent through
        // the ReportLine constructor.
        if (!parent)
            top << line;
        m_lineOfRow[i] = line;
        line->setData(Number, kRowRole, static_cast<int>(i));
        for (int c = 0; c < ColumnCount; ++c) {
            const Field& f = field(static_cast<Column>(c));
            const Cell cell = f.cell(r, m_tr);
            const QString shown = q(shownText(f, r, cell));
            line->setText(c, shown);
            // A figure sorts by its value where it shows one, the mark of a
            // broken limit by its weight, every other column by its text.
            if (cell.amount && !shown.isEmpty())
                line->setData(c, kSortRole, store::centsToDouble(*cell.amount));
            else if (cell.share)
                line->setData(c, kSortRole, cell.share->fraction());
            else if (cell.rank)
                line->setData(c, kSortRole, *cell.rank);
            // Figure columns are right-aligned, and each cell the field marks red is painted dark
            // red.
            if (f.figure())
                line->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            if (cell.red)
                line->setForeground(c, red);
        }
        if (r.summary)
            for (int c = 0; c < ColumnCount; ++c)
                line->setFont(c, boldFont);
    }
    m_tree->addTopLevelItems(top);
    // The Items column shows only while the item breakdown is checked.
    m_tree->setColumnHidden(Items, !m_items->isChecked());
    m_tree->expandAll();
    m_tree->setSortingEnabled(true);
    // This restores the sort the user had chosen; a column of -1 keeps the report's order.
    m_tree->sortByColumn(sortColumn, order);
    // Applied last, so that the hidden state covers the lines that were just created.
    applyFilter();
    m_tree->setUpdatesEnabled(true);
}

// keptRows gives one flag per report row, matching m_lineOfRow one for one. The summary counts the
// kept lines and the kept broken lines, but item lines never add to the broken count.
void ReportWindow::applyFilter()
{
    const std::vector<bool> keep = keptRows(m_report, filter());
    int broken = 0;
    int shown = 0;
    for (std::size_t i = 0; i < keep.size(); ++i) {
        m_lineOfRow[i]->setHidden(!keep[i]);
        if (keep[i]) {
            ++shown;
            broken += m_report.rows[i].broken() && !m_report.rows[i].itemRow;
        }
    }
    m_summary->setText(text("显示行数：") + QString::number(shown) + QStringLiteral("    ") + text("超预算科目：") +
                       QString::number(broken));
}

// The report row indexes of lines whose own hidden flag is clear, in report order rather than the
// tree's sorted order.
std::vector<int> ReportWindow::shownRows() const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < m_lineOfRow.size(); ++i)
        if (!m_lineOfRow[i]->isHidden())
            out.push_back(static_cast<int>(i));
    return out;
}

// Gives -1 for no item, and every caller here returns early on a negative row.
int ReportWindow::rowOf(const QTreeWidgetItem* item) const
{
    return item ? item->data(Number, kRowRole).toInt() : -1;
}

// Gives nullptr for any index outside the current report.
QTreeWidgetItem* ReportWindow::itemOfRow(int row) const
{
    return row >= 0 && row < static_cast<int>(m_lineOfRow.size()) ? m_lineOfRow[static_cast<std::size_t>(row)]
                                                                    : nullptr;
}

// Uses the current item, so with several lines selected this is the one that has focus.
int ReportWindow::selectedRow() const
{
    return rowOf(m_tree->currentItem());
}

// Uses the selected lines, or the current line when none is selected. They are turned into report
// rows, sorted, and reduced to distinct account ids, so an account and its item lines are moved
// once. The year is the report's, not the spin box's. With no id there is no ledger call and no
// refresh; otherwise the report is rebuilt so that it shows the new states.
std::vector<store::StateOutcome> ReportWindow::moveSelected(store::ApprovalAction action)
{
    std::vector<int> ids;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    std::vector<QTreeWidgetItem*> chosen(selected.begin(), selected.end());
    if (chosen.empty() && m_tree->currentItem())
        chosen.push_back(m_tree->currentItem());
    // In the report's order, so that the answer reads as the tree does.
    std::vector<int> rows;
    for (QTreeWidgetItem* item : chosen)
        if (const int row = rowOf(item); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
        const int id = m_report.rows[static_cast<std::size_t>(row)].accountId;
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    if (ids.empty())
        return {};
    auto outcomes = m_ledger.changeBudgetState(m_user, ids, m_report.year, action, true);
    refresh();
    return outcomes;
}

// Asks which approval action to apply to the chosen lines. The count shown is the number of
// selected lines, or 1 when only a current line exists.
void ReportWindow::approvalAsked()
{
    const auto selected = m_tree->selectedItems();
    if (selected.isEmpty() && !m_tree->currentItem())
        return;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    text("所选科目的本年预算（%1 行）：").arg(std::max<qsizetype>(selected.size(), 1)),
                    QMessageBox::NoButton, this);
    const std::pair<store::ApprovalAction, const char*> actions[] = {
        {store::ApprovalAction::Submit, "提交"},     {store::ApprovalAction::Withdraw, "撤回"},
        {store::ApprovalAction::SendBack, "退回"},   {store::ApprovalAction::Approve, "审批"},
        {store::ApprovalAction::Reopen, "重新打开"},
    };
    // Each action button maps to its action. Cancel is not in the map, so choosing it, or closing
    // the box, finds nothing and returns.
    std::map<QAbstractButton*, store::ApprovalAction> byButton;
    for (const auto& [action, caption] : actions)
        byButton[box.addButton(text(caption), QMessageBox::AcceptRole)] = action;
    box.addButton(QMessageBox::Cancel);
    box.exec();
    const auto it = byButton.find(box.clickedButton());
    if (it == byButton.end())
        return;
    try {
        // Built before moveSelected, which rebuilds m_report, so that every outcome's account id
        // still finds its number.
        std::map<int, std::string> numbers;
        for (const Row& r : m_report.rows)
            numbers[r.accountId] = r.number;
        const auto outcomes = moveSelected(it->second);
        int moved = 0;
        QString details;
        for (const auto& o : outcomes) {
            moved += o.changed;
            // Each outcome gives one line: the account number and either "from -> to" or the
            // unchanged state with the ledger's refusal in brackets.
            details +=
                QString::fromStdString(
                    numbers[o.accountId] + ": " +
                    (o.changed ? std::string(store::stateWord(o.from)) + " -> " + std::string(store::stateWord(o.to))
                               : std::string(store::stateWord(o.from)) + " (" + o.refusal + ")")) +
                QStringLiteral("\n");
        }
        // The message counts all outcomes and those that changed; the per-account lines go in the
        // details.
        QMessageBox done(QMessageBox::Information, windowTitle(),
                         text("%1 个科目中 %2 个已变更。").arg(outcomes.size()).arg(moved), QMessageBox::Ok, this);
        done.setDetailedText(details);
        done.exec();
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

// Does nothing without a row or without an editor callback. It rebuilds afterwards even when the
// editor threw.
void ReportWindow::openBudgetOf(int row)
{
    if (row < 0 || !m_actions.openBudget)
        return;
    try {
        m_actions.openBudget(m_report.rows[static_cast<std::size_t>(row)].accountId);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), q(e.what()));
    }
    refresh();  // the editor may have saved
}

// The chart gets the report's currency and the row's items along with the account.
void ReportWindow::openChartOf(int row)
{
    if (row < 0 || !m_actions.openChart)
        return;
    const Row& r = m_report.rows[static_cast<std::size_t>(row)];
    try {
        m_actions.openChart(r.accountId, m_report.currencyId, r.items);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), q(e.what()));
    }
}

// Asks for one posting more than it shows, so that a result longer than kShown shows truncation
// without the full count being needed.
void ReportWindow::listPostingsOf(int row)
{
    if (row < 0)
        return;
    const Row& r = m_report.rows[static_cast<std::size_t>(row)];
    constexpr std::size_t kShown = 10000;
    std::vector<store::Posting> postings;
    try {
        postings = postingsBehind(m_ledger, m_report, r, kShown + 1);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), q(e.what()));
        return;
    }
    // Account and currency texts are read from the ledger once per listing; item texts are looked
    // up only as postings use them.
    std::map<int, std::string> accounts;
    std::map<int, std::string> currencies;
    for (const auto& a : m_ledger.accounts())
        accounts[a.id] = a.number + " " + a.name;
    for (const auto& c : m_ledger.currencies())
        currencies[c.id] = c.number;
    std::map<int, std::string> items;  // item id -> number
    // Only one postings list is open at a time: the previous one is deleted before the new one is
    // made.
    delete m_postings.data();
    auto* list = new PostingsList(this);
    m_postings = list;
    // The list deletes itself on close; it is never hidden for reuse.
    list->setAttribute(Qt::WA_DeleteOnClose);
    const QString subject = q(r.number + " " + r.name + (r.itemRow ? " - " + r.itemsText() : std::string()));
    list->setWindowTitle(text("凭证明细") + QStringLiteral(" - ") + subject);
    list->setAccessibleName(text("凭证明细"));
    auto* table = new QTableWidget(list);
    table->setAccessibleName(text("凭证明细"));
    table->setColumnCount(7);
    table->setHorizontalHeaderLabels({text("期间"), text("科目"), text("币别"), text("方向"), text("原币金额"),
                                      text("本位币金额"), text("核算项目")});
    const std::size_t shown = std::min(postings.size(), kShown);
    table->setRowCount(static_cast<int>(shown));
    for (std::size_t i = 0; i < shown; ++i) {
        const store::Posting& p = postings[i];
        std::string itemText;
        for (const auto& pair : p.items) {
            if (!items.count(pair.itemId))
                if (const auto item = m_ledger.item(pair.itemId))
                    items[pair.itemId] = item->number + " " + item->name;
            itemText += (itemText.empty() ? "" : "; ") + items[pair.itemId];
        }
        // The order must match the seven headings above.
        const QString cells[] = {QString::number(p.period),
                                 q(accounts[p.accountId]),
                                 q(currencies[p.currencyId]),
                                 p.side == store::Side::Debit ? text("借") : text("贷"),
                                 q(groupedAmount(p.amount)),
                                 q(groupedAmount(p.localAmount)),
                                 q(itemText)};
        for (int c = 0; c < 7; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The period and both amounts (columns 0, 4 and 5) are right-aligned.
            if (c == 0 || c == 4 || c == 5)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(static_cast<int>(i), c, cell);
        }
    }
    // Every column as wide as its longest text, whatever row holds it, up to
    // the width of the screen; the table scrolls sideways when the window
    // cannot show them all.
    const int screenWidth = screen() ? screen()->availableGeometry().width() : 1280;
    table->setWordWrap(false);
    // A precision of -1 makes the resize measure every row instead of a sample.
    table->horizontalHeader()->setResizeContentsPrecision(-1);
    table->resizeColumnsToContents();
    for (int c = 0; c < table->columnCount(); ++c)
        table->setColumnWidth(c, std::min(table->columnWidth(c), screenWidth * 9 / 10));
    auto* note = new QLabel(list);
    note->setAccessibleName(text("凭证笔数"));
    // A truncated list says so after the count.
    note->setText(text("凭证笔数：") + QString::number(shown) +
                  (postings.size() > kShown ? QStringLiteral(" ") + text("（只显示前 10000 笔）") : QString()));
    auto* closeButton = new QPushButton(text("关闭"), list);
    closeButton->setAccessibleName(text("关闭"));
    connect(closeButton, &QPushButton::clicked, list, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(list);
    layout->addWidget(table, 1);
    layout->addLayout(bottom);
    // The first opening shows every column and every row where the screen
    // (less a little its desktop's own panels keep) has room for them.
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    // Width is both frame sides, the row header, the vertical scroll bar and every column.
    int tableWidth = 2 * table->frameWidth() + table->verticalHeader()->sizeHint().width() +
                     table->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < table->columnCount(); ++c)
        tableWidth += table->columnWidth(c);
    int tableHeight = 2 * table->frameWidth() + table->horizontalHeader()->sizeHint().height() +
                      table->horizontalScrollBar()->sizeHint().height();
    // Row heights are added only until the screen height is reached, so a long list is not summed
    // in full.
    for (int k = 0; k < table->rowCount() && tableHeight < room.height(); ++k)
        tableHeight += table->rowHeight(k);
    const QMargins margins = layout->contentsMargins();
    const int width = tableWidth + margins.left() + margins.right();
    const int height = tableHeight + layout->spacing() + bottom->sizeHint().height() + margins.top() + margins.bottom();
    // The window is at least 480 by 240 (or the screen, if smaller) and at most 95% of the width
    // and 90% of the height. A 1920 by 1040 room allows widths 480 to 1824 and heights 240 to 936.
    list->resize(std::clamp(width, std::min(480, room.width()), room.width() * 19 / 20),
                 std::clamp(height, std::min(240, room.height()), room.height() * 9 / 10));
    list->show();
}

// F11 opens the chart and F8 lists the postings, both for the current line; Esc closes the window.
// Any other key goes to QWidget.
void ReportWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11) {
        openChartOf(selectedRow());
        return;
    }
    if (event->key() == Qt::Key_F8) {
        listPostingsOf(selectedRow());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Shows the message that write returns. If write throws, it shows the exception text and rethrows,
// so the caller still warns.
void ReportWindow::tell(const std::function<QString()>& write)
{
    try {
        m_message->setText(write());
    } catch (const std::exception& e) {
        m_message->setText(q(e.what()));
        throw;
    }
}

// Exports only the lines the filters keep. The format follows the extension, case-insensitive, and
// any other extension gives CSV. The callback writes to the temporary path that writeOutsideLedger
// passes it.
void ReportWindow::exportTo(const QString& file)
{
    tell([&] {
        const Report shown = filtered(m_report, filter());
        const std::string path = file.toStdString();
        writeOutsideLedger(m_ledger, path, [&](const std::string& temporary) {
            if (file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
                writeXlsx(shown, m_tr, temporary, printTime());
            } else if (file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
                if (!writePdf(shown, m_tr, printTime(), QString::fromStdString(temporary)))
                    throw FileError("cannot write " + path + ": the PDF could not be drawn");
            } else {
                // The stream is closed before it is checked, so that a failure while flushing is
                // caught too.
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                writeCsv(shown, out);
                out.close();
                if (!out)
                    throw FileError("cannot write " + path + ": the disk refused the data");
            }
        });
        return text("已导出到：") + QDir::toNativeSeparators(file);
    });
}

// Output to a physical printer is painted straight onto it. PDF output to a named file goes
// through writeOutsideLedger like an export.
void ReportWindow::printTo(QPrinter& printer)
{
    tell([&] {
        const Report shown = filtered(m_report, filter());
        const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
        if (file.isEmpty()) {
            if (!paintReport(shown, m_tr, printTime(), printer))
                throw FileError("the printer refused the report");
            return text("已送往打印机：") + printer.printerName();
        }
        // Printed to a file: written as every other file is.
        writeOutsideLedger(m_ledger, file.toStdString(), [&](const std::string& temporary) {
            // The output name is set back to the chosen file before the failure check, so the
            // printer keeps the user's name whether or not painting failed.
            printer.setOutputFileName(QString::fromStdString(temporary));
            const bool painted = paintReport(shown, m_tr, printTime(), printer);
            printer.setOutputFileName(file);
            if (!painted)
                throw FileError("cannot write " + file.toStdString() + ": the PDF could not be drawn");
        });
        return text("已打印到：") + QDir::toNativeSeparators(file);
    });
}

void ReportWindow::exportAsked()
{
    // The proposed name carries the report's year, and the first filter makes .xlsx the default.
    const QString file = forms::qt::chooseFileToSave(
        this, text("导出"), QStringLiteral("budget-report-%1.xlsx").arg(m_report.year),
        text("Excel 工作簿") + QStringLiteral(" (*.xlsx);;PDF (*.pdf);;CSV (*.csv)"));
    if (file.isEmpty())
        return;
    try {
        exportTo(file);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), q(e.what()));
    }
}

void ReportWindow::printAsked()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // A cancelled print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printTo(printer);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), q(e.what()));
    }
}

// For example, a user "ab" gets the group "report/6162", so a "/" in a name cannot open subgroups.
QString ReportWindow::settingsGroup() const
{
    // The user's name as hex, so that no character of it means a group.
    return QStringLiteral("report/") + QString::fromLatin1(QByteArray::fromStdString(m_user).toHex());
}

// The year is set only when one was saved, and the other values default to what the controls
// already hold. QSpinBox clamps an out-of-range saved period. The handlers still keep From no
// greater than To, and From is set before To.
void ReportWindow::restoreChoices()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("budget"),
                       QStringLiteral("budget-host"));
    settings.beginGroup(settingsGroup());
    m_filling = true;
    if (settings.contains(QStringLiteral("year")))
        m_year->setValue(settings.value(QStringLiteral("year")).toInt());
    m_from->setValue(settings.value(QStringLiteral("from"), m_from->value()).toInt());
    m_to->setValue(settings.value(QStringLiteral("to"), m_to->value()).toInt());
    // A saved value that is no longer listed, such as a removed currency, leaves the current
    // choice.
    const auto choose = [](QComboBox* box, const QVariant& value) {
        const int at = box->findData(value);
        if (at >= 0)
            box->setCurrentIndex(at);
    };
    choose(m_measure, settings.value(QStringLiteral("measure"), 0));
    choose(m_currency, settings.value(QStringLiteral("currency"), store::kAllCurrencies));
    m_items->setChecked(settings.value(QStringLiteral("items"), false).toBool());
    m_over->setChecked(settings.value(QStringLiteral("over"), false).toBool());
    m_withBudget->setChecked(settings.value(QStringLiteral("withBudget"), false).toBool());
    // Widths kept for another set of columns would fall on the wrong ones.
    const QList<QVariant> widths = settings.value(QStringLiteral("widths")).toList();
    // The saved widths are applied only when there is exactly one per column, and non-positive
    // widths are skipped.
    for (int c = 0; widths.size() == ColumnCount && c < ColumnCount; ++c)
        if (widths[c].toInt() > 0)
            m_tree->setColumnWidth(c, widths[c].toInt());
    m_filling = false;
}

// Writes the same keys that restoreChoices reads, in the same per-user group.
void ReportWindow::saveChoices() const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("budget"),
                       QStringLiteral("budget-host"));
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("year"), m_year->value());
    settings.setValue(QStringLiteral("from"), m_from->value());
    settings.setValue(QStringLiteral("to"), m_to->value());
    settings.setValue(QStringLiteral("measure"), m_measure->currentData());
    settings.setValue(QStringLiteral("currency"), m_currency->currentData());
    settings.setValue(QStringLiteral("items"), m_items->isChecked());
    settings.setValue(QStringLiteral("over"), m_over->isChecked());
    settings.setValue(QStringLiteral("withBudget"), m_withBudget->isChecked());
    QList<QVariant> widths;
    for (int c = 0; c < ColumnCount; ++c)
        widths << m_tree->columnWidth(c);
    settings.setValue(QStringLiteral("widths"), widths);
}

// Runs on every close, because the window is hidden rather than deleted.
void ReportWindow::closeEvent(QCloseEvent* event)
{
    saveChoices();
    QWidget::closeEvent(event);
}

}  // namespace report
