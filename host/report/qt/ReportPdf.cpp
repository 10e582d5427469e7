#include "report/qt/ReportPdf.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace report {

namespace {

// Latin texts in DejaVu Sans, Chinese in WenQuanYi Micro Hei: both are
// TrueType fonts that the PDF embeds (as subsets).
QFont reportFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The pages every PDF of the report is drawn on: A4 landscape with the
// report's margins, its fonts, and a line's height in a font.
struct Pages {
    QFont body = reportFont(8);
    QFont bold = reportFont(8, true);
    QFont title = reportFont(13, true);

    bool begin(QPagedPaintDevice& device, QPainter& p) const
    {
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 10, 12, 10), QPageLayout::Millimeter));
        return p.begin(&device);
    }
    static int line(QPagedPaintDevice& device, const QFont& font)
    {
        return QFontMetrics(font, &device).height() * 13 / 10;
    }
};

// The width of each column on a page: each as wide as its heading and its
// longest text (summary rows in bold, the account's number and name
// indented by its level), so that nothing is cut where the page has room. A
// page with room to spare gives it to the columns that show texts, in
// proportion to their widths; a column without any text keeps its
// heading's width. A page too narrow takes the room from the name and
// items first, the wider of them first, down to their headings (their
// texts are then cut short), and only then from every column alike.
std::array<int, ColumnCount> columnWidths(const Report& report, const std::vector<std::string>& titles,
                                          const std::vector<std::array<QString, ColumnCount>>& shown, int pageWidth,
                                          int pad, const QFontMetrics& body, const QFontMetrics& bold,
                                          const std::function<int(const Row&)>& indentOf)
{
    std::array<int, ColumnCount> heading{};
    std::array<int, ColumnCount> width{};
    std::array<bool, ColumnCount> holdsText{};
    for (std::size_t c = 0; c < width.size(); ++c) {
        heading[c] = bold.horizontalAdvance(q(titles[c])) + 2 * pad + 1;
        width[c] = heading[c];
    }
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const Row& r = report.rows[i];
        const QFontMetrics& metrics = r.summary ? bold : body;
        for (std::size_t c = 0; c < width.size(); ++c) {
            const QString& text = shown[i][c];
            if (text.isEmpty())
                continue;
            holdsText[c] = true;
            const int indent = field(static_cast<Column>(c)).accountLine ? indentOf(r) : 0;
            width[c] = std::max(width[c], metrics.horizontalAdvance(text) + indent + 2 * pad + 1);
        }
    }
    int total = 0;
    for (const int w : width)
        total += w;
    if (total <= pageWidth) {
        int takers = 0;
        for (std::size_t c = 0; c < width.size(); ++c)
            takers += holdsText[c] ? width[c] : 0;
        if (takers == 0)
            return width;
        const int spare = pageWidth - total;
        int given = 0;
        for (std::size_t c = 0; c < width.size(); ++c)
            if (holdsText[c]) {
                const int more = static_cast<int>(static_cast<long long>(spare) * width[c] / takers);
                width[c] += more;
                given += more;
            }
        width[Name] += spare - given;
        return width;
    }
    // Too wide: the name and items give way first, the wider of them first
    // (as if cut at one width), down to their headings.
    int lacking = total - pageWidth;
    const auto cutAt = [&](int most) {
        int less = 0;
        for (const std::size_t c : {std::size_t{Name}, std::size_t{Items}})
            less += width[c] - std::max(heading[c], std::min(width[c], most));
        return less;
    };
    int low = 0;
    int high = std::max(width[Name], width[Items]);
    while (low < high) {  // the widest cut that frees the room lacking
        const int mid = (low + high + 1) / 2;
        if (cutAt(mid) >= lacking)
            low = mid;
        else
            high = mid - 1;
    }
    lacking -= cutAt(low);
    for (const std::size_t c : {std::size_t{Name}, std::size_t{Items}})
        width[c] = std::max(heading[c], std::min(width[c], low));
    if (lacking > 0) {
        const int wide = pageWidth + lacking;
        for (int& w : width)
            w = static_cast<int>(static_cast<long long>(w) * pageWidth / wide);
    }
    return width;
}

}  // namespace

