// The editor's currency, exchange rate and figures: the currency list and
// the rate label, the stored item combinations, and the 22 measures of every
// period in the budget grid.

#include <cmath>
#include <functional>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "budget/ColumnMap.h"
#include "budget/FrmBudget.h"
#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "routines/Numbers.h"
#include "routines/Steps.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "lang/LangText.h"
#include "session/HostObjects.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace budget {

namespace {

using automation::ByRef;
using automation::Variant;

// Narrows a service's answer to T. Anything else throws TypeMismatch naming what was expected, so
// callers get one error report rather than a null object.
template <class T>
std::shared_ptr<T> asObject(const Variant& v, const char* what)
{
    auto object = std::dynamic_pointer_cast<T>(v.toObject());
    if (!object)
        throw automation::Error(automation::err::TypeMismatch,
                                std::string("Type mismatch: the budget service answered no ") + what);
    return object;
}

}  // namespace

// Sets CyRate, the factor from original to local amounts: the service's rate when its operator is
// "*", else its reciprocal, so a rate of 8 gives 8 or 0.125.
void FrmBudget::rateStep(std::int32_t currencyId)
{
    Variant id(currencyId);
    const Variant cur = automation::call(GetGLData(), service::gl_data::kGetCurrency, ByRef(id));
    const Variant rate = automation::get(cur, service::gl_data::kExchangeRate);
    if (automation::get(cur, service::gl_data::kOperator).toString() == "*") {
        CyRate = rate.toDouble();
    } else {
        const double r = rate.toDouble();
        // A zero rate with a dividing operator throws rather than leaving an infinite factor.
        if (r == 0.0)
            throw automation::Error(11, "Division by zero");
        CyRate = 1.0 / r;
    }
    // The label shows the service's rate, not CyRate, and adds the suffix by CyID, not by
    // currencyId: rateStep(1) run while CyID is 0 shows no suffix.
    LbRate->setCaption(GetLangText("汇率：") + automation::formatGeneralNumber(rate.toDouble()) +
                       (CyID == 1 ? GetLangText(" 记账本位币") : std::string()));
}

void FrmBudget::ShowRate()
{
    step([this] { Combcy->clear(); });
    step([this] {
        Variant id(AccountID);
        CyID = automation::get(automation::call(GetGLData(), service::gl_data::kGetAccount, ByRef(id)),
                               service::gl_data::kCurrencyID)
                   .toInt32();
    });
    step([this] { FillCurrency(*Combcy, CyID); });
    step([this] { fitCurrencyList(); });
    // An account with currency 0 gets the rate of currency 1, and CyID becomes 1 only after that
    // step, so its label carries no suffix.
    if (CyID != 0)
        step([this] { rateStep(CyID); });
    if (CyID == 0) {
        step([this] { rateStep(1); });
        CyID = 1;
    }
}

// For a fixed currency the list holds that currency, with its id as item data, and one more entry;
// otherwise the GL view fills it. The last entry's item data is set to 0, which combcyClick
// handles with rate 1 and no item buttons.
void FrmBudget::FillCurrency(forms::DropDownList& list, std::int32_t currencyId)
{
    list.clear();
    if (currencyId != 0) {
        Variant id(currencyId);
        const Variant cur = automation::call(GetGLData(), service::gl_data::kGetCurrency, ByRef(id));
        const int entry = list.addItem(automation::get(cur, service::gl_data::kName).toString());
        list.setItemData(entry, automation::get(cur, service::gl_data::kCurrencyID).toInt32());
        list.addItem(GetLangText("(综合本位币)"));
    } else {
        automation::call(GetGLView(), service::gl_view::kFillCyList, Variant(list.shared_from_this()), true, false);
        // With at most one entry, the list gets no 0 entry and only its first entry is selected.
        if (list.listCount() <= 1) {
            list.setListIndex(0);
            return;
        }
    }
    list.setItemData(list.listCount() - 1, 0);
    list.setListIndex(0);
}

