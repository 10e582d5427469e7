#pragma once

// Planning a year at once from the editor: the spread tool (a year's amount
// spread over the periods of a limit by a proportion, FrmSpread) and the copy
// tool (another budget's limits scaled by a percentage, FrmCopy). The tools
// work on the editor through PlanningEditor, which the editor implements.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Variant.h"
#include "budget/FrmCopy.h"
#include "contract/Spread.h"

namespace foundation {
class KeyDict;
class ObjectList;
}  // namespace foundation

namespace forms {
class Band;
class Grid;
class Toolbar;
}  // namespace forms

namespace budget {

// A figure a step (the compile, a copy) is to write into a limit's original
// column: cents, or nothing for a product outside the range of a figure,
// which is reported as refusedAs and not written.
struct PlannedFigure {
    int col = 0;
    int row = 0;
    std::optional<long long> cents;
    double refusedAs = 0;
};

// What the spread and copy tools use of the editor.
class PlanningEditor {
public:
    // Ends the edit of the active budget cell with every reaction leaving it has.
    virtual void EndCellEdit() = 0;
    // Whether budget cells take input now.
    virtual bool budgetCellsOpen() const = 0;
    // The currency shown (0 the comprehensive view) and its rate.
    virtual std::int32_t currencyId() const = 0;
    virtual double currencyRate() const = 0;
    // The account shown: its id and the host's account object.
    virtual std::int32_t accountId() const = 0;
    virtual const automation::Variant& account() const = 0;
    // The budget grid, and in item mode the item grid, its active row (0
    // while it has no rows) and the combinations of its rows.
    virtual forms::Grid& budgetGrid() const = 0;
    virtual bool itemMode() const = 0;
    virtual forms::Grid& itemGrid() const = 0;
    virtual int itemRow() const = 0;
    virtual foundation::ObjectList* itemCombinations() const = 0;
    // The key record of the figures shown; nothing for a new row.
    virtual std::shared_ptr<foundation::KeyDict> BalanceKey() const = 0;
    // The items of item row row, as a key record holds them.
    virtual std::shared_ptr<foundation::KeyDict> itemsOfRow(int row) const = 0;
    // The budget information service; empty before the figures were read.
    virtual automation::Variant& budgetInfoService() = 0;
    // A cell of the budget grid as a number (an empty cell is 0).
    virtual double cellNumber(int col, int row) const = 0;
    // Writes a figure as the editor writes one (a refused one is reported).
    virtual bool putFigure(int col, int row, double value) = 0;
    // Keeps a lowest limit at or below its highest, as typing it would.
    virtual void checkPair(int col, int row) = 0;
    // Marks the budget changed and enables the save.
    virtual void markChanged() = 0;
    // Asks before a step that would write 0 into every limit it writes.
    virtual bool confirmClearing(const std::vector<PlannedFigure>& figures, const std::string& question) = 0;
    // Writes the figures planned as one undo step (the compile's way).
    virtual void writePlanned(const std::vector<PlannedFigure>& figures) = 0;
    // Puts a sentence into the status line.
    virtual void showStatus(const std::string& text) = 0;

protected:
    ~PlanningEditor() = default;
};

// A spread as the spread dialog asks for it.
struct SpreadOrder {
    // The highest limit's original column, and its lowest's (0: none), which
    // get the same limits.
    int highest = 0;
    int lowest = 0;
    long long cents = 0;  // the year's amount
    SpreadBasis basis = SpreadBasis::Equal;
    // The profile's percentages, period by period, for SpreadBasis::Profile.
    std::vector<double> shares;
    int first = 1;  // the periods spread over
    int last = 1;
};

// A copy as the copy dialog asks for it.
struct CopyOrder {
    CopySource source = CopySource::Year;
    int row = 0;           // CopySource::Row: another row of the item grid, of the year shown
    std::string year;      // CopySource::Year and Account: four digits
    std::string account;   // CopySource::Account: its number, kept in the currency shown or in every currency
    std::string percentage;
};

class PlanningTools {
public:
    // The tools of the editor's toolbar band ViewBand and their keys.
    static constexpr std::string_view SpreadTool = "spread";
    static constexpr int SpreadKey = 118;  // F7
    static constexpr std::string_view CopyTool = "copyfrom";
    static constexpr int CopyKey = 117;  // F6

    explicit PlanningTools(PlanningEditor& editor) : m_editor(editor) {}

    // Adds the tools to the toolbar, and to the band that shows them.
    static void addTools(forms::Toolbar& bar);
    static void addToBand(forms::Band& band);
    // Puts the tools' texts in the session language.
    static void translateTools(forms::Band& band);
    // Enables the tools where budget cells take input (open).
    static void enableTools(forms::Band& band, bool open);
    // Runs the tool of that name, or of that key (which it takes: keyCode
    // becomes 0); false for another tool's.
    bool toolClicked(std::string_view name);
    bool keyPressed(int& keyCode, int shift);

    // The spread tool: the spread dialog for the budget shown; its answer
    // writes the shares into the limit's periods as one undo step that
    // counts as an edit, the local twins at the rate, and lowers a lowest
    // limit left above its highest as typing it would.
    void ShowSpread();
    // Spreads the order's cents over its periods of the highest column (and
    // of the lowest one, when not 0) by its basis; false, with a message,
    // when the basis gives no proportion or a debit, credit or single-entry
    // limit would turn negative. A balance limit is the balance carried into
    // the first period plus the shares up to its period, any other limit its
    // period's share (contract/Spread.h). A spread that leaves periods at
    // 0.00 (no limit) names them and asks first; false when the person says
    // no.
    bool spreadAmount(const SpreadOrder& order);
    // The balance carried into a period (cents, original currency) from this
    // year's actual figures in the grid, as the ledger reckons it.
    long long carriedBalanceCents(int period) const;

    // The copy tool: the copy dialog; its answer writes every limit of the
    // source scaled by the percentage and rounded as the compile rounds, the
    // local twins at the rate, as one undo step that counts as an edit.
    void ShowCopy();
    // False, with a message, for a source that cannot be read so or holds
    // no budget ("There is no budget of … for … to copy", as copy-budgets
    // refuses it), and when the person stops a copy that would set every
    // limit to 0. A copy that does not go on changes nothing: the grid, its
    // undo steps and the changed mark stay as they were.
    bool copyFrom(const CopyOrder& order);

    struct NamedProfile {
        std::string name;
        std::vector<double> shares;  // percentages, period by period
    };
    // The named profiles of the ledger, from the budget information service.
    std::vector<NamedProfile> readProfiles();

private:
    // The names of the items of item row row as the item grid shows them.
    std::string itemNamesOfRow(int row) const;

    PlanningEditor& m_editor;
};

// cents as the grid shows an amount: "120,000.00".
std::string formatAmount(long long cents);

}  // namespace budget
