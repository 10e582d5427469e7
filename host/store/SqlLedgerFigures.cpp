// The figures of an account: last year's and this year's actual balances and
// movements and the budgets stored for both years, added up over the account
// and every account below it.

#include "store/SqlLedger.h"

#include "store/SqlLedgerDetail.h"

#include <limits>

namespace store::detail {

// ---- figures ---------------------------------------------------------------

namespace {

// A sum of figures past what 64 bits of cents hold.
struct SumOverflow {};

// The value of a checked sum; throws SumOverflow where there is none.
template <class T>
T summed(const std::optional<T>& sum)
{
    // A missing value means the checked addition overflowed; throwing here lets yearFigures turn
    // an overflow in any sum into one StoreError that names the account.
    if (!sum)
        throw SumOverflow{};
    return *sum;
}

// The debits and credits of a period, or of the years before last year.
using Movement = BalanceSums;

// " AND b.currency_id = ?" and the item filter, with their parameters: the
// rows of every combination that holds all the class -> item pairs given.
std::string filters(int currencyId, const std::vector<ItemPair>& items, std::vector<Param>& params)
{
    std::string sql;
    // kAllCurrencies adds no currency condition, so rows of every currency are summed.
    if (currencyId != kAllCurrencies) {
        sql += " AND b.currency_id = ?";
        // The parameters are appended in the order of their placeholders, so the caller must
        // append this text right after its own bound conditions and before any later ones.
        params.emplace_back(currencyId);
    }
    if (!items.empty()) {
        // The subquery keeps a combination only if it matches as many pairs as were given. For
        // example, with pairs (1,5) and (2,7), a combination holding both yields two rows and
        // COUNT(*) = 2, so it is kept; one holding only (1,5) counts 1 and is dropped.
        sql += " AND b.combo_id IN (SELECT combo_id FROM item_combo_pairs WHERE ";
        for (std::size_t i = 0; i < items.size(); ++i) {
            sql += i ? " OR (class_id = ? AND item_id = ?)" : "(class_id = ? AND item_id = ?)";
            params.emplace_back(items[i].classId);
            params.emplace_back(items[i].itemId);
        }
        sql += " GROUP BY combo_id HAVING COUNT(*) = ?)";
        params.emplace_back(static_cast<int>(items.size()));
    }
    return sql;
}

}  // namespace

Figures SqlLedger::figures(const KeyRecord& key)
{
    // Year 0 asks yearFigures for the current fiscal year, and every combination holding the key's
    // items is included.
    return figuresOfYear(key.FAccountID, key.FCurrencyID, itemsOrThrow(key), 0);
}

Figures SqlLedger::figuresOfYear(int accountId, int currencyId, const std::vector<ItemPair>& items, int year)
{
    return yearFigures(accountId, currencyId, items, year, false);
}

Figures SqlLedger::wholeAccountFigures(int accountId, int currencyId, int year)
{
    // No items filter is applied, and budgetedOnly limits the actual figures to combinations that
    // have a budget in the year.
    return yearFigures(accountId, currencyId, {}, year, true);
}

Figures SqlLedger::yearFigures(int accountId, int currencyId, const std::vector<ItemPair>& items, int ofYear,
                               bool budgetedOnly)
{
    // This is declared outside the lambda so the SumOverflow handler can name the account, by its
    // description once it has been found.
    std::string accountText = "account " + std::to_string(accountId);
    try {
        return inRead([&] {
            writeHeldByWriter();
            const Fiscal f = requireFiscal();
            const auto a = account(accountId);
            if (!a)
                throw StoreError(ErrorKind::NotFound, "account " + std::to_string(accountId) + " does not exist");
            accountText = describe(*a);
            if (currencyId != kAllCurrencies && !currency(currencyId))
                throw StoreError(ErrorKind::NotFound, "currency " + std::to_string(currencyId) + " does not exist");

            // A year of 0 means the fiscal current year.
            const int year = ofYear != 0 ? ofYear : f.currentYear;
            const int n = f.periodCount;
            Figures out;
            out.year = year;
            out.periodCount = n;
            for (auto& measure : out.measures)
                measure.assign(static_cast<std::size_t>(n), Figure{});
            const bool allCurrencies = currencyId == kAllCurrencies;
            // Currency 0 shows local amounts in both columns.
            const auto figure = [&](Cents original, Cents local) {
                return Figure{allCurrencies ? local : original, local};
            };

            // Actual figures from the period balances: everything before last
            // year adds up to one opening, the two years period by period.
            std::vector<Param> params{accountId, year};
            // All years up to the asked one are read and grouped by year and period, so a single
            // statement feeds the opening, last year and this year.
            std::string actualSql =
                "SELECT b.year, b.period, SUM(b.debit), SUM(b.credit), SUM(b.local_debit), SUM(b.local_credit) "
                "FROM balances b JOIN account_tree t ON t.descendant_id = b.account_id "
                "WHERE t.ancestor_id = ? AND b.year <= ?" +
                filters(currencyId, items, params);
            if (budgetedOnly) {
                // Every year's balances of the combinations (in their
                // currency) that hold a budget of this year.
                actualSql += " AND EXISTS (SELECT 1 FROM budgets x WHERE x.account_id = b.account_id AND "
                             "x.currency_id = b.currency_id AND x.combo_id = b.combo_id AND x.year = ?)";
                // This is appended after the filters because the EXISTS placeholder follows the
                // filter text in the SQL.
                params.emplace_back(year);
            }
            actualSql += " GROUP BY b.year, b.period";
            Movement opening;
            std::map<int, Movement> lastYear;
            std::map<int, Movement> thisYear;
            for (const Row& r : db().query(actualSql, params)) {
                const Movement m{db().money(textOf(r[2])), db().money(textOf(r[3])), db().money(textOf(r[4])),
                                 db().money(textOf(r[5]))};
                const int y = intOf(r[0]);
                Movement& into =
                    y < year - 1 ? opening : (y == year - 1 ? lastYear[intOf(r[1])] : thisYear[intOf(r[1])]);
                into = summed(into.plus(m));
            }
            // The map iterates periods in ascending order, so the loop adds the net of each period
            // up to upTo and stops at the first later one.
            const auto balanceAt = [](Cents start, Cents localStart, const std::map<int, Movement>& periods, int upTo) {
                for (const auto& [period, m] : periods) {
                    if (period > upTo)
                        break;
                    start = summed(addCents(start, summed(m.net())));
                    localStart = summed(addCents(localStart, summed(m.localNet())));
                }
                return std::pair(start, localStart);
            };
            const auto [lastYearEnd, lastYearEndLocal] =
                balanceAt(summed(opening.net()), summed(opening.localNet()), lastYear, std::numeric_limits<int>::max());
            for (int j = 1; j <= n; ++j) {
                // Measure 1 is last year's balance at the end of period j and measure 4 is this
                // year's. For example, with an opening of 100, last year's nets of +20 and -5 in
                // periods 1 and 2, and this year's +10 in period 1, measure 1 reads 120 then 115,
                // and measure 4 at j=1 reads 125.
                const auto [b1, b1Local] = balanceAt(summed(opening.net()), summed(opening.localNet()), lastYear, j);
                const auto [b4, b4Local] = balanceAt(lastYearEnd, lastYearEndLocal, thisYear, j);
                out.at(1, j) = figure(b1, b1Local);
                out.at(4, j) = figure(b4, b4Local);
                // Checking count first keeps operator[] from inserting empty periods into the
                // maps.
                const Movement last = lastYear.count(j) ? lastYear[j] : Movement{};
                const Movement now = thisYear.count(j) ? thisYear[j] : Movement{};
                // Measures 5 and 6 are last year's debit and credit, and measures 9 and 10 are
                // this year's.
                out.at(5, j) = figure(last.debit, last.localDebit);
                out.at(6, j) = figure(last.credit, last.localCredit);
                out.at(9, j) = figure(now.debit, now.localDebit);
                out.at(10, j) = figure(now.credit, now.localCredit);
            }

            // Stored budgets of both years.
            std::vector<Param> budgetParams{accountId, year - 1, year};
            const std::string budgetSql = "SELECT b.year, b.period, " + budgetSums() +
                                          " FROM budgets b JOIN account_tree t ON t.descendant_id = b.account_id "
                                          "WHERE t.ancestor_id = ? AND b.year IN (?, ?)" +
                                          filters(currencyId, items, budgetParams) + " GROUP BY b.year, b.period";
            // Measures of last year's limits, in the order of Limit.
            constexpr std::array<int, kLimitCount> lastYearMeasure = {2, 3, 7, 8, 11, 12, 13, 14};
            for (const Row& r : db().query(budgetSql, budgetParams)) {
                const int y = intOf(r[0]);
                const int j = intOf(r[1]);
                // Budget rows whose period lies outside 1..periodCount are skipped, so they never
                // reach out.at.
                if (j < 1 || j > n)
                    continue;
                for (std::size_t k = 0; k < kLimitCount; ++k) {
                    // Each limit k occupies columns 2+2k (original) and 3+2k (local), so limit 0
                    // uses r[2] and r[3] and limit 1 uses r[4] and r[5]. This year's limits fill
                    // measures 15 upward.
                    const int measure = y == year ? 15 + static_cast<int>(k) : lastYearMeasure[k];
                    out.at(measure, j) = figure(db().money(textOf(r[2 + 2 * k])), db().money(textOf(r[3 + 2 * k])));
                }
            }
            // A revision is set only for a single currency whose items name an existing
            // combination.
            if (currencyId != kAllCurrencies)
                if (const auto combo = findCombo(items))
                    out.revision = revisionOf(accountId, currencyId, *combo, year).revision;
            return out;
        });
    } catch (const SumOverflow&) {
        throw StoreError(ErrorKind::Invalid, "the figures of " + accountText +
                                                 " add up past the largest amount the ledger can show (" +
                                                 formatCents(kMaxSum) + ")");
    }
}

// ---- balances against their postings ----------------------------------------

BalanceCheck SqlLedger::checkBalances()
{
    return inRead([&] {
        writeHeldByWriter();
        BalanceCheck out;
        // The three row counts are reported even when no difference is found.
        out.balances = static_cast<std::size_t>(integerOf(db().query("SELECT COUNT(*) FROM balances", {}).at(0).at(0)));
        out.yearBalances =
            static_cast<std::size_t>(integerOf(db().query("SELECT COUNT(*) FROM year_balances", {}).at(0).at(0)));
        out.postings = static_cast<std::size_t>(integerOf(db().query("SELECT COUNT(*) FROM postings", {}).at(0).at(0)));
        // The postings are added up once, by period; each side of a
        // comparison is one union, so that a stored row without postings
        // and postings without a row are found as well as unequal sums. The
        // period rows come first (kind 0), then the year rows (kind 1) and
        // their opening periods (kind 2).
        constexpr std::string_view kKeys = "account_id, currency_id, combo_id, year";
        const std::string keys(kKeys);
        const std::string differs =
            " HAVING SUM(bd) <> SUM(pd) OR SUM(bc) <> SUM(pc) OR SUM(bld) <> SUM(pld) OR SUM(blc) <> SUM(plc)";
        const std::string sums = ", SUM(bd), SUM(bc), SUM(bld), SUM(blc), SUM(pd), SUM(pc), SUM(pld), SUM(plc)";
        const std::string stored = "debit AS bd, credit AS bc, local_debit AS bld, local_credit AS blc, "
                                   "0 AS pd, 0 AS pc, 0 AS pld, 0 AS plc";
        // Each kind unions the stored rows (posted sums as zeros) with the posting sums (stored
        // sums as zeros) and groups by key, so a side present on only one side still sums to a
        // nonzero difference. For example, a stored debit of 100 with no postings gives bd 100 and
        // pd 0, and is reported. Kind 1 compares the year totals with all periods' postings, and
        // kind 2 compares the opening columns with period 0 postings. Rows are ordered by account,
        // currency, combination, year, kind and period.
        const std::string sql =
            "WITH p AS MATERIALIZED (SELECT " + keys + ", period, "
            "SUM(CASE WHEN side = 'D' THEN amount ELSE 0 END) AS pd, "
            "SUM(CASE WHEN side = 'C' THEN amount ELSE 0 END) AS pc, "
            "SUM(CASE WHEN side = 'D' THEN local_amount ELSE 0 END) AS pld, "
            "SUM(CASE WHEN side = 'C' THEN local_amount ELSE 0 END) AS plc FROM postings GROUP BY " + keys +
            ", period) "
            "SELECT 0 AS kind, " + keys + ", period" + sums + " FROM ("
            "SELECT " + keys + ", period, " + stored + " FROM balances "
            "UNION ALL SELECT " + keys + ", period, 0, 0, 0, 0, pd, pc, pld, plc FROM p"
            ") sides GROUP BY " + keys + ", period" + differs +
            " UNION ALL SELECT 1 AS kind, " + keys + ", 0" + sums + " FROM ("
            "SELECT " + keys + ", " + stored + " FROM year_balances "
            "UNION ALL SELECT " + keys + ", 0, 0, 0, 0, SUM(pd), SUM(pc), SUM(pld), SUM(plc) FROM p GROUP BY " + keys +
            ") years GROUP BY " + keys + differs +
            " UNION ALL SELECT 2 AS kind, " + keys + ", 0" + sums + " FROM ("
            "SELECT " + keys + ", opening_debit AS bd, opening_credit AS bc, opening_local_debit AS bld, "
            "opening_local_credit AS blc, 0 AS pd, 0 AS pc, 0 AS pld, 0 AS plc FROM year_balances "
            "UNION ALL SELECT " + keys + ", 0, 0, 0, 0, pd, pc, pld, plc FROM p WHERE period = 0"
            ") openings GROUP BY " + keys + differs + " ORDER BY 2, 3, 4, 5, 1, 6";
        const auto rows = db().query(sql, {});
        // When there are no differences, the combination pairs are never loaded.
        if (rows.empty())
            return out;
        // Pairs are taken for the combinations of all three tables, so any difference can be
        // named; a combination without pairs leaves items empty.
        const auto pairs = comboPairs("SELECT DISTINCT combo_id FROM balances UNION SELECT DISTINCT combo_id FROM "
                                      "year_balances UNION SELECT DISTINCT combo_id FROM postings",
                                      {});
        // A null cell reads as zero cents.
        const auto money = [&](const Cell& c) { return c ? db().money(*c) : Cents{0}; };
        for (const Row& r : rows) {
            BalanceDifference d;
            // Kinds 1 and 2 carry period 0, and kind 0 carries the real period.
            d.wholeYear = intOf(r[0]) == 1;
            d.yearOpening = intOf(r[0]) == 2;
            d.accountId = intOf(r[1]);
            d.currencyId = intOf(r[2]);
            if (const auto it = pairs.find(intOf(r[3])); it != pairs.end())
                d.items = it->second;
            d.year = intOf(r[4]);
            d.period = intOf(r[5]);
            d.stored = {money(r[6]), money(r[7]), money(r[8]), money(r[9])};
            d.posted = {money(r[10]), money(r[11]), money(r[12]), money(r[13])};
            out.differences.push_back(std::move(d));
        }
        return out;
    });
}

}  // namespace store::detail

namespace store {

Figures Ledger::figures(int accountId, int currencyId, const std::vector<ItemPair>& items)
{
    // The pairs travel as a KeyRecord with text class ids and go through figures(key), so this
    // path gets the same item handling and the current year.
    KeyRecord key;
    key.FAccountID = accountId;
    key.FCurrencyID = currencyId;
    for (const ItemPair& p : items)
        key.Items.emplace_back(std::to_string(p.classId), p.itemId);
    return figures(key);
}

}  // namespace store
