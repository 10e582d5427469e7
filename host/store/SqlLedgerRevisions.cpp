// The revisions and the history of budgets, and postings checked against the
// limits of their period.

#include "store/SqlLedger.h"

#include "store/Schema.h"
#include "store/SqlLedgerDetail.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace store {

// Builds the one-sentence message for a limit break. The field name gets the suffix "For" when the
// break is in the original currency. For example, take a break of Limit::Budget in local currency
// for period 3 of the account scope, found by a posting. The message is the field name, then "of
// period 3: the highest balance", the limit, "(local currency) of the account is exceeded: the
// balance after the posting is", and then the actual figure.
std::string describe(const LimitBreak& b, bool byImport)
{
    // This table is read by the limit's index, so its order must follow Limit's order. That order
    // is also used by kLimitFieldNames, periodBreaks and the index pairs in limitProblems.
    static constexpr std::array<std::string_view, kLimitCount> kWhat = {
        "the highest balance",
        "the lowest balance",
        "the highest debit of the period",
        "the highest credit of the period",
        "the highest single-entry debit",
        "the lowest single-entry debit",
        "the highest single-entry credit",
        "the lowest single-entry credit",
    };
    const std::size_t k = static_cast<std::size_t>(b.limit);
    // The three lower-bound limits break by falling short. They read "not reached" rather than
    // "exceeded", and for an import the figure they name is the smallest posting.
    const bool lowest =
        b.limit == Limit::MinBudget || b.limit == Limit::SingMinDebit || b.limit == Limit::SingMinCredit;
    const std::string mover = byImport ? "the import" : "the posting";
    std::string figure;
    switch (b.limit) {
    case Limit::Budget:
    case Limit::MinBudget:
        figure = "the balance after " + mover;
        break;
    case Limit::BudgetDebit:
        figure = "the period's debits with " + mover;
        break;
    case Limit::BudgetCredit:
        figure = "the period's credits with " + mover;
        break;
    // Only the four single-entry limits reach this case. They are measured by one posting: the
    // posting itself, or, for an import, its largest or smallest posting depending on the bound.
    default:
        figure = !byImport ? "the posting"
                 : lowest  ? "the smallest posting of the import"
                           : "the largest posting of the import";
        break;
    }
    // Any scope other than ItemCombination and WholeAccount is worded as just "account".
    return std::string(kLimitFieldNames[k]) + (b.local ? "" : "For") + " of period " + std::to_string(b.period) + ": " +
           std::string(kWhat[k]) + " " + formatCents(b.limitValue) +
           (b.local ? " (local currency)" : " (original currency)") + " of the " +
           (b.scope == LimitScope::ItemCombination ? "item combination"
            : b.scope == LimitScope::WholeAccount  ? "account as a whole"
                                                   : "account") +
           " is " + (lowest ? "not reached" : "exceeded") + ": " + figure + " is " + formatCents(b.actual);
}

}  // namespace store

namespace store::detail {

// Labels the client that stamps a revision with three parts: the process name, the host name and
// the process id. The process name is read from /proc/self/comm, with getline dropping its
// newline, and is "budget" when that file cannot be opened.
std::string defaultClient()
{
    std::string program = "budget";
    if (std::ifstream comm("/proc/self/comm"); comm)
        std::getline(comm, program);
    // The buffer starts zeroed and gethostname may fill one byte less than its size, so a
    // truncated name stays terminated. On failure the emptied name selects "an unnamed machine".
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return program + " on " + (host[0] ? std::string(host) : std::string("an unnamed machine")) + ", process " +
           std::to_string(::getpid());
}

// Formats the current time in UTC as year-month-day, "T", hours:minutes:seconds, a dot, three
// digits of milliseconds and "Z". Seconds and milliseconds come from the same reading of the
// clock, so they agree. gmtime_r fills a local tm, so concurrent callers share nothing.
std::string nowUtc()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return text;
}