void FrmBudget::combcyClick()
{
    // Ignores the click during the first activation and when nothing is selected.
    if (FirstActivate || Combcy->listIndex() < 0)
        return;
    std::int32_t picked = 0;
    if (!step([&] { picked = Combcy->itemData(Combcy->listIndex()); }))
        return;
    if (picked == CyID)
        return;
    step([this] { EndCellEdit(); });
    // Only unsaved changes in a single currency (CyID above 0) are settled; keepCurrency starts
    // true, so only a settle that answers true lets the switch go on.
    if (CyID > 0 && BudgetChanged) {
        bool keepCurrency = true;
        step([&] { keepCurrency = !settleEditsBeforeLeaving(); });
        if (keepCurrency) {
            // Cancelled, or the save failed: the figures stay, and so does
            // their currency.
            step([this] {
                // Puts the list back on the old currency's entry so that the list and the figures
                // agree.
                for (int i = 0; i < Combcy->listCount(); ++i)
                    if (Combcy->itemData(i) == CyID) {
                        Combcy->setListIndex(i);
                        break;
                    }
            });
            return;
        }
    }
    // CyID and the rate must be set before the reloads, because LoadBudgetItems and BalanceKey
    // both read CyID.
    CyID = picked;
    if (CyID != 0) {
        step([this] { rateStep(CyID); });
        step([this] {
            // The item buttons follow permission and lock in a single currency; the combined view
            // (0) turns them off.
            BtnItemAdd->setEnabled(m_mayChange && !budgetLocked());
            BtnItemDel->setEnabled(m_mayChange && !budgetLocked());
        });
    } else {
        step([this] { rateStep(1); });
        step([this] {
            BtnItemAdd->setEnabled(false);
            BtnItemDel->setEnabled(false);
        });
    }
    step([this] { LoadBudgetItems(); });
    step([this] { InitGrid(); });
    step([this] { LoadBalance(); });
}

void FrmBudget::LoadBudgetItems()
{
    try {
        // Clearing the service first means a failed creation leaves it empty, which LoadBalance
        // then reports as not available.
        BudgetInfoSvc = Variant();
        BudgetInfoSvc = Variant(automation::createObject(service::kBudgetInfo));
        Variant account(AccountID);
        Variant currency(CyID);
        const Variant items = automation::call(BudgetInfoSvc, service::budget_info::kGetBudgetItem, GetPropsString(),
                                               ByRef(account), ByRef(currency));
        FVDetail = asObject<foundation::ObjectList>(items, "list of item combinations");
        LoadItemClasses();
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    }
}

int FrmBudget::itemRow() const
{
    // 0 when the item grid has no rows, else its active row.
    return vaSp2->maxRows() == 0 ? 0 : vaSp2->activeRow();
}

// Every key carries account and currency; item ids are added only with the item checkbox checked
// and a row active. An active row past the loaded combinations, e.g. row 3 of 2, gives nothing,
// which callers take as a new row.
std::shared_ptr<foundation::KeyDict> FrmBudget::BalanceKey() const
{
    auto key = std::make_shared<foundation::KeyDict>();
    key->set(field::kAccountID, AccountID);
    key->set(field::kCurrencyID, CyID);
    const int row = itemRow();
    if (chkItem->value() == forms::CheckBox::Checked && row > 0) {
        if (!FVDetail || static_cast<int>(FVDetail->count()) < row)
            return nullptr;
        key->set(field::kItems, itemsOfRow(row));
    }
    return key;
}

// Maps each item class id of the row's combination to its item id; an answer of the wrong shape
// throws through asObject.
std::shared_ptr<foundation::KeyDict> FrmBudget::itemsOfRow(int row) const
{
    if (!FVDetail)
        throw automation::Error(automation::err::ObjectNotSet, "The item combinations are not loaded");
    const auto combination = asObject<foundation::ObjectList>(FVDetail->item(row), "item combination");
    auto items = std::make_shared<foundation::KeyDict>();
    for (const Variant& v : *combination) {
        const auto entry = asObject<foundation::KeyDict>(v, "item record");
        items->set(entry->get(field::kItemClassID).toString(), entry->get(field::kItemID));
    }
    return items;
}

