/*
 * Keeps one table of report fields and turns a row into the text of each of them. Each entry pairs
 * a CSV key with an optional visible column, a Chinese heading, a cell kind and a function that
 * makes a Cell from a Row. fields() hands the table out in CSV order, and field() finds a visible
 * column's entry through an index built once. A caller first gets the Cell from field.cell(row,
 * tr), then passes it with the same row to shownText for the window and PDF or to fileWord for the
 * CSV. Amounts come out grouped for a reader and plain for the file.
 */
#include "report/ReportColumns.h"

#include <utility>

#include "store/Amount.h"

namespace report {

namespace {

Cell words(std::string text, bool red = false)
{
    Cell c;
    c.words = std::move(text);
    c.red = red;
    return c;
}

Cell amount(std::optional<store::Cents> value, bool red)
{
    Cell c;
    c.amount = value;
    c.red = red;
    return c;
}

// "是" (yes) for a broken limit, "预警" (warning) past the warning share,
// else nothing.
Cell brokenCell(const Row& r, const Translate& tr)
{
    // A broken limit is tested first, so a row below its lowest and past the warning share shows
    // "是", red, with rank 2; only an unbroken row past the warning share gets "预警" and rank 1.
    Cell c = words(r.broken() ? tr("是") : r.pastWarning ? tr("预警") : std::string(), r.broken());
    c.rank = r.broken() ? 2 : r.pastWarning ? 1 : 0;
    return c;
}

// The limit broken, by its field name.
std::string brokenWord(const Row& r)
{
    // When both flags hold, the highest limit is the one named.
    return r.aboveHighest ? "highest" : (r.belowLowest ? "lowest" : "");
}

// The state of a budget the year holds, or of one that is not a draft;
// nothing for an item row.
Cell stateCell(const Row& r, const Translate& tr)
{
    // Draft is also a Row's default state when the year has no budget control for the account, so
    // a draft without a stored budget shows nothing, while a draft that holds a budget falls
    // through to "草稿".
    if (r.itemRow || (!r.hasBudget && r.state == store::BudgetState::Draft))
        return {};
    switch (r.state) {
    case store::BudgetState::Submitted:
        return words(tr("已提交"));
    case store::BudgetState::Approved:
        return words(tr("已审批"));
    case store::BudgetState::Draft:
        break;
    }
    // Reached for Draft and for any value outside the listed states.
    return words(tr("草稿"));
}

// Every state but an item row's, a draft too.
std::string stateFileWord(const Row& r)
{
    // Unlike stateCell, the file gets the store's word for the state even where the row holds no
    // stored budget.
    return r.itemRow ? std::string() : std::string(store::stateWord(r.state));
}

const char* kindWord(const Row& r)
{
    return r.itemRow ? "items" : (r.summary ? "summary" : "detail");
}

using K = CellKind;
using Tr = const Translate&;

// The share of the highest limit used, red where a limit is broken.
Cell shareCell(const Row& r, Tr)
{
    Cell c;
    // share() is empty without a highest limit, so the cell then shows nothing.
    c.share = r.share();
    c.red = r.broken();
    return c;
}

// In the CSV's order.
const std::array<Field, kFieldCount> kFields = {{
    {.key = "account",
     .column = Number,
     .heading = "科目代码",
     .kind = K::Text,
     .cell = [](const Row& r, Tr) { return words(r.number); },
     .accountLine = true},
    {.key = "name",
     .column = Name,
     .heading = "科目名称",
     .kind = K::Text,
     .cell = [](const Row& r, Tr) { return words(r.name); },
     .accountLine = true},
    {.key = "level",
     .column = ColumnCount,
     .heading = nullptr,
     .kind = K::Count,
     .cell = [](const Row& r, Tr) { return words(std::to_string(r.level)); }},
    {.key = "kind",
     .column = ColumnCount,
     .heading = nullptr,
     .kind = K::Text,
     .cell = [](const Row& r, Tr) { return words(kindWord(r)); }},
    {.key = "items",
     .column = Items,
     .heading = "核算项目",
     .kind = K::Text,
     .cell = [](const Row& r, Tr) { return words(r.itemsText()); }},
    {.key = "actual",
     .column = Actual,
     .heading = "实际",
     .kind = K::Amount,
     .cell = [](const Row& r, Tr) { return amount(r.actual, r.broken()); }},
    {.key = "unbudgeted_actual",
     .column = Unbudgeted,
     .heading = "无预算实际",
     .kind = K::Amount,
     .cell = [](const Row& r, Tr) { return amount(r.unbudgeted, false); },
     .noneAtZero = true},
    {.key = "last_year",
     .column = LastYear,
     .heading = "上年同期",
     .kind = K::Amount,
     .cell = [](const Row& r, Tr) { return amount(r.lastYear, false); }},
    {.key = "highest",
     .column = Highest,
     .heading = "最高限额",
     .kind = K::Amount,
     .cell = [](const Row& r, Tr) { return amount(r.highest, r.aboveHighest); },
     .noneAtZero = true},
    {.key = "lowest",
     .column = Lowest,
     .heading = "最低限额",
     .kind = K::Amount,
     .cell = [](const Row& r, Tr) { return amount(r.lowest, r.belowLowest); },
     .noneAtZero = true},
    {.key = "remains",
     .column = Remains,
     .heading = "剩余额度",
     .kind = K::Amount,
     .cell = [](const Row& r, Tr) { return amount(r.remains(), r.broken()); }},
    {.key = "share", .column = Share, .heading = "使用率%", .kind = K::Share, .cell = shareCell},
    {.key = "broken", .column = Broken, .heading = "超限", .kind = K::Text, .cell = brokenCell, .word = brokenWord},
    {.key = "state", .column = State, .heading = "状态", .kind = K::Text, .cell = stateCell, .word = stateFileWord},
    // The warning share where the figure is past it.
    {.key = "warn_at",
     .column = ColumnCount,
     .heading = nullptr,
     .kind = K::Count,
     .cell = [](const Row& r, Tr) { return words(r.pastWarning ? std::to_string(r.warnAt) : std::string()); }},
}};

}  // namespace

const std::array<Field, kFieldCount>& fields()
{
    return kFields;
}

const Field& field(Column column)
{
    // Built on the first call only; the CSV-only fields (column ColumnCount) are skipped, and each
    // column from Number to State appears exactly once in kFields, so no slot is left null.
    static const std::array<const Field*, ColumnCount> byColumn = [] {
        std::array<const Field*, ColumnCount> out{};
        for (const Field& f : kFields)
            if (f.column < ColumnCount)
                out[static_cast<std::size_t>(f.column)] = &f;
        return out;
    }();
    // column must be one of Number to State.
    return *byColumn[static_cast<std::size_t>(column)];
}

std::string shownText(const Field& f, const Row& row, const Cell& cell)
{
    switch (f.kind) {
    case CellKind::Amount:
        // With noneAtZero a 0 is blank: a highest of 0 shows nothing, while an actual of 0 is
        // still shown.
        return cell.amount && !(f.noneAtZero && *cell.amount == 0) ? groupedAmount(*cell.amount) : std::string();
    case CellKind::Share:
        return shareText(cell.share);
    case CellKind::Text:
    case CellKind::Count:
        break;
    }
    // An item row leaves the account's number and name blank, since its account's own line already
    // shows them.
    return f.accountLine && row.itemRow ? std::string() : cell.words;
}

std::string fileWord(const Field& f, const Row& row, const Cell& cell)
{
    switch (f.kind) {
    case CellKind::Amount:
        // The file keeps zero amounts even for noneAtZero fields, and has no grouping commas.
        return cell.amount ? store::formatCents(*cell.amount) : std::string();
    case CellKind::Share:
        return cell.share ? cell.share->text() : std::string();
    case CellKind::Text:
    case CellKind::Count:
        break;
    }
    // A word function replaces the shown words, so the broken cell's "是" is written as "highest"
    // or "lowest".
    return f.word ? f.word(row) : cell.words;
}

std::vector<std::string> columnTitles(const Translate& tr)
{
    std::vector<std::string> out;
    for (int c = 0; c < ColumnCount; ++c)
        out.push_back(tr(field(static_cast<Column>(c)).heading));
    return out;
}

}  // namespace report
