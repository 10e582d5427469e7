// The state of each account's budget for a year (draft, submitted,
// approved), what an overrun of it does and its warning share.

#include "store/SqlLedger.h"

#include "store/SqlLedgerDetail.h"
#include "store/Users.h"

#include <algorithm>
#include <climits>
#include <set>

namespace store::detail {

namespace {

// The order of these columns is the order controlOf reads, cells 0 to 6. controlsIn and
// budgetControls select them first, so controlOf(r) starts at column 0. Reordering them breaks
// every read.
constexpr std::string_view kControlColumns = "account_id, year, state, changed_by, changed_at, on_exceed, warn_at";

// The rows of ledger_settings: whether the submitter of a budget may approve
// it ("allow"; "forbid" or no row: not).
constexpr std::string_view kSelfApprovalSetting = "self_approval";
constexpr std::string_view kAllow = "allow";
// Only changeSettings writes this word. Readers compare against kAllow alone, so any stored value
// other than "allow" counts as forbidding.
constexpr std::string_view kForbid = "forbid";

}  // namespace

// Unknown words fall back rather than throw: an unrecognised state reads as Draft and an
// unrecognised on_exceed reads as Stop.
BudgetControl controlOf(const Row& row, std::size_t first)
{
    const auto r = [&](std::size_t k) -> const Cell& { return row[first + k]; };
    BudgetControl c;
    c.accountId = intOf(r(0));
    c.year = intOf(r(1));
    c.state = stateOfWord(textOf(r(2))).value_or(BudgetState::Draft);
    c.changedBy = textOf(r(3));
    c.changedAt = textOf(r(4));
    c.onExceed = onExceedOfWord(textOf(r(5))).value_or(OnExceed::Stop);
    // A NULL warn_at becomes 0, which periodWarnings and shareWarnings take as having no warning
    // share.
    c.warnAt = r(6) ? intOf(r(6)) : 0;
    return c;
}

void periodWarnings(const PeriodMove& move, const PeriodFigures& before, const Limits& limits, LimitScope scope,
                    bool local, int period, int warnAt, std::vector<LimitBreak>& out)
{
    using M = PostingMeasures;
    if (warnAt <= 0)
        return;
    // The check warns only when a move crosses the share. Take a limit of 1000 and warnAt 80: a
    // move from 700 to 850 crosses it and warns. A later move from 850 to 900 does not warn,
    // because the figure was already past the share.
    const auto check = [&](Limit limit, Cents was, Cents moved) {
        const Cents limitValue = limits[static_cast<std::size_t>(limit)];
        // The saturating add keeps a very large move from wrapping around to a figure below the
        // share.
        const Cents after = M::add(was, moved);
        // moved > 0 skips lowering moves and zero moves. limitValue > 0 skips a limit of 0, which
        // means no limit, and any negative limit.
        if (moved > 0 && limitValue > 0 && !pastShare(was, limitValue, warnAt) && pastShare(after, limitValue, warnAt))
            out.push_back({scope, limit, local, limitValue, after, period});
    };
    // Only a raised balance, raised debits or raised credits warn.
    check(Limit::Budget, before.balance, move.balance);
    // Debits and credits are checked the same way: only a raise of the period's total can warn.
    check(Limit::BudgetDebit, before.debits, move.debits);
    check(Limit::BudgetCredit, before.credits, move.credits);
}

// eachMovedFigure visits the original currency first (only when checkOriginal) and then the local
// currency, each for every period the posting moves. Each visit builds the move with postingMove
// and reads the before-figures at the balance, debit and credit measures. All warnings collect in
// one vector in visit order.
std::vector<LimitBreak> shareWarnings(const Posting& p, const Figures& f, LimitScope scope, bool checkOriginal,
                                      int warnAt)
{
    using M = PostingMeasures;
    std::vector<LimitBreak> out;
    // A share of 0 or less skips the walk over the figures entirely.
    if (warnAt <= 0)
        return out;
    eachMovedFigure(p, f, checkOriginal, [&](bool local, int period, Cents amount, const auto& value) {
        periodWarnings(postingMove(p, period, amount), {value(M::kBalance), value(M::kDebit), value(M::kCredit)},
                       limitsOf(f, period, local), scope, local, period, warnAt, out);
    });
    return out;
}

// Every requested id is filled in first, so an account without a budget_controls row still
// answers. Rows found in the table overwrite these. A repeated id only adds another placeholder,
// and the map keeps one entry.
std::map<int, BudgetControl> SqlLedger::controlsIn(const std::vector<int>& accountIds, int year)
{
    std::map<int, BudgetControl> out;
    // Returning here avoids building a statement with an empty IN list.
    if (accountIds.empty())
        return out;
    std::string sql =
        "SELECT " + std::string(kControlColumns) + " FROM budget_controls WHERE year = ? AND account_id IN (";
    std::vector<Param> params{year};
    for (const int id : accountIds) {
        // params already holds the year, so a size of 1 marks the first id, which takes no comma.
        // For ids {5, 7} this gives "IN (?, ?)" with params {year, 5, 7}.
        sql += params.size() == 1 ? "?" : ", ?";
        params.emplace_back(id);
        // Only account and year are set; every other field keeps the default of BudgetControl.
        BudgetControl draft;
        draft.accountId = id;
        draft.year = year;
        out[id] = draft;
    }
    for (const Row& r : db().query(sql + ")", params)) {
        BudgetControl c = controlOf(r);
        out[c.accountId] = std::move(c);
    }
    return out;
}

BudgetControl SqlLedger::budgetControl(int accountId, int year)
{
    return inRead([&] {
        // A year of 0 means the current fiscal year.
        const int y = year != 0 ? year : requireFiscal().currentYear;
        // The existence check turns an unknown id into NotFound. Without it, controlsIn would
        // answer a default control for that id. at() always finds the id, because controlsIn fills
        // it in.
        if (db().query("SELECT id FROM accounts WHERE id = ?", {accountId}).empty())
            throw StoreError(ErrorKind::NotFound, "there is no account with id " + std::to_string(accountId));
        return controlsIn({accountId}, y).at(accountId);
    });
}

std::vector<BudgetControl> SqlLedger::budgetControls(int year)
{
    return inRead([&] {
        const int y = year != 0 ? year : requireFiscal().currentYear;
        std::vector<BudgetControl> out;
        // Rows equal to the untouched default are left out. setBudgetControl can leave such a row
        // when options are set back to stop with no share on a never-changed control. Accounts
        // with no row are not listed.
        for (const Row& r : db().query("SELECT " + std::string(kControlColumns) +
                                           " FROM budget_controls WHERE year = ? AND NOT (state = 'draft' AND "
                                           "on_exceed = 'stop' AND warn_at IS NULL AND changed_by = '') "
                                           "ORDER BY account_id",
                                       {y}))
            out.push_back(controlOf(r));
        return out;
    });
}

std::vector<StateOutcome> SqlLedger::changeBudgetState(std::string_view userName, const std::vector<int>& accountIds,
                                                       int year, ApprovalAction action, bool skipRefused)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::changeBudgetState called inside a transaction of the same ledger");
    std::vector<StateOutcome> outcomes;
    inWrite([&] {
        // Clearing keeps outcomes from an earlier attempt out of the result if the work runs
        // again.
        outcomes.clear();
        const int y = year != 0 ? year : requireFiscal().currentYear;
        // One query answers four things: whether the user exists, the maintain right, the approve
        // right and the self-approval setting. Each holdsRightColumn takes a user name and a
        // right, so the parameters follow that order.
        const Row who = db().query("SELECT " + std::string(kIsUserColumn) + ", " + holdsRightColumn() + ", " +
                                       holdsRightColumn() + ", (SELECT value FROM ledger_settings WHERE name = ?)",
                                   {userName, userName, kRightMaintainBudgets, userName, kRightApproveBudgets,
                                    kSelfApprovalSetting})
                            .at(0);
        const ApprovalRights rights{integerOf(who.at(1)) > 0, integerOf(who.at(2)) > 0};
        // Without either right, the state machine names the one missing.
        if (!rights.maintain && !rights.approve)
            requireUser(userName, integerOf(who.at(0)) != 0);
        // A missing or NULL setting means self-approval is not allowed.
        const bool selfApproval = who.at(3) && textOf(who.at(3)) == kAllow;

        // Accounts in ascending order, each locked as a save locks it, so
        // that a change of state and a save of the same account queue.
        const std::set<int> ordered(accountIds.begin(), accountIds.end());
        std::map<int, std::string> numbers;
        for (const int id : ordered) {
            // Only Postgres takes a row lock here. The other dialect reads the number without a
            // lock clause.
            const auto rows =
                db().query(dialect() == Dialect::Postgres ? "SELECT number FROM accounts WHERE id = ? FOR NO KEY UPDATE"
                                                          : "SELECT number FROM accounts WHERE id = ?",
                           {id});
            if (rows.empty())
                throw StoreError(ErrorKind::NotFound, "there is no account with id " + std::to_string(id));
            numbers[id] = textOf(rows[0][0]);
        }
        // Controls are read once for the deduplicated ids. The loop below then walks the caller's
        // order, duplicates included, giving one outcome per id passed in.
        const auto controls = controlsIn(std::vector<int>(ordered.begin(), ordered.end()), y);
        std::vector<std::string> refusals;
        for (const int id : accountIds) {
            const BudgetControl& c = controls.at(id);
            const Transition t = nextState(c.state, action, rights, {userName, c.changedBy, selfApproval});
            // A missing right aborts the whole call, even when skipRefused is set.
            if (t.lacksRight)
                throw StoreError(ErrorKind::AccessDenied, "user " + quoted(userName) + ": " + t.refusal);
            // A refused transition keeps its current state, so to equals from and changed stays
            // false.
            StateOutcome o{id, c.state, t.to.value_or(c.state), false, {}};
            if (!t.to) {
                o.refusal = t.refusal;
                // With skipRefused, the refusal is kept only in the outcome and the other accounts
                // still change.
                if (!skipRefused)
                    refusals.push_back("account " + numbers[id] + " " + std::to_string(y) + ": " + t.refusal);
            }
            outcomes.push_back(std::move(o));
        }
        // This throw comes before any write, so one refusal leaves every account as it was.
        if (!refusals.empty())
            throw StoreError(ErrorKind::Invalid, "nothing was changed: " + joined(refusals));

        // Every account changed by this call shares one timestamp.
        const std::string now = nowUtc();
        std::set<int> done;
        for (StateOutcome& o : outcomes) {
            // A repeated id was judged against the same starting state. Only its first outcome is
            // written, and later ones keep changed false.
            if (!o.refusal.empty() || !done.insert(o.accountId).second) {
                // An account named twice moves once.
                continue;
            }
            // A new row gets on_exceed 'stop' and no warning share. An existing row keeps its
            // on_exceed and warn_at, and only its state and changer are replaced.
            db().query("INSERT INTO budget_controls (account_id, year, state, changed_by, changed_at, on_exceed, "
                       "warn_at) VALUES (?, ?, ?, ?, ?, 'stop', NULL) ON CONFLICT (account_id, year) DO UPDATE SET "
                       "state = excluded.state, changed_by = excluded.changed_by, changed_at = excluded.changed_at",
                       {o.accountId, y, stateWord(o.to), userName, now});
            // Each applied change adds one history row, which stateHistory reads back.
            db().query("INSERT INTO budget_states (account_id, year, action, from_state, to_state, changed_by, "
                       "changed_at, client) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {o.accountId, y, actionWord(action), stateWord(o.from), stateWord(o.to), userName, now,
                        m_client});
            o.changed = true;
        }
    });
    return outcomes;
}