// True when any limit, in either currency, of any period 1 to periodCount is non-zero. Zero means
// no limit, so a budget whose limits are all zero counts as holding none, and a period count of 0
// answers false.
bool holdsBudget(const Figures& f)
{
    for (int period = 1; period <= f.periodCount; ++period)
        for (std::size_t k = 0; k < kLimitCount; ++k) {
            const Figure& limit = f.at(PostingMeasures::kFirstLimit + static_cast<int>(k), period);
            if (limit.original != 0 || limit.local != 0)
                return true;
        }
    return false;
}

// Appends one LimitBreak for each non-zero limit that the move breaks, measured on the figures
// after the move. Example: before.balance 900, move.balance +200 and a Budget limit of 1000 give
// balanceAfter 1100, which breaks with actual 1100. With before.balance 1200 and a move of -50,
// the balance stays above 1000 at 1150 but is not reported, because the move lowered it.
void periodBreaks(const PeriodMove& move, const PeriodFigures& before, const Limits& limits, LimitScope scope,
                  bool local, int period, std::vector<LimitBreak>& out)
{
    using M = PostingMeasures;
    const Cents balanceAfter = M::add(before.balance, move.balance);
    const Cents debitsAfter = M::add(before.debits, move.debits);
    const Cents creditsAfter = M::add(before.credits, move.credits);
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        const Limit limit = static_cast<Limit>(k);
        const Cents limitValue = limits[k];
        if (limitValue == 0)
            continue;  // 0 is how a figure is deleted: no limit
        // Holds the figure that broke the limit; it stays empty when the limit is kept.
        std::optional<Cents> broken;
        switch (limit) {
        case Limit::Budget:
            // Only a move that raises the balance can break its highest
            // limit; a credit never makes an excess worse.
            if (move.balance > 0 && balanceAfter > limitValue)
                broken = balanceAfter;
            break;
        case Limit::MinBudget:
            if (move.balance < 0 && balanceAfter < limitValue)
                broken = balanceAfter;
            break;
        case Limit::BudgetDebit:
            if (move.debits > 0 && debitsAfter > limitValue)
                broken = debitsAfter;
            break;
        case Limit::BudgetCredit:
            if (move.credits > 0 && creditsAfter > limitValue)
                broken = creditsAfter;
            break;
        // Single-entry limits look only at the move's own largest and smallest entries.
        // postingMove sets these only in the posting's own period, so later periods that the
        // posting moves just by balance never break them.
        case Limit::SingMaxDebit:
            if (move.largestDebit && *move.largestDebit > limitValue)
                broken = move.largestDebit;
            break;
        case Limit::SingMinDebit:
            if (move.smallestDebit && *move.smallestDebit < limitValue)
                broken = move.smallestDebit;
            break;
        case Limit::SingMaxCredit:
            if (move.largestCredit && *move.largestCredit > limitValue)
                broken = move.largestCredit;
            break;
        case Limit::SingMinCredit:
            if (move.smallestCredit && *move.smallestCredit < limitValue)
                broken = move.smallestCredit;
            break;
        }
        if (broken)
            out.push_back({scope, limit, local, limitValue, *broken, period});
    }
}

// A debit adds its amount to the balance and a credit subtracts it, in every period handed in.
// Only the posting's own period also gets the debit or credit total and the single-entry figures.
// Example: a credit of 300 in period 2, seen from period 5, gives balance -300 and nothing else.
// Seen from period 2, it also gives credits 300 and largestCredit = smallestCredit = 300. An
// opening entry (period 0) matches no period from 1 upwards, so it only moves balances.
PeriodMove postingMove(const Posting& p, int period, Cents amount)
{
    PeriodMove m;
    const bool debit = p.side == Side::Debit;
    m.balance = debit ? amount : -amount;
    if (period != p.period)
        return m;
    (debit ? m.debits : m.credits) = amount;
    (debit ? m.largestDebit : m.largestCredit) = amount;
    (debit ? m.smallestDebit : m.smallestCredit) = amount;
    return m;
}

