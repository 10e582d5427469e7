/*
 * Shows a modal, searchable list of one item class's items and answers which detail item, if any,
 * the user picked. runItemLookup reads the class and its items under onLedger, then builds, fills
 * and shows the window. The handlers that makeWindow connects share one Lookup with it: fill
 * rebuilds the list from the search text, layout sizes the controls on resize, and OK stores the
 * pick. That pick is then wrapped in a read-only ItemLookupResult.
 */
#include "services/ItemLookup.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contract/Services.h"
#include "forms/Buttons.h"
#include "forms/Keys.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/TextBox.h"
#include "forms/Toolkit.h"
#include "forms/Window.h"
#include "services/FormFontLoader.h"
#include "services/GLData.h"
#include "services/HostContext.h"
#include "services/MessageHelper.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

using automation::Args;
using automation::lowerAscii;
using automation::Variant;

constexpr int kMargin = 120;
constexpr int kButtonWidth = 1100;
constexpr int kButtonHeight = 375;
constexpr int kSearchTop = 120;
constexpr int kSearchHeight = 300;
constexpr int kLabelWidth = 900;

// A snapshot of the outcome exposed through three read-only properties; it holds its own copy of
// the picked item, not a pointer into the Lookup.
class ItemLookupResult final : public automation::Dispatch<ItemLookupResult> {
public:
    static constexpr std::string_view className = "ItemLookupResult";

    explicit ItemLookupResult(std::optional<store::Item> picked) : m_picked(std::move(picked)) {}

    static void describe(automation::Members<ItemLookupResult>& m)
    {
        namespace gl_view = budget::service::gl_view;
        m.property(gl_view::kReturnOK,
                   [](ItemLookupResult& r, const Args&) { return Variant(r.m_picked.has_value()); });
        m.property(gl_view::kReturnObject, [](ItemLookupResult& r, const Args&) {
            return r.m_picked ? Variant(GLData::itemObject(*r.m_picked)) : Variant::nothing();
        });
        m.property(gl_view::kModified, [](ItemLookupResult&, const Args&) { return Variant(false); });
    }

private:
    std::optional<store::Item> m_picked;
};

// One opening of the window: the class's items, the lines shown and the
// item picked.
struct Lookup {
    std::vector<store::Item> items;  // by number
    // Points into items, one per list line in list order, so list line n is lines[n - 1]; items
    // must stay unchanged while these pointers are used, and fill rebuilds lines together with the
    // list.
    std::vector<const store::Item*> lines;
    std::optional<store::Item> picked;
    // Overwritten from the session language in runItemLookup before the window is built.
    bool chinese = true;
    std::string language;
};

void fill(forms::Window& window, Lookup& lookup)
{
    const std::string key = lowerAscii(window.control<forms::TextBox>("txtSearch").text());
    auto& list = window.control<forms::ListView>("lvItems");
    list.clear();
    lookup.lines.clear();
    for (const store::Item& item : lookup.items) {
        // With an empty key every item shows; otherwise an item stays when its lower-cased number
        // or name contains the key, e.g. "10" keeps number "1001" and name "Item 10".
        if (!key.empty() && lowerAscii(item.number).find(key) == std::string::npos &&
            lowerAscii(item.name).find(key) == std::string::npos)
            continue;
        lookup.lines.push_back(&item);
        const int i = list.addItem("I" + std::to_string(item.id), item.number);
        list.setSubItem(i, 1, item.name);
        list.setSubItem(i, 2,
                        item.detail ? (lookup.chinese ? "明细" : "detail") : (lookup.chinese ? "汇总" : "summary"));
        list.setItemTag(i, std::to_string(item.id));
    }
    // Index 1 is the first line; with no match nothing is selected, and OK then does nothing.
    if (list.count() > 0)
        list.setSelectedIndex(1);
}

void layout(forms::Window& window)
{
    // With a scale width of 7000, the search box spans 7000 - 240 - 900 = 5860, Cancel starts at
    // 7000 - 120 - 1100 = 5780 and OK at 7000 - 2440 = 4560, leaving 120 between the buttons;
    // max(0, ...) keeps positions and sizes from going negative in a tiny window.
    const int width = window.scaleWidth();
    const int height = window.scaleHeight();
    auto& search = window.control<forms::TextBox>("txtSearch");
    search.move(kMargin + kLabelWidth, kSearchTop, std::max(0, width - 2 * kMargin - kLabelWidth), kSearchHeight);
    const int buttonTop = std::max(0, height - kMargin - kButtonHeight);
    window.control<forms::CommandButton>("btnCancel")
        .move(std::max(0, width - kMargin - kButtonWidth), buttonTop, kButtonWidth, kButtonHeight);
    window.control<forms::CommandButton>("btnOK").move(std::max(0, width - 2 * (kMargin + kButtonWidth)), buttonTop,
                                                       kButtonWidth, kButtonHeight);
    // The list starts below the search row at 120 + 300 + 120 = 540 and reaches down to one margin
    // above the buttons.
    const int listTop = kSearchTop + kSearchHeight + kMargin;
    window.control<forms::ListView>("lvItems").move(kMargin, listTop, std::max(0, width - 2 * kMargin),
                                                    std::max(0, buttonTop - kMargin - listTop));
}

