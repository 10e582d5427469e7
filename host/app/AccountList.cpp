#include "app/AccountList.h"

#include <algorithm>
#include <map>

#include "app/Client.h"
#include "forms/Toolkit.h"
#include "store/Ledger.h"

namespace host {

AccountList::AccountList(Client& client) : forms::Window("frmAccounts"), m_client(client)
{
    setCaption(text("科目预算 - 科目列表", "Account budgets - accounts"));
    move(0, 0, 10200, 6600);
    setStartPosition(forms::StartPosition::CenterScreen);
    setBorderStyle(forms::WindowBorder::Sizable);
    setMinButton(true);
    setMaxButton(true);
    const forms::FontInfo font{
        m_client.chinese() ? "宋体" : "Sans Serif", 9, false, false, false, m_client.chinese() ? 134 : 0};
    setFont(font);

    lvAccounts = add<forms::ListView>("lvAccounts");
    lvAccounts->move(120, 120, 9720, 5280);
    lvAccounts->setFont(font);
    lvAccounts->addColumn(text("科目代码", "Number"), 1300);
    lvAccounts->addColumn(text("科目全称", "Full name"), 4000);
    lvAccounts->addColumn(text("币别", "Currency"), 1000);
    lvAccounts->addColumn(text("类型", "Kind"), 1000);
    lvAccounts->addColumn(text("核算项目", "Accounting items"), 2300);

    btnOpen = add<forms::CommandButton>("btnOpen");
    btnOpen->move(6600, 5580, 1500, 375);
    btnOpen->setFont(font);
    btnOpen->setCaption(text("打开预算(&O)", "&Open budget"));
    btnOpen->setDefault(true);

    btnClose = add<forms::CommandButton>("btnClose");
    btnClose->move(8340, 5580, 1500, 375);
    btnClose->setFont(font);
    btnClose->setCaption(text("退出(&X)", "E&xit"));
    btnClose->setCancel(true);

    fill();
    lvAccounts->onDblClick.connect([this](int) { openSelected(); });
    btnOpen->onClick.connect([this] { openSelected(); });
    btnClose->onClick.connect([this] { unload(); });
    onResize.connect([this] {
        const int w = scaleWidth();
        const int h = scaleHeight();
        if (w <= 0 || h <= 0)
            return;
        lvAccounts->move(120, 120, std::max(1000, w - 240), std::max(1000, h - 720));
        btnClose->move(std::max(0, w - 1620), std::max(0, h - 495));
        btnOpen->move(std::max(0, w - 3360), std::max(0, h - 495));
    });
}

std::string AccountList::text(const char* chinese, const char* english) const
{
    return m_client.chinese() ? chinese : english;
}

void AccountList::fill()
{
    store::Ledger& l = m_client.ledger();
    std::map<int, std::string> currencies;
    for (const auto& c : l.currencies())
        currencies[c.id] = c.name;
    std::map<int, std::string> classes;
    for (const auto& c : l.itemClasses())
        classes[c.id] = c.name;
    for (const auto& a : l.accounts()) {
        const int line = lvAccounts->addItem("A" + a.number, a.number);
        lvAccounts->setSubItem(line, 1, a.fullName);
        lvAccounts->setSubItem(line, 2,
                               a.currencyId == store::kAllCurrencies ? text("所有币别", "all")
                                                                     : currencies[a.currencyId]);
        lvAccounts->setSubItem(line, 3, a.detail ? text("明细", "detail") : text("汇总", "summary"));
        std::string items;
        for (int id : a.itemClassIds)
            items += (items.empty() ? "" : "; ") + classes[id];
        lvAccounts->setSubItem(line, 4, items);
    }
    if (lvAccounts->count() > 0)
        lvAccounts->setSelectedIndex(1);
}

std::string AccountList::selectedAccount() const
{
    const int line = lvAccounts->selectedIndex();
    return line > 0 ? lvAccounts->item(line).text : std::string();
}

void AccountList::openSelected()
{
    const std::string account = selectedAccount();
    if (account.empty())
        return;
    try {
        m_client.openBudget(account);
    } catch (const ClientError& e) {
        forms::toolkit().showMessage(e.what(), caption());
    } catch (const automation::Error& e) {
        forms::toolkit().showMessage(text("错误 ", "Error ") + std::to_string(e.number()) + ": " + e.description(),
                                     caption());
    } catch (const std::exception& e) {
        // Nothing may leave an event handler: the ledger's own failures are
        // shown like the client's.
        forms::toolkit().showMessage(e.what(), caption());
    }
}

}  // namespace host
