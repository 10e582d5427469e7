// The item combinations of a ledger and the stored rows of its budgets: the
// statements that store a budget's changed periods with their history, and
// the state a save reads of a budget.

#include "store/SqlLedger.h"

#include "store/Schema.h"
#include "store/SqlLedgerDetail.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace store::detail {

std::map<int, Combination> SqlLedger::namedCombos(std::string_view comboIdsQuery, std::span<const Param> params)
{
    const std::string sql = "SELECT p.combo_id, p.class_id, p.item_id, c.number, i.number, i.name "
                            "FROM item_combo_pairs p JOIN items i ON i.id = p.item_id "
                            "JOIN item_classes c ON c.id = p.class_id WHERE p.combo_id IN (" +
                            std::string(comboIdsQuery) + ")";
    std::map<int, Combination> combos;
    for (const Row& r : db().query(sql, params))
        combos[intOf(r[0])].push_back({intOf(r[1]), intOf(r[2]), textOf(r[3]), textOf(r[4]), textOf(r[5])});
    return combos;
}

void inClassOrder(Combination& combo, const std::vector<int>& classOrder)
{
    const auto rank = [&](int classId) {
        const auto it = std::find(classOrder.begin(), classOrder.end(), classId);
        return std::pair(it - classOrder.begin(), classId);
    };
    std::sort(combo.begin(), combo.end(),
              [&](const ComboItem& x, const ComboItem& y) { return rank(x.classId) < rank(y.classId); });
}

std::vector<Combination> SqlLedger::budgetCombinations(int accountId, int currencyId)
{
    return inRead([&] {
        const auto a = account(accountId);
        if (!a)
            throw StoreError(ErrorKind::NotFound, "account " + std::to_string(accountId) + " does not exist");
        const int year = requireFiscal().currentYear;
        const std::string sql = "SELECT combo_id FROM budgets WHERE account_id = ? AND year = ?";
        std::vector<Param> params{accountId, year};
        if (currencyId != kAllCurrencies)
            params.emplace_back(currencyId);
        auto combos = namedCombos(currencyId == kAllCurrencies ? sql : sql + " AND currency_id = ?", params);

        // Entries follow the account's class order; combinations sort by the
        // item numbers read in that order.
        std::vector<Combination> out;
        for (auto& [id, combo] : combos) {
            inClassOrder(combo, a->itemClassIds);
            out.push_back(std::move(combo));
        }
        std::sort(out.begin(), out.end(), [](const Combination& x, const Combination& y) {
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                [](const ComboItem& p, const ComboItem& q) {
                                                    return p.number < q.number;
                                                });
        });
        return out;
    });
}

std::optional<int> SqlLedger::findCombo(const std::vector<ItemPair>& items)
{
    // The combination without items is made with the ledger and never
    // changes: read once per connection.
    if (items.empty() && m_emptyCombo)
        return m_emptyCombo;
    const auto rows = db().query("SELECT id FROM item_combos WHERE combo_key = ?", {comboKey(canonical(items))});
    if (rows.empty())
        return std::nullopt;
    if (items.empty())
        m_emptyCombo = intOf(rows[0][0]);
    return intOf(rows[0][0]);
}

int SqlLedger::comboFor(const std::vector<ItemPair>& items)
{
    if (const auto id = findCombo(items))
        return *id;
    const auto sorted = canonical(items);
    // Another client may create the same combination at this moment; its row
    // then wins and is read back once its transaction has ended.
    const auto created =
        db().query("INSERT INTO item_combos (combo_key) VALUES (?) ON CONFLICT (combo_key) DO NOTHING RETURNING id",
                   {comboKey(sorted)});
    if (created.empty()) {
        if (const auto id = findCombo(items))
            return *id;
        throw StoreError(ErrorKind::Database, "the item combination " + comboKey(sorted) + " could not be stored");
    }
    const int id = intOf(created[0][0]);
    for (const ItemPair& p : sorted)
        db().query("INSERT INTO item_combo_pairs (combo_id, class_id, item_id) VALUES (?, ?, ?)",
                   {id, p.classId, p.itemId});
    return id;
}

