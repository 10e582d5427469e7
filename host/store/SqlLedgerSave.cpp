// Saving budgets: the editor's, import-budgets' and copy-budgets', each one
// transaction that checks every record before it writes.

#include "store/SqlLedgerWriterDetail.h"

#include "store/Text.h"
#include "store/Users.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace store::detail {

// ---- saving ----------------------------------------------------------------

// One run of a save of budgets, in its phases: the user, the right and the
// year read (with, on a server, the accounts locked); every record checked;
// every record written. A run may be repeated from the start
// (SqlLedger::inWrite), so it keeps nothing from an earlier one.
class SqlLedger::BudgetSaver {
public:
    BudgetSaver(SqlLedger& ledger, std::string_view userName, const std::vector<BudgetSave>& saves,
                const BudgetSaveOptions& options, std::vector<std::int64_t>& revisions)
        : m_ledger(ledger), m_user(userName), m_saves(saves), m_options(options), m_revisions(revisions), m_look(ledger)
    {
    }

    void run()
    {
        const Fiscal f = readUserAndYear();
        writeRecords(checkRecords(f));
    }

private:
    struct Period {
        int period;
        Limits original;
        Limits local;
    };
    struct Checked {
        int year;
        std::vector<ItemPair> items;
        std::vector<Period> periods;
    };

    Connection& db() { return m_ledger.db(); }

    // The user, the right and the year in one statement: a save costs a
    // shared ledger's server few round trips. Refuses a user without the
    // right and a ledger without a fiscal set-up.
    Fiscal readUserAndYear()
    {
        const std::string whoColumns = std::string(kIsUserColumn) + ", " + m_ledger.holdsRightColumn() +
                                       ", (SELECT current_year FROM fiscal WHERE id = 1), "
                                       "(SELECT period_count FROM fiscal WHERE id = 1)";
        const std::vector<Param> whoParams{m_user, m_user, kRightMaintainBudgets};
        const Row who = m_ledger.dialect() == Dialect::Postgres ? lockAccountsAndRead(whoColumns, whoParams)
                                                                : db().query("SELECT " + whoColumns, whoParams).at(0);
        requireHeld(m_user, integerOf(who.at(0)) != 0, integerOf(who.at(1)) != 0,
                    "may not maintain account budgets (the right \"budgets\" is not granted)");
        if (!who.at(2))
            throw StoreError(ErrorKind::NotFound, "the ledger has no fiscal set-up (current year and period count)");
        return Fiscal{intOf(who.at(2)), intOf(who.at(3))};
    }

    // On a server, saves of one account queue behind each other, so that of
    // two clients saving at once each period ends with one client's complete
    // record: the read of the accounts of the checks locks them, in
    // ascending order. The currencies come with it, and the user, the right
    // and the year; for a save of one budget these come with what the save
    // reads of it, by a later statement than the locks, so that it reads
    // what the save before it left (each statement sees the ledger as it was
    // when it began). The server answers them all at once, and each
    // statement costs it as much as a small one: a save of one budget sends
    // three. Answers the columns of whoColumns.
    Row lockAccountsAndRead(const std::string& whoColumns, const std::vector<Param>& whoParams)
    {
        constexpr std::size_t kWhoColumns = 4;
        std::set<int> accounts, currencies;
        for (const BudgetSave& save : m_saves) {
            accounts.insert(save.record.FAccountID);
            currencies.insert(save.record.FCurrencyID);
        }
        const auto array = [](const std::set<int>& ids) {
            std::string text = "{";
            for (const int id : ids)
                text += (text.size() > 1 ? "," : "") + std::to_string(id);
            return text + "}";
        };
        // One id is asked by its own condition: the server plans a
        // statement over a list anew each time, since the list's length
        // changes its plan, but keeps one plan for one id.
        const auto among = [&](const std::set<int>& ids, std::vector<Param>& params) {
            if (ids.size() == 1) {
                params.emplace_back(*ids.begin());
                return std::string("id = CAST(? AS integer)");
            }
            params.emplace_back(array(ids));
            return std::string("id = ANY (CAST(? AS integer[]))");
        };
        std::vector<Param> accountParams, currencyParams;
        const std::string accountsSql =
            accountsQuery("WHERE " + among(accounts, accountParams) + " ORDER BY id FOR NO KEY UPDATE OF accounts");
        const std::string currenciesSql = currenciesQuery("WHERE " + among(currencies, currencyParams));
        std::vector<Connection::Statement> batch{{accountsSql, accountParams}, {currenciesSql, currencyParams}};
        // (A statement refers to its text and values: they live here.)
        std::string lastSql;
        std::vector<Param> lastParams;
        if (m_saves.size() == 1) {
            std::vector<std::string> ignored;  // the checks report them
            const KeyRecord& record = m_saves[0].record;
            lastSql = savedStateQuery(", " + whoColumns);
            lastParams = whoParams;
            for (Param& p : savedStateParams(record.FAccountID, record.FCurrencyID,
                                             comboKey(canonical(itemsOf(record, ignored))), m_saves[0].year))
                lastParams.push_back(std::move(p));
        } else {
            lastSql = "SELECT " + whoColumns;
            lastParams = whoParams;
        }
        batch.push_back({lastSql, lastParams});
        auto answers = db().queries(batch);
        for (Account& a : m_ledger.accountsOf(answers.at(0)))
            m_look.know(std::move(a));
        for (Currency& c : m_ledger.currenciesOf(answers.at(1)))
            m_look.know(std::move(c));
        const Row& last = answers.at(2).at(0);
        Row who(last.end() - kWhoColumns, last.end());
        if (m_saves.size() == 1)
            m_prefetched = std::move(answers.at(2));
        return who;
    }

