#pragma once

// What each column of the report shows for a row, written once for every
// form of the report: the window and the PDF show a cell's text, the CSV
// writes its word, the workbook its number or its words, and each of them
// marks a broken limit red where the cell says so. How a form lays a cell
// out (a workbook's number formats, the PDF's widths, the window's sorting)
// stays with that form.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportFigures.h"

namespace report {

// The columns a reader sees, in order: account number, name, items, actual,
// unbudgeted actual, last year, highest, lowest, remains, share used (%),
// limit broken (or past the warning share), the state of the budget.
enum Column {
    Number,
    Name,
    Items,
    Actual,
    Unbudgeted,
    LastYear,
    Highest,
    Lowest,
    Remains,
    Share,
    Broken,
    State,
    ColumnCount
};

// How a field's cells hold their value: words (the ledger's own ones go
// through the CSV's formula guard), an amount, a share, a whole number.
enum class CellKind { Text, Amount, Share, Count };

// One field of one row.
struct Cell {
    // Text and Count: the words as a reader sees them ("是", "草稿", an
    // account's name; "" for none).
    std::string words;
    // Amount: the figure, 0 too, where the row has one.
    std::optional<store::Cents> amount;
    // Share: the share of the highest limit used, where the row has one.
    std::optional<Percentage> share;
    // The mark of a broken limit sorts by weight (2 broken, 1 past the
    // warning share, 0 neither) rather than by its words.
    std::optional<int> rank;
    // The figure breaks a limit, or the cell marks a limit broken.
    bool red = false;
};

// A field of the report: a column a reader sees, or one only the CSV holds.
struct Field {
    std::string_view key;  // the CSV's name of it
    Column column;         // ColumnCount: a field of the CSV alone
    const char* heading;   // the heading in Chinese (nullptr: the CSV's alone)
    CellKind kind;
    Cell (*cell)(const Row& row, const Translate& tr);
    // What other programs read in place of the words (the CSV); nullptr:
    // the words themselves.
    std::string (*word)(const Row& row) = nullptr;
    // An amount of 0 is none (no unbudgeted actual, no limit): a reader
    // sees nothing there.
    bool noneAtZero = false;
    // The account's own number and name: a tree shows them on the
    // account's line and not again on its item rows; a workbook row, which
    // stands alone, holds them on every row.
    bool accountLine = false;

    // Figures stand aligned to the right.
    bool figure() const { return kind == CellKind::Amount || kind == CellKind::Share; }
};

// Every field in the CSV's order; the columns stand among them in their own
// order.
inline constexpr int kFieldCount = ColumnCount + 3;
const std::array<Field, kFieldCount>& fields();
// The field a column shows.
const Field& field(Column column);

// A cell as the window and the PDF show it: "-1,234.50", "85.30%", "是", an
// account's number on its own line only; "" shows nothing.
std::string shownText(const Field& field, const Row& row, const Cell& cell);
// A cell as the CSV holds it, before the guard of its texts: "-1234.50",
// "85.30", "highest", "draft"; "" for none.
std::string fileWord(const Field& field, const Row& row, const Cell& cell);

// The column headings in column order, translated.
std::vector<std::string> columnTitles(const Translate& tr);

}  // namespace report