std::map<int, SqlLedger::StoredLimits> SqlLedger::storedLimits(int accountId, int currencyId, int comboId, int year,
                                                               int period)
{
    std::string sql = "SELECT period, " + budgetColumns() +
                      " FROM budgets WHERE account_id = ? AND currency_id = ? AND combo_id = ? AND year = ?";
    std::vector<Param> params{accountId, currencyId, comboId, year};
    if (period != 0) {
        sql += " AND period = ?";
        params.emplace_back(period);
    }
    std::map<int, StoredLimits> out;
    for (const Row& r : db().query(sql, params)) {
        StoredLimits& l = out[intOf(r[0])];
        readLimits(db(), r, 1, l.original, l.local);
    }
    return out;
}

namespace {

// A statement and its parameters, built to run alone or as a part of a
// larger one.
struct Statement {
    std::string sql;
    std::vector<Param> params;
};

// The statements that store the changed periods of a budget: its history
// rows under the revision of stamp, the deletion of the periods left without
// any limit, and the rows of the others. An empty sql: nothing of that kind
// to do.
struct BudgetStatements {
    Statement history, emptied, rows;
};

// ", old_budget_for, old_budget, …, new_sing_min_credit": the limit columns
// of a history row, the old ones and then the new.
std::string historyLimitColumns()
{
    std::string columns;
    for (const std::string_view when : {"old_", "new_"})
        for (const auto name : kLimitColumns)
            columns += ", " + std::string(when) + std::string(name) + "_for, " + std::string(when) + std::string(name);
    return columns;
}

// (Change: SqlLedger::PeriodChange.)
template <class Change>
BudgetStatements budgetStatements(int year, int accountId, int currencyId, int comboId,
                                  const std::vector<const Change*>& changed, const BudgetRevision& stamp)
{
    BudgetStatements out;
    const std::string limitColumns = historyLimitColumns();
    std::string historyRows;
    for (const Change* c : changed) {
        historyRows += std::string(historyRows.empty() ? "" : ", ") + "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
        for (const Param& p :
             {Param(accountId), Param(currencyId), Param(comboId), Param(year), Param(c->period), Param(stamp.revision),
              Param(stamp.savedBy), Param(stamp.savedAt), Param(stamp.client), Param(stamp.overwrote)})
            out.history.params.push_back(p);
        for (const auto* l : {&c->old, &c->now})
            for (std::size_t k = 0; k < kLimitCount; ++k) {
                historyRows += ", ?, ?";
                out.history.params.push_back(Param::money(l->original[k]));
                out.history.params.push_back(Param::money(l->local[k]));
            }
        historyRows += ")";
    }
    out.history.sql = "INSERT INTO budget_history (account_id, currency_id, combo_id, year, period, revision, "
                      "saved_by, saved_at, client, overwrote" +
                      limitColumns + ") VALUES " + historyRows;

    // A period without any limit holds no budget, so that a combination
    // whose budget was set to zero drops out of the stored combinations.
    std::string emptied;
    std::vector<Param> deleteParams{accountId, currencyId, comboId, year};
    std::string rows;
    for (const Change* c : changed) {
        const auto zero = [](Cents v) { return v == 0; };
        if (std::all_of(c->now.original.begin(), c->now.original.end(), zero) &&
            std::all_of(c->now.local.begin(), c->now.local.end(), zero)) {
            emptied += emptied.empty() ? "?" : ", ?";
            deleteParams.emplace_back(c->period);
            continue;
        }
        rows += std::string(rows.empty() ? "" : ", ") + "(?, ?, ?, ?, ?";
        for (const Param& p : {Param(accountId), Param(currencyId), Param(comboId), Param(year), Param(c->period)})
            out.rows.params.push_back(p);
        for (std::size_t k = 0; k < kLimitCount; ++k) {
            rows += ", ?, ?";
            out.rows.params.push_back(Param::money(c->now.original[k]));
            out.rows.params.push_back(Param::money(c->now.local[k]));
        }
        rows += ")";
    }
    if (!emptied.empty())
        out.emptied = {"DELETE FROM budgets WHERE account_id = ? AND currency_id = ? AND combo_id = ? AND year = ? "
                       "AND period IN (" +
                           emptied + ")",
                       std::move(deleteParams)};
    if (!rows.empty()) {
        std::string updates;
        for (const auto name : kLimitColumns)
            updates += std::string(updates.empty() ? "" : ", ") + std::string(name) + "_for = excluded." +
                       std::string(name) + "_for, " + std::string(name) + " = excluded." + std::string(name);
        out.rows.sql = "INSERT INTO budgets (account_id, currency_id, combo_id, year, period, " + budgetColumns() +
                       ") VALUES " + rows +
                       " ON CONFLICT (account_id, currency_id, combo_id, year, period) DO UPDATE SET " + updates;
    }
    return out;
}

// "{1,2,3}": integers as the text of a server's array.
std::string intArrayText(const std::vector<int>& values)
{
    std::string text = "{";
    for (const int v : values)
        text += (text.size() > 1 ? "," : "") + std::to_string(v);
    return text + "}";
}

// The same of amounts.
std::string centsArrayText(const std::vector<Cents>& values)
{
    std::string text = "{";
    for (const Cents v : values)
        text += (text.size() > 1 ? "," : "") + formatCents(v);
    return text + "}";
}

// The arrays of the periods and of count figure columns, the names of their
// columns and the list that selects the figures.
void unnestedColumns(std::size_t count, std::string& arrays, std::string& names, std::string& figures)
{
    arrays = "CAST(? AS integer[])";
    names = "period";
    figures.clear();
    for (std::size_t i = 0; i < count; ++i) {
        arrays += ", CAST(? AS numeric[])";
        names += ", f" + std::to_string(i);
        figures += ", v.f" + std::to_string(i);
    }
}

// The history statement of budgetArrayStatements.
template <class Change>
Statement historyArrayStatement(const std::vector<Param>& key, const std::string& keyValues,
                                const std::vector<const Change*>& changed, const BudgetRevision& stamp,
                                std::string_view revisionSql)
{
    Statement out;
    // The history: one row for the changed periods, their figures a row of
    // kHistoryFiguresPerPeriod per period, in the order of the columns of
    // the other store (old then new; original then local per limit).
    std::vector<int> periods;
    std::string figures = "{";
    for (const Change* c : changed) {
        periods.push_back(c->period);
        figures += figures.size() > 1 ? ",{" : "{";
        bool first = true;
        for (const auto* l : {&c->old, &c->now})
            for (std::size_t k = 0; k < kLimitCount; ++k) {
                figures += (first ? "" : ",") + formatCents(l->original[k]) + "," + formatCents(l->local[k]);
                first = false;
            }
        figures += "}";
    }
    figures += "}";
    static_assert(kHistoryFiguresPerPeriod == 4 * kLimitCount);
    out.sql = "INSERT INTO budget_history (account_id, currency_id, combo_id, year, revision, saved_by, "
              "saved_at, client, overwrote, periods, figures) VALUES (" +
              keyValues + ", " + (revisionSql.empty() ? std::string("CAST(? AS bigint)") : std::string(revisionSql)) +
              ", CAST(? AS text), CAST(? AS text), CAST(? AS text), CAST(? AS bigint), "
              "CAST(? AS integer[]), CAST(? AS numeric[]))";
    out.params = key;
    if (revisionSql.empty())
        out.params.emplace_back(stamp.revision);
    for (const Param& p : {Param(stamp.savedBy), Param(stamp.savedAt), Param(stamp.client), Param(stamp.overwrote)})
        out.params.push_back(p);
    out.params.emplace_back(intArrayText(periods));
    out.params.emplace_back(std::move(figures));
    return out;
}

// The statements of budgetArrayStatements that delete the periods left
// without any limit and write the others.
template <class Change>
void rowArrayStatements(const std::vector<Param>& key, const std::string& keyValues,
                        const std::vector<const Change*>& changed, BudgetStatements& out)
{
    // A period without any limit holds no budget, as in budgetStatements.
    std::vector<int> emptied, kept;
    std::vector<std::vector<Cents>> rows(2 * kLimitCount);
    for (const Change* c : changed) {
        const auto zero = [](Cents v) { return v == 0; };
        if (std::all_of(c->now.original.begin(), c->now.original.end(), zero) &&
            std::all_of(c->now.local.begin(), c->now.local.end(), zero)) {
            emptied.push_back(c->period);
            continue;
        }
        kept.push_back(c->period);
        for (std::size_t k = 0; k < kLimitCount; ++k) {
            rows[2 * k].push_back(c->now.original[k]);
            rows[2 * k + 1].push_back(c->now.local[k]);
        }
    }
    if (!emptied.empty()) {
        out.emptied.sql = "DELETE FROM budgets WHERE account_id = ? AND currency_id = ? AND combo_id = ? AND year = ? "
                          "AND period = ANY (CAST(? AS integer[]))";
        out.emptied.params = key;
        out.emptied.params.emplace_back(intArrayText(emptied));
    }
    if (!kept.empty()) {
        std::string updates;
        for (const auto name : kLimitColumns)
            updates += std::string(updates.empty() ? "" : ", ") + std::string(name) + "_for = excluded." +
                       std::string(name) + "_for, " + std::string(name) + " = excluded." + std::string(name);
        std::string arrays, names, columns;
        unnestedColumns(rows.size(), arrays, names, columns);
        out.rows.sql = "INSERT INTO budgets (account_id, currency_id, combo_id, year, period, " + budgetColumns() +
                       ") SELECT " + keyValues + ", v.period" + columns + " FROM unnest(" + arrays + ") AS v(" + names +
                       ") ON CONFLICT (account_id, currency_id, combo_id, year, period) DO UPDATE SET " + updates;
        out.rows.params = key;
        out.rows.params.emplace_back(intArrayText(kept));
        for (const auto& column : rows)
            out.rows.params.emplace_back(centsArrayText(column));
    }
}

// The same statements for a server, each of one text whatever the number
// of periods: the budget rows' periods and figures travel as arrays, one
// per column, that the statement unnests, and the history goes in as one
// row of arrays (Schema.cpp), so that the server reads few parameters and
// plans the statement once. The revision is revisionSql, an
// expression without parameters, or when that is empty stamp's, as a
// parameter.
template <class Change>
BudgetStatements budgetArrayStatements(int year, int accountId, int currencyId, int comboId,
                                       const std::vector<const Change*>& changed, const BudgetRevision& stamp,
                                       std::string_view revisionSql)
{
    const std::vector<Param> key{accountId, currencyId, comboId, year};
    const std::string keyValues = "CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), CAST(? AS integer)";
    BudgetStatements out;
    out.history = historyArrayStatement(key, keyValues, changed, stamp, revisionSql);
    rowArrayStatements(key, keyValues, changed, out);
    return out;
}

template <class Change>
std::vector<const Change*> changedOf(const std::vector<Change>& changes)
{
    std::vector<const Change*> changed;
    for (const Change& c : changes)
        if (!(c.old == c.now))
            changed.push_back(&c);
    return changed;
}

}  // namespace

