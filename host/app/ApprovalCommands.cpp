// The approval of budgets and what an overrun does: budget-host approval and
// budget-host control.

#include "app/Commands.h"

#include <map>
#include <set>

#include "services/ClientMessages.h"
#include "services/SharedProperties.h"
#include "store/Ledger.h"
#include "store/Text.h"

namespace host {

namespace {

// Looks up an account by number and returns a copy of it. An unknown number throws a NotFound
// store error that quotes an excerpt of the number.
store::Account accountNamed(store::Ledger& ledger, const std::string& number)
{
    auto account = ledger.accountByNumber(number);
    if (!account)
        throw store::StoreError(store::ErrorKind::NotFound, "there is no account " + store::excerpt(number));
    return *account;
}

// The account and, with all, every account below it, by number.
std::vector<store::Account> accountsOf(store::Ledger& ledger, const store::Account& top, bool all)
{
    if (!all)
        return {top};
    std::vector<store::Account> out;
    // One pass works because a parent is marked before its children are reached. The top account
    // itself is added when the loop reaches it, so the result keeps the ledger's order.
    std::set<int> inside{top.id};
    for (const auto& a : ledger.accounts()) {  // by number: a parent before its children
        if (a.id == top.id || inside.count(a.parentId)) {
            inside.insert(a.id);
            out.push_back(a);
        }
    }
    return out;
}

std::string shareText(int warnAt)
{
    // 0 prints as none, the same word --warn-at takes to clear the share; 80 prints as 80.
    return warnAt ? std::to_string(warnAt) : std::string("none");
}

// A line of status; the words of the state and of the overrun in the
// session's language (the columns keep their English names).
void writeStatus(std::ostream& out, const std::string& number, const store::BudgetControl& c, const Settings& s)
{
    // An empty lang falls back to the current language.
    const ClientMessages said(s.lang.empty() ? LangInfo::currentLanguage() : s.lang);
    out << number << '\t' << c.year << '\t' << said(store::stateWord(c.state)) << '\t' << c.changedBy << '\t'
        << c.changedAt << '\t' << said(store::onExceedWord(c.onExceed)) << '\t' << said(shareText(c.warnAt)) << '\n';
}

}  // namespace

int runApproval(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        // Exactly two arguments: the account number and a word. Both are checked before the ledger
        // is opened, so a bad word fails without opening the database.
        if (s.args.size() != 2)
            throw UsageError("approval needs ACCOUNT and one of status, history, submit, withdraw, send-back, "
                             "approve, reopen");
        const std::string& word = s.args[1];
        // An action word yields a value; status and history are accepted on their own, since they
        // change nothing.
        const auto action = store::actionOfWord(word);
        if (!action && word != "status" && word != "history")
            throw UsageError("approval takes status, history, submit, withdraw, send-back, approve or reopen, not " +
                             store::quotedExcerpt(word));
        auto ledger = store::openLedger(s.db);
        const store::Account top = accountNamed(*ledger, s.args[0]);
        const auto accounts = accountsOf(*ledger, top, s.all);
        // --year, or else the ledger's current fiscal year. History below does not use it and
        // passes --year or 0 instead.
        const int year = s.year.value_or(ledger->fiscal().currentYear);

        if (word == "status") {
            // Accounts without a row are drafts that stop overruns.
            std::map<int, store::BudgetControl> controls;
            for (const auto& c : ledger->budgetControls(year))
                controls[c.accountId] = c;
            out << "account\tyear\tstate\tby\tat\ton_exceed\twarn_at\n";
            for (const auto& a : accounts) {
                // An account without a control row prints a default control with only its id and
                // year filled in.
                store::BudgetControl c;
                c.accountId = a.id;
                c.year = year;
                if (const auto it = controls.find(a.id); it != controls.end())
                    c = it->second;
                writeStatus(out, a.number, c, s);
            }
            return 0;
        }
        if (word == "history") {
            out << "account\tyear\taction\tfrom\tto\tby\tat\tclient\n";
            for (const auto& a : accounts)
                for (const auto& h : ledger->stateHistory(a.id, s.year.value_or(0)))
                    out << a.number << '\t' << h.year << '\t' << store::actionWord(h.action) << '\t'
                        << store::stateWord(h.from) << '\t' << store::stateWord(h.to) << '\t' << h.changedBy << '\t'
                        << h.changedAt << '\t' << h.client << '\n';
            return 0;
        }

        // Withdraw is the keeper's word; an approver who may not maintain
        // budgets sends a submitted budget back instead.
        store::ApprovalAction chosen = *action;
        if (chosen == store::ApprovalAction::Withdraw && !ledger->hasRight(s.user, store::kRightMaintainBudgets) &&
            ledger->hasRight(s.user, store::kRightApproveBudgets))
            chosen = store::ApprovalAction::SendBack;
        std::vector<int> ids;
        for (const auto& a : accounts)
            ids.push_back(a.id);
        // The last argument carries --all through to the ledger.
        const auto outcomes = ledger->changeBudgetState(s.user, ids, year, chosen, s.all);
        std::size_t changed = 0;
        // The output pairs the n-th outcome with the n-th account in the order of ids.
        for (std::size_t n = 0; n < outcomes.size(); ++n) {
            const auto& o = outcomes[n];
            out << accounts[n].number << ' ' << year << ": ";
            if (o.changed) {
                ++changed;
                out << store::stateWord(o.from) << " -> " << store::stateWord(o.to) << '\n';
            } else {
                out << "left " << store::stateWord(o.from) << " (" << o.refusal << ")\n";
            }
        }
        // The total line is written only with --all; with 1 of 3 changed it reads "1 of 3 budgets
        // was moved by" followed by the action's word.
        if (s.all)
            out << changed << " of " << outcomes.size() << (outcomes.size() == 1 ? " budget " : " budgets ")
                << (changed == 1 ? "was " : "were ") << "moved by " << store::actionWord(chosen) << '\n';
        return 0;
    });
}

