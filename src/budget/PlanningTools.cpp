// Planning a year at once: a year's amount spread over the periods of a
// budget limit by a proportion, and another budget's limits copied (the
// spread and copy tools and their keys).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "budget/ColumnMap.h"
#include "budget/PlanningTools.h"
#include "budget/ToolText.h"

#include "budget/FrmCopy.h"
#include "forms/DropDownList.h"
#include "forms/Grid.h"
#include "forms/Toolbar.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "routines/Numbers.h"
#include "budget/FrmSpread.h"
#include "routines/Steps.h"
#include "contract/Percent.h"
#include "contract/Spread.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

namespace {

using automation::Variant;

// The choices of the measure list: a budget limit, or a highest limit with
// its lowest (the same shares go to both).
struct SpreadMeasure {
    const char* text;  // "" for a single limit: its header text
    // highest receives the limits; lowest, when not 0, gets the same figure, and 0 makes the write
    // loop skip it.
    int highest;
    int lowest;
};
// Order is the measure list's order; the item datum is highest * 100 + lowest, e.g. {29, 31} gives
// 2931, which needs lowest below 100.
constexpr SpreadMeasure SpreadMeasures[] = {
    {"", 29, 0}, {"", 31, 0}, {"", 33, 0}, {"", 35, 0}, {"", 37, 0}, {"", 39, 0}, {"", 41, 0}, {"", 43, 0},
    {"本年最高及最低预算余额", 29, 31},
    {"本期单笔最高及最低预算借方发生额", 37, 39},
    {"本期单笔最高及最低预算贷方发生额", 41, 43},
};

// Last year's actual figure that weighs a limit's periods like last year.
int lastYearActualColumn(int target)
{
    // Only highest reaches here, so a pair is weighed by its highest column; unlisted columns take
    // the default branch.
    switch (target) {
    case 29:
    case 31:
        return 1;
    case 35:
    case 41:
    case 43:
        return 11;
    default:
        return 9;
    }
}

// Source of the first CompileFromLastYearBudget line aimed at target; 0 when none is, which
// cellNumber is then asked for.
int lastYearBudgetColumn(int target)
{
    for (const CompileLine& line : CompileFromLastYearBudget)
        if (line.target == target)
            return line.source;
    return 0;
}

// How the shares become the limits of a column: a balance limit adds them up.
SpreadKind spreadKindOfColumn(int highest)
{
    // Columns step by 2 with the converted figure at col + 1, so the distance from
    // FirstBudgetColumn is halved to reach the limit's ordinal.
    return spreadKindOf(static_cast<ledger::Limit>((highest - FirstBudgetColumn) / 2));
}

// "3, 6 至 12" ("3, 6 to 12").
std::string periodsText(const std::vector<int>& periods)
{
    std::string text;
    // Runs are joined with ", " and a run of one prints just its number; only the word between a
    // run's ends is translated.
    for (const auto& [first, last] : periodRuns(periods)) {
        text += (text.empty() ? "" : ", ") + std::to_string(first);
        if (last != first)
            text += " " + GetLangText("至") + " " + std::to_string(last);
    }
    return text;
}

// Shows a dialog until it closes; true when OK closed it. Its controls keep
// what was chosen once it is unloaded.
template <class Dialog>
bool closedByOk(Dialog& dialog)
{
    // The OK tag is read while the dialog is loaded; only a loaded dialog is unloaded.
    dialog.showModal();
    const bool ok = dialog.isLoaded() && dialog.tag() == "OK";
    if (dialog.isLoaded())
        dialog.unload();
    return ok;
}

// The last choice of the spread and of the copy dialog, kept in the session's
// shared properties: every editor of the session opens the dialog with the
// choice its OK last confirmed, until the session signs off.
constexpr std::string_view SpreadChoiceName = "BudgetEditor.SpreadChoice";
constexpr std::string_view CopyChoiceName = "BudgetEditor.CopyChoice";
// The entries of a choice.
constexpr std::string_view ChoiceMeasure = "Measure";  // the measure list's item datum
constexpr std::string_view ChoiceBasis = "Basis";      // SpreadBasis
constexpr std::string_view ChoiceProfile = "Profile";  // the profile's name, for SpreadBasis::Profile
constexpr std::string_view ChoiceFirst = "First";      // the periods spread over
constexpr std::string_view ChoiceLast = "Last";
constexpr std::string_view ChoiceSource = "Source";  // copySourceDatum
constexpr std::string_view ChoiceYear = "Year";      // as typed
constexpr std::string_view ChoiceAccount = "Account";
constexpr std::string_view ChoicePercentage = "Percentage";

// The choice kept under name; nothing before the first OK of the session (or
// when the store cannot be read: the dialog then offers what it offers first).
std::shared_ptr<foundation::KeyDict> lastChoice(std::string_view name)
{
    // Reading runs inside step; only a kept object that casts to KeyDict comes back, otherwise
    // null.
    std::shared_ptr<foundation::KeyDict> choice;
    step([&] {
        const Variant kept = GetShareProp(name);
        if (kept.isObject() && !kept.isNothing())
            choice = std::dynamic_pointer_cast<foundation::KeyDict>(kept.toObject());
    });
    return choice;
}

void keepChoice(std::string_view name, std::shared_ptr<foundation::KeyDict> choice)
{
    step([&] { SetShareProp(name, Variant(std::move(choice))); });
}

int choiceNumber(const foundation::KeyDict& choice, std::string_view entry)
{
    // A missing entry reads as -1, which matches no measure datum and fails the period range
    // check.
    return choice.getOr(entry, Variant(-1)).toInt32();
}

// The index of the entry of list whose item datum is datum; -1 for none.
int indexOfDatum(const forms::DropDownList& list, int datum)
{
    for (int i = 0; i < list.listCount(); ++i)
        if (list.itemData(i) == datum)
            return i;
    return -1;
}

// The tools' texts: the design's, looked up in the session language.
constexpr ToolText PlanningToolTexts[] = {
    {PlanningTools::SpreadTool, "分摊全年预算", "按比例分摊全年金额 (F7)"},
    {PlanningTools::CopyTool, "复制其他预算", "从其他预算复制控制数 (F6)"},
};

}  // namespace

