// Planning a year at once: a year's amount spread over the periods of a
// budget limit by a proportion (the spread tool and its key).

#include <cmath>
#include <string>
#include <vector>

#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "budget/FrmCopy.h"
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
    // highest receives the limits; lowest, when not 0, gets the same figure for each period, and 0
    // makes the write loop skip it.
    int highest;
    int lowest;
};
// List order is the measure list's order; each item datum is highest * 100 + lowest, e.g. {29, 31}
// gives 2931, so lowest must stay below 100 for the split in ShowSpread.
constexpr SpreadMeasure SpreadMeasures[] = {
    {"", 29, 0}, {"", 31, 0}, {"", 33, 0}, {"", 35, 0}, {"", 37, 0}, {"", 39, 0}, {"", 41, 0}, {"", 43, 0},
    {"本年最高及最低预算余额", 29, 31},
    {"本期单笔最高及最低预算借方发生额", 37, 39},
    {"本期单笔最高及最低预算贷方发生额", 41, 43},
};

// Last year's actual figure that weighs a limit's periods like last year.
int lastYearActualColumn(int target)
{
    // Only the highest column is passed in, so a pair is weighed by its highest column; unlisted
    // columns take the default branch.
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

// Source of the first CompileFromLastYearBudget line aimed at target; 0 when none is, and
// cellNumber is then asked for column 0.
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

}  // namespace

long long FrmBudget::carriedBalanceCents(int period) const
{
    // Cells become whole cents with llround, e.g. 1234.56 gives 123456.
    const auto cents = [&](int measure) { return std::llround(cellNumber(originalColumn(measure), period) * 100.0); };
    // This year's actual balance at the period's end (measure 4), less its
    // debits (9), plus its credits (10).
    return carriedBalance(cents(4), cents(9), cents(10));
}

std::vector<FrmBudget::NamedProfile> FrmBudget::readProfiles()
{
    std::vector<NamedProfile> out;
    // An absent service gives no profiles and no error; the basis list then has only the fixed
    // bases.
    if (BudgetInfoSvc.isEmpty() || BudgetInfoSvc.isNothing())
        return out;
    const Variant answer = automation::call(BudgetInfoSvc, service::budget_info::kGetProfiles, GetPropsString());
    const auto list = std::dynamic_pointer_cast<foundation::ObjectList>(answer.toObject());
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

void FrmBudget::ShowSpread()
{
    // Ending the cell edit first means carried balances and weights come from settled values.
    EndCellEdit();
    // Without open cells, a currency or period rows there is nothing to spread; no message is
    // shown.
    if (!budgetCellsOpen() || CyID == 0 || vaSp1->maxRows() == 0)
        return;
    try {
        std::vector<NamedProfile> profiles;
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
                (SpreadMeasures[i].highest == vaSp1->activeCol() || SpreadMeasures[i].highest + 1 == vaSp1->activeCol()))
                chosen = static_cast<int>(i);
            // One flag per entry in list order, true where that column's spread kind is
            // RunningSum.
            dialog->addsUp.push_back(spreadKindOfColumn(SpreadMeasures[i].highest) == SpreadKind::RunningSum);
        }
        dialog->cboMeasure->setListIndex(chosen);
        // Fixed bases keep their constants as item data; profiles get FirstProfileBasis + index,
        // so a datum at or above it names a profile.
        for (const auto& [text, basis] : {std::pair<const char*, int>{"平均分摊", EqualBasis},
                                          {"按上年实际数", LastYearActualBasis},
                                          {"按上年预算数", LastYearBudgetBasis}}) {
            dialog->cboBasis->addItem(GetLangText(text));
            dialog->cboBasis->setItemData(dialog->cboBasis->newIndex(), basis);
        }
        for (std::size_t i = 0; i < profiles.size(); ++i) {
            dialog->cboBasis->addItem(GetLangText("分摊方案：") + profiles[i].name);
            dialog->cboBasis->setItemData(dialog->cboBasis->newIndex(), FirstProfileBasis + static_cast<int>(i));
        }
        dialog->cboBasis->setListIndex(0);
        // One From and one To entry per row, so list index + 1 is the period; carried holds each
        // period's formatted balance.
        for (int r = 1; r <= vaSp1->maxRows(); ++r) {
            dialog->cboFrom->addItem(std::to_string(r));
            dialog->cboTo->addItem(std::to_string(r));
            dialog->carried.push_back(formatAmount(carriedBalanceCents(r)));
        }
        dialog->cboFrom->setListIndex(0);
        dialog->cboTo->setListIndex(vaSp1->maxRows() - 1);
        dialog->showModal();
        // The OK tag is read before unload; the lists are still read after it.
        const bool ok = dialog->isLoaded() && dialog->tag() == "OK";
        if (dialog->isLoaded())
            dialog->unload();
        if (!ok)
            return;
        // The datum splits by / 100 and % 100, e.g. 2931 gives 29 and 31.
        const int measure = dialog->cboMeasure->itemData(dialog->cboMeasure->listIndex());
        const int basis = dialog->cboBasis->itemData(dialog->cboBasis->listIndex());
        const std::vector<double>* shares = nullptr;
        // The pointer refers into profiles, which outlives the spreadAmount call.
        if (basis >= FirstProfileBasis)
            shares = &profiles.at(static_cast<std::size_t>(basis - FirstProfileBasis)).shares;
        spreadAmount(measure / 100, measure % 100, *dialog->amountCents(), basis, shares,
                     dialog->cboFrom->listIndex() + 1, dialog->cboTo->listIndex() + 1);
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    }
}

