#pragma once

// The account budget editor window: the budget of one ledger account, per
// period and currency, for the account as a whole or per combination of
// accounting items.
//
// The editor keeps the names of its design: the window's public members
// (AccountID, AccountKey, FVDetail, DeleteRow), its controls, and its state
// variables, which are private. Each name is explained where it is declared.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "budget/ColumnMap.h"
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

class FrmBudget final : public forms::Window, public EntryEditor {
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
    std::int32_t currencyId() const { return CyID; }
    double currencyRate() const { return CyRate; }
    bool budgetChanged() const { return BudgetChanged; }
    bool budgetEditable() const { return BudgetEditable; }
    bool firstActivate() const { return FirstActivate; }
    const automation::Variant& account() const { return Account; }

    // ---- what the item entry dialog uses ----
    std::int32_t entryAccountId() const override { return AccountID; }
    // The item grid's active row, 0 while it has no rows.
    int itemRow() const override;
    foundation::ObjectList* itemCombinations() const override { return FVDetail.get(); }
    forms::Grid& itemGrid() const override { return *vaSp2; }

    // Lays the budget grid out for CyID, BudgetEditable and FontLanguage.
    void InitGrid();

    // The names of the toolbar's bands.
    static constexpr std::string_view RowBand = "RowEdit";
    static constexpr std::string_view PopRow = "PopRow";
    static constexpr std::string_view ViewBand = "View";

    // The budget-against-actual chart: the toolbar's tool ChartTool or the
    // key ChartKey (F11) asks the host's chart service (service::kBudgetChart)
    // to show the account, currency and item row on screen; while its window
    // is open it follows every switch of currency or row. A host without the
    // service gets a note in the status line and the editor works on.
    static constexpr std::string_view ChartTool = "chart";
    static constexpr int ChartKey = 122;

    // The totals line under the budget grid: each column's year sum, year
    // end of a balance, or highest or lowest single-entry limit set, as
    // totalKindOf says; refilled on every change of the grid's cells. Its
    // label names both kinds of figure it shows, sums and year ends.
    static constexpr const char* TotalsLabel = "合计/年末";
    void showTotalsLine();
    void fillTotals(int col);

    // Spreading a year's amount: the tool SpreadTool or the key SpreadKey
    // (F7) opens the spread dialog (FrmSpread) for the budget shown; its
    // answer writes the shares into the limit's periods as one undo step
    // that counts as an edit, the local twins at the rate, and lowers a
    // lowest limit left above its highest as typing it would.
    static constexpr std::string_view SpreadTool = "spread";
    static constexpr int SpreadKey = 118;
    void ShowSpread();
    // Spreads cents over periods first .. last of the highest column (and of
    // the lowest one, when not 0) by basis (FrmSpread.h; shares are a named
    // profile's percentages); false, with a message, when the basis gives no
    // proportion or a debit, credit or single-entry limit would turn negative.
    // A balance limit is the balance carried into period first plus the
    // shares up to its period, any other limit its period's share
    // (contract/Spread.h). A spread that leaves periods at 0.00 (no limit)
    // names them and asks first; false when the person says no.
    bool spreadAmount(int highest, int lowest, long long cents, int basis, const std::vector<double>* shares,
                      int first, int last);
    // The balance carried into a period (cents, original currency) from this
    // year's actual figures in the grid, as the ledger reckons it.
    long long carriedBalanceCents(int period) const;
    // Copying another budget's limits: the tool CopyTool or the key CopyKey
    // (F6) opens the copy dialog (FrmCopy); its answer writes every limit of
    // the source scaled by the percentage and rounded as the compile rounds,
    // the local twins at the rate, as one undo step that counts as an edit.
    static constexpr std::string_view CopyTool = "copyfrom";
    static constexpr int CopyKey = 117;
    void ShowCopy();
    // kind: CopyFromRow (row: another row of the item grid, of the year
    // shown), CopyFromYear (year: four digits), CopyFromAccount (account: its
    // number, kept in the currency shown or in every currency; year: four
    // digits); false, with a message, for a source that cannot be read so or
    // holds no budget ("There is no budget of … for … to copy", as
    // copy-budgets refuses it), and when the person stops a copy that would
    // set every limit to 0. A copy that does not go on changes nothing: the
    // grid, its undo steps and the changed mark stay as they were.
    bool copyFrom(int kind, int row, const std::string& year, const std::string& account,
                  std::string_view percentage);
    struct NamedProfile {
        std::string name;
        std::vector<double> shares;  // percentages, period by period
    };
    // The named profiles of the ledger, from the budget information service.
    std::vector<NamedProfile> readProfiles();

