#pragma once

// Budget files from the editor, the tools of the band FileBand, through the
// host's file service (service::kBudgetFiles; a host without it gets a note
// in the status line): ImportTool reads a budget file as `import-budgets`
// does. Unsaved edits are settled first (Save, Discard, Cancel); the file
// chosen is checked as a dry run, whose summary (budgets and periods, new,
// changed and removed, each budget under the details) the person confirms
// before the file is saved; the window then shows the budgets as saved. A
// refused file saves nothing and is named with its line and reason.
// ExportTool writes the grid as shown (the columns shown, every period and
// the totals line) to XLSX or CSV, PrintTool to PDF. The tools reach the
// editor through FileEditor, which the editor implements.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace automation {
class Error;
}

namespace foundation {
class KeyDict;
}

namespace forms {
class Grid;
class Toolbar;
}  // namespace forms

namespace budget {

// What the file tools use of the editor.
class FileEditor {
public:
    // Ends the edit of the active budget cell with every reaction leaving it has.
    virtual void EndCellEdit() = 0;
    // Budget cells were edited since the window opened or was last saved.
    virtual bool budgetChanged() const = 0;
    // Asks whether to save unsaved edits (Save, Discard, Cancel); true when
    // the editor may go on.
    virtual bool settleEditsBeforeLeaving() = 0;
    // Reads the figures shown again, as stored.
    virtual void readFiguresAgain() = 0;
    // Reads the item rows and the figures of the row shown again, as stored,
    // with nothing left unsaved.
    virtual void readBudgetsAgain() = 0;
    // The host's account object of the account shown.
    virtual const automation::Variant& account() const = 0;
    // What the window shows above the grid: its caption, the currency shown
    // (nothing for none), the exchange rate line, and in item mode the names
    // of the active row's items (nothing outside item mode or without rows).
    virtual std::string windowTitle() const = 0;
    virtual std::optional<std::string> currencyShown() const = 0;
    virtual std::string rateShown() const = 0;
    virtual std::optional<std::string> itemsShown() const = 0;
    // The budget grid.
    virtual forms::Grid& budgetGrid() const = 0;
    // Puts a sentence into the status line.
    virtual void showStatus(const std::string& text) = 0;

protected:
    ~FileEditor() = default;
};

class FileTools {
public:
    // The tools' band and the tools.
    static constexpr std::string_view FileBand = "File";
    static constexpr std::string_view ImportTool = "importfile";
    static constexpr std::string_view ExportTool = "exportfile";
    static constexpr std::string_view PrintTool = "printfile";

    explicit FileTools(FileEditor& editor) : m_editor(editor) {}

    // Adds the tools and their band to the toolbar; puts their texts in the
    // session language.
    static void addTools(forms::Toolbar& bar);
    static void translateTools(forms::Toolbar& bar);
    // A file saves budgets only for a user who may change them; the grid is
    // written out for anyone who sees it.
    static void enableTools(forms::Toolbar& bar, bool mayChange);
    // Runs the tool of that name; false for another tool's.
    bool toolClicked(std::string_view name);

    // Each answers whether it read or wrote a file.
    bool ImportBudgetFile();
    bool ExportGrid(bool pdf);
    // The grid as shown, as the file service's WriteTable takes it.
    std::shared_ptr<foundation::KeyDict> gridTable() const;

    // Lets go of the host's file service (the window unloads).
    void release() { m_service = automation::Variant(); }

private:
    bool filesService();
    // Tells why a budget file was refused (nothing of it was saved).
    void refusedFile(const automation::Error& e);
    static std::string importSummaryText(const foundation::KeyDict& summary);

    FileEditor& m_editor;
    // The host's file service, made at the first use of a tool.
    automation::Variant m_service;
};

}  // namespace budget
