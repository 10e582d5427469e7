// Saving the budget limits of the grid: one key record with a period record
// per row, checked by the security service and written by the budget update
// service.

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "routines/Numbers.h"
#include "budget/WaitCursor.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "forms/Grid.h"
#include "lang/LangText.h"
#include "contract/LedgerRules.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

namespace {

using automation::ByRef;
using automation::Variant;

// The pairs of limits the ledger keeps in order, in the words of a refusal:
// {1} the period, {2} the lowest limit, {3} the highest.
struct PairRule {
    int highest;
    int lowest;
    const char* original;
    const char* local;
};
constexpr PairRule PairRules[] = {
    {29, 31, "第{1}期：最低余额 {2} 高于最高余额 {3}。", "第{1}期：本位币最低余额 {2} 高于本位币最高余额 {3}。"},
    {37, 39, "第{1}期：单笔最低借方发生额 {2} 高于单笔最高借方发生额 {3}。",
     "第{1}期：本位币单笔最低借方发生额 {2} 高于本位币单笔最高借方发生额 {3}。"},
    {41, 43, "第{1}期：单笔最低贷方发生额 {2} 高于单笔最高贷方发生额 {3}。",
     "第{1}期：本位币单笔最低贷方发生额 {2} 高于本位币单笔最高贷方发生额 {3}。"},
};

// The local time of day now, to the minute.
std::string localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

bool chineseSession()
{
    return automation::equalsNoCase(GetSessionValue(service::share_props::kLanguage), "CHS");
}

}  // namespace

std::vector<std::string> FrmBudget::saveProblems() const
{
    std::vector<std::string> problems;
    if (CyID == 0) {
        problems.push_back(GetLangText("综合本位币视图中的预算不能保存，请选择一种币别。"));
        return problems;
    }
    for (int r = 1; r <= vaSp1->maxRows(); ++r) {
        const std::string period = std::to_string(r);
        for (const PairRule& rule : PairRules) {
            // The local twins are columns of their own only in a foreign
            // currency; otherwise the save copies the original figures.
            for (const bool local : {false, true}) {
                if (local && CyID < 2)
                    continue;
                const int shift = local ? 1 : 0;
                if (cellNumber(rule.lowest + shift, r) > cellNumber(rule.highest + shift, r))
                    problems.push_back(
                        FillIn(GetLangText(local ? rule.local : rule.original),
                               {period, vaSp1->text(rule.lowest + shift, r), vaSp1->text(rule.highest + shift, r)}));
            }
        }
        for (int col = FirstAmountLimitColumn; col <= LastBudgetColumn; ++col) {
            if ((col % 2 == 0 && CyID < 2) || cellNumber(col, r) >= 0)
                continue;
            problems.push_back(FillIn(GetLangText("第{1}期“{2}”：{3} 是负数，此限额不能为负数。"),
                                      {period, vaSp1->text(col, 0), vaSp1->text(col, r)}));
        }
    }
    return problems;
}

void FrmBudget::reportRefusedSave(const automation::Error& e)
{
    if (e.number() == ledger::kErrAccessDenied) {
        // The service names the right by its number: the person reads its name.
        ReportError(e, GetLangText("您不能修改预算（权限：维护科目预算）。"),
                    {FillIn(GetLangText("用户“{1}”没有“维护科目预算”的权限，请系统管理员在账套中授予。"),
                            {GetSessionValue(service::share_props::kUserName)})});
        return;
    }
    if (e.number() == ledger::kErrInvalidData || e.number() == ledger::kErrBadRecord) {
        std::vector<std::string> details = saveProblems();
        if (!details.empty()) {
            const std::string sentence = details.front();
            // The ledger's own words are in its language; a Chinese dialog
            // carries the same facts in the lines above.
            if (!chineseSession() && !e.description().empty())
                details.push_back(e.description());
            ReportError(e, sentence, details);
            return;
        }
    }
    if (e.number() == ledger::kErrDatabase) {
        // A ledger that lost its server: the edits stay in the window, and
        // the person saves them again once it answers.
        ReportError(e, GetLangText("预算没有保存：账套数据库出错。修改的数据仍在窗口中，请稍后再保存；问题仍在时请联系系统管理员。"));
        return;
    }
    ReportError(e, ErrorSentence(e.number()));
}

bool FrmBudget::SaveBudget()
{
    return saveBudget(chkItem->value() != forms::CheckBox::Unchecked);
}

