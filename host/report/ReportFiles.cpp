#include "report/ReportFiles.h"

#include <xlsxwriter.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "store/Csv.h"
#include "store/Ledger.h"

namespace report {

void writeCsv(const Report& report, std::ostream& out)
{
    const auto& all = fields();
    for (std::size_t f = 0; f < all.size(); ++f)
        out << (f ? "," : "") << all[f].key;
    out << '\n';
    // The words of the fields do not depend on a language.
    const Translate same = [](std::string_view chinese) { return std::string(chinese); };
    for (const Row& r : report.rows) {
        for (std::size_t f = 0; f < all.size(); ++f) {
            const Field& field = all[f];
            const std::string word = fileWord(field, r, field.cell(r, same));
            // The ledger's own words go through the formula guard; amounts,
            // shares and counts are written as numbers.
            out << (f ? "," : "") << (field.kind == CellKind::Text ? store::csvTextField(word) : word);
        }
        out << '\n';
    }
}

namespace {

// The formats of the sheet, made once for each look a cell can have.
class Formats final {
public:
    explicit Formats(lxw_workbook* book) : m_book(book) {}

    enum class Kind { Text, Amount, Share };
    lxw_format* get(Kind kind, bool bold, bool red, int indent)
    {
        auto& f = m_made[{kind, bold, red, indent}];
        if (f)
            return f;
        f = workbook_add_format(m_book);
        if (kind == Kind::Amount)
            format_set_num_format(f, "#,##0.00;-#,##0.00");
        if (kind == Kind::Share)
            format_set_num_format(f, "0.00%");
        if (bold)
            format_set_bold(f);
        if (red)
            format_set_font_color(f, LXW_COLOR_RED);
        if (indent > 0)
            format_set_indent(f, static_cast<uint8_t>(indent));
        return f;
    }

    // The title block's lines.
    lxw_format* title()
    {
        if (!m_title) {
            m_title = workbook_add_format(m_book);
            format_set_bold(m_title);
            format_set_font_size(m_title, 14);
        }
        return m_title;
    }
    // The header row's cells, their texts wrapped within the column or not.
    lxw_format* head(bool wrapped)
    {
        lxw_format*& f = wrapped ? m_wrappedHead : m_head;
        if (!f) {
            f = workbook_add_format(m_book);
            format_set_bold(f);
            format_set_bottom(f, LXW_BORDER_THIN);
            format_set_bg_color(f, 0xDDE4EE);
            if (wrapped)
                format_set_text_wrap(f);
        }
        return f;
    }

private:
    lxw_workbook* m_book;
    std::map<std::tuple<Kind, bool, bool, int>, lxw_format*> m_made;
    lxw_format* m_title = nullptr;
    lxw_format* m_head = nullptr;
    lxw_format* m_wrappedHead = nullptr;
};

// The workbook library prints its own account of a failure on the standard
// error; the person reads ours (a FileError) instead. The error stream is
// shut for the moment the library writes the file.
class QuietErrors final {
public:
    QuietErrors()
    {
        std::fflush(stderr);
        m_kept = ::dup(STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_kept >= 0 && nowhere >= 0)
            ::dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            ::close(nowhere);
    }
    ~QuietErrors()
    {
        std::fflush(stderr);
        if (m_kept >= 0) {
            ::dup2(m_kept, STDERR_FILENO);
            ::close(m_kept);
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int m_kept = -1;
};

// Why a workbook was not written, in our words rather than the library's.
std::string workbookFailure(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "there was not memory enough";
    case LXW_ERROR_CREATING_XLSX_FILE:
        return "the file cannot be made there";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return "the workbook's scratch files cannot be made";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return "the disk refused the data";
    default:
        return "the workbook could not be put together";
    }
}

lxw_workbook* newWorkbook(const std::string& file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go out in order: memory stays flat
    lxw_workbook* book = nullptr;
    {
        const QuietErrors quiet;
        book = workbook_new_opt(file.c_str(), &options);
    }
    if (!book)
        throw FileError("cannot write " + file + ": " + workbookFailure(LXW_ERROR_CREATING_TMPFILE));
    return book;
}

void closeWorkbook(lxw_workbook* book, const std::string& file)
{
    lxw_error closed = LXW_NO_ERROR;
    {
        const QuietErrors quiet;
        closed = workbook_close(book);
    }
    if (closed != LXW_NO_ERROR)
        throw FileError("cannot write " + file + ": " + workbookFailure(closed));
}

}  // namespace

void writeXlsx(const Report& report, const Translate& tr, const std::string& file, std::string_view printedAt)
{
    lxw_workbook* book = newWorkbook(file);
    const std::string sheetName = tr("预算执行情况表");
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.c_str());
    Formats formats(book);
    using K = Formats::Kind;