bool FrmBudget::spreadAmount(int highest, int lowest, long long cents, int basis, const std::vector<double>* shares,
                             int first, int last)
{
    const int rows = vaSp1->maxRows();
    // Clamped to the grid, e.g. periods 0 to 15 on 12 rows become 1 to 12; an empty range returns
    // false silently.
    first = std::max(first, 1);
    last = std::min(last, rows);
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
        case EqualBasis:
            weights.push_back(1);
            break;
        case LastYearActualBasis:
            weights.push_back(std::llround(cellNumber(lastYearActualColumn(highest), r) * 100.0));
            break;
        case LastYearBudgetBasis:
            weights.push_back(std::llround(cellNumber(lastYearBudgetColumn(highest), r) * 100.0));
            break;
        default:
            // Shares are indexed by the absolute period r, not its place in the range; past the
            // list, or without one, a period weighs 0.
            weights.push_back(shares && static_cast<std::size_t>(r) <= shares->size()
                                  ? std::llround((*shares)[static_cast<std::size_t>(r - 1)] * 10000.0)
                                  : 0);
            break;
        }
    }
    const SpreadKind kind = spreadKindOfColumn(highest);
    // Only a running-sum limit starts from the balance carried into the first period; limits come
    // back one per period of the range.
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
        else if (basis == LastYearActualBasis)
            sentence = "上年实际数在这些期间全为零，无法按比例分摊，请选择其他分摊依据。";
        else if (basis == LastYearBudgetBasis)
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
    vaSp1->openUndoStep();
    for (int r = first; r <= last; ++r) {
        // r - first indexes limits from 0; cents / 100 gives grid units, e.g. 123456 gives
        // 1234.56.
        const double figure = static_cast<double>(spread.limits[static_cast<std::size_t>(r - first)]) / 100.0;
        for (int col : {highest, lowest}) {
            if (col == 0)
                continue;
            vaSp1->setValue(col, r, figure);
            // For a currency ID above 1 with a nonzero rate, the next column gets figure * CyRate,
            // e.g. 100.00 at 7.0 gives 700.00.
            if (CyID > 1 && CyRate != 0.0)
                putFigure(col + 1, r, figure * CyRate);
        }
        // Every pair of the row is rechecked after its writes, as either side may have changed.
        for (const LimitPair& pair : LimitPairs)
            checkPair(pair.highest, r);
    }
    markChanged();
    LBMsg->setCaption(GetLangText("已分摊全年金额：") + formatAmount(cents));
    return true;
}

