#pragma once

// The account budget editor window: the budget of one ledger account, per
// period and currency, for the account as a whole or per combination of
// accounting items.
//
// The editor keeps the names of its design: the window's public members
// (AccountID, AccountKey, FVDetail, DeleteRow), its controls, and its state
// variables, which are private. Each name is explained where it is declared.
//
// Its tools are collaborators of their own, each reaching the editor through
// an interface it declares and the editor implements (as the item entry
// dialog does through EntryEditor): the spread and copy tools
// (PlanningTools, PlanningEditor), the budget files (FileTools, FileEditor),
// budget control (BudgetControlTool, ControlEditor) and the chart
// (ChartLink, ChartEditor). Each owns its tools' names, keys and texts; the
// editor holds them and passes its toolbar's clicks and keys on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "budget/BudgetControlTool.h"
#include "budget/ChartLink.h"
#include "budget/ColumnMap.h"
#include "budget/FileTools.h"
#include "budget/PlanningTools.h"
#include "entry/FrmEntry.h"
#include "forms/Buttons.h"
#include "forms/DropDownList.h"
#include "forms/Grid.h"
#include "forms/Label.h"
#include "forms/Toolbar.h"
#include "forms/Window.h"

namespace foundation {
class KeyDict;
class ObjectList;
}  // namespace foundation

