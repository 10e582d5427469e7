#pragma once

#include "store/BudgetHistory.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// Where an account's budget for a year stands, all its currencies and item
// combinations together. A draft is kept by the holders of the right
// budgets; a submitted one waits for a holder of approve; an approved one is
// what the year is controlled by. Only a draft can be changed.
enum class BudgetState { Draft, Submitted, Approved };

// What moves a budget from one state to another:
//   submit     draft -> submitted      budgets or approve
//   withdraw   submitted -> draft      budgets (the one who keeps it takes it back)
//   send back  submitted -> draft      approve (the approver returns it)
//   approve    submitted -> approved   approve
//   reopen     approved -> draft       approve
enum class ApprovalAction { Submit, Withdraw, SendBack, Approve, Reopen };

// "draft", "submitted", "approved"; "submit", "withdraw", "send-back",
// "approve", "reopen" (the words of the ledger and of budget-host).
std::string_view stateWord(BudgetState state);
std::optional<BudgetState> stateOfWord(std::string_view word);
std::string_view actionWord(ApprovalAction action);
std::optional<ApprovalAction> actionOfWord(std::string_view word);
// "stop", "warn", "ignore" (AsSet reads "as set").
std::string_view onExceedWord(OnExceed onExceed);
std::optional<OnExceed> onExceedOfWord(std::string_view word);

// The rights a user holds that the approval asks about.
struct ApprovalRights {
    bool maintain = false;  // budgets
    bool approve = false;   // approve
};

// The settings of a ledger as a whole.
struct LedgerSettings {
    // Whether the user who submitted a budget may approve it as well (a team
    // of one). By default another holder of approve must: four eyes.
    bool selfApproval = false;
    bool operator==(const LedgerSettings&) const = default;
};

// Who acts on a budget and who moved it into its state (the submitter of a
// submitted budget), under the ledger's settings.
struct Actor {
    std::string_view user;
    std::string_view movedBy;   // BudgetControl::changedBy
    bool selfApproval = false;  // LedgerSettings::selfApproval
};

// Where an action leads from a state for a user with these rights: the new
// state, or nothing and a sentence saying why not (a missing right first).
// Without actor's selfApproval, the user who submitted a budget cannot
// approve it.
struct Transition {
    std::optional<BudgetState> to;
    std::string refusal;
    bool lacksRight = false;  // refused for the user's rights, whatever the state
};
Transition nextState(BudgetState from, ApprovalAction action, const ApprovalRights& rights, const Actor& actor = {});

// The state and the overrun setting of an account's budget for a year. An
// account and year the ledger holds no row for is a draft that stops
// overruns and has no warning share.
struct BudgetControl {
    int accountId = 0;
    int year = 0;
    BudgetState state = BudgetState::Draft;
    std::string changedBy;               // who moved it into its state ("" for a draft never moved)
    std::string changedAt;               // when, UTC
    OnExceed onExceed = OnExceed::Stop;  // Stop, Warn or Ignore
    int warnAt = 0;                      // the share of a highest limit, in percent, that warns (1 to 100); 0: none
};

// A change of the overrun setting; what is left empty stays as it is.
struct ControlChange {
    std::optional<OnExceed> onExceed;  // Stop, Warn or Ignore
    std::optional<int> warnAt;         // 0 (none) or 1 to 100
};

// One change of state, as the ledger keeps it: rows are only ever added.
struct StateChange {
    int accountId = 0;
    int year = 0;
    ApprovalAction action = ApprovalAction::Submit;
    BudgetState from = BudgetState::Draft;
    BudgetState to = BudgetState::Draft;
    std::string changedBy;
    std::string changedAt;
    std::string client;
};

// What an action did to one account of those it was asked for.
struct StateOutcome {
    int accountId = 0;
    BudgetState from = BudgetState::Draft;
    BudgetState to = BudgetState::Draft;
    bool changed = false;
    std::string refusal;  // why it was left as it is (only with skipRefused)
};

// Why a budget in this control cannot be changed, in one sentence naming the
// account (by its number), the state, who and when; empty for a draft.
std::string lockedSentence(const BudgetControl& control, std::string_view accountNumber);

// Whether a figure is past share percent of a limit (figure / limit above
// share / 100), exactly, whatever the cents.
bool pastShare(Cents figure, Cents limit, int share);

// The sentence of a warning that a posting took a figure past the share of a
// highest limit (byImport: the postings of an import, as describe says).
std::string describeWarning(const LimitBreak& warning, int warnAt, bool byImport = false);

class Ledger;
// Throws StoreError Invalid with lockedSentence when the account's budget of
// the year (0: the current year) is submitted or approved: the one check
// every writer of budget limits outside Ledger::saveBudgets calls.
void requireDraft(Ledger& ledger, int accountId, int year);

}  // namespace store
