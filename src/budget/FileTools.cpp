// Budget files from the editor's window: a budget file read in as
// `import-budgets` reads it, after a dry run shows what it would change; the
// grid as shown written to CSV or XLSX, or printed to PDF. The host's file
// service (service::kBudgetFiles) does the reading and writing.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/FileTools.h"
#include "budget/ToolText.h"

#include "forms/Grid.h"
#include "forms/Toolbar.h"
#include "budget/WaitCursor.h"
#include "contract/LedgerRules.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "forms/Toolkit.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "lang/LangText.h"
#include "routines/Steps.h"
#include "session/HostObjects.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

using automation::Variant;

namespace {

// Reads an integer field of a service answer; a missing field reads as 0, the same as a zero
// count.
std::int32_t intOf(const foundation::KeyDict& d, std::string_view name)
{
    return d.getOr(name, std::int32_t{0}).toInt32();
}

// A label in the session language and its value: "币别：人民币", "Curr.: RMB".
std::string labelled(const char* chinese, const std::string& value)
{
    // Only an ASCII colon gets a space after it, so the full-width colon of the Chinese label
    // stays as it is, while a translated label ending in ":" gets its space.
    std::string label = GetLangText(chinese);
    if (!label.empty() && label.back() == ':')
        label += ' ';
    return label + value;
}

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension of a file name ("xlsx"), lower case; empty for none.
std::string extensionOf(const std::string& path)
{
    // A dot before the last slash belongs to a directory, and a trailing dot gives no extension:
    // "a.b/plan" and "plan." both answer empty, while "out/Plan.XLSX" answers "xlsx".
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return {};
    return lower(path.substr(dot + 1));
}

// How many periods are new, change and go: "新增：2  修改：10".
std::string countsText(const foundation::KeyDict& d)
{
    std::string out;
    // Zero counts are left out and the remaining parts are joined by two spaces, so a summary with
    // nothing removed ends at the changed count; if all three are zero the result is empty.
    for (const auto& [name, text] : {std::pair<std::string_view, const char*>{field::kNew, "新增："},
                                     {field::kChanged, "修改："},
                                     {field::kRemoved, "删除："}})
        if (const int n = intOf(d, name))
            out += (out.empty() ? "" : "  ") + GetLangText(text) + std::to_string(n);
    return out;
}

// What a dry run or an import answered, one line per budget: account,
// currency, items, year, the periods and how many of them are new, change
// or go.
std::string budgetLines(const foundation::KeyDict& summary)
{
    std::string out;
    // The list is used only when kList holds an object that is an ObjectList; otherwise the answer
    // is empty and the question shows no details.
    const auto list = std::dynamic_pointer_cast<foundation::ObjectList>(
        summary.getOr(field::kList, Variant::nothing()).isObject()
            ? summary.getOr(field::kList, Variant::nothing()).toObject()
            : nullptr);
    if (!list)
        return out;
    for (const Variant& v : *list) {
        const auto b = std::dynamic_pointer_cast<foundation::KeyDict>(v.toObject());
        // An entry that is not a dictionary is skipped and gets no line.
        if (!b)
            continue;
        // Missing fields read as empty text. The line is built as account, currency and year, then
        // the item pairs when they are not empty, then the periods and the counts.
        std::string line = b->getOr(field::kAccount, Variant("")).toString() + "  " +
                           b->getOr(field::kCurrency, Variant("")).toString() + "  " +
                           b->getOr(field::kYear, Variant("")).toString();
        if (const std::string items = b->getOr(field::kItemPairs, Variant("")).toString(); !items.empty())
            line += "  " + items;
        line += "  " + GetLangText("期间") + " " + b->getOr(field::kPeriodList, Variant("")).toString() + "  " +
                countsText(*b);
        // Budgets are separated by newlines, with none after the last.
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

// The tools' texts: the design's, looked up in the session language.
constexpr ToolText FileToolTexts[] = {
    {FileTools::ImportTool, "导入预算…", "从预算文件导入，先显示将要保存的内容"},
    {FileTools::ExportTool, "导出…", "将预算表导出为 Excel 或 CSV 文件"},
    {FileTools::PrintTool, "打印…", "将预算表及合计打印为 PDF 文件"},
};
// Kept in Chinese as the design text; translateTools looks it up in the session language.
constexpr const char* FileBandCaption = "文件";

}  // namespace

void FileTools::addTools(forms::Toolbar& bar)
{
    // Tools are first defined on the bar and then placed in the band in FileToolTexts order.
    // enableTools and translateTools address them by that position, so index 0 must stay the
    // import tool.
    for (const ToolText& t : FileToolTexts)
        bar.addTool(std::string(t.name), t.caption, t.toolTip);
    forms::Band& files = bar.addBand(std::string(FileBand), FileBandCaption, forms::BandKind::Normal);
    for (const ToolText& t : FileToolTexts)
        files.addTool(t.name);
}

void FileTools::translateTools(forms::Toolbar& bar)
{
    forms::Band* files = bar.band(FileBand);
    step([files] { files->setCaption(GetLangText(FileBandCaption)); });
    for (int i = 0; i < static_cast<int>(std::size(FileToolTexts)); ++i) {
        const ToolText& t = FileToolTexts[static_cast<std::size_t>(i)];
        // Captions and tool tips are matched to FileToolTexts by index i, which is the order
        // addTools placed them in the band.
        step([files, i, &t] { files->tool(i).setCaption(GetLangText(t.caption)); });
        step([files, i, &t] { files->tool(i).setToolTip(GetLangText(t.toolTip)); });
    }
}

void FileTools::enableTools(forms::Toolbar& bar, bool mayChange)
{
    // Only the import tool follows the right to change budgets; export and print are left as they
    // are. Without the band nothing changes.
    if (forms::Band* files = bar.band(FileBand))
        files->tool(0).setEnabled(mayChange);
}

bool FileTools::toolClicked(std::string_view name)
{
    // The answer says only whether the name was one of these three tools, not whether the file
    // work succeeded.
    if (name == ImportTool)
        ImportBudgetFile();
    else if (name == ExportTool)
        ExportGrid(false);
    else if (name == PrintTool)
        ExportGrid(true);
    else
        return false;
    return true;
}

bool FileTools::filesService()
{
    // The service object is made once and kept in m_service until release; an empty or nothing
    // variant means it has not been made yet.
    if (!m_service.isEmpty() && !m_service.isNothing())
        return true;
    try {
        // A failed creation leaves m_service empty, so the next click tries again and shows the
        // note again.
        m_service = Variant(automation::createObject(service::kBudgetFiles));
        return true;
    } catch (const automation::Error&) {
        // A host without the service: the editor works on without files.
        m_editor.showStatus(GetLangText("本系统不能导入或导出预算文件"));
        return false;
    }
}

std::string FileTools::importSummaryText(const foundation::KeyDict& summary)
{
    // For 3 budgets and 24 periods with 2 new and 10 changed, the first line is "预算个数：3" and the
    // second is "期间个数：24  新增：2  修改：10".
    return GetLangText("预算个数：") + std::to_string(intOf(summary, field::kBudgets)) + "\n" +
           GetLangText("期间个数：") + std::to_string(intOf(summary, field::kPeriods)) + "  " + countsText(summary);
}

bool FileTools::ImportBudgetFile()
{
    // The cell being typed into is ended first, so its value counts in budgetChanged.
    m_editor.EndCellEdit();
    // What is shown is read again after an import: unsaved edits are
    // settled first, as before a switch of budget, and the window then shows
    // the budget as stored (saved, or without the edits dropped).
    const bool hadEdits = m_editor.budgetChanged();
    if (!m_editor.settleEditsBeforeLeaving())
        return false;
    if (hadEdits)
        m_editor.readFiguresAgain();
    // The service is sought only after the edits are settled, so a host without the service still
    // gets its edits handled.
    if (!filesService())
        return false;
    forms::FileRequest request;
    request.mode = forms::FileMode::Open;
    request.title = GetLangText("导入预算");
    request.filters = {"CSV (*.csv)", GetLangText("所有文件 (*)")};
    const forms::FileChoice choice = forms::toolkit().chooseFile(request);
    if (choice.cancelled())
        return false;
    // The same props string goes to the dry run and to the import.
    const std::string props = GetPropsString();
    std::shared_ptr<foundation::KeyDict> check;
    try {
        const WaitCursor wait;
        check = std::dynamic_pointer_cast<foundation::KeyDict>(
            automation::call(m_service, service::budget_files::kCheckBudgetFile, props, choice.path).toObject());
    } catch (const automation::Error& e) {
        refusedFile(e);
        return false;
    }
    // An answer that is not a dictionary does not go through refusedFile; it is thrown on as a
    // type mismatch.
    if (!check)
        throw automation::Error(automation::err::TypeMismatch, "Type mismatch: the file service answered no summary");
    // Zero periods to change means the file matches the ledger; nothing is imported and the method
    // answers false.
    if (intOf(*check, field::kPeriods) == 0) {
        ShowMessage(GetLangText("文件中的预算与账簿中的相同，没有需要导入的数据。") + "\n" + choice.path);
        return false;
    }
    const std::string question = GetLangText("导入这个文件将保存以下预算：") + "\n" + choice.path + "\n\n" +
                                 importSummaryText(*check) + "\n\n" + GetLangText("是否导入并保存？");
    // AskChoice answers the index of the button chosen. Only 0, the Import button, goes on; any
    // other answer stops without saving.
    if (AskChoice(question, budgetLines(*check), {GetLangText("导入"), GetLangText("取消")}, 0, 1) != 0)
        return false;
    std::shared_ptr<foundation::KeyDict> saved;
    try {
        const WaitCursor wait;
        // The same file is read again for the real import. An error here goes through refusedFile
        // just as a refused dry run does.
        saved = std::dynamic_pointer_cast<foundation::KeyDict>(
            automation::call(m_service, service::budget_files::kImportBudgetFile, props, choice.path).toObject());
    } catch (const automation::Error& e) {
        refusedFile(e);
        return false;
    }
    // The window shows the budgets as saved: the item rows (an import may
    // add combinations) and the figures of the row shown.
    m_editor.readBudgetsAgain();
    if (saved)
        m_editor.showStatus(GetLangText("已导入预算个数：") + std::to_string(intOf(*saved, field::kBudgets)) + "  " +
                          GetLangText("期间个数：") + std::to_string(intOf(*saved, field::kPeriods)));
    return true;
}

void FileTools::refusedFile(const automation::Error& e)
{
    // These ledger errors carry the importer's own description, shown under a fixed sentence.
    // Access denied has its own sentence, and any other number goes to the general error report.
    switch (e.number()) {
    case ledger::kErrImportFailed:
    case ledger::kErrInvalidData:
    case ledger::kErrBadRecord:
    case ledger::kErrNotFound:
    case ledger::kErrBudgetChanged:
        // The importer's words name the file, the line and the reason.
        ShowMessage(GetLangText("文件未导入，没有保存任何预算。") + "\n\n" + e.description());
        return;
    case ledger::kErrAccessDenied:
        ShowMessage(GetLangText("您没有导入预算的权限，没有保存任何预算。") + "\n\n" + e.description());
        return;
    default:
        ReportError(e, ErrorSentence(e.number()));
    }
}

std::shared_ptr<foundation::KeyDict> FileTools::gridTable() const
{
    const forms::Grid& g = m_editor.budgetGrid();
    auto title = std::make_shared<foundation::ObjectList>();
    title->add(Variant(m_editor.windowTitle()));
    if (const auto currency = m_editor.currencyShown())
        title->add(Variant(labelled("币别：", *currency)));
    if (const std::string rate = m_editor.rateShown(); !rate.empty())
        title->add(Variant(rate));
    if (const auto items = m_editor.itemsShown())
        title->add(Variant(labelled("核算项目：", *items)));
    // The year comes from the system profile's current year, not from the grid, and is the last
    // title line.
    step([&] {
        title->add(Variant(
            labelled("年度：", automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toString())));
    });

    auto columns = std::make_shared<foundation::ObjectList>();
    columns->add(Variant(GetLangText("会计期间")));
    std::vector<int> shown;
    // Column 0 holds the period headers, so data columns start at 1. Hidden columns are left out,
    // and the numbers of the columns kept are stored in shown, so body rows and totals use the
    // same columns in the same order.
    for (int c = 1; c <= g.maxCols(); ++c)
        if (!g.columnHidden(c)) {
            shown.push_back(c);
            columns->add(Variant(g.text(c, 0)));
        }
    auto rows = std::make_shared<foundation::ObjectList>();
    for (int r = 1; r <= g.maxRows(); ++r) {
        auto cells = std::make_shared<foundation::ObjectList>();
        const std::string label = g.text(0, r);
        // A row without a header text is labelled by its number, for example "3" for row 3.
        cells->add(Variant(label.empty() ? std::to_string(r) : label));
        for (int c : shown) {
            const auto v = g.number(c, r);
            // An empty cell is written as an empty string rather than 0, so a blank stays blank in
            // the file.
            cells->add(v ? Variant(*v) : Variant(""));
        }
        rows->add(Variant(cells));
    }
    auto table = std::make_shared<foundation::KeyDict>();
    table->set(field::kSheet, Variant(GetLangText("科目预算")));
    table->set(field::kTitle, Variant(title));
    table->set(field::kColumns, Variant(columns));
    table->set(field::kTableRows, Variant(rows));
    // The totals line is added only when the grid shows one, and its first cell is the grid's
    // totals label.
    if (g.hasTotals()) {
        auto totals = std::make_shared<foundation::ObjectList>();
        totals->add(Variant(g.totalsLabel()));
        for (int c : shown) {
            const auto v = g.total(c);
            totals->add(v ? Variant(*v) : Variant(""));
        }
        table->set(field::kTotals, Variant(totals));
    }
    return table;
}

bool FileTools::ExportGrid(bool pdf)
{
    m_editor.EndCellEdit();
    // An empty grid writes nothing and shows no message. The check comes before filesService, so
    // no service is made for an empty grid.
    if (m_editor.budgetGrid().maxRows() == 0 || !filesService())
        return false;
    std::string number;
    step([&] { number = automation::get(m_editor.account(), service::gl_data::kNumber).toString(); });
    std::string year;
    step([&] { year = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toString(); });
    // A name made of the account's number and the year; a number's "/" or
    // other characters a file name cannot hold become "_".
    std::string base = number.empty() ? std::string("budget") : number;
    // An account number "1001/01" with the year "2025" suggests "1001_01-2025.xlsx"; with no
    // number the base is "budget".
    for (char& c : base)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    base += "-" + year;
    forms::FileRequest request;
    request.mode = forms::FileMode::Save;
    request.title = GetLangText(pdf ? "打印到 PDF 文件" : "导出预算");
    // Filter order matters: for export, index 0 is XLSX and 1 is CSV, which the extension choice
    // below relies on.
    request.filters = pdf ? std::vector<std::string>{"PDF (*.pdf)"}
                          : std::vector<std::string>{"Excel (*.xlsx)", "CSV (*.csv)"};
    request.suggested = base + (pdf ? ".pdf" : ".xlsx");
    const forms::FileChoice choice = forms::toolkit().chooseFile(request);
    if (choice.cancelled())
        return false;
    std::string path = choice.path;
    std::string format = extensionOf(path);
    if (pdf) {
        // A PDF name always ends in a pdf extension: "plan" becomes "plan.pdf", while "plan.PDF"
        // is kept.
        if (format != "pdf") {
            path += ".pdf";
            format = "pdf";
        }
    } else if (format != "csv" && format != "xlsx") {
        // A name without the kind's extension gets the one of the kind chosen.
        format = choice.filter == 1 ? "csv" : "xlsx";
        path += "." + format;
    }
    try {
        const WaitCursor wait;
        // The table is built only now, after the path is settled, so it holds the grid as the cell
        // edit ended above left it.
        automation::call(m_service, service::budget_files::kWriteTable, GetPropsString(), path, format,
                         Variant(gridTable()));
    } catch (const automation::Error& e) {
        // A file that could not be written is reported both in the status line and in a message
        // naming the path; other errors go to the general report.
        if (e.number() == ledger::kErrFileNotWritten) {
            m_editor.showStatus(e.description());
            ShowMessage(GetLangText("文件无法写入：") + path + "\n\n" + e.description());
            return false;
        }
        ReportError(e, ErrorSentence(e.number()));
        return false;
    }
    m_editor.showStatus(GetLangText(pdf ? "已打印到：" : "已导出到：") + path);
    return true;
}

}  // namespace budget