    // Budget files, the tools of the band FileBand, through the host's file
    // service (FilesClass; a host without it gets a note in the status line):
    // ImportTool reads a budget file as `import-budgets` does. Unsaved edits
    // are settled first (Save, Discard, Cancel); the file chosen is checked
    // as a dry run, whose summary (budgets and periods, new, changed and
    // removed, each budget under the details) the person confirms before
    // the file is saved; the window then shows the budgets as saved. A
    // refused file saves nothing and is named with its line and reason.
    // ExportTool writes the grid as shown (the columns shown, every period
    // and the totals line) to XLSX or CSV, PrintTool to PDF. Each answers
    // whether it read or wrote a file.
    static constexpr std::string_view FileBand = "File";
    static constexpr std::string_view ImportTool = "importfile";
    static constexpr std::string_view ExportTool = "exportfile";
    static constexpr std::string_view PrintTool = "printfile";
    bool ImportBudgetFile();
    bool ExportGrid(bool pdf);
    // The grid as shown, as the file service's WriteTable takes it.
    std::shared_ptr<foundation::KeyDict> gridTable() const;

    // Budget control: the tool ControlTool (in the band ControlBand) opens
    // the dialog of what an overrun of the account's budget for the year
    // does and its warning share, which a user who may change the budget
    // sets there.
    static constexpr std::string_view ControlBand = "Control";
    static constexpr std::string_view ControlTool = "control";
    void showControlDialog();
    // The state of the account's budget for the year ("draft", "submitted",
    // "approved"), as read at the first activation: a submitted or approved
    // budget is shown read-only, with a note naming the state, who and when.
    const std::string& budgetState() const { return m_budgetState; }
    bool budgetLocked() const;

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
    // The host's chart service, made at the first ShowChart.
    automation::Variant ChartSvc;
    // The host's file service, made at the first use of a file tool.
    automation::Variant FilesSvc;
    bool filesService();
    // Tells why a budget file was refused (nothing of it was saved).
    void refusedFile(const automation::Error& e);
    static std::string importSummaryText(const foundation::KeyDict& summary);

    // Shows the chart of the account, currency and item row shown.
    void ShowChart();
    // Whether budget cells take input now: an editable grid, a user who may
    // change budgets, and in item mode an item row whose figures they are.
    bool budgetCellsOpen() const;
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
    std::shared_ptr<foundation::KeyDict> BalanceKey() const;
    // The items of the combination of item row row, as a key record holds
    // them: a new dictionary of item class id (text) -> item id.
    std::shared_ptr<foundation::KeyDict> itemsOfRow(int row) const;
    void FollowChart();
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
    bool settleEditsBeforeLeaving();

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
    void checkPair(int col, int row);
    double cellNumber(int col, int row) const;
    // Writes a figure into the budget grid; one the grid refuses (outside the
    // range of a figure) is reported in the status line, naming period and
    // column, and the cell keeps its value.
    bool putFigure(int col, int row, double value);
    void reportOutOfRange(int col, int row, double value, int others = 0);
    // An edit that counts marks the budget as changed and enables the save.
    void markChanged();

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
    void compile(bool fromLastYearActual, std::string_view percentage);
    // A figure a step (the compile, a copy) is to write into a limit's
    // original column: cents, or nothing for a product outside the range of
    // a figure, which is reported as refusedAs and not written.
    struct PlannedFigure {
        int col = 0;
        int row = 0;
        std::optional<long long> cents;
        double refusedAs = 0;
    };
    // Before a step that would write 0 into every limit it writes while one
    // of them holds another figure: asks question (No the default) and
    // answers whether the person goes on; true without asking otherwise.
    bool confirmClearing(const std::vector<PlannedFigure>& figures, const std::string& question);
    // Writes the figures planned as one undo step, each with its local twin
    // at the rate, lowers every lowest limit left above its highest and
    // marks the budget changed; a figure the grid refuses keeps the cell's
    // own, and the first refused is reported with the count of the others.
    void writePlanned(const std::vector<PlannedFigure>& figures);
    // The names of the items of item row row as the item grid shows them.
    std::string itemNamesOfRow(int row) const;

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
    // The state of the account's budget for the year, who moved it there and
    // when (UTC), what an overrun does and the warning share (0: none), as
    // the budget information service answered; "draft" where it cannot.
    std::string m_budgetState = "draft";
    std::string m_stateBy;
    std::string m_stateAt;
    std::string m_onExceed = "stop";
    int m_warnAt = 0;
    // Asks the budget information service for them; a submitted or approved
    // budget takes the row tools away.
    void readBudgetControl();
    // The note of a submitted or approved budget: its state, who and when.
    std::string lockedNote() const;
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
    void EndCellEdit();
};

// The total a column of the kind shows for its periods' figures (an empty
// cell counts as 0); nothing without periods.
std::optional<double> totalOfColumn(TotalKind kind, const std::vector<std::optional<double>>& periods);

// cents as the grid shows an amount: "120,000.00".
std::string formatAmount(long long cents);

// The editor window while one is open (the process-wide editor instance);
// nothing otherwise.
std::shared_ptr<FrmBudget> frmBudget();
void setFrmBudget(std::shared_ptr<FrmBudget> editor);

}  // namespace budget