// Collects the breaks of every figure that eachMovedFigure reports, passing checkOriginal on to
// it. Each report gives the currency side, the period, the amount and a reader of that period's
// stored measures, which are compared with limitsOf for the same period and side.
std::vector<LimitBreak> limitBreaks(const Posting& p, const Figures& f, LimitScope scope, bool checkOriginal)
{
    using M = PostingMeasures;
    std::vector<LimitBreak> out;
    // A posting moves the balance of its own period and of every later
    // period of its year by its amount; an opening entry (period 0) moves
    // them all.
    eachMovedFigure(p, f, checkOriginal, [&](bool local, int period, Cents amount, const auto& value) {
        // The braces fill PeriodFigures in the order balance, debits, credits.
        periodBreaks(postingMove(p, period, amount), {value(M::kBalance), value(M::kDebit), value(M::kCredit)},
                     limitsOf(f, period, local), scope, local, period, out);
    });
    return out;
}

// ---- revisions -------------------------------------------------------------

BudgetRevision SqlLedger::revisionOf(int accountId, int currencyId, int comboId, int year)
{
    // Reads the stamp of one budget by its full key. A budget never revised has no row and answers
    // a default-constructed BudgetRevision.
    const auto rows = db().query("SELECT revision, saved_by, saved_at, client FROM budget_revisions "
                                 "WHERE account_id = ? AND currency_id = ? AND combo_id = ? AND year = ?",
                                 {accountId, currencyId, comboId, year});
    if (rows.empty())
        return {};
    return {integerOf(rows[0][0]), textOf(rows[0][1]), textOf(rows[0][2]), textOf(rows[0][3])};
}

// Stamps the budget with the user, the current UTC time and this ledger's client label.
// kReviseBudget answers the new revision number in its first column, and rows.at throws if it
// answers no row.
BudgetRevision SqlLedger::reviseBudget(int accountId, int currencyId, int comboId, int year, std::string_view userName)
{
    BudgetRevision next{0, std::string(userName), nowUtc(), m_client};
    const auto rows =
        db().query(kReviseBudget, {accountId, currencyId, comboId, year, next.savedBy, next.savedAt, next.client});
    next.revision = integerOf(rows.at(0).at(0));
    return next;
}

// The item combination is checked by itemsOrThrow before any query.
BudgetRevision SqlLedger::budgetRevision(const KeyRecord& key)
{
    const auto items = itemsOrThrow(key);
    // The year, the combination and its revision in one statement: a client
    // that reads the revision before each save costs a server one round
    // trip for it. One statement sees one state of the ledger by itself, so
    // on a server it needs no transaction around it.
    const auto read = [&] {
        const auto rows =
            db().query("SELECT f.current_year, r.revision, r.saved_by, r.saved_at, r.client FROM fiscal f "
                       "LEFT JOIN item_combos c ON c.combo_key = ? "
                       "LEFT JOIN budget_revisions r ON r.account_id = ? AND r.currency_id = ? "
                       "AND r.combo_id = c.id AND r.year = f.current_year WHERE f.id = 1",
                       {comboKey(canonical(items)), key.FAccountID, key.FCurrencyID});
        // The LEFT JOINs keep the fiscal row even when the combination or its revision is missing.
        // No row at all therefore means the fiscal set-up itself is missing.
        if (rows.empty())
            throw StoreError(ErrorKind::NotFound, "the ledger has no fiscal set-up (current year and period count)");
        const Row& r = rows[0];
        // A null revision means the combination is unknown or the budget was never revised in the
        // current year.
        if (!r[1])
            return BudgetRevision{};
        return BudgetRevision{integerOf(r[1]), textOf(r[2]), textOf(r[3]), textOf(r[4])};
    };
    // On a server outside a transaction the single statement runs on its own. Otherwise it runs
    // through inRead.
    if (dialect() == Dialect::Postgres && !m_inTransaction)
        return read();
    return inRead(read);
}

