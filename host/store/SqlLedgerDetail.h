#pragma once

#include <algorithm>
#include <array>
#include <climits>

// Shared by the files that make up SqlLedger (the ledger, its writer and its
// figures); not part of the store's interface.

#include "store/SqlLedger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::detail {

// ---- reading cells -------------------------------------------------------

std::int64_t integerOf(const Cell& cell);
int intOf(const Cell& cell);
std::string textOf(const Cell& cell);

// ---- texts of messages ---------------------------------------------------

std::string quoted(std::string_view text);
std::string describe(const Account& a);
std::string describe(const Currency& c);
std::string describe(const Item& i);
// The first problems joined by "; ", and how many more there are.
std::string joined(const std::vector<std::string>& problems);

// ---- item combinations ---------------------------------------------------

std::vector<ItemPair> canonical(std::vector<ItemPair> items);
std::string comboKey(const std::vector<ItemPair>& sorted);
std::vector<ItemPair> itemsOf(const KeyRecord& key, std::vector<std::string>& problems);
std::vector<ItemPair> itemsOrThrow(const KeyRecord& key);
// Puts the items of a combination in an account's class order.
void inClassOrder(Combination& combo, const std::vector<int>& classOrder);

// ---- budget columns ------------------------------------------------------

// Column names of the budgets table, original then local for each limit in
// the order of Limit.
inline constexpr std::array<std::string_view, kLimitCount> kLimitColumns = {
    "budget",         "min_budget",     "budget_debit",    "budget_credit",
    "sing_max_debit", "sing_min_debit", "sing_max_credit", "sing_min_credit",
};
// "budget_for, budget, min_budget_for, ...": the limit columns of a budget
// row, original then local for each limit in the order of Limit, each name
// after prefix ("h.old_" for the old side of a history row).
std::string budgetColumns(std::string_view prefix = {});
// "SUM(b.budget_for), SUM(b.budget), ...": every limit column summed, in the
// order of Limit.
std::string budgetSums();
// Reads the limits of a budget row from the columns of budgetColumns() that
// start at column first.
void readLimits(const Connection& db, const Row& row, std::size_t first, Limits& original, Limits& local);

// ---- budget control --------------------------------------------------------

// The control of a budget_controls row read from its columns "account_id,
// year, state, changed_by, changed_at, on_exceed, warn_at", which start at
// column first.
BudgetControl controlOf(const Row& row, std::size_t first = 0);

// ---- revisions and history -------------------------------------------------

// The statement that raises a budget's revision by one (to 1 for a budget
// never saved) and answers it; its parameters: account, currency,
// combination, year, saved by, saved at, client.
inline constexpr const char* kReviseBudget =
    "INSERT INTO budget_revisions (account_id, currency_id, combo_id, year, revision, saved_by, "
    "saved_at, client) VALUES (?, ?, ?, ?, 1, ?, ?, ?) "
    "ON CONFLICT (account_id, currency_id, combo_id, year) DO UPDATE SET "
    "revision = budget_revisions.revision + 1, saved_by = excluded.saved_by, "
    "saved_at = excluded.saved_at, client = excluded.client RETURNING revision";

// The client a ledger names in its saves until told another:
// "PROGRAM on HOST, process PID".
std::string defaultClient();
// The current time, UTC, to the millisecond: "2025-03-04T05:06:07.089Z".
std::string nowUtc();
// The figures of a budget a posting moves, as limitBreaks and shareWarnings
// read them: for the original currency (when checkOriginal) and the local
// one, each period the posting moves (its own and every later one of its
// year; all of them for an opening entry, period 0), visit(local, period,
// amount, value) with the posting's amount in that currency and value(measure)
// the figure before the posting. Nothing for a posting of another year or
// outside the year's periods.
struct PostingMeasures {
    static constexpr int kBalance = 4, kDebit = 9, kCredit = 10, kFirstLimit = 15;
    // a + b, held at the largest or smallest Cents instead of overflowing.
    static Cents add(Cents a, Cents b)
    {
        Cents sum = 0;
        return __builtin_add_overflow(a, b, &sum) ? (b < 0 ? LLONG_MIN : LLONG_MAX) : sum;
    }
    // a - b, held the same way.
    static Cents sub(Cents a, Cents b)
    {
        Cents difference = 0;
        return __builtin_sub_overflow(a, b, &difference) ? (b > 0 ? LLONG_MIN : LLONG_MAX) : difference;
    }
};
// The limits of a period of figures, in one currency, in the order of Limit.
inline Limits limitsOf(const Figures& f, int period, bool local)
{
    Limits out{};
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        const Figure& fig = f.at(PostingMeasures::kFirstLimit + static_cast<int>(k), period);
        out[k] = local ? fig.local : fig.original;
    }
    return out;
}
template <class Visit>
void eachMovedFigure(const Posting& p, const Figures& f, bool checkOriginal, Visit&& visit)
{
    if (p.year != f.year || p.period < 0 || p.period > f.periodCount)
        return;
    for (const bool local : {false, true}) {
        if (!local && !checkOriginal)
            continue;
        const Cents amount = local ? p.localAmount : p.amount;
        for (int period = std::max(p.period, 1); period <= f.periodCount; ++period) {
            const auto value = [&](int measure) {
                const Figure& fig = f.at(measure, period);
                return local ? fig.local : fig.original;
            };
            visit(local, period, amount, value);
        }
    }
}