bool FrmBudget::saveBudget(bool itemMode)
{
    try {
        {
            const Variant security(automation::createObject(service::kSecurityInfo));
            automation::call(security, service::security_info::kAccessCheck, GetPropsString(), std::int16_t{0},
                             std::int16_t{0}, ledger::kRightMaintainBudgets, true, GetLangText("科目预算设置"));
        }
        const WaitCursor wait;

        auto key = std::make_shared<foundation::KeyDict>();
        key->set(field::kAccountID, AccountID);
        key->set(field::kCurrencyID, CyID);
        key->set(field::kDetailID, std::int16_t{0});

        if (itemMode) {
            const std::int32_t stored = FVDetail ? static_cast<std::int32_t>(FVDetail->count()) : 0;
            const int row = itemRow();
            // No combination, or no item row to take one from: the budget
            // of the account as a whole is not what the user is editing.
            if (stored == 0 || row == 0) {
                ShowMessage(GetLangText("不能保存当前数据，必需输入科目下设核算项目数据!"));
                return false;
            }
            if (stored < row) {
                ShowMessage(GetLangText("不能保存当前数据，必需输入当前行[第") + std::to_string(row) +
                            GetLangText("行 ]的所有下设核算项目明细数据!"));
                return false;
            }
            key->set(field::kItems, itemsOfRow(row));
        }

        auto periods = std::make_shared<foundation::ObjectList>();
        for (int r = 1; r <= vaSp1->maxRows(); ++r) {
            auto period = std::make_shared<foundation::KeyDict>();
            period->set(field::kPeriod, static_cast<std::int32_t>(r));
            // The fields of each limit, in column order from column 29.
            for (std::size_t m = 0; m < ledger::kLimitCount; ++m) {
                const int col = originalColumn(FirstBudgetMeasure + static_cast<int>(m));
                const std::string original = vaSp1->value(col, r);
                period->set(std::string(ledger::kLimitFieldNames[m]) + std::string(ledger::kOriginalSuffix), original);
                period->set(std::string(ledger::kLimitFieldNames[m]), CyID < 2 ? original : vaSp1->value(col + 1, r));
            }
            periods->add(Variant(period));
        }

        if (periods->count() > 0) {
            // The revision read with the figures tells the host what this
            // save replaces; a budget another user saved since is refused,
            // unless the user chose to save over that user's save.
            const bool overwrite = std::exchange(m_overwriteNext, false);
            const std::string revisionKey = revisionKeyOf(*key);
            // The budget the figures were read from: where a conflict shows.
            auto readFrom = std::make_shared<foundation::KeyDict>();
            readFrom->set(field::kAccountID, AccountID);
            readFrom->set(field::kCurrencyID, CyID);
            if (itemMode)
                readFrom->set(field::kItems, key->get(field::kItems));
            if (m_loadedRevision && revisionKey == m_revisionKey) {
                key->set(field::kRevision, *m_loadedRevision);
                if (overwrite)
                    key->set(field::kOverwrite, true);
            }
            // The row's combination changed since its figures were read:
            // they move, and the budget of the items they were read for
            // goes in the same transaction.
            const bool moved = itemMode && combinationMoved();
            if (moved) {
                auto from = std::make_shared<foundation::KeyDict>();
                from->set(field::kAccountID, AccountID);
                from->set(field::kCurrencyID, CyID);
                from->set(field::kItems, Variant(m_loadedItems));
                if (m_loadedRevision) {
                    from->set(field::kRevision, *m_loadedRevision);
                    if (overwrite)
                        from->set(field::kOverwrite, true);
                }
                key->set(field::kMovedFrom, Variant(from));
                readFrom->set(field::kItems, Variant(m_loadedItems));
            }
            key->set(field::kBudgetFor, Variant(periods));
            const Variant update(automation::createObject(service::kBudgetUpdate));
            Variant record(key);
            try {
                const Variant saved =
                    automation::call(update, service::budget_update::kSave, GetPropsString(), ByRef(record));
                if (saved.isNumeric()) {
                    m_loadedRevision = saved.toInt32();
                    m_revisionKey = revisionKey;
                }
                if (itemMode) {
                    const Variant items = key->get(field::kItems);
                    keepLoadedCombination(std::dynamic_pointer_cast<foundation::KeyDict>(items.toObject()));
                }
            } catch (const automation::Error& e) {
                if (e.number() != ledger::kErrBudgetChanged)
                    throw;
                return budgetChangedElsewhere(e, readFrom, itemMode);
            }
        }
        BudgetChanged = false;
        BtnSave->setEnabled(false);
        vaSp1->clearUndo();
        // What the status line said before is over with this save.
        m_keepMessage = false;
        LBMsg->setCaption(m_loadedRevision ? FillIn(GetLangText("已于 {1} 保存，修订号 {2}。"),
                                                    {localTimeNow(), std::to_string(*m_loadedRevision)})
                                           : FillIn(GetLangText("已于 {1} 保存。"), {localTimeNow()}));
        return true;
    } catch (const automation::Error& e) {
        reportRefusedSave(e);
        return false;
    }
}

std::string FrmBudget::revisionKeyOf(const foundation::KeyDict& key)
{
    std::string text = key.getOr(field::kCurrencyID, 0).toString();
    const Variant items = key.getOr(field::kItems, Variant::nothing());
    if (const auto dict = items.isObject() ? std::dynamic_pointer_cast<foundation::KeyDict>(items.toObject()) : nullptr)
        for (const auto& entry : *dict)
            text += ";" + entry.key + "=" + entry.value.toString();
    return text;
}