// The filter text and params are built once and used by both queries below, so the item pairs and
// the history rows come from the same selection. The params must follow the placeholders in order:
// account, then the year if given, then class and item for each pair, then the pair count.
std::vector<HistoryEntry> SqlLedger::budgetHistory(const HistoryQuery& q)
{
    return inRead([&] {
        std::string where = " WHERE h.account_id = ?";
        std::vector<Param> params{q.accountId};
        if (q.year != 0) {
            where += " AND h.year = ?";
            params.emplace_back(q.year);
        }
        // A combination matches when it holds every given pair: the count of its matching pairs
        // must equal the number given. Example: with items (1,10) and (2,20), a combination
        // holding both counts 2 and matches, while one holding only (1,10) counts 1 and is left
        // out.
        if (!q.items.empty()) {
            where += " AND h.combo_id IN (SELECT combo_id FROM item_combo_pairs WHERE ";
            for (std::size_t i = 0; i < q.items.size(); ++i) {
                where += i ? " OR (class_id = ? AND item_id = ?)" : "(class_id = ? AND item_id = ?)";
                params.emplace_back(q.items[i].classId);
                params.emplace_back(q.items[i].itemId);
            }
            where += " GROUP BY combo_id HAVING COUNT(*) = ?)";
            params.emplace_back(static_cast<int>(q.items.size()));
        }
        // Holds the item pairs of each combination met in the history, keyed by combination id and
        // ordered by class id.
        std::map<int, std::vector<ItemPair>> pairs;
        // The filter names its table h, so the inner select gives budget_history that alias.
        for (const Row& r : db().query("SELECT p.combo_id, p.class_id, p.item_id FROM item_combo_pairs p WHERE "
                                       "p.combo_id IN (SELECT DISTINCT h.combo_id FROM budget_history h" +
                                           where + ") ORDER BY p.combo_id, p.class_id",
                                       params))
            pairs[intOf(r[0])].push_back({intOf(r[1]), intOf(r[2])});

        // A server's row holds the periods of a save as arrays (Schema.cpp):
        // it reads as a row per period, in the order written.
        std::string sql;
        // unnest WITH ORDINALITY yields one row per stored period, with n its 1-based position. n
        // indexes the figures array, whose second index runs over the kHistoryFiguresPerPeriod
        // figures of that period.
        if (dialect() == Dialect::Postgres) {
            sql = "SELECT h.revision, h.saved_by, h.saved_at, h.client, h.account_id, h.currency_id, h.combo_id, "
                  "h.year, p.period, h.overwrote";
            for (int k = 1; k <= kHistoryFiguresPerPeriod; ++k)
                sql += ", h.figures[p.n][" + std::to_string(k) + "]";
            sql += " FROM budget_history h CROSS JOIN LATERAL unnest(h.periods) WITH ORDINALITY AS p(period, n)" +
                   where + " ORDER BY h.id, p.n";
        } else {
            sql = "SELECT h.revision, h.saved_by, h.saved_at, h.client, h.account_id, h.currency_id, h.combo_id, "
                  "h.year, h.period, h.overwrote, " +
                  budgetColumns("h.old_") + ", " + budgetColumns("h.new_") + " FROM budget_history h" + where +
                  " ORDER BY h.id";
        }
        std::vector<HistoryEntry> out;
        // Each row is laid out as: columns 0 to 3 the stamp, 4 to 7 the key, 8 the period, 9 the
        // overwritten revision, and from 10 the figures. The new figures start 2 * kLimitCount
        // columns after the old ones, past the old original and local limits.
        for (const Row& r : db().query(sql, params)) {
            HistoryEntry e;
            e.saved = {integerOf(r[0]), textOf(r[1]), textOf(r[2]), textOf(r[3])};
            e.accountId = intOf(r[4]);
            e.currencyId = intOf(r[5]);
            // A combination with no item pairs is not in the map, so its entry keeps an empty item
            // list.
            if (const auto it = pairs.find(intOf(r[6])); it != pairs.end())
                e.items = it->second;
            e.year = intOf(r[7]);
            e.period = intOf(r[8]);
            e.saved.overwrote = integerOf(r[9]);
            readLimits(db(), r, 10, e.oldOriginal, e.oldLocal);
            readLimits(db(), r, 10 + 2 * kLimitCount, e.newOriginal, e.newLocal);
            out.push_back(std::move(e));
        }
        return out;
    });
}

}  // namespace store::detail