    lxw_format* titleFormat = formats.title();
    lxw_format* headFormat = formats.head(false);

    // The title block, one line per row; the header row below it.
    const auto lines = titleLines(report, tr, printedAt);
    for (std::size_t i = 0; i < lines.size(); ++i)
        worksheet_write_string(sheet, static_cast<lxw_row_t>(i), 0, lines[i].c_str(), i == 0 ? titleFormat : nullptr);
    const auto titles = columnTitles(tr);
    for (std::size_t c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, kXlsxHeaderRow, static_cast<lxw_col_t>(c), titles[c].c_str(), headFormat);
    worksheet_freeze_panes(sheet, kXlsxHeaderRow + 1, 0);
    worksheet_outline_settings(sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
    const double widths[ColumnCount] = {16, 24, 30, 16, 18, 16, 16, 16, 16, 10, 8, 10};
    for (int c = 0; c < ColumnCount; ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    worksheet_set_landscape(sheet);
    worksheet_repeat_rows(sheet, kXlsxHeaderRow, kXlsxHeaderRow);

    lxw_row_t at = kXlsxHeaderRow + 1;
    for (const Row& r : report.rows) {
        lxw_row_col_options level{};
        level.level = static_cast<uint8_t>(std::min(r.level, 7));
        worksheet_set_row_opt(sheet, at, LXW_DEF_ROW_HEIGHT, nullptr, &level);
        const bool bold = r.summary;
        const int indent = std::min(r.level, 15);
        for (int c = 0; c < ColumnCount; ++c) {
            const Field& f = field(static_cast<Column>(c));
            const Cell cell = f.cell(r, tr);
            const auto col = static_cast<lxw_col_t>(c);
            switch (f.kind) {
            case CellKind::Amount:
                if (cell.amount)
                    worksheet_write_number(sheet, at, col, store::centsToDouble(*cell.amount),
                                           formats.get(K::Amount, bold, cell.red, 0));
                break;
            case CellKind::Share:
                if (cell.share)
                    worksheet_write_number(sheet, at, col, cell.share->fraction(),
                                           formats.get(K::Share, bold, cell.red, 0));
                break;
            case CellKind::Text:
            case CellKind::Count:
                // The account's number and name on every row, indented by
                // its level; the mark of a broken limit or warning bold.
                if (f.accountLine || !cell.words.empty()) {
                    lxw_format* look = formats.get(K::Text, bold || c == Broken, cell.red, f.accountLine ? indent : 0);
                    worksheet_write_string(sheet, at, col, cell.words.c_str(), look);
                }
                break;
            }
        }
        ++at;
    }
    closeWorkbook(book, file);
}

void writeTableCsv(const Table& table, std::ostream& out)
{
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        out << (c ? "," : "") << store::csvTextField(table.columns[c]);
    out << '\n';
    for (const Table::Row& r : table.rows) {
        out << store::csvTextField(r.label);
        for (const auto& amount : r.amounts) {
            out << ',';
            if (amount)
                out << store::formatCents(*amount);
        }
        out << '\n';
    }
}

void writeTableXlsx(const Table& table, const std::string& file)
{
    lxw_workbook* book = newWorkbook(file);
    // A sheet's name holds none of []:*?/\; one the workbook still refuses
    // (longer than 31 characters) gives way to the default name.
    std::string sheetName;
    for (const char c : table.sheet)
        if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos)
            sheetName += c;
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.empty() ? nullptr : sheetName.c_str());
    if (!sheet)
        sheet = workbook_add_worksheet(book, nullptr);
    Formats formats(book);
    using K = Formats::Kind;
    lxw_format* titleFormat = formats.title();
    lxw_format* headFormat = formats.head(true);
    lxw_format* totalText = workbook_add_format(book);
    format_set_bold(totalText);
    format_set_top(totalText, LXW_BORDER_THIN);
    lxw_format* totalAmount = workbook_add_format(book);
    format_set_bold(totalAmount);
    format_set_top(totalAmount, LXW_BORDER_THIN);
    format_set_num_format(totalAmount, "#,##0.00;-#,##0.00");