BudgetControl SqlLedger::setBudgetControl(std::string_view userName, int accountId, int year,
                                          const ControlChange& change)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::setBudgetControl called inside a transaction of the same ledger");
    // Options are validated before the transaction starts. A warning share of 0 clears the share.
    if (change.onExceed && *change.onExceed == OnExceed::AsSet)
        throw StoreError(ErrorKind::Invalid, "an overrun either stops the posting, warns or is ignored");
    if (change.warnAt && (*change.warnAt < 0 || *change.warnAt > 100))
        throw StoreError(ErrorKind::Invalid, "the warning share " + std::to_string(*change.warnAt) +
                                                 " % lies outside 1 to 100 % (0: no warning share)");
    BudgetControl result;
    inWrite([&] {
        const int y = year != 0 ? year : requireFiscal().currentYear;
        requireUserRight(userName, kRightMaintainBudgets,
                         "may not maintain account budgets (the right \"budgets\" is not granted)");
        const auto rows =
            db().query(dialect() == Dialect::Postgres ? "SELECT number FROM accounts WHERE id = ? FOR NO KEY UPDATE"
                                                      : "SELECT number FROM accounts WHERE id = ?",
                       {accountId});
        if (rows.empty())
            throw StoreError(ErrorKind::NotFound, "there is no account with id " + std::to_string(accountId));
        result = controlsIn({accountId}, y).at(accountId);
        // Only a draft budget's options may change. The account number read under the lock names
        // the account in the message.
        if (result.state != BudgetState::Draft)
            throw StoreError(ErrorKind::Invalid, lockedSentence(result, textOf(rows[0][0])));
        if (change.onExceed)
            result.onExceed = *change.onExceed;
        if (change.warnAt)
            result.warnAt = *change.warnAt;
        // The update leaves state, changed_by and changed_at untouched. A new row stores the draft
        // state with the changer and time of the default control, so result returns those
        // unchanged.
        db().query("INSERT INTO budget_controls (account_id, year, state, changed_by, changed_at, on_exceed, warn_at) "
                   "VALUES (?, ?, 'draft', ?, ?, ?, ?) ON CONFLICT (account_id, year) DO UPDATE SET "
                   "on_exceed = excluded.on_exceed, warn_at = excluded.warn_at",
                   {accountId, y, result.changedBy, result.changedAt, onExceedWord(result.onExceed),
                    result.warnAt ? Param(result.warnAt) : Param()});
    });
    return result;
}