void PlanningTools::addTools(forms::Toolbar& bar)
{
    for (const ToolText& t : PlanningToolTexts)
        bar.addTool(std::string(t.name), t.caption, t.toolTip);
}

void PlanningTools::addToBand(forms::Band& band)
{
    for (const ToolText& t : PlanningToolTexts)
        band.addTool(t.name);
}

void PlanningTools::translateTools(forms::Band& band)
{
    for (const ToolText& t : PlanningToolTexts) {
        step([&] { band.findTool(t.name)->setCaption(GetLangText(t.caption)); });
        step([&] { band.findTool(t.name)->setToolTip(GetLangText(t.toolTip)); });
    }
}

void PlanningTools::enableTools(forms::Band& band, bool open)
{
    // A tool the band lacks is skipped; open sets both tools alike.
    for (const ToolText& t : PlanningToolTexts)
        if (forms::Tool* tool = band.findTool(t.name))
            tool->setEnabled(open);
}

bool PlanningTools::toolClicked(std::string_view name)
{
    // An unknown name returns false, leaving the click to the caller.
    if (name == SpreadTool)
        ShowSpread();
    else if (name == CopyTool)
        ShowCopy();
    else
        return false;
    return true;
}

bool PlanningTools::keyPressed(int& keyCode, int shift)
{
    // Only an unshifted SpreadKey or CopyKey is taken; anything else returns false with keyCode
    // untouched.
    if (shift != 0 || (keyCode != SpreadKey && keyCode != CopyKey))
        return false;
    const int key = keyCode;
    // Clearing keyCode before the dialog opens tells the caller the key was consumed; key keeps
    // the choice of tool.
    keyCode = 0;
    if (key == SpreadKey)
        ShowSpread();
    else
        ShowCopy();
    return true;
}

