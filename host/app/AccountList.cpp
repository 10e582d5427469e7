/*
 * Builds and runs the account window. The constructor lays out the controls with captions in the
 * client's language. fill loads the ledger's accounts into lvAccounts, fitToContent then sizes the
 * columns and the window to those texts, and only after that are the event handlers connected.
 * m_lines grows alongside the list, so list line i (counted from 1) and m_lines[i - 1] describe
 * the same account; showBudgets, approveSelected and applyFilter all rely on that pairing.
 * showBudgets rewrites the budget and state columns after filling, after opening a budget and
 * after an approval.
 */
#include "app/AccountList.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/Client.h"
#include "forms/Keys.h"
#include "forms/Toolkit.h"
#include "report/ReportFigures.h"
#include "services/ClientMessages.h"
#include "store/Ledger.h"

namespace host {

// The client is held by reference, so it has to outlive the window.
AccountList::AccountList(Client& client) : forms::Window("frmAccounts"), m_client(client)
{
    const store::Ledger& ledger = m_client.ledger();
    // The year in the caption is read once here; refreshing the budget columns does not rewrite
    // the caption.
    const int year = m_client.ledger().fiscal().currentYear;
    setCaption(text("科目预算 - 科目列表", "Account budgets - accounts") + " - " + ledger.displayUrl() + " - " +
               std::to_string(year) + text("年", ""));
    // The design size; fitToContent later only grows the window from it, since it takes the larger
    // of this size and what the content wants.
    move(0, 0, 10200, 6600);
    setStartPosition(forms::StartPosition::CenterScreen);
    setBorderStyle(forms::WindowBorder::Sizable);
    setMinButton(true);
    setMaxButton(true);
    // The typeface and the last field depend on the session language; every control gets this
    // font, and fitToContent measures texts with the list's copy of it.
    const forms::FontInfo font{
        m_client.chinese() ? "宋体" : "Sans Serif", 9, false, false, false, m_client.chinese() ? 134 : 0};
    setFont(font);

    lbFilter = add<forms::Label>("lbFilter");
    lbFilter->move(120, 165, 1100, 255);
    lbFilter->setFont(font);
    lbFilter->setCaption(text("查找(&F)：", "&Find:"));

    txtFilter = add<forms::TextBox>("txtFilter");
    txtFilter->move(1260, 120, 3600, 315);
    txtFilter->setFont(font);
    txtFilter->setAccessibleName(text("查找科目（代码或名称）", "Find an account (number or name)"));
    txtFilter->setToolTip(
        text("科目代码的开头，或名称中的文字", "The start of an account number, or a part of its name"));

    lvAccounts = add<forms::ListView>("lvAccounts");
    lvAccounts->move(120, 555, 9720, 4845);
    lvAccounts->setFont(font);
    lvAccounts->setAccessibleName(text("科目列表", "Accounts"));
    lvAccounts->addColumn(text("科目代码", "Number"), 1500);
    lvAccounts->addColumn(text("科目名称", "Name"), 2200);
    lvAccounts->addColumn(text("币别", "Currency"), 900);
    lvAccounts->addColumn(text("类型", "Kind"), 1000);
    lvAccounts->addColumn(text("核算项目", "Accounting items"), 1700);
    lvAccounts->addColumn(text("本年预算", "Budget this year"), 1300);
    lvAccounts->addColumn(text("预算状态", "State"), 1000);

    btnReport = add<forms::CommandButton>("btnReport");
    btnReport->move(120, 5580, 2000, 375);
    btnReport->setFont(font);
    btnReport->setCaption(text("预算执行表(&R) F9", "Budget &report F9"));
    btnReport->setToolTip(text("所有科目的预算执行情况", "Budget against actual for every account"));
    // Hidden until setReportTool gives it something to run.
    btnReport->setVisible(false);

    btnApproval = add<forms::CommandButton>("btnApproval");
    btnApproval->move(2280, 5580, 2000, 375);
    btnApproval->setFont(font);
    btnApproval->setCaption(text("提交与审批(&A)…", "&Approval…"));
    btnApproval->setToolTip(text("提交、撤回、退回、审批或重新打开所选科目及其下级科目的本年预算",
                                 "Submit, withdraw, send back, approve or reopen this year's budget of the "
                                 "selected account and the accounts below it"));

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

    // fill must come before fitToContent, which measures the texts that fill has put in the list.
    fill();
    fitToContent();
    txtFilter->onChange.connect([this] { applyFilter(); });
    // Up and Down in the find box move through the accounts it keeps.
    txtFilter->onKeyDown.connect([this](int& key, int& shift) {
        if (key == forms::key::Up || key == forms::key::Down || key == forms::key::PageUp ||
            key == forms::key::PageDown) {
            lvAccounts->receiveKeyDown(key, shift);
            // Zeroing the key keeps the text box from handling it as well.
            key = 0;
        }
    });
    lvAccounts->onDblClick.connect([this](int) { openSelected(); });
    btnOpen->onClick.connect([this] { openSelected(); });
    btnClose->onClick.connect([this] { unload(); });
    btnReport->onClick.connect([this] { openReport(); });
    btnApproval->onClick.connect([this] { approveSelected(); });
    setKeyPreview(true);
    // F9 is consumed only when a report tool is set; otherwise the key is left as it was.
    onKeyDown.connect([this](int& key, int&) {
        if (key == forms::key::F9 && m_reportTool) {
            key = 0;
            openReport();
        }
    });
    // Keeps the design's margins as the client area changes: the list takes the width less 120 on
    // each side, and the height less 555 above it and 600 below it for the buttons. A zero or
    // negative client area leaves the layout alone.
    onResize.connect([this] {
        const int w = scaleWidth();
        const int h = scaleHeight();
        if (w <= 0 || h <= 0)
            return;
        // The find box starts at 1260 and keeps a 120 margin on the right, clamped between 1500
        // and 3600: at a width of 4000 it gets 2620.
        txtFilter->setWidth(std::max(1500, std::min(3600, w - 1380)));
        lvAccounts->move(120, 555, std::max(1000, w - 240), std::max(1000, h - 1155));
        // The buttons sit 495 above the bottom: 375 tall with a 120 margin. Exit keeps 120 from
        // the right edge, and Open leaves a 240 gap to its left (1500 + 240 + 1620 = 3360).
        btnClose->move(std::max(0, w - 1620), std::max(0, h - 495));
        btnOpen->move(std::max(0, w - 3360), std::max(0, h - 495));
        btnReport->move(120, std::max(0, h - 495));
        btnApproval->move(2280, std::max(0, h - 495));
    });
}

void AccountList::fitToContent()
{
    // Each column as wide as its heading and its longest text; the account
    // number also takes the tree's indentation of its level.
    constexpr int CellPadding = 180;
    constexpr int HeadingPadding = 300;
    constexpr int IndentPerLevel = 300;
    const forms::Toolkit& tk = forms::toolkit();
    const forms::FontInfo& font = lvAccounts->font();
    int columns = 0;
    for (int c = 1; c <= lvAccounts->columnCount(); ++c) {
        // The heading's width plus its padding is the least width a column gets.
        int wanted = tk.measureText(font, lvAccounts->columnText(c), 0).width + HeadingPadding;
        for (int i = 1; i <= lvAccounts->count(); ++i) {
            const forms::ListItem& line = lvAccounts->item(i);
            // Column 1 is the item's own text; column c shows sub-item c - 1.
            const std::string& shown = c == 1 ? line.text : lvAccounts->subItem(i, c - 1);
            if (shown.empty())
                continue;
            // The number column also makes room for the tree indent: a level-2 line whose number
            // measures 600 wants 600 + 3 × 300 + 180 = 1680.
            const int indent = c == 1 ? (line.level + 1) * IndentPerLevel : 0;
            wanted = std::max(wanted, tk.measureText(font, shown, 0).width + indent + CellPadding);
        }
        lvAccounts->setColumnWidth(c, wanted);
        columns += wanted;
    }
    // The window around the columns and the lines, as onResize lays it out,
    // within the screen (a little of which the desktop's own panels keep);
    // never smaller than its design.
    constexpr int ListFrame = 60;
    constexpr int ScrollBar = 300;
    const forms::Size screen = tk.screenSize();
    const int frameWidth = width() - scaleWidth();
    const int frameHeight = height() - scaleHeight();
    // The columns, plus the list's frame, a vertical scroll bar, the 120 margins on both sides and
    // the window's border (the gap between its outer and inner size).
    const int wantedWidth = columns + ListFrame + ScrollBar + 240 + frameWidth;
    // The header, one line per list line, the list's frame, and the 1155 that onResize leaves
    // outside the list.
    const int wantedHeight = forms::ListView::HeaderHeight + lvAccounts->count() * forms::ListView::LineHeight +
                             ListFrame + 1155 + frameHeight;
    // Capped at 95% of the screen width and 90% of its height, but never below the current size.
    // On a screen 20000 wide, a wanted 25000 gives 19000, while a wanted 8000 keeps 10200.
    const int newWidth = std::max(width(), std::min(wantedWidth, screen.width * 19 / 20));
    const int newHeight = std::max(height(), std::min(wantedHeight, screen.height * 9 / 10));
    move(0, 0, newWidth, newHeight);
}

// The client is asked for its language at each call, so each caption takes the language the client
// reports when that caption is built.
std::string AccountList::text(const char* chinese, const char* english) const
{
    return m_client.chinese() ? chinese : english;
}

bool AccountList::matches(const std::string& filter, const std::string& number, const std::string& name,
                          const std::string& fullName)
{
    return report::accountMatches(filter, number, name, fullName);
}

// An empty function hides the button, and both openReport and F9 then do nothing.
void AccountList::setReportTool(std::function<void()> open)
{
    m_reportTool = std::move(open);
    btnReport->setVisible(static_cast<bool>(m_reportTool));
}

void AccountList::openReport()
{
    if (!m_reportTool)
        return;
    // Exceptions from the tool are shown in a message box under the window's caption, so none of
    // them leaves the click or key handler.
    try {
        m_reportTool();
    } catch (const std::exception& e) {
        forms::toolkit().showMessage(e.what(), caption());
    }
}

void AccountList::fill()
{
    store::Ledger& l = m_client.ledger();
    // Lookups from id to name. operator[] in the loop below turns an id missing from these maps
    // into an empty text.
    std::map<int, std::string> currencies;
    for (const auto& c : l.currencies())
        currencies[c.id] = c.name;
    std::map<int, std::string> classes;
    for (const auto& c : l.itemClasses())
        classes[c.id] = c.name;
    const std::vector<store::Account> accounts = l.accounts();
    // treeOrder yields each account together with its depth; the list takes its lines in that
    // order.
    for (const report::TreePlace& place : report::treeOrder(accounts)) {
        const store::Account& a = *place.account;
        // The item's text is the account number, which selectedAccount returns; the key is the
        // same number with an A in front.
        const int line = lvAccounts->addItem("A" + a.number, a.number);
        lvAccounts->setItemLevel(line, place.level);
        // Sub-item indexes are the Column values less one, since sub-item 1 is column 2 (Name).
        lvAccounts->setSubItem(line, Name - 1, a.name);
        lvAccounts->setSubItem(line, Currency - 1,
                               a.currencyId == store::kAllCurrencies ? text("所有币别", "all")
                                                                     : currencies[a.currencyId]);
        lvAccounts->setSubItem(line, Kind - 1, a.detail ? text("明细", "detail") : text("汇总", "summary"));
        std::string items;
        for (int id : a.itemClassIds)
            items += (items.empty() ? "" : "; ") + classes[id];
        lvAccounts->setSubItem(line, Items - 1, items);
        // m_lines grows in step with the list, keeping line i paired with m_lines[i - 1].
        m_lines.push_back(Line{a.id, a.parentId, a.number, a.name, a.fullName});
    }
    showBudgets();
    // The first line is selected so Enter and the open button have an account from the start; an
    // empty ledger leaves no selection.
    if (lvAccounts->count() > 0)
        lvAccounts->setSelectedIndex(1);
}

void AccountList::showBudgets()
{
    store::Ledger& l = m_client.ledger();
    // Parent links come from m_lines only, so an account missing from the list has no parent here.
    std::map<int, int> parents;
    for (const Line& line : m_lines)
        parents[line.id] = line.parentId;
    // The accounts with a budget this year, and every summary account above
    // one of them.
    const int year = l.fiscal().currentYear;
    std::set<int> budgeted;
    // Each walk climbs from a budgeted account through its parents. It stops at a top account
    // (parent 0), at an account missing from the list, or at one already marked, so shared parents
    // are climbed only once. Budgets on 1001 and 1002, both under 10 under 1, mark 1001, 10 and 1,
    // then only 1002.
    for (const auto& b : l.budgets())
        if (b.year == year)
            for (int id = b.accountId; id != 0 && budgeted.insert(id).second;)
                id = parents.count(id) ? parents[id] : 0;
    std::map<int, store::BudgetState> states;
    for (const auto& c : l.budgetControls(year))
        states[c.accountId] = c.state;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        lvAccounts->setSubItem(static_cast<int>(i) + 1, Budget - 1,
                               budgeted.count(m_lines[i].id) ? text("有", "yes") : text("无", "no"));
        const auto state = states.find(m_lines[i].id);
        std::string shown;
        // A submitted or approved state wins. A budgeted line with neither state shows draft, and
        // a line that is not budgeted stays blank even if it has a draft control row.
        if (state != states.end() && state->second == store::BudgetState::Submitted)
            shown = text("已提交", "submitted");
        else if (state != states.end() && state->second == store::BudgetState::Approved)
            shown = text("已审批", "approved");
        else if (budgeted.count(m_lines[i].id))
            shown = text("草稿", "draft");
        lvAccounts->setSubItem(static_cast<int>(i) + 1, State - 1, shown);
    }
}