int runControl(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        // Takes one account number. The on-exceed and warn-at options are checked before the
        // ledger is opened.
        if (s.args.size() != 1)
            throw UsageError("control needs one account number");
        store::ControlChange change;
        if (!s.onExceed.empty()) {
            change.onExceed = store::onExceedOfWord(s.onExceed);
            if (!change.onExceed)
                throw UsageError("--on-exceed is stop, warn or ignore, not " + store::quotedExcerpt(s.onExceed));
        }
        if (!s.warnAt.empty()) {
            if (s.warnAt == "none") {
                change.warnAt = 0;
            } else {
                // A trailing percent sign is dropped, so 80% and 80 both set 80.
                std::string digits = s.warnAt;
                if (!digits.empty() && digits.back() == '%')
                    digits.pop_back();
                const int share = wholeNumber(digits, "--warn-at");
                // Values below 0 or above 100 are refused.
                if (share < 0 || share > 100)
                    throw UsageError("--warn-at is a share of 1 to 100 percent, or none (0), not " +
                                     store::quotedExcerpt(s.warnAt));
                change.warnAt = share;
            }
        }
        auto ledger = store::openLedger(s.db);
        const store::Account account = accountNamed(*ledger, s.args[0]);
        const int year = s.year.value_or(0);  // 0: the current year
        // With either option given, the change is written and the stored result is returned; with
        // neither, the control is only read, so a bare control command just prints the status.
        store::BudgetControl control = change.onExceed || change.warnAt
                                           ? ledger->setBudgetControl(s.user, account.id, year, change)
                                           : ledger->budgetControl(account.id, year);
        // The same header as approval status, so both outputs read alike.
        out << "account\tyear\tstate\tby\tat\ton_exceed\twarn_at\n";
        writeStatus(out, account.number, control, s);
        return 0;
    });
}

}  // namespace host