long long PlanningTools::carriedBalanceCents(int period) const
{
    const auto cents = [&](int measure) {
        // Cells become whole cents with llround, e.g. 1234.56 gives 123456.
        return std::llround(m_editor.cellNumber(originalColumn(measure), period) * 100.0);
    };
    // This year's actual balance at the period's end (measure 4), less its
    // debits (9), plus its credits (10).
    return carriedBalance(cents(4), cents(9), cents(10));
}

std::vector<PlanningTools::NamedProfile> PlanningTools::readProfiles()
{
    std::vector<NamedProfile> out;
    const Variant& info = m_editor.budgetInfoService();
    // An absent service gives no profiles and no error; the basis list then has only the fixed
    // bases.
    if (info.isEmpty() || info.isNothing())
        return out;
    const Variant answer = automation::call(info, service::budget_info::kGetProfiles, GetPropsString());
    const auto list = std::dynamic_pointer_cast<foundation::ObjectList>(answer.toObject());
    // An answer that is no ObjectList also gives an empty list.
    if (!list)
        return out;
    // The service's lists are 1-based; an entry that is no KeyDict is skipped.
    for (std::size_t i = 1; i <= list->count(); ++i) {
        const auto entry = std::dynamic_pointer_cast<foundation::KeyDict>(list->item(static_cast<std::int32_t>(i)).toObject());
        if (!entry)
            continue;
        NamedProfile p;
        // A missing name reads as "" and missing shares as an empty list, which weighs every
        // period 0 in spreadAmount.
        p.name = entry->getOr(field::kName, Variant("")).toString();
        const auto shares = std::dynamic_pointer_cast<foundation::ObjectList>(
            entry->getOr(field::kShares, Variant::nothing()).toObject());
        if (shares)
            for (std::size_t k = 1; k <= shares->count(); ++k)
                p.shares.push_back(shares->item(static_cast<std::int32_t>(k)).toDouble());
        out.push_back(std::move(p));
    }
    return out;
}