void AccountList::approveSelected()
{
    // The selected index counts from 1; 0 or less means no line is selected.
    const int line = lvAccounts->selectedIndex();
    if (line <= 0)
        return;
    try {
        store::Ledger& l = m_client.ledger();
        const int year = l.fiscal().currentYear;
        // The selected account and every account below it that holds a
        // budget this year or a state other than draft.
        std::set<int> inside{m_lines[static_cast<std::size_t>(line - 1)].id};
        // One pass collects the whole subtree only if every account stands after its parent in
        // m_lines; a child listed before its parent would be missed.
        for (const Line& candidate : m_lines)
            if (inside.count(candidate.parentId))
                inside.insert(candidate.id);
        // Unlike showBudgets, nothing is rolled up to summary accounts here. An account counts
        // when it has a budget row this year or a control whose state is not draft.
        std::set<int> budgeted;
        for (const auto& b : l.budgets())
            if (b.year == year)
                budgeted.insert(b.accountId);
        for (const auto& c : l.budgetControls(year))
            if (c.state != store::BudgetState::Draft)
                budgeted.insert(c.accountId);
        std::vector<int> ids;
        std::map<int, std::string> numbers;
        // ids keep the list's order, and numbers lets the report name each outcome by its account
        // id.
        for (const Line& candidate : m_lines)
            if (inside.count(candidate.id) && budgeted.count(candidate.id)) {
                ids.push_back(candidate.id);
                numbers[candidate.id] = candidate.number;
            }
        const std::string account = m_lines[static_cast<std::size_t>(line - 1)].number;
        if (ids.empty()) {
            forms::toolkit().showMessage(text("科目 ", "Account ") + account +
                                             text(" 及其下级科目本年没有预算。",
                                                  " and the accounts below it hold no budget this year."),
                                         caption());
            return;
        }
        const std::vector<std::pair<store::ApprovalAction, std::string>> actions = {
            {store::ApprovalAction::Submit, text("提交", "Submit")},
            {store::ApprovalAction::Withdraw, text("撤回", "Withdraw")},
            {store::ApprovalAction::SendBack, text("退回", "Send back")},
            {store::ApprovalAction::Approve, text("审批", "Approve")},
            {store::ApprovalAction::Reopen, text("重新打开", "Reopen")},
        };
        std::vector<std::string> buttons;
        for (const auto& a : actions)
            buttons.push_back(a.second);
        buttons.push_back(text("取消", "Cancel"));
        // Cancel is the button after the five actions, index 5 here, and it is passed in both
        // button positions the dialog takes. Any answer outside 0 to 4 returns without a change.
        const int cancel = static_cast<int>(actions.size());
        const int chosen =
            forms::toolkit().choose(text("科目 ", "This year's budget of account ") + account +
                                        text(" 及其下级科目的本年预算（", " and the accounts below it (") +
                                        std::to_string(ids.size()) + text(" 个）：", "):"),
                                    {}, caption(), buttons, cancel, cancel);
        if (chosen < 0 || chosen >= cancel)
            return;
        // All ids go to the ledger in one call; each outcome names its account, its from and to
        // states and, when nothing changed, the refusal.
        const auto outcomes =
            l.changeBudgetState(m_client.user(), ids, year, actions[static_cast<std::size_t>(chosen)].first, true);
        // The states and the ledger's refusals in the session language.
        const ClientMessages said(m_client.language());
        const auto state = [&](store::BudgetState s) { return said(store::stateWord(s)); };
        std::string report;
        int moved = 0;
        for (const auto& o : outcomes) {
            // numbers[] yields an empty number for an account id that was not among those sent.
            report += numbers[o.accountId] + text("：", ": ");
            if (o.changed) {
                ++moved;
                report += state(o.from) + " -> " + state(o.to);
            } else {
                report += text("未变 ", "left ") + state(o.from) + text("（", " (") + said(o.refusal) + text("）", ")");
            }
            report += "\n";
        }
        // The columns are refreshed before the summary, so the list already shows the new states
        // behind the message.
        showBudgets();
        const auto& [action, word] = actions[static_cast<std::size_t>(chosen)];
        // The counts come in opposite order by language: with 3 outcomes and 2 changed, the
        // English text says 2 of 3, while the Chinese one puts the 3 first.
        const std::string summary =
            m_client.chinese()
                ? word + "：" + std::to_string(outcomes.size()) + " 个科目中 " + std::to_string(moved) + " 个已变更。"
                : word + ": " + std::to_string(moved) + " of " + std::to_string(outcomes.size()) + " budgets moved (" +
                      std::string(store::actionWord(action)) + ").";
        forms::toolkit().showDetailedMessage(summary, report, caption());
    } catch (const std::exception& e) {
        // A refused user or a failing ledger is told, as the open button tells.
        forms::toolkit().showMessage(ClientMessages(m_client.language())(e.what()), caption());
    }
}