void FrmBudget::LoadBalance()
{
    // Reset first so that a failed or keyless load leaves no revision of other figures.
    m_loadedRevision.reset();
    try {
        const auto key = BalanceKey();
        // A keyless row shows zeros without asking the service.
        if (!key) {
            keepLoadedCombination(nullptr);
            FillGrid(true);
            return;
        }
        if (BudgetInfoSvc.isEmpty() || BudgetInfoSvc.isNothing())
            throw automation::Error(automation::err::ObjectNotSet, "The budget information service is not available");
        Variant record(key);
        BalanceDict =
            asObject<foundation::KeyDict>(automation::call(BudgetInfoSvc, service::budget_info::kGetBudgetBalance,
                                                           GetPropsString(), ByRef(record)),
                                          "balance dictionary");
        // The revision is kept only when it is numeric, together with the key it was read for.
        if (const Variant* revision = BalanceDict->find(field::kRevision); revision && revision->isNumeric()) {
            m_loadedRevision = revision->toInt32();
            m_revisionKey = revisionKeyOf(*key);
        }
        const Variant items = key->getOr(field::kItems, Variant::nothing());
        keepLoadedCombination(items.isObject() ? std::dynamic_pointer_cast<foundation::KeyDict>(items.toObject())
                                               : nullptr);
        FillGrid(false);
        // The open chart follows only after a successful load.
        m_chart.FollowChart();
    } catch (const automation::Error& e) {
        ReportError(e, ErrorSentence(e.number()));
    }
}

void FrmBudget::FillGrid(bool zeros)
{
    forms::Grid& g = *vaSp1;
    // RedrawOn's destructor turns redraw back on, also when a call below throws.
    g.setRedraw(false);
    struct RedrawOn {
        forms::Grid& grid;
        ~RedrawOn() { grid.setRedraw(true); }
    } redrawOn{g};

    // Cleared so that EndCellEdit does not convert or check a cell whose figures are being
    // replaced.
    m_leavePending = false;
    // Other figures: what was done to those shown cannot be undone on these.
    g.clearUndo();
    g.setMaxRows(automation::call(GetSystemProfile(), service::gl_data::kGLGetPeriodCount).toInt32());
    const int rows = g.maxRows();
    // A figure outside the grid's range leaves its cell empty rather than
    // showing what an earlier load put there; the first is reported.
    struct {
        int col = 0, row = 0, count = 0;
        double value = 0;
    } refused;
    const auto put = [&](int col, int row, double v) {
        if (g.setValue(col, row, v))
            return;
        g.setText(col, row, "");
        if (refused.count++ == 0)
            refused = {col, row, 1, v};
    };
    for (int i = 1; i <= MeasureCount; ++i) {
        if (zeros) {
            for (int j = 1; j <= rows; ++j) {
                g.setValue(originalColumn(i), j, 0.0);
                g.setValue(localColumn(i), j, 0.0);
            }
            continue;
        }
        std::shared_ptr<foundation::KeyDict> periods;
        if (BalanceDict)
            periods = std::dynamic_pointer_cast<foundation::KeyDict>(
                BalanceDict->getOr(field::measureKey(i), Variant::nothing()).toObject());
        // A measure missing from the balance reads as empty, so each of its periods shows 0.
        if (!periods)
            periods = std::make_shared<foundation::KeyDict>();
        for (int j = 1; j <= rows; ++j) {
            put(originalColumn(i), j, leadingNumber(periods->getOr(field::periodKey(j, false), 0).toString()));
            put(localColumn(i), j, leadingNumber(periods->getOr(field::periodKey(j, true), 0).toString()));
        }
    }
    // For example, three refused figures report the first with 2 others.
    if (refused.count > 0)
        reportOutOfRange(refused.col, refused.row, refused.value, refused.count - 1);
}

}  // namespace budget
