/*
 * Turns budget states, approval actions and overrun settings into their words and back, using
 * three small tables. It also decides approval moves: nextState picks the rule for an action,
 * checks the user's right before the budget's state, and then applies the four-eyes rule for
 * approve. lockedSentence and requireDraft turn a control that is not a draft into the refusal
 * that budget writers throw. describeWarning builds the warning a posting raises past a budget's
 * share of a highest limit, and pastShare tests that share. These functions share no state; each
 * works on its arguments, and requireDraft also reads the ledger it is given.
 */
#include "store/BudgetControl.h"

#include "store/Ledger.h"

#include <array>
#include <utility>

namespace store {

namespace {

// Each pair serves both directions of lookup, so a word added here is shown by stateWord and read
// by stateOfWord alike.
constexpr std::array<std::pair<BudgetState, std::string_view>, 3> kStates = {{
    {BudgetState::Draft, "draft"},
    {BudgetState::Submitted, "submitted"},
    {BudgetState::Approved, "approved"},
}};
constexpr std::array<std::pair<ApprovalAction, std::string_view>, 5> kActions = {{
    {ApprovalAction::Submit, "submit"},
    {ApprovalAction::Withdraw, "withdraw"},
    {ApprovalAction::SendBack, "send-back"},
    {ApprovalAction::Approve, "approve"},
    {ApprovalAction::Reopen, "reopen"},
}};
constexpr std::array<std::pair<OnExceed, std::string_view>, 4> kOnExceed = {{
    {OnExceed::Stop, "stop"},
    {OnExceed::Warn, "warn"},
    {OnExceed::Ignore, "ignore"},
    {OnExceed::AsSet, "as set"},
}};

// A linear scan over the table; a value that is not in the table gives "?" rather than an empty
// view.
template <class Table, class Value>
std::string_view wordOf(const Table& table, Value value)
{
    for (const auto& [v, word] : table)
        if (v == value)
            return word;
    return "?";
}

// Matches the word exactly and case-sensitively, with no trimming: "Draft" or " draft" answers
// nothing.
template <class Table>
auto valueOf(const Table& table, std::string_view word) -> std::optional<typename Table::value_type::first_type>
{
    for (const auto& [v, w] : table)
        if (w == word)
            return v;
    return std::nullopt;
}

}  // namespace

std::string_view stateWord(BudgetState state)
{
    return wordOf(kStates, state);
}

std::optional<BudgetState> stateOfWord(std::string_view word)
{
    return valueOf(kStates, word);
}

std::string_view actionWord(ApprovalAction action)
{
    return wordOf(kActions, action);
}

std::optional<ApprovalAction> actionOfWord(std::string_view word)
{
    return valueOf(kActions, word);
}

std::string_view onExceedWord(OnExceed onExceed)
{
    return wordOf(kOnExceed, onExceed);
}

std::optional<OnExceed> onExceedOfWord(std::string_view word)
{
    const auto value = valueOf(kOnExceed, word);
    // "as set" can be shown but not read back, so a stored setting is always stop, warn or ignore.
    if (value == OnExceed::AsSet)
        return std::nullopt;
    return value;
}

Transition nextState(BudgetState from, ApprovalAction action, const ApprovalRights& rights, const Actor& actor)
{
    struct Rule {
        BudgetState from;
        BudgetState to;
        bool allowed;
        std::string_view right;  // the sentence when not allowed
        std::string_view only;   // the sentence when from is another state
    };
    // Picks the source state, target state, right check and both refusal sentences of the action
    // before anything is tested.
    const Rule rule = [&]() -> Rule {
        switch (action) {
        case ApprovalAction::Submit:
            return {BudgetState::Draft, BudgetState::Submitted, rights.maintain || rights.approve,
                    "submitting a budget takes the right budgets or approve", "only a draft can be submitted"};
        case ApprovalAction::Withdraw:
            return {BudgetState::Submitted, BudgetState::Draft, rights.maintain,
                    "withdrawing a submitted budget takes the right budgets (a holder of approve sends it back)",
                    "only a submitted budget can be withdrawn"};
        case ApprovalAction::SendBack:
            return {BudgetState::Submitted, BudgetState::Draft, rights.approve,
                    "sending a submitted budget back takes the right approve",
                    "only a submitted budget can be sent back"};
        case ApprovalAction::Approve:
            return {BudgetState::Submitted, BudgetState::Approved, rights.approve,
                    "approving a budget takes the right approve", "only a submitted budget can be approved"};
        case ApprovalAction::Reopen:
            // Reopen breaks out to the return below, which also answers any action value outside
            // the five listed.
            break;
        }
        return {BudgetState::Approved, BudgetState::Draft, rights.approve,
                "reopening an approved budget takes the right approve", "only an approved budget can be reopened"};
    }();
    // Rights come before state, so a user without the right hears that, whatever the budget's
    // state, and lacksRight lets a caller tell the two refusals apart.
    if (!rule.allowed)
        return {std::nullopt, std::string(rule.right), true};
    // Approving a draft gives "only a submitted budget can be approved; this budget is draft".
    if (from != rule.from)
        return {std::nullopt, std::string(rule.only) + "; this budget is " + std::string(stateWord(from)), false};
    // Four eyes: the approver is another user than the submitter, unless the
    // ledger lets one person do both.
    if (action == ApprovalAction::Approve && !actor.selfApproval && !actor.movedBy.empty() &&
        actor.movedBy == actor.user)
        return {std::nullopt,
                "submitted by " + std::string(actor.movedBy) + "; another user who holds approve must approve it",
                false};
    return {rule.to, {}, false};
}

std::string lockedSentence(const BudgetControl& control, std::string_view accountNumber)
{
    // A draft can be changed, and the empty sentence tells the caller so.
    if (control.state == BudgetState::Draft)
        return {};
    const bool approved = control.state == BudgetState::Approved;
    // Reads, for example, "the budget of account 4000 for 2025 is submitted (by ann at ...) and
    // cannot be changed until it is withdrawn or sent back".
    return "the budget of account " + std::string(accountNumber) + " for " + std::to_string(control.year) + " is " +
           std::string(stateWord(control.state)) + " (by " + control.changedBy + " at " + control.changedAt +
           ") and cannot be changed until it is " + (approved ? "reopened" : "withdrawn or sent back");
}

std::string describeWarning(const LimitBreak& w, int warnAt, bool byImport)
{
    const std::string mover = byImport ? "the import" : "the posting";
    std::string_view limit;
    std::string figure;
    // Any limit other than the period's debit or credit is described as the highest balance.
    switch (w.limit) {
    case Limit::BudgetDebit:
        limit = "the highest debit of the period";
        figure = "the period's debits with " + mover;
        break;
    case Limit::BudgetCredit:
        limit = "the highest credit of the period";
        figure = "the period's credits with " + mover;
        break;
    default:
        limit = "the highest balance";
        figure = "the balance after " + mover;
        break;
    }
    // The field name comes from kLimitFieldNames indexed by the limit; "For" is appended for the
    // original-currency limit.
    return std::string(kLimitFieldNames[static_cast<std::size_t>(w.limit)]) + (w.local ? "" : "For") + " of period " +
           std::to_string(w.period) + ": " + figure + ", " + formatCents(w.actual) + ", is past " +
           std::to_string(warnAt) + " % of " + std::string(limit) + " " + formatCents(w.limitValue) +
           (w.local ? " (local currency)" : " (original currency)") + " of the " +
           (w.scope == LimitScope::ItemCombination ? "item combination"
            : w.scope == LimitScope::WholeAccount  ? "account as a whole"
                                                   : "account");
}

// Compares figure * 100 with limit * share instead of dividing, so no rounding can move a figure
// across the share. With limit 10000 and share 80, figure 8001 gives 800100 > 800000 (past), while
// 8000 gives equality (not past).
bool pastShare(Cents figure, Cents limit, int share)
{
    Cents figureTimes100 = 0;
    Cents limitTimesShare = 0;
    if (__builtin_mul_overflow(figure, Cents{100}, &figureTimes100))
        return figure > 0;  // past any share of a limit 64 bits of cents hold
    if (__builtin_mul_overflow(limit, static_cast<Cents>(share), &limitTimesShare))
        return false;  // figure * 100 fits, so it is below a limit that large times a share of 100 or less
    return figureTimes100 > limitTimesShare;
}

void requireDraft(Ledger& ledger, int accountId, int year)
{
    const BudgetControl control = ledger.budgetControl(accountId, year);
    if (control.state == BudgetState::Draft)
        return;
    // The account is named by its number when the ledger knows it, else by its id as text.
    const auto account = ledger.account(accountId);
    throw StoreError(ErrorKind::Invalid,
                     lockedSentence(control, account ? account->number : std::to_string(accountId)));
}

}  // namespace store