void SqlLedger::storeBudget(int year, int accountId, int currencyId, int comboId,
                            const std::vector<PeriodChange>& changes, const BudgetRevision& stamp)
{
    const auto changed = changedOf(changes);
    if (changed.empty())
        return;
    const BudgetStatements s = dialect() == Dialect::Postgres
                                   ? budgetArrayStatements(year, accountId, currencyId, comboId, changed, stamp, "")
                                   : budgetStatements(year, accountId, currencyId, comboId, changed, stamp);
    for (const Statement* one : {&s.history, &s.emptied, &s.rows})
        if (!one->sql.empty())
            db().query(one->sql, one->params);
}

BudgetRevision SqlLedger::reviseAndStoreBudget(int year, int accountId, int currencyId, int comboId,
                                               const std::vector<PeriodChange>& changes, std::string_view userName,
                                               std::int64_t overwrote)
{
    if (dialect() != Dialect::Postgres) {
        BudgetRevision stamp = reviseBudget(accountId, currencyId, comboId, year, userName);
        stamp.overwrote = overwrote;
        storeBudget(year, accountId, currencyId, comboId, changes, stamp);
        return stamp;
    }
    // On a server, one statement: the revision, the history rows under it,
    // the budget's rows and the transaction's write mark, so that a save
    // waits for the server once for all of them.
    BudgetRevision stamp{0, std::string(userName), nowUtc(), m_client};
    stamp.overwrote = overwrote;
    std::string sql = std::string("WITH revised AS (") + kReviseBudget + ")";
    std::vector<Param> params{accountId, currencyId, comboId, year, stamp.savedBy, stamp.savedAt, stamp.client};
    const auto changed = changedOf(changes);
    if (!changed.empty()) {
        const BudgetStatements s = budgetArrayStatements(year, accountId, currencyId, comboId, changed, stamp,
                                                         "(SELECT revision FROM revised)");
        const std::pair<const char*, const Statement*> parts[] = {{"history", &s.history},
                                                                  {"emptied", &s.emptied},
                                                                  {"kept", &s.rows}};
        for (const auto& [name, one] : parts) {
            if (one->sql.empty())
                continue;
            sql += std::string(", ") + name + " AS (" + one->sql + ")";
            params.insert(params.end(), one->params.begin(), one->params.end());
        }
    }
    const bool marking = !m_markToken.empty() && !m_markWritten;
    if (marking) {
        sql += ", marked AS (INSERT INTO write_marks (token, written_at) VALUES (?, ?))";
        params.emplace_back(m_markToken);
        params.emplace_back(nowUtc());
    }
    sql += " SELECT revision FROM revised";
    stamp.revision = integerOf(db().query(sql, params).at(0).at(0));
    if (marking)
        m_markWritten = true;
    return stamp;
}