bool FrmBudget::budgetChangedElsewhere(const automation::Error& refusal,
                                       const std::shared_ptr<foundation::KeyDict>& readFrom, bool itemMode)
{
    std::string who;
    std::string when;
    std::int32_t theirRevision = 0;
    std::shared_ptr<foundation::KeyDict> theirs;
    try {
        Variant record(readFrom);
        const Variant saved =
            automation::call(BudgetInfoSvc, service::budget_info::kGetBudgetRevision, GetPropsString(), ByRef(record));
        who = automation::get(saved, "Value", field::kUserName).toString();
        when = localTimeOf(automation::get(saved, "Value", field::kSavedAt).toString());
        theirRevision = automation::get(saved, "Value", field::kRevision).toInt32();
        Variant again(readFrom);
        theirs = std::dynamic_pointer_cast<foundation::KeyDict>(
            automation::call(BudgetInfoSvc, service::budget_info::kGetBudgetBalance, GetPropsString(), ByRef(again))
                .toObject());
        if (!theirs)
            throw automation::Error(automation::err::TypeMismatch,
                                    "Type mismatch: the budget service answered no balance dictionary");
    } catch (const automation::Error&) {
        // The refusal's own words say who and when.
        ReportError(refusal);
        return false;
    }
    const std::string text = FillIn(GetLangText("此预算在读取后已由 {1} 于 {2} 保存，您的修改没有保存。请选择：重新读取"
                                                "（放弃您的修改）、用您的数据覆盖对方的保存，或取消。"),
                                    {who, when});
    enum { ReadAgain, Overwrite, Cancel };
    switch (AskChoice(text, differencesFrom(*theirs, who),
                      {GetLangText("重新读取"), GetLangText("覆盖保存"), GetLangText("取消")}, Cancel, Cancel)) {
    case ReadAgain:
        // What the other user saved replaces the edits, under the items
        // the figures were read for.
        if (itemMode && combinationMoved())
            restoreCombination();
        LoadBalance();
        BudgetChanged = false;
        BtnSave->setEnabled(false);
        return false;
    case Overwrite:
        // The edits replace exactly the revision the user was told of; a
        // save by a third user in between is refused again.
        m_loadedRevision = theirRevision;
        m_overwriteNext = true;
        return saveBudget(itemMode);
    default:
        return false;
    }
}

std::string FrmBudget::differencesFrom(const foundation::KeyDict& theirs, const std::string& who) const
{
    std::string lines;
    int shown = 0;
    int more = 0;
    for (int r = 1; r <= vaSp1->maxRows(); ++r) {
        const std::string period = std::to_string(r);
        for (int m = FirstBudgetMeasure; m <= MeasureCount; ++m) {
            const auto periods = std::dynamic_pointer_cast<foundation::KeyDict>(
                theirs.getOr(field::measureKey(m), Variant::nothing()).toObject());
            for (const bool local : {false, true}) {
                // Outside a foreign currency the local figures are the
                // original ones.
                if (local && CyID < 2)
                    continue;
                const int col = local ? localColumn(m) : originalColumn(m);
                const double their =
                    periods ? leadingNumber(periods->getOr(field::periodKey(r, local), 0).toString()) : 0.0;
                const double mine = cellNumber(col, r);
                if (std::fabs(their - mine) < 0.005)
                    continue;
                if (shown++ >= 40) {
                    ++more;
                    continue;
                }
                lines += FillIn(GetLangText("第{1}期“{2}”：{3} 保存的是 {4}，您的是 {5}。"),
                                {period, vaSp1->text(col, 0), who, forms::formatFixed(their, 2, true),
                                 forms::formatFixed(mine, 2, true)}) +
                         "\n";
            }
        }
    }
    if (shown == 0)
        return FillIn(GetLangText("{1} 保存的数据与您的数据相同。"), {who});
    if (more > 0)
        lines += FillIn(GetLangText("另有 {1} 处不同。"), {std::to_string(more)}) + "\n";
    return FillIn(GetLangText("{1} 保存的数据与您的修改不同之处："), {who}) + "\n" + lines;
}

void FrmBudget::btnSaveClick()
{
    EndCellEdit();
    if (chkItem->value() != forms::CheckBox::Unchecked && vaSp2->maxRows() == 0)
        return;
    SaveBudget();
}

void FrmBudget::btnExitClick()
{
    EndCellEdit();
    // Cancel, or a save that failed, keeps the editor open, so that the
    // edits the user chose to keep are not thrown away with the window.
    if (!settleEditsBeforeLeaving())
        return;
    m_exiting = true;
    unload();
    m_exiting = false;
}

}  // namespace budget