// Runs on every change of the find box.
void AccountList::applyFilter()
{
    const std::string& filter = txtFilter->text();
    const int n = lvAccounts->count();
    // A line stays when it matches or a line under it does; a summary
    // account kept for a match under it is unfolded to show it.
    std::vector<bool> keep(static_cast<std::size_t>(n) + 1, false);
    // The walk goes from the last line up, so a line's descendants, which come after it, are
    // settled before it. Marking the parent then carries a match up the whole chain as the loop
    // reaches each ancestor. This holds only while parentOf(i) is smaller than i.
    for (int i = n; i >= 1; --i) {
        const Line& line = m_lines[static_cast<std::size_t>(i - 1)];
        if (matches(filter, line.number, line.name, line.fullName)) {
            keep[static_cast<std::size_t>(i)] = true;
        }
        if (keep[static_cast<std::size_t>(i)])
            if (const int p = lvAccounts->parentOf(i); p > 0) {
                // Only the first kept child unfolds its parent. An empty filter matches every line
                // and unfolds nothing, so the user's folding survives clearing the box.
                if (!keep[static_cast<std::size_t>(p)] && !filter.empty())
                    lvAccounts->setExpanded(p, true);
                keep[static_cast<std::size_t>(p)] = true;
            }
    }
    // Lines are hidden, not removed, so line numbers and m_lines stay paired.
    for (int i = 1; i <= n; ++i)
        lvAccounts->setItemHidden(i, !keep[static_cast<std::size_t>(i)]);
}

std::string AccountList::selectedAccount() const
{
    const int line = lvAccounts->selectedIndex();
    // The item text is the account number that fill set.
    return line > 0 ? lvAccounts->item(line).text : std::string();
}

void AccountList::openSelected()
{
    const std::string account = selectedAccount();
    if (account.empty())
        return;
    try {
        m_client.openBudget(account);
        showBudgets();  // the editor may have saved or deleted one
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