void PlanningTools::ShowSpread()
{
    // Ending the cell edit first means carried balances and weights come from settled values.
    m_editor.EndCellEdit();
    forms::Grid& grid = m_editor.budgetGrid();
    // Without open cells, a currency or period rows there is nothing to spread; no message is
    // shown.
    if (!m_editor.budgetCellsOpen() || m_editor.currencyId() == 0 || grid.maxRows() == 0)
        return;
    try {
        std::vector<NamedProfile> profiles;
        // Profiles are read inside step, not under this try; an empty result leaves just the fixed
        // bases.
        step([&] { profiles = readProfiles(); });
        auto dialog = std::make_shared<FrmSpread>();
        for (const SpreadMeasure& m : SpreadMeasures) {
            // A single limit's header is Measures[(highest + 1) / 2 - 1], e.g. column 29 gives
            // index 14.
            const std::string text = *m.text ? m.text : std::string(Measures[static_cast<std::size_t>((m.highest + 1) / 2 - 1)].text);
            dialog->cboMeasure->addItem(GetLangText(text));
            dialog->cboMeasure->setItemData(dialog->cboMeasure->newIndex(), m.highest * 100 + m.lowest);
        }
        // The column the person works in is the first offer.
        int chosen = 2;  // the highest debit of the period
        // A single-limit entry wins when the active column is its highest or the one after it; the
        // last match counts.
        for (std::size_t i = 0; i < std::size(SpreadMeasures); ++i) {
            if (SpreadMeasures[i].lowest == 0 &&
                (SpreadMeasures[i].highest == grid.activeCol() || SpreadMeasures[i].highest + 1 == grid.activeCol()))
                chosen = static_cast<int>(i);
            // One flag per entry in list order, true where that column's spread kind is
            // RunningSum.
            dialog->addsUp.push_back(spreadKindOfColumn(SpreadMeasures[i].highest) == SpreadKind::RunningSum);
        }
        dialog->cboMeasure->setListIndex(chosen);
        // The basis list's entries in order; an entry's item datum is its
        // place here.
        struct BasisChoice {
            SpreadBasis basis;
            // Points into profiles, unchanged after this list is built and alive until
            // spreadAmount has run; null for a fixed basis.
            const NamedProfile* profile;
        };
        std::vector<BasisChoice> bases;
        for (const auto& [text, basis] : {std::pair<const char*, SpreadBasis>{"平均分摊", SpreadBasis::Equal},
                                          {"按上年实际数", SpreadBasis::LastYearActual},
                                          {"按上年预算数", SpreadBasis::LastYearBudget}}) {
            dialog->cboBasis->addItem(GetLangText(text));
            dialog->cboBasis->setItemData(dialog->cboBasis->newIndex(), static_cast<int>(bases.size()));
            bases.push_back({basis, nullptr});
        }
        for (const NamedProfile& profile : profiles) {
            dialog->cboBasis->addItem(GetLangText("分摊方案：") + profile.name);
            dialog->cboBasis->setItemData(dialog->cboBasis->newIndex(), static_cast<int>(bases.size()));
            bases.push_back({SpreadBasis::Profile, &profile});
        }
        dialog->cboBasis->setListIndex(0);
        // One From and one To entry per row, so list index + 1 is the period; carried holds each
        // period's formatted balance.
        for (int r = 1; r <= grid.maxRows(); ++r) {
            dialog->cboFrom->addItem(std::to_string(r));
            dialog->cboTo->addItem(std::to_string(r));
            dialog->carried.push_back(formatAmount(carriedBalanceCents(r)));
        }
        dialog->cboFrom->setListIndex(0);
        dialog->cboTo->setListIndex(grid.maxRows() - 1);
        // The choice last confirmed in this session, as far as this budget
        // offers it: a profile by its name, the periods it has.
        if (const auto last = lastChoice(SpreadChoiceName)) {
            if (const int i = indexOfDatum(*dialog->cboMeasure, choiceNumber(*last, ChoiceMeasure)); i >= 0)
                dialog->cboMeasure->setListIndex(i);
            const std::string profile = last->getOr(ChoiceProfile, Variant("")).toString();
            // A basis matches by SpreadBasis and, for a profile, by name; with no break, the last
            // profile of that name wins.
            for (std::size_t i = 0; i < bases.size(); ++i)
                if (static_cast<int>(bases[i].basis) == choiceNumber(*last, ChoiceBasis) &&
                    (!bases[i].profile || bases[i].profile->name == profile))
                    dialog->cboBasis->setListIndex(indexOfDatum(*dialog->cboBasis, static_cast<int>(i)));
            const int first = choiceNumber(*last, ChoiceFirst);
            const int lastPeriod = choiceNumber(*last, ChoiceLast);
            // E.g. a kept 3 to 15 on 12 periods fails lastPeriod <= maxRows, so the range stays 1
            // to 12.
            if (first >= 1 && first <= lastPeriod && lastPeriod <= grid.maxRows()) {
                dialog->cboFrom->setListIndex(first - 1);
                dialog->cboTo->setListIndex(lastPeriod - 1);
            }
        }
        if (!closedByOk(*dialog))
            return;
        const int measure = dialog->cboMeasure->itemData(dialog->cboMeasure->listIndex());
        const BasisChoice& basis =
            bases.at(static_cast<std::size_t>(dialog->cboBasis->itemData(dialog->cboBasis->listIndex())));
        // The choice is kept once OK closes the dialog, before the spread runs, so even a refused
        // or declined spread reopens with it.
        auto kept = std::make_shared<foundation::KeyDict>();
        kept->set(ChoiceMeasure, measure);
        kept->set(ChoiceBasis, static_cast<int>(basis.basis));
        // Kept by name, empty for a fixed basis, as the restore above matches profiles by name.
        kept->set(ChoiceProfile, basis.profile ? basis.profile->name : std::string());
        kept->set(ChoiceFirst, dialog->cboFrom->listIndex() + 1);
        kept->set(ChoiceLast, dialog->cboTo->listIndex() + 1);
        keepChoice(SpreadChoiceName, std::move(kept));
        SpreadOrder order;
        // The datum splits by / 100 and % 100, e.g. 2931 gives 29 and 31.
        order.highest = measure / 100;
        order.lowest = measure % 100;
        order.cents = *dialog->amountCents();
        order.basis = basis.basis;
        if (basis.profile)
            order.shares = basis.profile->shares;
        order.first = dialog->cboFrom->listIndex() + 1;
        order.last = dialog->cboTo->listIndex() + 1;
        spreadAmount(order);
    } catch (const automation::Error& e) {
        // Service errors from building or running the spread end here with their number's
        // sentence.
        ReportError(e, ErrorSentence(e.number()));
    }
}