// Whether figures (of one combination) hold a limit of their year in any
// period: whether a budget of the year is stored for them, as a period whose
// limits are all 0 is no row.
bool holdsBudget(const Figures& figures);
// What postings do to one period of a budget, in one currency (the
// postings' own or local): they move the balance at the period's end by
// balance and raise the period's debits and credits by debits and credits;
// the largest and smallest amounts of each side are those of the postings
// of the period itself (none where it has none of that side). One posting
// is a move of its own period and, by its amount alone, of every later one.
struct PeriodMove {
    Cents balance = 0;
    Cents debits = 0;
    Cents credits = 0;
    std::optional<Cents> largestDebit, smallestDebit, largestCredit, smallestCredit;
};
// The figures of a period before the move.
struct PeriodFigures {
    Cents balance = 0;
    Cents debits = 0;
    Cents credits = 0;
};
// The limit rule, for one period: appends to out each limit of limits (in
// the order of Limit; 0 is no limit) that the move breaks. A figure's limit
// is broken only by a move of that figure towards it and past it (a balance
// raised past its highest or lowered past its lowest, debits or credits
// raised past their highest), or by a single entry past it.
void periodBreaks(const PeriodMove& move, const PeriodFigures& before, const Limits& limits, LimitScope scope,
                  bool local, int period, std::vector<LimitBreak>& out);
// The warning rule, for one period: appends the highest limits (of the
// balance, the period's debit and credit) whose share warnAt (percent) the
// move takes a figure past: at or below the share before it, past it after.
// Limits of 0 or less hold no share.
void periodWarnings(const PeriodMove& move, const PeriodFigures& before, const Limits& limits, LimitScope scope,
                    bool local, int period, int warnAt, std::vector<LimitBreak>& out);

// What one posting does to a period it moves (eachMovedFigure), by its
// amount in the currency of that visit: the balance of its own period and of
// every later one; the debits or credits and the single entries of its own
// period only.
PeriodMove postingMove(const Posting& posting, int period, Cents amount);

// Where a posting stands against the limits of one budget: figures of the
// posting's year, account and currency (of its combination, or of the whole
// account), the posting's local amount filled in. Answers the limits it
// breaks (periodBreaks for every period it moves).
std::vector<LimitBreak> limitBreaks(const Posting& posting, const Figures& figures, LimitScope scope,
                                    bool checkOriginal);
// The highest limits (of the balance, the period's debit and credit) whose
// share warnAt (percent) the posting takes a figure past (periodWarnings for
// every period it moves).
std::vector<LimitBreak> shareWarnings(const Posting& posting, const Figures& figures, LimitScope scope,
                                      bool checkOriginal, int warnAt);

// ---- transactions --------------------------------------------------------

template <class Work>
auto SqlLedger::inRead(Work&& work)
{
    if (m_inTransaction)
        return work();
    // A read that lost its connection changed nothing: it runs again on a
    // new one (RetryPolicy.h).
    for (int attempt = 1;; ++attempt) {
        db().beginRead();
        m_inTransaction = true;
        try {
            auto result = work();
            db().commit();
            m_inTransaction = false;
            return result;
        } catch (const DatabaseError& e) {
            db().rollback();
            m_inTransaction = false;
            if (!readRunsAgain(e.sqlState(), attempt, dialect() == Dialect::Postgres))
                throw;
            db().reconnect();
        } catch (...) {
            db().rollback();
            m_inTransaction = false;
            throw;
        }
    }
}

}  // namespace store::detail