std::shared_ptr<forms::Window> makeWindow(const std::shared_ptr<Lookup>& lookup, const std::string& className)
{
    const bool zh = lookup->chinese;
    auto window = std::make_shared<forms::Window>("frmItemLookup");
    window->setCaption((zh ? "项目查询 - " : "Item lookup - ") + className);
    window->setStartPosition(forms::StartPosition::CenterOwner);
    window->setBorderStyle(forms::WindowBorder::Sizable);
    window->setMinButton(false);
    window->setShowInTaskbar(false);
    window->move(0, 0, 7200, 6000);

    auto label = window->add<forms::Label>("lblSearch");
    label->setCaption(zh ? "查找(&F):" : "&Find:");
    label->move(kMargin, kSearchTop + 30, kLabelWidth, 255);
    auto search = window->add<forms::TextBox>("txtSearch");
    search->setAccessibleName(zh ? "查找项目（代码或名称）" : "Find an item (number or name)");
    auto list = window->add<forms::ListView>("lvItems");
    list->setAccessibleName(zh ? "项目列表" : "Items");
    list->addColumn(zh ? "代码" : "Number", 1500);
    list->addColumn(zh ? "名称" : "Name", 3000);
    list->addColumn(zh ? "类型" : "Kind", 1000);
    auto ok = window->add<forms::CommandButton>("btnOK");
    ok->setCaption(zh ? "确定" : "OK");
    ok->setDefault(true);
    auto cancel = window->add<forms::CommandButton>("btnCancel");
    cancel->setCaption(zh ? "取消" : "Cancel");
    cancel->setCancel(true);
    FormFontLoader::setFormFont(Variant(window), lookup->language);

    // The handlers hold the window weakly: it owns them.
    const std::weak_ptr<forms::Window> weak = window;
    window->onResize.connect([weak] {
        if (auto w = weak.lock())
            layout(*w);
    });
    // These handlers hold the Lookup strongly, so it lives as long as the window's handlers do.
    search->onChange.connect([weak, lookup] {
        if (auto w = weak.lock())
            fill(*w, *lookup);
    });
    // Only unshifted navigation keys are forwarded to the list; zeroing keyCode keeps the text box
    // from acting on them as well.
    search->onKeyDown.connect([weak](int& keyCode, int& shiftState) {
        const auto w = weak.lock();
        if (!w || shiftState != 0)
            return;
        if (keyCode == forms::key::Up || keyCode == forms::key::Down || keyCode == forms::key::PageUp ||
            keyCode == forms::key::PageDown) {
            forms::toolkit().sendKeyDown(w->control<forms::ListView>("lvItems"), keyCode);
            keyCode = 0;
        }
    });
    ok->onClick.connect([weak, lookup] {
        const auto w = weak.lock();
        if (!w)
            return;
        const int line = w->control<forms::ListView>("lvItems").selectedIndex();
        // No selection (0) or an index beyond lines does nothing and leaves the window open.
        if (line < 1 || line > static_cast<int>(lookup->lines.size()))
            return;
        const store::Item& item = *lookup->lines[static_cast<std::size_t>(line - 1)];
        if (!item.detail) {
            forms::toolkit().showMessage(lookup->chinese
                                             ? "只能选择明细项目，“" + item.number + " " + item.name + "”是汇总项目。"
                                             : "Only a detail item can be picked; \"" + item.number + " " + item.name +
                                                   "\" is a summary item.",
                                         MessageHelper::title(lookup->language));
            return;
        }
        // The item is copied into the Lookup before unload, because runItemLookup reads picked
        // once showModal returns.
        lookup->picked = item;
        w->unload();
    });
    cancel->onClick.connect([weak] {
        if (auto w = weak.lock())
            w->unload();
    });
    // A double click on a line picks it as OK does.
    list->onDblClick.connect([weak](int) {
        // Clicking btnOK keeps the detail-only check and its message in one place.
        if (auto w = weak.lock())
            w->control<forms::CommandButton>("btnOK").click();
    });
    return window;
}

}  // namespace

automation::Variant runItemLookup(std::int32_t classId, std::string_view source)
{
    auto lookup = std::make_shared<Lookup>();
    std::string className;
    // A missing class is thrown here as a NotFound StoreError, which onLedger turns into
    // kErrNotFound raised with source, so no window is built.
    onLedger(source, [&](store::Ledger& l) {
        const auto itemClass = l.itemClass(classId);
        if (!itemClass)
            throw store::StoreError(store::ErrorKind::NotFound,
                                    "item class " + std::to_string(classId) + " does not exist");
        className = itemClass->name;
        lookup->items = l.items(classId);
    });
    lookup->language = sessionLanguage();
    lookup->chinese = isChineseLanguage(lookup->language);

    const auto window = makeWindow(lookup, className);
    fill(*window, *lookup);
    window->showModal();
    // The window is unloaded again, whichever way the modal loop ended.
    window->unload();
    // The pick is moved out of the Lookup, which can outlive this call through the window's
    // handlers.
    return Variant(std::make_shared<ItemLookupResult>(std::move(lookup->picked)));
}

}  // namespace host
