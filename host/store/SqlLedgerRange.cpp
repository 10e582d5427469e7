// The figures of a range of periods for every account of the ledger at once:
// each table is read in one statement that adds up by account, currency and
// item combination and then over the account tree.

#include "store/SqlLedger.h"

#include "store/SqlLedgerDetail.h"

#include <map>
#include <utility>

namespace store::detail {


SqlLedger::Range SqlLedger::checkedRange(int year, int first, int last)
{
    const Fiscal f = requireFiscal();
    const int y = year == 0 ? f.currentYear : year;
    const int l = last == 0 ? f.periodCount : last;
    if (y < 1 || y > 9999)
        throw StoreError(ErrorKind::Invalid, "year " + std::to_string(y) + " is outside 1 .. 9999");
    if (first < 1 || first > l || l > f.periodCount)
        throw StoreError(ErrorKind::Invalid, "periods " + std::to_string(first) + " .. " + std::to_string(l) +
                                                 " are no range within 1 .. " + std::to_string(f.periodCount));
    return {y, first, l};
}

std::vector<Posting> SqlLedger::postingsOf(const PostingQuery& query)
{
    return inRead([&] {
        writeHeldByWriter();
        const Range range = checkedRange(query.year, query.firstPeriod, query.lastPeriod);
        std::string sql = "SELECT p.year, p.period, p.account_id, p.currency_id, p.side, p.amount, p.local_amount, "
                          "p.combo_id FROM postings p JOIN account_tree t ON t.descendant_id = p.account_id "
                          "WHERE t.ancestor_id = ? AND p.year = ? AND p.period BETWEEN ? AND ?";
        std::vector<Param> params{query.accountId, range.year, range.first, range.last};
        if (query.currencyId != kAllCurrencies) {
            sql += " AND p.currency_id = ?";
            params.emplace_back(query.currencyId);
        }
        if (query.side) {
            sql += " AND p.side = ?";
            params.emplace_back(*query.side == Side::Debit ? "D" : "C");
        }
        if (query.combination) {
            const auto combo = findCombo(*query.combination);
            if (!combo)
                return std::vector<Posting>{};
            sql += " AND p.combo_id = ?";
            params.emplace_back(*combo);
        }
        sql += " ORDER BY p.id LIMIT ?";
        params.emplace_back(static_cast<std::int64_t>(query.limit));
        std::vector<Posting> out;
        std::map<int, std::vector<ItemPair>> pairs;
        for (const Row& r : db().query(sql, params)) {
            Posting p = postingOf(r);
            const int comboId = intOf(r[7]);
            if (!pairs.count(comboId))
                pairs[comboId] = comboPairs("?", {comboId})[comboId];
            p.items = pairs[comboId];
            out.push_back(std::move(p));
        }
        return out;
    });
}

std::vector<RangeTotals> SqlLedger::rangeTotals(const RangeQuery& query)
{
    return inRead([&] {
        writeHeldByWriter();
        const Range range = checkedRange(query.year, query.firstPeriod, query.lastPeriod);
        const int y = range.year;
        const int first = range.first;
        const int last = range.last;
        const bool allCurrencies = query.currencyId == kAllCurrencies;
        if (!allCurrencies && !currency(query.currencyId))
            throw StoreError(ErrorKind::NotFound, "currency " + std::to_string(query.currencyId) + " does not exist");

        // Every currency adds up in local amounts; one currency in its own.
        const std::string debit = allCurrencies ? "b.local_debit" : "b.debit";
        const std::string credit = allCurrencies ? "b.local_credit" : "b.credit";
        const std::string limit = allCurrencies ? "" : "_for";
        const std::string currencyFilter = allCurrencies ? "" : " AND b.currency_id = ?";

        const auto actualSums = [&](std::vector<Param>& params) {
            std::string sql;
            for (const int year : {y, y - 1}) {
                sql += ", SUM(CASE WHEN b.year < ? OR (b.year = ? AND b.period <= ?) THEN " + debit + " - " + credit +
                       " ELSE 0 END) AS s" + std::to_string(year == y ? 1 : 4);
                sql += ", SUM(CASE WHEN b.year = ? AND b.period BETWEEN ? AND ? THEN " + debit + " ELSE 0 END) AS s" +
                       std::to_string(year == y ? 2 : 5);
                sql += ", SUM(CASE WHEN b.year = ? AND b.period BETWEEN ? AND ? THEN " + credit +
                       " ELSE 0 END) AS s" + std::to_string(year == y ? 3 : 6);
                for (const Param& p : {Param(year), Param(year), Param(last), Param(year), Param(first), Param(last),
                                       Param(year), Param(first), Param(last)})
                    params.push_back(p);
            }
            return sql;
        };
        // s1..s6 in the order balance, debit, credit of this year, then of the
        // year before; the ordering of the CASE columns above follows it.
        const auto actualsOf = [&](const Row& r, std::size_t at, RangeTotals& t) {
            Cents* into[] = {&t.balance, &t.debit, &t.credit, &t.lastYearBalance, &t.lastYearDebit, &t.lastYearCredit};
            for (std::size_t k = 0; k < 6; ++k)
                *into[k] = db().money(textOf(r[at + k]));
        };
        const auto limitSums = [&](std::vector<Param>& params) {
            const std::string sql =
                ", SUM(CASE WHEN b.period = ? THEN b.budget" + limit + " ELSE 0 END) AS s1" +
                ", SUM(CASE WHEN b.period = ? THEN b.min_budget" + limit + " ELSE 0 END) AS s2" +
                ", SUM(CASE WHEN b.period BETWEEN ? AND ? THEN b.budget_debit" + limit + " ELSE 0 END) AS s3" +
                ", SUM(CASE WHEN b.period BETWEEN ? AND ? THEN b.budget_credit" + limit + " ELSE 0 END) AS s4" +
                ", COUNT(*) AS s5";
            for (const Param& p : {Param(last), Param(last), Param(first), Param(last), Param(first), Param(last)})
                params.push_back(p);
            return sql;
        };
        const auto limitsOf = [&](const Row& r, std::size_t at, RangeTotals& t) {
            t.highestBalance = db().money(textOf(r[at]));
            t.lowestBalance = db().money(textOf(r[at + 1]));
            t.highestDebit = db().money(textOf(r[at + 2]));
            t.highestCredit = db().money(textOf(r[at + 3]));
            t.hasBudget = integerOf(r[at + 4]) > 0;
        };
        const auto withCurrency = [&](std::vector<Param>& params) {
            if (!allCurrencies)
                params.emplace_back(query.currencyId);
        };

        // One statement per table reads it once, in the order of its key: the
        // sums by account, currency and combination, added up over the
        // account tree for each account and, when asked, by combination for
        // the accounts with item classes (nothing adds up over the tree
        // there, as only detail accounts post).
        std::map<int, RangeTotals> accounts;
        std::map<std::pair<int, int>, RangeTotals> combos;  // by account, combination
        const auto entryOf = [&](const Row& r) -> RangeTotals& {
            if (intOf(r[0]) == 0) {
                RangeTotals& t = accounts[intOf(r[1])];
                t.accountId = intOf(r[1]);
                return t;
            }
            return combos[{intOf(r[1]), intOf(r[2])}];
        };
        const auto bothLevels = [&](const std::string& sums, std::string_view table, std::string_view yearTest,
                                    int sumCount) {
            std::string outer;
            for (int k = 1; k <= sumCount; ++k)
                outer += ", SUM(x.s" + std::to_string(k) + ")";
            std::string sql = "WITH x AS MATERIALIZED (SELECT b.account_id, b.currency_id, b.combo_id" + sums +
                              " FROM " + std::string(table) + " b WHERE b.year " + std::string(yearTest) + " ?" +
                              currencyFilter +
                              " GROUP BY b.account_id, b.currency_id, b.combo_id) "
                              "SELECT 0, t.ancestor_id, 0" +
                              outer +
                              " FROM x JOIN account_tree t ON t.descendant_id = x.account_id GROUP BY t.ancestor_id";
            if (query.byCombination)
                sql += " UNION ALL SELECT 1, x.account_id, x.combo_id" + outer +
                       " FROM x WHERE x.account_id IN (SELECT account_id FROM account_item_classes) "
                       "GROUP BY x.account_id, x.combo_id";
            return sql;
        };
        {
            std::vector<Param> params;
            const std::string sums = actualSums(params);
            params.emplace_back(y);
            withCurrency(params);
            for (const Row& r : db().query(bothLevels(sums, "balances", "<=", 6), params))
                actualsOf(r, 3, entryOf(r));
        }
        {
            std::vector<Param> params;
            const std::string sums = limitSums(params);
            params.emplace_back(y);
            withCurrency(params);
            for (const Row& r : db().query(bothLevels(sums, "budgets", "=", 5), params))
                limitsOf(r, 3, entryOf(r));
        }
        std::vector<RangeTotals> out;
        out.reserve(accounts.size() + combos.size());
        for (auto& [id, t] : accounts)
            out.push_back(std::move(t));
        if (!query.byCombination)
            return out;
        auto named = namedCombos("SELECT id FROM item_combos", {});
        std::map<int, std::vector<int>> classOrder;
        for (const Row& r : db().query("SELECT account_id, class_id FROM account_item_classes ORDER BY account_id, "
                                       "ordinal",
                                       {}))
            classOrder[intOf(r[0])].push_back(intOf(r[1]));
        for (auto& [key, t] : combos) {
            t.accountId = key.first;
            t.combination = true;
            t.items = named[key.second];
            inClassOrder(t.items, classOrder[key.first]);
            out.push_back(std::move(t));
        }
        return out;
    });
}

}  // namespace store::detail