bool PlanningTools::spreadAmount(const SpreadOrder& order)
{
    forms::Grid& grid = m_editor.budgetGrid();
    const int highest = order.highest;
    const int lowest = order.lowest;
    const long long cents = order.cents;
    const SpreadBasis basis = order.basis;
    const int rows = grid.maxRows();
    // Clamped to the grid, e.g. periods 0 to 15 on 12 rows become 1 to 12; an empty range returns
    // false silently.
    const int first = std::max(order.first, 1);
    const int last = std::min(order.last, rows);
    if (first > last)
        return false;
    // From FirstAmountLimitColumn on, a negative year amount is refused before any weight is read.
    if (cents < 0 && highest >= FirstAmountLimitColumn) {
        ShowMessage(GetLangText("借方、贷方及单笔限额不能为负数，不能分摊负的全年金额。"));
        return false;
    }
    // Integer weights per period: last-year figures in cents, profile shares times 10000 (0.125
    // weighs 1250), 1 each for an equal spread.
    std::vector<long long> weights;
    for (int r = first; r <= last; ++r) {
        switch (basis) {
        case SpreadBasis::Equal:
            weights.push_back(1);
            break;
        case SpreadBasis::LastYearActual:
            weights.push_back(std::llround(m_editor.cellNumber(lastYearActualColumn(highest), r) * 100.0));
            break;
        case SpreadBasis::LastYearBudget:
            weights.push_back(std::llround(m_editor.cellNumber(lastYearBudgetColumn(highest), r) * 100.0));
            break;
        case SpreadBasis::Profile:
            // Shares are indexed by the absolute period r, not its place in the range; past the
            // list a period weighs 0.
            weights.push_back(static_cast<std::size_t>(r) <= order.shares.size()
                                  ? std::llround(order.shares[static_cast<std::size_t>(r - 1)] * 10000.0)
                                  : 0);
            break;
        }
    }
    const SpreadKind kind = spreadKindOfColumn(highest);
    const SpreadLimits spread =
        spreadLimits(cents, weights, kind, kind == SpreadKind::RunningSum ? carriedBalanceCents(first) : 0, first);
    if (!spread) {
        std::string sentence;
        // Range and sign refusals have their own sentences; any other is worded by basis, the last
        // sentence covering profiles.
        if (spread.refusal == SpreadRefusal::PastRange)
            sentence = "期初余额加全年金额超出了限额的范围，无法分摊。";
        else if (spread.refusal == SpreadRefusal::MixedSigns)
            sentence = "分摊依据在这些期间正负数并存，无法按比例分摊，请选择其他分摊依据。";
        else if (basis == SpreadBasis::LastYearActual)
            sentence = "上年实际数在这些期间全为零，无法按比例分摊，请选择其他分摊依据。";
        else if (basis == SpreadBasis::LastYearBudget)
            sentence = "上年预算数在这些期间全为零，无法按比例分摊，请选择其他分摊依据。";
        else
            sentence = "分摊方案在这些期间全为零，无法按比例分摊，请选择其他分摊依据。";
        ShowMessage(GetLangText(sentence));
        return false;
    }
    // 0.00 is no limit: a spread that leaves periods so asks first, naming them.
    if (!spread.zeroPeriods.empty()) {
        // every is true when all periods would be 0; the question lists the zero periods as runs.
        const bool every = spread.everyPeriodZero();
        const std::string question =
            GetLangText(every ? "这次分摊会把所选全部期间的限额设为 0.00，即不限额。确实要取消这些期间的限额吗？"
                              : "这次分摊会把部分期间的限额设为 0.00，即不限额。仍要分摊吗？") +
            "\n" + GetLangText("限额为 0.00 的期间：") + periodsText(spread.zeroPeriods);
        if (!AskYesNo(question, every))
            return false;
    }
    // The spread is undone as a whole.
    grid.openUndoStep();
    const std::int32_t currency = m_editor.currencyId();
    const double rate = m_editor.currencyRate();
    for (int r = first; r <= last; ++r) {
        // r - first indexes limits from 0; cents / 100 gives grid units, e.g. 123456 gives
        // 1234.56.
        const double figure = static_cast<double>(spread.limits[static_cast<std::size_t>(r - first)]) / 100.0;
        for (int col : {highest, lowest}) {
            if (col == 0)
                continue;
            grid.setValue(col, r, figure);
            // For a currency ID above 1 with a nonzero rate, the next column gets figure * rate,
            // e.g. 100.00 at 7.0 gives 700.00.
            if (currency > 1 && rate != 0.0)
                m_editor.putFigure(col + 1, r, figure * rate);
        }
        // Every pair of the row is rechecked after its writes, as either side may have changed.
        for (const LimitPair& pair : LimitPairs)
            m_editor.checkPair(pair.highest, r);
    }
    // The changed mark and the status come only once every row is written.
    m_editor.markChanged();
    m_editor.showStatus(GetLangText("已分摊全年金额：") + formatAmount(cents));
    return true;
}