void FrmBudget::ShowCopy()
{
    EndCellEdit();
    if (!budgetCellsOpen() || CyID == 0 || vaSp1->maxRows() == 0)
        return;
    try {
        auto dialog = std::make_shared<FrmCopy>();
        const bool itemMode = chkItem->value() == forms::CheckBox::Checked;
        // stored is 0 when FVDetail is null; rows past it or past the item grid are not offered,
        // nor the row being edited.
        const int stored = FVDetail ? static_cast<int>(FVDetail->count()) : 0;
        if (itemMode) {
            for (int row = 1; row <= std::min(stored, vaSp2->maxRows()); ++row) {
                if (row == itemRow())
                    continue;
                dialog->cboRow->addItem(std::to_string(row) + "  " + itemNamesOfRow(row));
                dialog->cboRow->setItemData(dialog->cboRow->newIndex(), row);
            }
        }
        // This source exists only when a row was listed, so index 0 of the kind list is it or else
        // the other-year source.
        if (dialog->cboRow->listCount() > 0) {
            dialog->cboKind->addItem(GetLangText("本科目的其他核算项目组合"));
            dialog->cboKind->setItemData(dialog->cboKind->newIndex(), CopyFromRow);
            dialog->cboRow->setListIndex(0);
        }
        dialog->cboKind->addItem(GetLangText("本科目的其他年度"));
        dialog->cboKind->setItemData(dialog->cboKind->newIndex(), CopyFromYear);
        dialog->cboKind->addItem(GetLangText("同币别的其他科目"));
        dialog->cboKind->setItemData(dialog->cboKind->newIndex(), CopyFromAccount);
        dialog->setYearShown(automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toInt32());
        // The first source enables its fields and offers its year.
        dialog->cboKind->setListIndex(0);
        dialog->showModal();
        const bool ok = dialog->isLoaded() && dialog->tag() == "OK";
        if (dialog->isLoaded())
            dialog->unload();
        if (!ok)
            return;
        const int kind = dialog->chosenKind();
        // With no row listed the index is -1 and row 0 is passed on.
        const int row = dialog->cboRow->listIndex() >= 0 ? dialog->cboRow->itemData(dialog->cboRow->listIndex()) : 0;
        // The percentage is passed untrimmed; readTypedNumber takes blanks around it itself.
        copyFrom(kind, row, TrimBlanks(dialog->txtYear->text()), TrimBlanks(dialog->txtAccount->text()),
                 dialog->txtPer->text());
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    }
}

std::string FrmBudget::itemNamesOfRow(int row) const
{
    std::string names;
    // Visible, non-empty cells joined by " / ", e.g. "North / Sales"; "" when there are none.
    for (int c = 1; c <= vaSp2->maxCols(); ++c)
        if (!vaSp2->columnHidden(c) && !vaSp2->text(c, row).empty())
            names += (names.empty() ? "" : " / ") + vaSp2->text(c, row);
    return names;
}