    lxw_row_t at = 0;
    for (std::size_t i = 0; i < table.titleLines.size(); ++i, ++at)
        worksheet_write_string(sheet, at, 0, table.titleLines[i].c_str(), i == 0 ? titleFormat : nullptr);
    if (!table.titleLines.empty())
        ++at;  // a blank row under the title block
    const lxw_row_t header = at;
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        worksheet_write_string(sheet, header, static_cast<lxw_col_t>(c), table.columns[c].c_str(), headFormat);
    worksheet_freeze_panes(sheet, header + 1, 1);
    worksheet_set_column(sheet, 0, 0, 10, nullptr);
    if (table.columns.size() > 1)
        worksheet_set_column(sheet, 1, static_cast<lxw_col_t>(table.columns.size() - 1), 18, nullptr);
    worksheet_set_landscape(sheet);
    worksheet_repeat_rows(sheet, header, header);
    ++at;
    for (const Table::Row& r : table.rows) {
        worksheet_write_string(sheet, at, 0, r.label.c_str(), r.total ? totalText : formats.get(K::Text, false, false, 0));
        for (std::size_t c = 0; c < r.amounts.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c + 1);
            if (r.amounts[c])
                worksheet_write_number(sheet, at, col, store::centsToDouble(*r.amounts[c]),
                                       r.total ? totalAmount : formats.get(K::Amount, false, false, 0));
            else if (r.total)
                worksheet_write_blank(sheet, at, col, totalAmount);
        }
        ++at;
    }
    closeWorkbook(book, file);
}

void writeReplacing(const std::string& path, const std::function<void(const std::string& temporary)>& write)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    if (path.empty() || !target.has_filename())
        throw FileError("no file is named");
    std::error_code ec;
    if (fs::is_directory(target, ec))
        throw FileError("cannot write " + path + ": it is a folder");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The folder is looked at first, so that the reason is the person's to
    // act on rather than whatever a writer of the form would say.
    if (!fs::exists(folder, ec))
        throw FileError("cannot write " + path + ": there is no folder " + folder.string());
    if (!fs::is_directory(folder, ec))
        throw FileError("cannot write " + path + ": " + folder.string() + " is not a folder");
    // A hidden name beside the target, in the same file system, so that the
    // rename replaces the target at once.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw FileError("cannot write " + path + ": " + std::strerror(errno));
    // The new file gets the permissions a file created there would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    try {
        write(temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw FileError("cannot write " + path + ": " + std::strerror(errno));
    } catch (const FileError& e) {
        ::unlink(temporary.c_str());
        // A writer names the file it was handed: the person knows the target.
        std::string words = e.what();
        for (auto at = words.find(temporary); at != std::string::npos; at = words.find(temporary, at + path.size()))
            words.replace(at, temporary.size(), path);
        throw FileError(words);
    } catch (const std::exception& e) {
        ::unlink(temporary.c_str());
        throw FileError("cannot write " + path + ": " + e.what());
    }
}

void writeOutsideLedger(const store::Ledger& ledger, const std::string& path,
                        const std::function<void(const std::string& temporary)>& write)
{
    if (ledger.holdsFile(path))
        throw FileError(path + " is the ledger's own file; name another file");
    writeReplacing(path, write);
}

}  // namespace report