void PlanningTools::ShowCopy()
{
    m_editor.EndCellEdit();
    if (!m_editor.budgetCellsOpen() || m_editor.currencyId() == 0 || m_editor.budgetGrid().maxRows() == 0)
        return;
    try {
        auto dialog = std::make_shared<FrmCopy>();
        const foundation::ObjectList* combinations = m_editor.itemCombinations();
        // stored is 0 without combinations; rows past it or past the item grid are not offered,
        // nor the row being edited.
        const int stored = combinations ? static_cast<int>(combinations->count()) : 0;
        if (m_editor.itemMode()) {
            for (int row = 1; row <= std::min(stored, m_editor.itemGrid().maxRows()); ++row) {
                if (row == m_editor.itemRow())
                    continue;
                dialog->cboRow->addItem(std::to_string(row) + "  " + itemNamesOfRow(row));
                dialog->cboRow->setItemData(dialog->cboRow->newIndex(), row);
            }
        }
        // This source exists only when a row was listed, so index 0 of the kind list is it or else
        // the other-year source.
        if (dialog->cboRow->listCount() > 0) {
            dialog->cboKind->addItem(GetLangText("本科目的其他核算项目组合"));
            dialog->cboKind->setItemData(dialog->cboKind->newIndex(), copySourceDatum(CopySource::Row));
            dialog->cboRow->setListIndex(0);
        }
        dialog->cboKind->addItem(GetLangText("本科目的其他年度"));
        dialog->cboKind->setItemData(dialog->cboKind->newIndex(), copySourceDatum(CopySource::Year));
        dialog->cboKind->addItem(GetLangText("同币别的其他科目"));
        dialog->cboKind->setItemData(dialog->cboKind->newIndex(), copySourceDatum(CopySource::Account));
        dialog->setYearShown(automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toInt32());
        // The first source enables its fields and offers its year; the
        // choice last confirmed in this session comes back where this budget
        // offers its source (another combination only in item mode).
        const auto last = lastChoice(CopyChoiceName);
        // -1 when nothing is kept or this budget lacks the kept source (e.g. another combination
        // outside item mode); -1 falls back to index 0.
        const int lastSource = last ? indexOfDatum(*dialog->cboKind, choiceNumber(*last, ChoiceSource)) : -1;
        dialog->cboKind->setListIndex(std::max(lastSource, 0));
        if (last) {
            // A year returns only with its own source found again, never for another combination,
            // which always uses the current year; an empty kept year keeps the shown one.
            if (lastSource >= 0 && dialog->chosenKind() != CopySource::Row) {
                const std::string year = last->getOr(ChoiceYear, Variant("")).toString();
                if (!year.empty())
                    dialog->txtYear->setText(year);
            }
            // Account and percentage return for any source; a missing percentage shows 100.
            dialog->txtAccount->setText(last->getOr(ChoiceAccount, Variant("")).toString());
            dialog->txtPer->setText(last->getOr(ChoicePercentage, Variant("100")).toString());
        }
        if (!closedByOk(*dialog))
            return;
        const std::optional<CopySource> kind = dialog->chosenKind();
        // Without a chosen source nothing is copied or kept.
        if (!kind)
            return;
        auto kept = std::make_shared<foundation::KeyDict>();
        kept->set(ChoiceSource, copySourceDatum(*kind));
        kept->set(ChoiceYear, *kind == CopySource::Row ? std::string() : dialog->txtYear->text());
        kept->set(ChoiceAccount, dialog->txtAccount->text());
        kept->set(ChoicePercentage, dialog->txtPer->text());
        keepChoice(CopyChoiceName, std::move(kept));
        CopyOrder order;
        order.source = *kind;
        order.row = dialog->cboRow->listIndex() >= 0 ? dialog->cboRow->itemData(dialog->cboRow->listIndex()) : 0;
        // The percentage is left untrimmed; readTypedNumber takes blanks around it itself.
        order.year = TrimBlanks(dialog->txtYear->text());
        order.account = TrimBlanks(dialog->txtAccount->text());
        order.percentage = dialog->txtPer->text();
        copyFrom(order);
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    }
}