std::string SqlLedger::savedStateQuery(std::string_view extraColumns)
{
    // A row per stored period (one without a period when none is stored),
    // each with the combination's id (when it exists), the revision and the
    // state of the budget. The year 0 stands for the current one.
    return "SELECT ic.id, r.revision, r.saved_by, r.saved_at, r.client, c.account_id, c.year, c.state, c.changed_by, "
           "c.changed_at, c.on_exceed, c.warn_at, b.period, " +
           budgetColumns("b.") + std::string(extraColumns) +
           " FROM (SELECT COALESCE(NULLIF(CAST(? AS INTEGER), 0), (SELECT current_year FROM fiscal WHERE id = 1)) "
           "AS y) o "
           "LEFT JOIN item_combos ic ON ic.combo_key = ? "
           "LEFT JOIN budget_revisions r ON r.account_id = ? AND r.currency_id = ? AND r.combo_id = ic.id "
           "AND r.year = o.y "
           "LEFT JOIN budget_controls c ON c.account_id = ? AND c.year = o.y "
           "LEFT JOIN budgets b ON b.account_id = ? AND b.currency_id = ? AND b.combo_id = ic.id AND b.year = o.y";
}

std::vector<Param> SqlLedger::savedStateParams(int accountId, int currencyId, const std::string& comboKey, int year)
{
    return {year, comboKey, accountId, currencyId, accountId, accountId, currencyId};
}

SqlLedger::SavedState SqlLedger::savedStateOf(const Rows& rows, int accountId, int year)
{
    SavedState out;
    out.control.accountId = accountId;
    out.control.year = year;
    for (const Row& r : rows) {
        if (&r == &rows.front()) {
            if (r[0])
                out.comboId = intOf(r[0]);
            if (r[1])
                out.revision = {integerOf(r[1]), textOf(r[2]), textOf(r[3]), textOf(r[4])};
            if (r[5])
                out.control = controlOf(r, 5);
        }
        if (!r[12])
            continue;
        StoredLimits& l = out.limits[intOf(r[12])];
        readLimits(db(), r, 13, l.original, l.local);
    }
    return out;
}

SqlLedger::SavedState SqlLedger::savedState(int accountId, int currencyId, const std::string& comboKey, int year)
{
    return savedStateOf(db().query(savedStateQuery(), savedStateParams(accountId, currencyId, comboKey, year)),
                        accountId, year);
}

}  // namespace store::detail