namespace budget {

class FrmBudget final : public forms::Window,
                        public EntryEditor,
                        public PlanningEditor,
                        public FileEditor,
                        public ControlEditor,
                        public ChartEditor {
public:
    // Design values of the window and its controls, in twips.
    static constexpr int DesignWidth = 9825;
    static constexpr int DesignHeight = 5550;
    // The design's places of the currency list and of what stands beside it
    // (fitCurrencyList moves them right when the list grows).
    static constexpr int DesignListWidth = 1935;
    static constexpr int DesignItemsLeft = 2910;
    static constexpr int DesignItemButtonsLeft = 2790;
    static constexpr int DesignItemGridLeft = 4440;

    FrmBudget();
    ~FrmBudget() override;

    // ---- the design's public members ----
    // The id of the account being edited, set at the first activation.
    std::int32_t AccountID = 0;
    // The key the host passed to LoadBudget, set before the window shows.
    automation::Variant AccountKey;
    // The item combinations of the account, one per row of the item grid in
    // row order (each a list of entries: item class, item id, number, name);
    // read with the figures, changed by the item rows and the item entry
    // dialog, released when the window unloads.
    std::shared_ptr<foundation::ObjectList> FVDetail;

    // Deletes row Row of grid vaSp (nothing for a row of 0 or less): the rows
    // below move up one place.
    void DeleteRow(forms::Grid& vaSp, std::int32_t Row);

    // ---- controls, by their design names ----
    // "币别：" (Currency:), the caption of the currency list.
    std::shared_ptr<forms::Label> lb;
    // The currency list: the comprehensive local-currency view, the local
    // currency and each foreign currency of the account.
    std::shared_ptr<forms::DropDownList> Combcy;
    // "核算项目" (Accounting items): ticked, the budget is kept per
    // combination of items, one item row at a time.
    std::shared_ptr<forms::CheckBox> chkItem;
    // New item row, delete item row (shown in item mode).
    std::shared_ptr<forms::CommandButton> BtnItemAdd;
    std::shared_ptr<forms::CommandButton> BtnItemDel;
    // The exchange rate of the currency shown.
    std::shared_ptr<forms::Label> LbRate;
    // The account's number and name.
    std::shared_ptr<forms::Label> lbAcct;
    // The item grid: one row per item combination, a name column per item
    // class, and hidden columns with the class ids and item ids.
    std::shared_ptr<forms::Grid> vaSp2;
    // The budget grid: one row per period, the actual figures and the budget
    // limits of each measure in columns, original and local currency.
    std::shared_ptr<forms::Grid> vaSp1;
    // "自动编制预算": the automatic compile from last year's figures.
    std::shared_ptr<forms::CommandButton> cmdAb;
    std::shared_ptr<forms::CommandButton> BtnSave;
    std::shared_ptr<forms::CommandButton> btnExit;
    // The status line under the grids: the figure under the cursor, what an
    // entry or a save was refused for, notes on the right to change.
    std::shared_ptr<forms::Label> LBMsg;
    // The toolbar and its menus: the record tools, the row tools (also the
    // item grid's pop-up menu) and the chart.
    std::shared_ptr<forms::Toolbar> Bar;

    // ---- the editor's state, read ----
    std::int32_t currencyId() const override { return CyID; }
    double currencyRate() const override { return CyRate; }
    bool budgetChanged() const override { return BudgetChanged; }
    bool budgetEditable() const { return BudgetEditable; }
    bool firstActivate() const { return FirstActivate; }
    const automation::Variant& account() const override { return Account; }

    // ---- what the item entry dialog uses ----
    std::int32_t entryAccountId() const override { return AccountID; }
    // The item grid's active row, 0 while it has no rows.
    int itemRow() const override;
    foundation::ObjectList* itemCombinations() const override { return FVDetail.get(); }
    forms::Grid& itemGrid() const override { return *vaSp2; }

    // Lays the budget grid out for CyID, BudgetEditable and FontLanguage.
    void InitGrid();

    // The names of the toolbar's bands: the row tools, the item grid's
    // pop-up menu, and the view band, which holds the chart
    // (ChartLink::ChartTool) and the spread and copy tools (PlanningTools).
    static constexpr std::string_view RowBand = "RowEdit";
    static constexpr std::string_view PopRow = "PopRow";
    static constexpr std::string_view ViewBand = "View";

    // The totals line under the budget grid: each column's year sum, year
    // end of a balance, or highest or lowest single-entry limit set, as
    // totalKindOf says; refilled on every change of the grid's cells. Its
    // label names both kinds of figure it shows, sums and year ends.
    static constexpr const char* TotalsLabel = "合计/年末";
    void showTotalsLine();
    void fillTotals(int col);

    // ---- the tools ----
    // The file tools' import and export (FileTools).
    bool ImportBudgetFile() { return m_files.ImportBudgetFile(); }
    bool ExportGrid(bool pdf) { return m_files.ExportGrid(pdf); }
    // The state of the account's budget for the year ("draft", "submitted",
    // "approved"), as read at the first activation: a submitted or approved
    // budget is shown read-only, with a note naming the state, who and when
    // (BudgetControlTool).
    const std::string& budgetState() const { return m_control.budgetState(); }
    bool budgetLocked() const { return m_control.budgetLocked(); }

private:
    // Tests put the editor into states that only a host's answers reach.
    friend struct EditorProbe;

    // ---- state variables of the design ----
    // True from load until the first activation has finished.
    bool FirstActivate = false;
    // The host's account object of AccountKey.
    automation::Variant Account;
    // The currency shown: 0 the comprehensive local-currency view, 1 the
    // local currency, 2 and above a foreign currency.
    std::int32_t CyID = 0;
    // Original-currency amount × CyRate = local-currency amount, for CyID.
    double CyRate = 1.0;
    // The balance dictionary the budget service last answered.
    std::shared_ptr<foundation::KeyDict> BalanceDict;
    // The budget information service, made at the first load of figures.
    automation::Variant BudgetInfoSvc;
    // Budget cells were edited since the window opened or was last saved.
    bool BudgetChanged = false;
    // The budget grid takes input and the compile button is enabled.
    bool BudgetEditable = false;

    // ---- the tools, which work on the editor through its interfaces ----
    PlanningTools m_planning{*this};
    FileTools m_files{*this};
    BudgetControlTool m_control{*this};
    ChartLink m_chart{*this};

    // ---- what the tools use of the editor ----
    std::int32_t accountId() const override { return AccountID; }
    forms::Grid& budgetGrid() const override { return *vaSp1; }
    bool itemMode() const override;
    automation::Variant& budgetInfoService() override { return BudgetInfoSvc; }
    void showStatus(const std::string& text) override;
    bool mayChange() const override { return m_mayChange; }
    void lockRowTools() override;
    void readFiguresAgain() override;
    void readBudgetsAgain() override;
    std::string windowTitle() const override { return caption(); }
    std::optional<std::string> currencyShown() const override;
    std::string rateShown() const override;
    std::optional<std::string> itemsShown() const override;

    // Whether budget cells take input now: an editable grid, a user who may
    // change budgets, and in item mode an item row whose figures they are.
    bool budgetCellsOpen() const override;
    // Locks, colours and the compile button as budgetCellsOpen says.
    void applyEditable();

    void design();
    void gridChanged(const forms::Change& change);
    void formLoad();
    void formActivate();
    void formKeyDown(int& keyCode, int& shift);
    void formResize();
    void fitStatusLine();
    void fitRateLine();
    // Widens the currency list to its longest entry, moving what stands
    // beside it.
    void fitCurrencyList();
    void formUnload(bool& cancel);

    void InitTexts();
    // The place and size the session's user last left the editor at, and
    // keeping them when it closes.
    void restorePlace();
    // At a user's first opening (no place kept): the window grows to show
    // every period and, as far as the screen allows, every column, the
    // budget columns at least, centred on the screen.
    void fitFirstOpening();
    bool m_firstOpening = false;
    void keepPlace();
    std::string GetAccountTitle(std::int32_t accountId);

    // Currency and exchange rate.
    void ShowRate();
    void FillCurrency(forms::DropDownList& list, std::int32_t currencyId);
    void rateStep(std::int32_t currencyId);
    void combcyClick();

    // Loading figures.
    void LoadBudgetItems();
    void LoadBalance();
    // The key record of the figures shown: account, currency and the items of
    // the active item row; nothing for a new row without a combination.
    std::shared_ptr<foundation::KeyDict> BalanceKey() const override;
    // The items of the combination of item row row, as a key record holds
    // them: a new dictionary of item class id (text) -> item id.
    std::shared_ptr<foundation::KeyDict> itemsOfRow(int row) const override;
    void FillGrid(bool zeros);
    void LoadItemClasses();
    // Writes the item names and ids of combination into row k of the item grid.
    void fillItemRow(int k, const foundation::ObjectList& combination);

    // Accounting-item mode: the check box, the item grid, the row tools.
    void chkItemClick();
    void vaSp2Click(int col, int row);
    void vaSp2KeyDown(int& keyCode, int& shift);
    void vaSp2DblClick(int col, int row);
    void vaSp2RightClick(int kind, int col, int row);
    void vaSp2LeaveCell(int col, int row, int newCol, int newRow, bool& cancel);
    void ActivateItemCell(int row, int column);
    void barToolClick(const forms::Tool& tool);
    void btnItemAddClick();
    void btnItemDelClick();
    // The row tools: a new row at the end, or the deletion of the selected row.
    void newRow();
    void deleteItemRow();
    // Before the figures shown are left (for another item row, another
    // currency, the account as a whole, or a closed window): asks whether
    // to save unsaved edits, offering Save, Discard and Cancel. True when
    // the editor may go on: nothing was unsaved, the edits were saved (in
    // itemMode for the active row's combination), or the user dropped them.
    // False on Cancel (or Esc) and when the save failed: the figures shown,
    // their edits and where they belong stay as they are.
    bool settleEditsBeforeLeaving(bool itemMode);
    bool settleEditsBeforeLeaving() override;

    // Cell editing of the budget grid.
    void vaSp1Change(int col, int row);
    void vaSp1EditMode(int col, int row, int mode, bool changeMade);
    void vaSp1LeaveCell(int col, int row, int newCol, int newRow, bool& cancel);
    void vaSp1EntryRefused(int col, int row, const std::string& text);
    void vaSp1PasteRefused(int kind, int col, int row, const std::string& text);
    void vaSp1UndoRedo(bool redo, bool activeCellRestored);
    // The reactions to leaving a cell: the status line, the local twin and
    // the pair of limits.
    void cellLeft(int col, int row);
    void checkPair(int col, int row) override;
    double cellNumber(int col, int row) const override;
    // Writes a figure into the budget grid; one the grid refuses (outside the
    // range of a figure) is reported in the status line, naming period and
    // column, and the cell keeps its value.
    bool putFigure(int col, int row, double value) override;
    void reportOutOfRange(int col, int row, double value, int others = 0);
    // An edit that counts marks the budget as changed and enables the save.
    void markChanged() override;

    // Saving: the save and exit buttons, and the save itself, which reports
    // its own failures, leaves BudgetChanged set after one and answers
    // whether it saved.
    bool SaveBudget();
    // The save of the combination of the active item row (itemMode) or of
    // the account as a whole.
    bool saveBudget(bool itemMode);
    void btnSaveClick();
    void btnExitClick();
    // What in the figures shown the ledger refuses to save, one sentence each
    // in the session language, naming the period, the measure and the rule
    // with the figures as the grid shows them; empty when nothing is wrong.
    std::vector<std::string> saveProblems() const;
    // Reports a save the security or update service refused: what is wrong
    // first, the service's number and words under the details.
    void reportRefusedSave(const automation::Error& e);

    // The automatic compile. One that would set every limit it fills to 0
    // asks first, as a copy does (confirmClearing).
    void cmdAbClick();
    // What the compile takes this year's limits from (the dialog's choice).
    enum class CompileSource { LastYearActual, LastYearBudget };
    void compile(CompileSource from, std::string_view percentage);
    // Before a step that would write 0 into every limit it writes while one
    // of them holds another figure: asks question (No the default) and
    // answers whether the person goes on; true without asking otherwise.
    bool confirmClearing(const std::vector<PlannedFigure>& figures, const std::string& question) override;
    // Writes the figures planned as one undo step, each with its local twin
    // at the rate, lowers every lowest limit left above its highest and
    // marks the budget changed; a figure the grid refuses keeps the cell's
    // own, and the first refused is reported with the count of the others.
    void writePlanned(const std::vector<PlannedFigure>& figures) override;

    // The revision of the budget shown, as read with its figures, and the
    // currency and items it belongs to: a save of the same budget sends it,
    // so that the host refuses to replace what another user saved since.
    std::optional<std::int32_t> m_loadedRevision;
    std::string m_revisionKey;
    // The currency and items of a key record, as one text.
    static std::string revisionKeyOf(const foundation::KeyDict& key);
    // After the host refused a save because the budget read from (readFrom:
    // account, currency and items) changed: says who saved it when, with
    // that user's figures that differ from the edits under the details, and
    // offers to read the budget again (dropping the edits), to save the
    // edits over that save (recorded as an overwrite), or to cancel. True
    // when the edits were saved.
    bool budgetChangedElsewhere(const automation::Error& refusal, const std::shared_ptr<foundation::KeyDict>& readFrom,
                                bool itemMode);
    // The figures of a balance dictionary that differ from the grid's budget
    // cells, one line each, naming the period, the column and who saved them.
    std::string differencesFrom(const foundation::KeyDict& theirs, const std::string& who) const;
    // The next save replaces the revision another user saved on purpose.
    bool m_overwriteNext = false;

    // The items the figures shown were read (or last saved) for, and a copy
    // of their combination; nothing outside item mode and for a new row. A
    // combination changed on its row since moves the figures when they are
    // saved, and comes back when the edits are discarded.
    std::shared_ptr<foundation::KeyDict> m_loadedItems;
    std::shared_ptr<foundation::ObjectList> m_loadedCombination;
    int m_loadedRow = 0;
    void keepLoadedCombination(const std::shared_ptr<foundation::KeyDict>& items);
    // The active row holds another combination than the figures shown were
    // read for.
    bool combinationMoved() const;
    // Puts the combination the figures were read for back on the active row.
    void restoreCombination();

    // Set while the exit button closes the window, which has asked already.
    bool m_exiting = false;
    // The grid's height as the window's size gives it; a long status message
    // may take some of it.
    int m_gridHeight = 0;
    // The active cell was edited and has not been left since: its leave
    // reactions are still to run.
    bool m_leavePending = false;
    // The status line holds the report of a refused entry, which the
    // leaving of that cell keeps.
    bool m_keepMessage = false;
    // Set while the check box is put back by code after a failed save.
    bool m_restoringItemMode = false;
    // The session's user holds the right to maintain budgets, as the
    // security service answered at the first activation.
    bool m_mayChange = true;
    // What the status line says when it has nothing else to say.
    std::string m_statusNote;
    // Asks the security service, without a message, whether the user may
    // change budgets; a service that cannot answer leaves that to the save.
    void checkRightToChange();
    // Puts what the status line says when it has nothing else to say: that
    // the user may not change budgets, or that an account with items keeps
    // its budgets per item combination while item mode is off.
    void showStatusNote();

    // Ends the edit of the active budget cell with every reaction that
    // leaving it has (an empty cell becomes 0, the changed state, the local
    // twin, the pair check). Whatever acts on the figures as a whole (save,
    // exit, close, a currency switch, the compile) calls it first, so that a
    // figure still being typed counts.
    void EndCellEdit() override;
};

// The total a column of the kind shows for its periods' figures (an empty
// cell counts as 0); nothing without periods.
std::optional<double> totalOfColumn(TotalKind kind, const std::vector<std::optional<double>>& periods);

// The editor window while one is open (the process-wide editor instance);
// nothing otherwise.
std::shared_ptr<FrmBudget> frmBudget();
void setFrmBudget(std::shared_ptr<FrmBudget> editor);

}  // namespace budget