std::string PlanningTools::itemNamesOfRow(int row) const
{
    const forms::Grid& items = m_editor.itemGrid();
    std::string names;
    for (int c = 1; c <= items.maxCols(); ++c)
        if (!items.columnHidden(c) && !items.text(c, row).empty())
            names += (names.empty() ? "" : " / ") + items.text(c, row);
    return names;
}

bool PlanningTools::copyFrom(const CopyOrder& order)
{
    const CopySource kind = order.source;
    const int row = order.row;
    const std::string& year = order.year;
    const std::string& account = order.account;
    // A percentage that is no number stops the copy before any service call.
    const auto percent = readTypedNumber(order.percentage);
    if (!percent) {
        ShowMessage(GetLangText("比例数必须为数字。"));
        return false;
    }
    auto key = std::make_shared<foundation::KeyDict>();
    // The shown currency both goes into the key and is what another account's currency must match.
    const std::int32_t currencyShown = m_editor.currencyId();
    key->set(field::kAccountID, m_editor.accountId());
    key->set(field::kCurrencyID, currencyShown);
    const bool itemMode = m_editor.itemMode();
    // The source as a person names it: the account, its combination, the year.
    std::string sourceAccount;
    step([&] { sourceAccount = automation::get(m_editor.account(), service::gl_data::kNumber).toString(); });
    std::string sourceItems;
    int sourceYear = 0;
    if (kind == CopySource::Row) {
        // Another combination keeps this account and takes that row's items and the current year.
        key->set(field::kItems, m_editor.itemsOfRow(row));
        sourceItems = itemNamesOfRow(row);
        sourceYear = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toInt32();
    } else {
        int y = 0;
        for (char c : year)
            y = (c >= '0' && c <= '9' && y < 100000) ? y * 10 + (c - '0') : -1;
        if (year.size() != 4 || y < 1) {
            ShowMessage(GetLangText("年度必须是四位数字。"));
            return false;
        }
        sourceYear = y;
        key->set(field::kYear, y);
    }
    if (kind == CopySource::Year) {
        // In item mode another year reuses the edited combination's items from BalanceKey.
        if (const auto current = m_editor.BalanceKey(); current && itemMode) {
            key->set(field::kItems, current->getOr(field::kItems, Variant::nothing()));
            sourceItems = itemNamesOfRow(m_editor.itemRow());
        }
    } else if (kind != CopySource::Row) {
        Variant number(account);
        // The number goes by reference to the ledger lookup; an empty number is refused even if
        // the lookup answers.
        const Variant other = automation::call(GetGLData(), service::gl_data::kGetAccount, automation::ByRef(number));
        if (account.empty() || other.isNothing() || other.isEmpty()) {
            ShowMessage(GetLangText("找不到科目：") + account);
            return false;
        }
        const std::int32_t currency = automation::get(other, service::gl_data::kCurrencyID).toInt32();
        // Currency 0 passes; any other must equal the shown currency.
        if (currency != 0 && currency != currencyShown) {
            ShowMessage(GetLangText("该科目不核算当前币别，不能复制它的预算：") + account);
            return false;
        }
        key->set(field::kAccountID, automation::get(other, service::gl_data::kAccountID).toInt32());
        sourceAccount = account;
    }
    const Variant& info = m_editor.budgetInfoService();
    // These throws reach ShowCopy's catch, which reports them.
    if (info.isEmpty() || info.isNothing())
        throw automation::Error(automation::err::ObjectNotSet, "The budget information service is not available");
    Variant record(key);
    const auto source = std::dynamic_pointer_cast<foundation::KeyDict>(
        automation::call(info, service::budget_info::kGetBudgetBalance, GetPropsString(),
                         automation::ByRef(record))
            .toObject());
    if (!source)
        throw automation::Error(automation::err::TypeMismatch, "Type mismatch: the budget service answered no balance");

    // Every limit of every period, read and scaled before anything is
    // written: a copy that does not go on leaves the grid, its undo steps
    // and the changed mark as they were.
    std::vector<PlannedFigure> figures;
    bool holdsBudget = false;
    // Each measure is read over every grid row; a measure missing from the answer counts 0 in
    // every period.
    for (int measure = FirstBudgetMeasure; measure <= MeasureCount; ++measure) {
        const auto periods = std::dynamic_pointer_cast<foundation::KeyDict>(
            source->getOr(field::measureKey(measure), Variant::nothing()).toObject());
        for (int r = 1; r <= m_editor.budgetGrid().maxRows(); ++r) {
            // E.g. " 1 200.5" reads as 1200.5, 120050 cents, and at 50 percent percentOfCents
            // gives 60025.
            const double from = periods ? leadingNumber(periods->getOr(field::periodKey(r, false), 0).toString()) : 0.0;
            const long long cents = std::llround(from * 100.0);
            // Checked before scaling, so a copy at 0 percent still passes here and reaches
            // confirmClearing.
            holdsBudget = holdsBudget || cents != 0;
            // Each figure keeps the column, the period, the scaled cents (nothing when out of
            // range) and the unscaled value.
            figures.push_back({originalColumn(measure), r, percentOfCents(cents, *percent), from});
        }
    }
    // The ledger keeps no period whose limits are all 0: a source of zeros
    // holds no budget.
    if (!holdsBudget) {
        // The message names the combination only when one is known, with the year looked up.
        const std::string of = sourceItems.empty()
                                   ? FillIn(GetLangText("科目 {1}"), {sourceAccount})
                                   : FillIn(GetLangText("科目 {1} 的核算项目组合“{2}”"), {sourceAccount, sourceItems});
        ShowMessage(FillIn(GetLangText("{1} 没有 {2} 年度的预算可以复制。"), {of, std::to_string(sourceYear)}));
        return false;
    }
    // Nothing is written unless confirmClearing agrees.
    if (!m_editor.confirmClearing(figures, GetLangText("复制的结果每个期间都为 0：每个限额都将改为 0，现有的限额将被清除。是否继续？")))
        return false;
    m_editor.writePlanned(figures);
    return true;
}

std::string formatAmount(long long cents)
{
    const bool negative = cents < 0;
    // Unsigned negation gives even the lowest long long a magnitude.
    const unsigned long long size = negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    std::string whole = std::to_string(size / 100);
    // E.g. 123456789 cents: "1234567", "1234,567", "1,234,567", then "1,234,567.89".
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ",");
    std::string fraction = std::to_string(size % 100);
    // 5 cents gives "0.05".
    if (fraction.size() < 2)
        fraction.insert(0, "0");
    return (negative ? "-" : "") + whole + "." + fraction;
}

}  // namespace budget