bool paintReport(const Report& report, const Translate& tr, std::string_view printedAt, QPagedPaintDevice& device)
{
    QPainter p;
    const Pages sheets;
    if (!sheets.begin(device, p))
        return false;
    const QRect page = p.viewport();
    const QFont& body = sheets.body;
    const QFont& bold = sheets.bold;
    const QFont& title = sheets.title;
    p.setFont(body);
    const int line = Pages::line(device, body);
    const int titleLine = Pages::line(device, title);
    const auto lines = titleLines(report, tr, printedAt);

    // The texts of every cell as the rows show them.
    const int rowCount = static_cast<int>(report.rows.size());
    std::vector<std::array<QString, ColumnCount>> shown(report.rows.size());
    std::vector<std::array<bool, ColumnCount>> red(report.rows.size());
    for (std::size_t i = 0; i < report.rows.size(); ++i)
        for (int c = 0; c < ColumnCount; ++c) {
            const Field& f = field(static_cast<Column>(c));
            const Cell value = f.cell(report.rows[i], tr);
            shown[i][static_cast<std::size_t>(c)] = q(shownText(f, report.rows[i], value));
            red[i][static_cast<std::size_t>(c)] = value.red;
        }
    const int pad = line / 4;
    const int indentStep = line;
    const auto indentOf = [&](const Row& r) { return std::min(r.level, 6) * indentStep / 2; };
    const auto titles = columnTitles(tr);
    const std::array<int, ColumnCount> width =
        columnWidths(report, titles, shown, page.width(), pad, QFontMetrics(body, &device), QFontMetrics(bold, &device),
                     indentOf);
    std::array<int, ColumnCount + 1> left{};
    left[0] = page.left();
    for (std::size_t c = 0; c < width.size(); ++c)
        left[c + 1] = left[c] + width[c];
    left[ColumnCount] = page.right();
    const auto cell = [&](int column, int y) {
        return QRect(left[static_cast<std::size_t>(column)] + pad, y,
                     left[static_cast<std::size_t>(column) + 1] - left[static_cast<std::size_t>(column)] - 2 * pad,
                     line);
    };

    // Every page: a short title and the headings at the top, the page number
    // at the foot; the first page adds the whole title block.
    const int firstTop = page.top() + titleLine + line * static_cast<int>(lines.size() - 1) + line / 2;
    const int otherTop = page.top() + line * 2;
    const int bottom = page.bottom() - line * 2;
    const int firstRows = std::max(1, (bottom - firstTop - line) / line);
    const int otherRows = std::max(1, (bottom - otherTop - line) / line);
    const int pages = rowCount <= firstRows ? 1 : 1 + (rowCount - firstRows + otherRows - 1) / otherRows;

    int row = 0;
    for (int pageNo = 1; pageNo <= pages; ++pageNo) {
        if (pageNo > 1)
            device.newPage();
        int y = page.top();
        p.setPen(Qt::black);
        if (pageNo == 1) {
            p.setFont(title);
            p.drawText(QRect(page.left(), y, page.width(), titleLine), Qt::AlignLeft | Qt::AlignVCenter, q(lines[0]));
            y += titleLine;
            p.setFont(body);
            for (std::size_t i = 1; i < lines.size(); ++i, y += line)
                p.drawText(QRect(page.left(), y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter, q(lines[i]));
            y += line / 2;
        } else {
            p.setFont(bold);
            p.drawText(QRect(page.left(), y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                       q(lines[0] + " - " + lines[2]));
            y += line * 2;
        }
        // The headings on a grey band.
        p.fillRect(QRect(page.left(), y, page.width(), line), QColor(0xDD, 0xE4, 0xEE));
        p.setFont(bold);
        for (int c = 0; c < ColumnCount; ++c)
            p.drawText(cell(c, y), (c >= Actual ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       q(titles[static_cast<std::size_t>(c)]));
        y += line;
        p.drawLine(page.left(), y, page.right(), y);

        const int capacity = pageNo == 1 ? firstRows : otherRows;
        for (int k = 0; k < capacity && row < rowCount; ++k, ++row, y += line) {
            const Row& r = report.rows[static_cast<std::size_t>(row)];
            p.setFont(r.summary ? bold : body);
            // Every column from the actual on stands to the right, the narrow
            // mark and state under the figures too.
            const auto text = [&](int c, const QString& value, bool isRed, int indent) {
                p.setPen(isRed ? QColor(0xC0, 0, 0) : QColor(Qt::black));
                QRect box = cell(c, y);
                box.setLeft(box.left() + indent);
                p.drawText(box, (c >= Actual ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                           QFontMetrics(p.font(), &device).elidedText(value, Qt::ElideRight, box.width()));
            };
            const auto at = static_cast<std::size_t>(row);
            for (int c = 0; c < ColumnCount; ++c)
                text(c, shown[at][static_cast<std::size_t>(c)], red[at][static_cast<std::size_t>(c)],
                     field(static_cast<Column>(c)).accountLine ? indentOf(r) : 0);
        }
        p.setPen(Qt::black);
        p.setFont(body);
        p.drawText(QRect(page.left(), page.bottom() - line, page.width(), line), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(pageNo) + QStringLiteral(" / ") + QString::number(pages));
    }
    return p.end();
}

bool writePdf(const Report& report, const Translate& tr, std::string_view printedAt, const QString& file)
{
    QPdfWriter writer(file);
    if (!writer.setPageSize(QPageSize(QPageSize::A4)))
        return false;
    writer.setResolution(300);
    writer.setTitle(QString::fromStdString(titleLines(report, tr, printedAt).front()));
    writer.setCreator(QStringLiteral("budget-host"));
    return paintReport(report, tr, printedAt, writer);
}

bool paintTable(const Table& table, QPagedPaintDevice& device)
{
    QPainter p;
    const Pages sheets;
    if (!sheets.begin(device, p))
        return false;
    const QRect page = p.viewport();
    const QFont& body = sheets.body;
    const QFont& bold = sheets.bold;
    const QFont& title = sheets.title;
    const int line = Pages::line(device, body);
    const int titleLine = Pages::line(device, title);
    const int pad = line / 4;

    // The amount columns in groups of at most kPerPage, as even as can be.
    constexpr int kPerPage = 10;
    const int amounts = std::max(0, static_cast<int>(table.columns.size()) - 1);
    const int groups = std::max(1, (amounts + kPerPage - 1) / kPerPage);
    const int perGroup = std::max(1, (amounts + groups - 1) / groups);
    // The label column takes a share of two amount columns' one.
    const int labelWidth = page.width() * 2 / (2 * perGroup + 3);
    const int amountWidth = (page.width() - labelWidth) / perGroup;
    const int headHeight = line * 4;  // a heading wraps to up to four lines

    for (int group = 0; group < groups; ++group) {
        if (group > 0)
            device.newPage();
        int y = page.top();
        p.setPen(Qt::black);
        if (!table.titleLines.empty()) {
            p.setFont(title);
            p.drawText(QRect(page.left(), y, page.width(), titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                       q(table.titleLines.front()));
            y += titleLine;
            p.setFont(body);
            for (std::size_t i = 1; i < table.titleLines.size(); ++i, y += line)
                p.drawText(QRect(page.left(), y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                           q(table.titleLines[i]));
            y += line / 2;
        }
        const int first = 1 + group * perGroup;
        const int last = std::min(amounts, first + perGroup - 1);
        const auto box = [&](int column, int top, int height) {
            const int x = column == 0 ? page.left() : page.left() + labelWidth + (column - first) * amountWidth;
            return QRect(x + pad, top, (column == 0 ? labelWidth : amountWidth) - 2 * pad, height);
        };
        // The headings on a grey band, wrapped at words.
        p.fillRect(QRect(page.left(), y, labelWidth + (last - first + 1) * amountWidth, headHeight),
                   QColor(0xDD, 0xE4, 0xEE));
        p.setFont(bold);
        for (int c : [&] {
                 std::vector<int> shown{0};
                 for (int k = first; k <= last; ++k)
                     shown.push_back(k);
                 return shown;
             }()) {
            if (static_cast<std::size_t>(c) < table.columns.size())
                p.drawText(box(c, y, headHeight),
                           (c ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap,
                           q(table.columns[static_cast<std::size_t>(c)]));
        }
        y += headHeight;
        const int right = page.left() + labelWidth + (last - first + 1) * amountWidth;
        p.drawLine(page.left(), y, right, y);
        for (const Table::Row& r : table.rows) {
            if (r.total) {
                p.drawLine(page.left(), y, right, y);
                y += pad;
            }
            p.setFont(r.total ? bold : body);
            p.drawText(box(0, y, line), Qt::AlignLeft | Qt::AlignVCenter, q(r.label));
            for (int c = first; c <= last; ++c) {
                const auto& amount = static_cast<std::size_t>(c - 1) < r.amounts.size()
                                         ? r.amounts[static_cast<std::size_t>(c - 1)]
                                         : std::optional<store::Cents>();
                if (amount)
                    p.drawText(box(c, y, line), Qt::AlignRight | Qt::AlignVCenter,
                               QFontMetrics(p.font(), &device)
                                   .elidedText(q(groupedAmount(*amount)), Qt::ElideLeft, box(c, y, line).width()));
            }
            y += line;
        }
        p.setFont(body);
        p.drawText(QRect(page.left(), page.bottom() - line, page.width(), line), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(group + 1) + QStringLiteral(" / ") + QString::number(groups));
    }
    return p.end();
}

bool writeTablePdf(const Table& table, const QString& file)
{
    QPdfWriter writer(file);
    if (!writer.setPageSize(QPageSize(QPageSize::A4)))
        return false;
    writer.setResolution(300);
    if (!table.titleLines.empty())
        writer.setTitle(q(table.titleLines.front()));
    writer.setCreator(QStringLiteral("budget-host"));
    return paintTable(table, writer);
}

}  // namespace report