void SqlLedger::requireUserRight(std::string_view userName, std::int32_t right, std::string_view refusal)
{
    // The parameters follow the placeholders: the user name for the user column, then the user
    // name and the right for holdsRightColumn.
    const Row who =
        db().query("SELECT " + std::string(kIsUserColumn) + ", " + holdsRightColumn(), {userName, userName, right})
            .at(0);
    requireHeld(userName, integerOf(who.at(0)) != 0, integerOf(who.at(1)) != 0, refusal);
}

LedgerSettings SqlLedger::settings()
{
    return inRead([&] {
        LedgerSettings out;
        const auto rows = db().query("SELECT value FROM ledger_settings WHERE name = ?", {kSelfApprovalSetting});
        // With no row, or any value other than "allow", self-approval is off.
        out.selfApproval = !rows.empty() && textOf(rows[0][0]) == kAllow;
        return out;
    });
}

LedgerSettings SqlLedger::changeSettings(std::string_view userName, const LedgerSettings& settings)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::changeSettings called inside a transaction of the same ledger");
    inWrite([&] {
        // Changing settings takes the right to manage users, not a budget right.
        requireUserRight(userName, kRightManageUsers,
                         "may not change the ledger's settings (that takes the right users)");
        db().query("INSERT INTO ledger_settings (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET "
                   "value = excluded.value",
                   {kSelfApprovalSetting, settings.selfApproval ? kAllow : kForbid});
    });
    // The answer is the argument as given, not re-read from the table.
    return settings;
}