    // Every record checked before any is written: all refusals at once.
    std::vector<Checked> checkRecords(const Fiscal& f)
    {
        std::vector<Checked> checked;
        std::vector<std::string> refusals;
        for (std::size_t n = 0; n < m_saves.size(); ++n) {
            std::vector<std::string> problems;
            Checked record = checkRecord(n, f, problems);
            if (!problems.empty()) {
                refusals.push_back(m_options.where ? m_options.where(n) + ": " + joined(problems)
                                                   : "the budget was not saved: " + joined(problems));
                continue;
            }
            checked.push_back(std::move(record));
        }
        refuseAll(refusals);
        return checked;
    }

    // The year, target and periods of record n, its problems added to
    // problems; its periods in order.
    Checked checkRecord(std::size_t n, const Fiscal& f, std::vector<std::string>& problems)
    {
        const KeyRecord& record = m_saves[n].record;
        const int year = m_saves[n].year == 0 ? f.currentYear : m_saves[n].year;
        if (year < 1 || year > 9999)
            problems.push_back("the year " + std::to_string(year) + " lies outside 1 to 9999");
        auto items = itemsOf(record, problems);
        const auto target = m_look.checkTarget(record.FAccountID, record.FCurrencyID, items, "budgets");
        problems.insert(problems.end(), target.begin(), target.end());

        std::vector<Period> periods;
        std::set<int> seen;
        for (const PeriodRecord& p : record.FBudgetFor) {
            if (p.FPeriod < 1 || p.FPeriod > f.periodCount) {
                problems.push_back("period " + std::to_string(p.FPeriod) + " lies outside the periods 1 to " +
                                   std::to_string(f.periodCount) + " of the year");
                continue;
            }
            if (!seen.insert(p.FPeriod).second) {
                problems.push_back("period " + std::to_string(p.FPeriod) + " is given twice");
                continue;
            }
            Period parsed{p.FPeriod, {}, {}};
            for (const PeriodField& field : kPeriodFields)
                (field.original ? parsed.original : parsed.local)[field.limit] =
                    figureOf(field.name, field.of(p), p.FPeriod, problems).value_or(0);
            const auto pairs = limitProblems(parsed.original, parsed.local, p.FPeriod);
            problems.insert(problems.end(), pairs.begin(), pairs.end());
            periods.push_back(parsed);
        }
        std::sort(periods.begin(), periods.end(), [](const Period& x, const Period& y) { return x.period < y.period; });
        return {year, std::move(items), std::move(periods)};
    }