bool FrmBudget::copyFrom(int kind, int row, const std::string& year, const std::string& account,
                         std::string_view percentage)
{
    // A percentage that is no number stops the copy before any service call.
    const auto percent = readTypedNumber(percentage);
    if (!percent) {
        ShowMessage(GetLangText("比例数必须为数字。"));
        return false;
    }
    auto key = std::make_shared<foundation::KeyDict>();
    key->set(field::kAccountID, AccountID);
    key->set(field::kCurrencyID, CyID);
    const bool itemMode = chkItem->value() == forms::CheckBox::Checked;
    // The source as a person names it: the account, its combination, the year.
    std::string sourceAccount;
    step([&] { sourceAccount = automation::get(Account, service::gl_data::kNumber).toString(); });
    std::string sourceItems;
    int sourceYear = 0;
    // Another combination keeps this account and takes that row's items and the current year.
    if (kind == CopyFromRow) {
        key->set(field::kItems, itemsOfRow(row));
        sourceItems = itemNamesOfRow(row);
        sourceYear = automation::call(GetSystemProfile(), service::gl_data::kGLGetCurrentYear).toInt32();
    } else {
        int y = 0;
        // A non-digit makes y -1 and later digits keep it below 1; e.g. "12a4" goes 1, 12, -1, -6
        // and "0000" ends at 0, both refused.
        for (char c : year)
            y = (c >= '0' && c <= '9' && y < 100000) ? y * 10 + (c - '0') : -1;
        if (year.size() != 4 || y < 1) {
            ShowMessage(GetLangText("年度必须是四位数字。"));
            return false;
        }
        sourceYear = y;
        key->set(field::kYear, y);
    }
    if (kind == CopyFromYear) {
        // In item mode another year reuses the edited combination's items from BalanceKey.
        if (const auto current = BalanceKey(); current && itemMode) {
            key->set(field::kItems, current->getOr(field::kItems, Variant::nothing()));
            sourceItems = itemNamesOfRow(itemRow());
        }
    } else if (kind != CopyFromRow) {
        Variant number(account);
        const Variant other = automation::call(GetGLData(), service::gl_data::kGetAccount, automation::ByRef(number));
        if (account.empty() || other.isNothing() || other.isEmpty()) {
            ShowMessage(GetLangText("找不到科目：") + account);
            return false;
        }
        const std::int32_t currency = automation::get(other, service::gl_data::kCurrencyID).toInt32();
        // Currency 0 passes; any other must equal the shown currency CyID.
        if (currency != 0 && currency != CyID) {
            ShowMessage(GetLangText("该科目不核算当前币别，不能复制它的预算：") + account);
            return false;
        }
        key->set(field::kAccountID, automation::get(other, service::gl_data::kAccountID).toInt32());
        sourceAccount = account;
    }
    // These throws reach ShowCopy's catch, which reports them.
    if (BudgetInfoSvc.isEmpty() || BudgetInfoSvc.isNothing())
        throw automation::Error(automation::err::ObjectNotSet, "The budget information service is not available");
    Variant record(key);
    const auto source = std::dynamic_pointer_cast<foundation::KeyDict>(
        automation::call(BudgetInfoSvc, service::budget_info::kGetBudgetBalance, GetPropsString(),
                         automation::ByRef(record))
            .toObject());
    if (!source)
        throw automation::Error(automation::err::TypeMismatch, "Type mismatch: the budget service answered no balance");

    // Every limit of every period, read and scaled before anything is
    // written: a copy that does not go on leaves the grid, its undo steps
    // and the changed mark as they were.
    std::vector<PlannedFigure> figures;
    bool holdsBudget = false;
    for (int measure = FirstBudgetMeasure; measure <= MeasureCount; ++measure) {
        const auto periods = std::dynamic_pointer_cast<foundation::KeyDict>(
            source->getOr(field::measureKey(measure), Variant::nothing()).toObject());
        for (int r = 1; r <= vaSp1->maxRows(); ++r) {
            // E.g. " 1 200.5" reads as 1200.5, 120050 cents, and at 50 percent percentOfCents
            // gives 60025.
            const double from = periods ? leadingNumber(periods->getOr(field::periodKey(r, false), 0).toString()) : 0.0;
            const long long cents = std::llround(from * 100.0);
            // Checked before scaling, so a copy at 0 percent still passes here and reaches
            // confirmClearing.
            holdsBudget = holdsBudget || cents != 0;
            figures.push_back({originalColumn(measure), r, percentOfCents(cents, *percent), from});
        }
    }
    // The ledger keeps no period whose limits are all 0: a source of zeros
    // holds no budget.
    if (!holdsBudget) {
        const std::string of = sourceItems.empty()
                                   ? FillIn(GetLangText("科目 {1}"), {sourceAccount})
                                   : FillIn(GetLangText("科目 {1} 的核算项目组合“{2}”"), {sourceAccount, sourceItems});
        ShowMessage(FillIn(GetLangText("{1} 没有 {2} 年度的预算可以复制。"), {of, std::to_string(sourceYear)}));
        return false;
    }
    // Nothing is written unless confirmClearing agrees.
    if (!confirmClearing(figures, GetLangText("复制的结果每个期间都为 0：每个限额都将改为 0，现有的限额将被清除。是否继续？")))
        return false;
    writePlanned(figures);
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
