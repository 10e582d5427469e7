/*
 * Fills a caller's drop-down list with the ledger's currencies and opens the item lookup window.
 * fillCurrencyList first copies the currency rows out of the ledger, moves the local currency to
 * the front, then drives the list late-bound: Clear, AddItem, and ItemData set at the new entry's
 * index. allCurrenciesText gives the caption of the closing all-currencies entry in the session
 * language.
 */
#include "services/GLView.h"

#include <algorithm>
#include <vector>

#include "services/HostContext.h"
#include "services/ItemLookup.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

using automation::Args;
using automation::Variant;

constexpr std::string_view kSource = GLView::className;

void fillCurrencyList(const Variant& list, bool withAll, bool withNumbers)
{
    // Read first and fill afterwards, so that the list's own code never runs
    // while the ledger is held.
    auto currencies = onLedger(kSource, [](store::Ledger& l) { return l.currencies(); });
    // stable_partition keeps the other currencies in the order currencies() returned them, with
    // the local currency ahead of them all.
    std::stable_partition(currencies.begin(), currencies.end(),
                          [](const store::Currency& c) { return c.id == store::kLocalCurrency; });

    const auto object = list.toObject();
    if (!object)
        raiseError(automation::err::ObjectNotSet, "FillCyList needs a list to fill, not nothing", kSource);
    // Whether the list has NewIndex is checked once; without it the new entry is taken to be the
    // last one, so a list of 3 entries gets index 3 after AddItem.
    const bool hasNewIndex = object->hasMember("NewIndex");
    const auto add = [&](const std::string& text, std::int32_t itemData) {
        automation::call(list, "AddItem", text);
        const std::int32_t index = hasNewIndex ? automation::get(list, "NewIndex").toInt32()
                                               : automation::get(list, "ListCount").toInt32() - 1;
        automation::putAt(list, "ItemData", Variant(itemData), index);
    };

    // Clear runs only once the ledger has been read, so a failing read leaves the list's old
    // entries in place.
    automation::call(list, "Clear");
    for (const store::Currency& c : currencies)
        add(withNumbers ? c.number + " " + c.name : c.name, c.id);
    if (withAll)
        add(GLView::allCurrenciesText(sessionLanguage()), store::kAllCurrencies);
}

}  // namespace

std::string GLView::allCurrenciesText(std::string_view language)
{
    // An empty language is treated as "CHS", so the entry reads in simplified Chinese.
    if (language.empty() || automation::equalsNoCase(language, "CHS"))
        return "(综合本位币)";
    if (automation::equalsNoCase(language, "CHT"))
        return "(綜合本位幣)";
    return "(All currencies in local currency)";
}

void GLView::describe(automation::Members<GLView>& m)
{
    namespace gl_view = budget::service::gl_view;
    m.method(gl_view::kFillCyList, 1, 3, [](GLView&, const Args& a) {
        fillCurrencyList(a[0], a.given(1) ? a.boolean(1) : true, a.given(2) ? a.boolean(2) : false);
        return Variant();
    });
    m.method(gl_view::kItemLookup, 1, 1, [](GLView&, const Args& a) { return runItemLookup(a.int32(0), kSource); });
}

}  // namespace host