    // Writes the checked records, each budget raised to a new revision once;
    // refuses a budget that is not a draft where the save would change it.
    void writeRecords(const std::vector<Checked>& checked)
    {
        std::vector<std::string> locked;
        if (m_options.changedPeriods)
            m_options.changedPeriods->assign(m_saves.size(), {});
        // The revision each budget of this save was raised to, once.
        std::map<std::tuple<int, int, int, int>, BudgetRevision> revised;
        std::vector<std::tuple<int, int, int, int>> keys;
        for (std::size_t n = 0; n < checked.size(); ++n) {
            const KeyRecord& record = m_saves[n].record;
            const int year = checked[n].year;
            // Only a draft budget is changed: its state is read after the
            // accounts were locked, so that no change of state slips between
            // this check and the write.
            const SavedState state = m_prefetched && n == 0
                                         ? m_ledger.savedStateOf(*m_prefetched, record.FAccountID, year)
                                         : m_ledger.savedState(record.FAccountID, record.FCurrencyID,
                                                               comboKey(canonical(checked[n].items)), year);
            const int combo = state.comboId ? *state.comboId : m_ledger.comboFor(checked[n].items);
            const auto key = std::tuple(record.FAccountID, record.FCurrencyID, combo, year);
            keys.push_back(key);
            auto stamp = revised.find(key);
            const BudgetRevision current = stamp == revised.end() ? state.revision : stamp->second;
            if (stamp == revised.end())
                requireRevisionAsRead(n, current);
            const std::vector<PeriodChange> changes = changesOf(n, checked[n], state.limits);
            if (changes.empty() && m_options.onlyChanged) {
                m_revisions[n] = current.revision;
                continue;
            }
            // A submitted or approved budget is refused only where the save
            // would change it.
            if (const BudgetControl& control = state.control; control.state != BudgetState::Draft) {
                const Account* account = m_look.account(control.accountId);
                const std::string sentence =
                    lockedSentence(control, account ? account->number : std::to_string(control.accountId));
                locked.push_back(m_options.where ? m_options.where(n) + ": " + sentence
                                                 : "the budget was not saved: " + sentence);
                continue;
            }
            if (!locked.empty())
                continue;  // all is rolled back: nothing more to write
            if (stamp == revised.end()) {
                // The first record of a budget raises its revision and
                // stores its periods in one go.
                const std::int64_t overwrote = record.FOverwrite && record.FRevision ? current.revision : 0;
                stamp = revised
                            .emplace(key, m_ledger.reviseAndStoreBudget(year, record.FAccountID, record.FCurrencyID,
                                                                        combo, changes, m_user, overwrote))
                            .first;
            } else {
                m_ledger.storeBudget(year, record.FAccountID, record.FCurrencyID, combo, changes, stamp->second);
            }
            m_revisions[n] = stamp->second.revision;
        }
        refuseAll(locked);
        // A record that changed nothing answers the revision its budget holds
        // after the save, also when a later record raised it.
        for (std::size_t n = 0; n < keys.size(); ++n)
            if (const auto it = revised.find(keys[n]); it != revised.end())
                m_revisions[n] = it->second.revision;
    }

    // A record read at a revision saves over that revision only.
    void requireRevisionAsRead(std::size_t n, const BudgetRevision& current) const
    {
        const KeyRecord& record = m_saves[n].record;
        if (record.FRevision && *record.FRevision != current.revision)
            throw StoreError(ErrorKind::Conflict, (m_options.where ? m_options.where(n) + ": " : std::string()) +
                                                      "the budget was not saved: " + quoted(current.savedBy) +
                                                      " saved it at " + current.savedAt + " (" + current.client +
                                                      ") after it was read; it holds revision " +
                                                      std::to_string(current.revision) + ", not " +
                                                      std::to_string(*record.FRevision) + " as read");
    }

    // The periods record n writes, from their stored limits: those it
    // changes, or all it gives unless only changes are saved; the changed
    // ones noted for the caller.
    std::vector<PeriodChange> changesOf(std::size_t n, const Checked& record, const std::map<int, StoredLimits>& old)
    {
        std::vector<PeriodChange> changes;
        for (const Period& p : record.periods) {
            const auto it = old.find(p.period);
            PeriodChange change{p.period, it == old.end() ? StoredLimits{} : it->second, {p.original, p.local}};
            const bool differs = !(change.old == change.now);
            if (differs && m_options.changedPeriods)
                (*m_options.changedPeriods)[n].push_back(p.period);
            if (differs || !m_options.onlyChanged)
                changes.push_back(change);
        }
        return changes;
    }

    // Refuses the save with the first refusals, one a line, when there are
    // any.
    static void refuseAll(const std::vector<std::string>& refusals)
    {
        if (refusals.empty())
            return;
        constexpr std::size_t kShown = 20;
        std::string message;
        for (std::size_t n = 0; n < refusals.size() && n < kShown; ++n)
            message += (n ? "\n" : "") + refusals[n];
        if (refusals.size() > kShown)
            message += "\n(and " + std::to_string(refusals.size() - kShown) + " more refused)";
        throw StoreError(ErrorKind::Invalid, message);
    }

    SqlLedger& m_ledger;
    std::string_view m_user;
    const std::vector<BudgetSave>& m_saves;
    const BudgetSaveOptions& m_options;
    std::vector<std::int64_t>& m_revisions;
    Lookups m_look;
    // The state of a save of one budget, read with the user and the year
    // when they go together.
    std::optional<Rows> m_prefetched;
};

std::int64_t SqlLedger::saveBudget(std::string_view userName, const KeyRecord& record)
{
    return saveBudgets(userName, {BudgetSave{0, record}}, BudgetSaveOptions{}).at(0);
}

std::vector<std::int64_t> SqlLedger::saveBudgets(std::string_view userName, const std::vector<BudgetSave>& saves,
                                                 const BudgetSaveOptions& options)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::saveBudget called inside a transaction of the same ledger");
    std::vector<std::int64_t> revisions(saves.size(), 0);
    // Leaves the transaction of a check-only run by rolling it back.
    struct CheckedOnly {};
    try {
        inWrite([&] {
            BudgetSaver(*this, userName, saves, options, revisions).run();
            if (options.checkOnly)
                throw CheckedOnly{};
        });
    } catch (const CheckedOnly&) {
        std::fill(revisions.begin(), revisions.end(), 0);
    }
    return revisions;
}

}  // namespace store::detail