std::vector<StateChange> SqlLedger::stateHistory(int accountId, int year)
{
    return inRead([&] {
        std::string sql = "SELECT account_id, year, action, from_state, to_state, changed_by, changed_at, client "
                          "FROM budget_states WHERE account_id = ?";
        std::vector<Param> params{accountId};
        // Unlike the other reads, a year of 0 here means every year, not the current fiscal year.
        if (year != 0) {
            sql += " AND year = ?";
            params.emplace_back(year);
        }
        std::vector<StateChange> out;
        // Ordering by id lists the changes in the order they were written. Unknown words fall back
        // to Submit and Draft.
        for (const Row& r : db().query(sql + " ORDER BY id", params)) {
            StateChange c;
            c.accountId = intOf(r[0]);
            c.year = intOf(r[1]);
            c.action = actionOfWord(textOf(r[2])).value_or(ApprovalAction::Submit);
            c.from = stateOfWord(textOf(r[3])).value_or(BudgetState::Draft);
            c.to = stateOfWord(textOf(r[4])).value_or(BudgetState::Draft);
            c.changedBy = textOf(r[5]);
            c.changedAt = textOf(r[6]);
            c.client = textOf(r[7]);
            out.push_back(std::move(c));
        }
        return out;
    });
}

}  // namespace store::detail
