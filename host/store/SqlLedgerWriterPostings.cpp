// The writer's postings and the balances they raise: held back, written in
// batches, and the balance rows and year sums raised by what was added.

#include "store/SqlLedgerWriterDetail.h"

#include "store/Schema.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace store::detail {

// Every check runs before any sum is changed, so a refused posting leaves the held rows and totals
// as they were; the posting itself is only queued here, and its balance rows are raised later by
// writeHeld.
void SqlLedger::TxWriter::addPosting(const Posting& p)
{
    // With a known target only the year and period bounds are checked here, and the full place
    // check runs just when they fail; without a target, checkPostingPlace checks the whole
    // posting.
    const Target* target = checkedTarget(p);
    std::vector<std::string> problems;
    const Fiscal& f = m_look.fiscal();
    if (!target)
        problems = m_look.checkPostingPlace(p);
    else if (p.year < 1 || p.year > 9999 || p.period < 0 || p.period > f.periodCount)
        problems = m_look.checkPostingPlace(p);
    // Both the amount and its local amount must lie within the figure range, each reported on its
    // own.
    for (const Cents v : {p.amount, p.localAmount})
        if (!withinFigureRange(v))
            problems.push_back("the amount " + formatCents(v) + outsideFigureRange());
    if (!problems.empty())
        invalid(joined(problems));
    // The target, and the balance rows of its combination, are read only once the posting has
    // passed, and reused by later postings of the same account, currency and items.
    if (!target)
        target = rememberTarget(p);

    const int combo = target->combo;
    const bool debit = p.side == Side::Debit;
    // The posting as one side of four sums (debit, credit, local debit, local credit): a debit of
    // 500 with a local amount of 450 gives {500, 0, 450, 0}, and a credit gives {0, 500, 0, 450}.
    const Sums posting{debit ? p.amount : 0, debit ? 0 : p.amount, debit ? p.localAmount : 0,
                       debit ? 0 : p.localAmount};
    // The period's balance and the sums over every period, from which the
    // figures build balances, must stay exact.
    ComboSums& sums = *target->sums;
    PeriodSums& row = sums.row(p.year, p.period);
    Sums& total = sums.total;
    // plus answers no value when a sum would pass what the ledger holds, and the total's nets must
    // fit as well, so a total of debits and credits that each fit can still be refused by its
    // difference.
    const auto newRow = row.sums.plus(posting);
    const auto newTotal = total.plus(posting);
    if (!newRow || !newTotal || !newTotal->net() || !newTotal->localNet()) {
        const Account* a = m_look.account(p.accountId);
        invalid("the balance of " + (a ? describe(*a) : "account " + std::to_string(p.accountId)) + " in currency " +
                std::to_string(p.currencyId) + " would exceed the largest amount the ledger holds (" +
                formatCents(kMaxSum) + ")");
    }
    // added is what writeHeld has yet to raise in the stored rows and is cleared once raised;
    // moved keeps all this writer moved in the period, which checkLimits compares with the figures
    // before.
    const auto newAdded = row.added.plus(posting);
    const auto newMoved = row.moved.plus(posting);
    if (!newAdded || !newMoved)
        invalid("the postings of one transaction add up past the largest amount the ledger holds (" +
                formatCents(kMaxSum) + ")");
    m_heldPostings.push_back({p.year, p.period, p.accountId, p.currencyId, debit, p.amount, p.localAmount, combo});
    // The held postings are written as soon as they fill a batch, so no more than kPostingBatch
    // wait at a time.
    if (m_heldPostings.size() == kPostingBatch)
        writePostings();
    row.sums = *newRow;
    row.added = *newAdded;
    row.moved = *newMoved;
    row.singles.add(debit, p.amount, p.localAmount);
    total = *newTotal;
}

// While m_holdBack is set nothing is written, so figures read then still lack this writer's
// postings; otherwise postings go first, then the period rows, then the year sums built from the
// same added sums.
void SqlLedger::TxWriter::writeHeld()
{
    if (m_holdBack)
        return;
    writePostings();
    const HeldRaises held = heldRaises();
    raiseBalances(held.periods);
    raiseYearSums(held.years);
}

// Collects each period row with something added, and per combination and year the sum of those
// rows plus the opening period's own share: debits of 100 added in period 0 and 50 in period 3
// give all.debit 150 and opening.debit 100.
SqlLedger::TxWriter::HeldRaises SqlLedger::TxWriter::heldRaises()
{
    HeldRaises out;
    for (auto& [key, sums] : m_comboSums) {
        for (auto& [year, periods] : sums.years) {
            YearRaise inYear{key, year, {}, {}};
            bool added = false;
            for (std::size_t period = 0; period < periods.size(); ++period) {
                PeriodSums& row = periods[period];
                if (row.added == Sums{})
                    continue;
                out.periods.push_back({key, year, static_cast<int>(period), &row});
                // Rows that each fit can still overflow once a year's periods are summed, which
                // refuses the transaction.
                const auto sum = inYear.all.plus(row.added);
                if (!sum)
                    invalid("the postings of one transaction add up past the largest amount the ledger "
                            "holds (" +
                            formatCents(kMaxSum) + ")");
                inYear.all = *sum;
                if (period == 0)
                    inYear.opening = row.added;
                added = true;
            }
            if (added)
                out.years.push_back(inYear);
        }
    }
    // The years of a combination were kept in the order they came.
    std::sort(out.periods.begin(), out.periods.end(), [](const Raise& x, const Raise& y) {
        return std::tie(x.combo, x.year, x.period) < std::tie(y.combo, y.year, y.period);
    });
    std::sort(out.years.begin(), out.years.end(), [](const YearRaise& x, const YearRaise& y) {
        return std::tie(x.combo, x.year) < std::tie(y.combo, y.year);
    });
    return out;
}

// What another writer added meanwhile may take a row past what a sum holds;
// the transaction is then refused whole.
BalanceSums SqlLedger::TxWriter::storedSums(const Row& r, std::size_t first, const std::tuple<int, int, int>& combo,
                                            const std::string& where)
{
    // A null cell, or one the database cannot read as money, refuses the transaction with the
    // account, currency and place of the row named.
    const auto cents = [&](const Cell& cell) -> Cents {
        try {
            if (cell)
                return db().money(*cell);
        } catch (const DatabaseError&) {
        }
        invalid("the balance of account " + std::to_string(std::get<0>(combo)) + " in currency " +
                std::to_string(std::get<1>(combo)) + ", " + where +
                " would exceed the largest amount the ledger holds (" + formatCents(kMaxSum) + ")");
    };
    // Four cells from first on, in the order debit, credit, local debit, local credit, as the
    // RETURNING lists of both upserts give them.
    return Sums{cents(r.at(first)), cents(r.at(first + 1)), cents(r.at(first + 2)), cents(r.at(first + 3))};
}

// Many rows go in one statement, which answers each row's new sums with its
// key: a statement's own cost, and a round trip to a server, once for many
// rows.
void SqlLedger::TxWriter::raiseBalances(const std::vector<Raise>& raises)
{
    // Each batch count must be one of the sizes balancesUpsert prepared, or texts.at throws;
    // params is reused to spare reallocations.
    std::vector<Param> params;
    eachBatch(raises.size(), [&](std::size_t from, std::size_t count) {
        params.clear();
        // The answered rows are matched to their held rows by their full key, not by their
        // position in the answer.
        std::map<std::tuple<int, int, int, int, int>, PeriodSums*> byKey;
        for (std::size_t n = from; n < from + count; ++n) {
            const Raise& r = raises[n];
            const auto& [accountId, currencyId, combo] = r.combo;
            const Sums& add = r.row->added;
            params.insert(params.end(),
                          {accountId, currencyId, combo, r.year, r.period, Param::money(add.debit),
                           Param::money(add.credit), Param::money(add.localDebit), Param::money(add.localCredit)});
            byKey.emplace(std::tuple(accountId, currencyId, combo, r.year, r.period), r.row);
        }
        const auto written = db().query(balancesUpsert(count), params);
        // Every row sent must come back, since each answer replaces the held sums of its row.
        if (written.size() != count)
            throw DatabaseError("the ledger answered " + std::to_string(written.size()) + " of " +
                                std::to_string(count) + " balance rows written");
        for (const Row& w : written) {
            const auto key = std::tuple(intOf(w.at(0)), intOf(w.at(1)), intOf(w.at(2)), intOf(w.at(3)), intOf(w.at(4)));
            const auto it = byKey.find(key);
            if (it == byKey.end())
                throw DatabaseError("the ledger answered a balance row that was not written");
            const auto& [accountId, currencyId, combo, year, period] = key;
            // The stored sums, which include what other writers added meanwhile, replace the held
            // ones, and added is cleared so a later writeHeld does not raise the same amounts
            // twice.
            it->second->sums = storedSums(w, 5, std::tuple(accountId, currencyId, combo),
                                          std::to_string(year) + "/" + std::to_string(period));
            it->second->added = Sums{};
        }
    });
}

// Same batching as raiseBalances, with twelve values a row: the year's added sums, then the
// opening period's.
void SqlLedger::TxWriter::raiseYearSums(const std::vector<YearRaise>& yearRaises)
{
    std::vector<Param> params;
    eachBatch(yearRaises.size(), [&](std::size_t from, std::size_t count) {
        params.clear();
        for (std::size_t n = from; n < from + count; ++n) {
            const YearRaise& y = yearRaises[n];
            const auto& [accountId, currencyId, combo] = y.combo;
            params.insert(params.end(),
                          {accountId, currencyId, combo, y.year, Param::money(y.all.debit), Param::money(y.all.credit),
                           Param::money(y.all.localDebit), Param::money(y.all.localCredit),
                           Param::money(y.opening.debit), Param::money(y.opening.credit),
                           Param::money(y.opening.localDebit), Param::money(y.opening.localCredit)});
        }
        const auto written = db().query(yearBalancesUpsert(count), params);
        if (written.size() != count)
            throw DatabaseError("the ledger answered " + std::to_string(written.size()) + " of " +
                                std::to_string(count) + " year sums written");
        for (const Row& w : written) {
            const auto combo = std::tuple(intOf(w.at(0)), intOf(w.at(1)), intOf(w.at(2)));
            const std::string year = std::to_string(intOf(w.at(3)));
            // The answered year and opening sums are not kept; reading them only refuses a
            // transaction whose stored totals now lie past what a sum holds.
            storedSums(w, 4, combo, "year " + year);
            storedSums(w, 8, combo, "the opening period of " + year);
        }
    });
}

// Reads every stored balance row of one combination once, then serves it from m_comboSums; the
// sums of each period and the running total build from these rows.
SqlLedger::TxWriter::ComboSums& SqlLedger::TxWriter::comboSums(int accountId, int currencyId, int combo)
{
    const auto key = std::tuple(accountId, currencyId, combo);
    if (const auto it = m_comboSums.find(key); it != m_comboSums.end())
        return it->second;
    ComboSums sums;
    const auto rows = db().query("SELECT year, period, debit, credit, local_debit, local_credit FROM balances "
                                 "WHERE account_id = ? AND currency_id = ? AND combo_id = ?",
                                 {accountId, currencyId, combo});
    const auto money = [&](const Cell& c) { return c ? db().money(*c) : Cents{0}; };
    for (const Row& r : rows) {
        const int period = intOf(r[1]);
        // A period outside the rows YearSums holds cannot be placed and fails the read.
        if (period < 0 || period >= static_cast<int>(std::tuple_size_v<YearSums>))
            throw DatabaseError("the ledger holds a balance of period " + std::to_string(period) + ", outside 0 to 13");
        const Sums row{money(r[2]), money(r[3]), money(r[4]), money(r[5])};
        sums.row(intOf(r[0]), period).sums = row;
        // Stored sums were checked when written; a ledger that holds more
        // is refused by the first posting that adds to it.
        sums.total = sums.total.plus(row).value_or(Sums{kMaxSum, 0, kMaxSum, 0});
    }
    return m_comboSums.emplace(key, std::move(sums)).first->second;
}

// The combination is found or made from the posting's items by comboFor, and the target is keyed
// by account, currency and items.
const SqlLedger::TxWriter::Target* SqlLedger::TxWriter::rememberTarget(const Posting& p)
{
    const int combo = comboFor(p.items);
    Target t{combo, &comboSums(p.accountId, p.currencyId, combo)};
    return &m_targets.emplace(TargetKey{p.accountId, p.currencyId, p.items}, t).first->second;
}

// Placeholders for a multi-row VALUES list: two rows of three columns give "(?, ?, ?), (?, ?, ?)";
// zero rows give an empty string.
std::string SqlLedger::TxWriter::valuesOf(std::size_t rows, std::size_t columns)
{
    std::string row = "(?";
    for (std::size_t c = 1; c < columns; ++c)
        row += ", ?";
    row += ")";
    std::string text;
    for (std::size_t r = 0; r < rows; ++r)
        text += (r ? ", " : "") + row;
    return text;
}

const std::string& SqlLedger::TxWriter::balancesUpsert(std::size_t rows)
{
    // Built once for every batch size from kRowBatch halving down to 1, which are the only counts
    // texts.at accepts.
    static const auto texts = [] {
        std::map<std::size_t, std::string> out;
        // On a clash of the row's key, each stored sum grows by the value sent, and RETURNING
        // answers the totals now stored.
        for (std::size_t n = kRowBatch; n > 0; n /= 2)
            out[n] = "INSERT INTO balances (account_id, currency_id, combo_id, year, period, debit, credit, "
                     "local_debit, local_credit) VALUES " +
                     valuesOf(n, 9) +
                     " ON CONFLICT (account_id, currency_id, combo_id, year, period) DO UPDATE SET "
                     "debit = balances.debit + excluded.debit, credit = balances.credit + excluded.credit, "
                     "local_debit = balances.local_debit + excluded.local_debit, "
                     "local_credit = balances.local_credit + excluded.local_credit "
                     "RETURNING account_id, currency_id, combo_id, year, period, debit, credit, local_debit, "
                     "local_credit";
        return out;
    }();
    return texts.at(rows);
}

const std::string& SqlLedger::TxWriter::yearBalancesUpsert(std::size_t rows)
{
    // Same sizes as balancesUpsert; the opening columns add up only the opening period's share of
    // each year.
    static const auto texts = [] {
        std::map<std::size_t, std::string> out;
        for (std::size_t n = kRowBatch; n > 0; n /= 2)
            out[n] = "INSERT INTO year_balances (account_id, currency_id, combo_id, year, debit, credit, "
                     "local_debit, local_credit, opening_debit, opening_credit, opening_local_debit, "
                     "opening_local_credit) VALUES " +
                     valuesOf(n, 12) +
                     " ON CONFLICT (account_id, currency_id, combo_id, year) DO UPDATE SET "
                     "debit = year_balances.debit + excluded.debit, "
                     "credit = year_balances.credit + excluded.credit, "
                     "local_debit = year_balances.local_debit + excluded.local_debit, "
                     "local_credit = year_balances.local_credit + excluded.local_credit, "
                     "opening_debit = year_balances.opening_debit + excluded.opening_debit, "
                     "opening_credit = year_balances.opening_credit + excluded.opening_credit, "
                     "opening_local_debit = year_balances.opening_local_debit + excluded.opening_local_debit, "
                     "opening_local_credit = year_balances.opening_local_credit + excluded.opening_local_credit "
                     "RETURNING account_id, currency_id, combo_id, year, debit, credit, local_debit, "
                     "local_credit, opening_debit, opening_credit, opening_local_debit, opening_local_credit";
        return out;
    }();
    return texts.at(rows);
}

// Writes the held postings and empties the list; with none held nothing is sent.
void SqlLedger::TxWriter::writePostings()
{
    if (m_heldPostings.empty())
        return;
    const auto add = [](std::vector<Param>& params, const HeldPosting& h) {
        params.emplace_back(h.year);
        params.emplace_back(h.period);
        params.emplace_back(h.accountId);
        params.emplace_back(h.currencyId);
        // The side is stored as "D" for a debit and "C" for a credit.
        params.emplace_back(h.debit ? "D" : "C");
        params.push_back(Param::money(h.amount));
        params.push_back(Param::money(h.localAmount));
        params.emplace_back(h.combo);
    };
    std::vector<Param> params;
    // Many postings, or any number on SQLite, go as one multi-row insert; a few on another dialect
    // go one statement each.
    if (m_heldPostings.size() >= kFewPostings || m_ledger.dialect() == Dialect::Sqlite) {
        // Only a full batch counts toward dropping the index, so a writer with fewer postings
        // never drops it.
        if (m_heldPostings.size() == kPostingBatch)
            buildIndexAfterwardsWhenCheaper();
        static constexpr std::string_view kColumns[] = {"year", "period", "account_id",   "currency_id",
                                                        "side", "amount", "local_amount", "combo_id"};
        params.reserve(std::size(kColumns) * m_heldPostings.size());
        for (const HeldPosting& h : m_heldPostings)
            add(params, h);
        db().insertRows("postings", kColumns, params);
    } else {
        static const std::string one =
            "INSERT INTO postings (year, period, account_id, currency_id, side, amount, local_amount, combo_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        for (const HeldPosting& h : m_heldPostings) {
            params.clear();
            add(params, h);
            db().query(one, params);
        }
    }
    m_heldPostings.clear();
}

void SqlLedger::TxWriter::buildIndexAfterwardsWhenCheaper()
{
    if (m_ledger.dialect() != Dialect::Sqlite || m_indexDropped)
        return;
    // Read once per writer: the highest id stands in for the number of postings stored before this
    // writer.
    if (!m_postingsBefore)  // ids are never reused: the highest is about the count
        m_postingsBefore = integerOf(db().query("SELECT MAX(id) FROM postings", {}).at(0).at(0));
    m_postingsAdded += static_cast<std::int64_t>(m_heldPostings.size());
    // Once this writer's full batches outnumber the postings stored before it, the index is
    // dropped; finish builds it again, and a second drop is never tried.
    if (m_postingsAdded <= *m_postingsBefore)
        return;
    db().query("DROP INDEX IF EXISTS postings_by_account", {});
    m_indexDropped = true;
}

void SqlLedger::TxWriter::checkNamedRows()
{
    // Only on SQLite; each named account, currency and item combination must exist, then every
    // other table with foreign keys is checked, and the first broken row refuses the whole work.
    if (m_ledger.dialect() != Dialect::Sqlite)
        return;
    const auto refuse = [](const std::string& what) {
        throw DatabaseError("the ledger's rows would name " + what +
                            " that does not exist; nothing of the work was kept");
    };
    std::vector<std::tuple<int, int, int>> named;
    for (const auto& entry : m_comboSums)
        named.push_back(entry.first);
    eachBatch(named.size(), [&](std::size_t from, std::size_t count) {
        std::vector<Param> params;
        for (std::size_t i = from; i < from + count; ++i)
            params.insert(params.end(), {std::get<0>(named[i]), std::get<1>(named[i]), std::get<2>(named[i])});
        // The keys of a batch as an inline table, of which only the first that names a missing row
        // is answered.
        const auto missing = db().query("SELECT column1, column2, column3 FROM (VALUES " + valuesOf(count, 3) +
                                            ") WHERE NOT EXISTS (SELECT 1 FROM accounts WHERE id = column1) "
                                            "OR NOT EXISTS (SELECT 1 FROM currencies WHERE id = column2) "
                                            "OR NOT EXISTS (SELECT 1 FROM item_combos WHERE id = column3) LIMIT 1",
                                        params);
        if (!missing.empty())
            refuse("account " + textOf(missing[0][0]) + ", currency " + textOf(missing[0][1]) +
                   " or item combination " + textOf(missing[0][2]));
    });
    // The other tables with foreign keys hold master data and budgets:
    // few rows beside the postings and their balances.
    const auto tables = db().query("SELECT DISTINCT m.name FROM sqlite_schema m, pragma_foreign_key_list(m.name) "
                                   "WHERE m.type = 'table' AND m.name NOT IN ('postings', 'balances', "
                                   "'year_balances') ORDER BY m.name",
                                   {});
    for (const Row& table : tables) {
        const auto broken =
            db().query("SELECT \"table\", parent FROM pragma_foreign_key_check(?) LIMIT 1", {textOf(table.at(0))});
        if (!broken.empty())
            refuse("a row of " + textOf(broken[0][1]) + " (from " + textOf(broken[0][0]) + ")");
    }
}

// Writes what is still held, then builds again the index dropped during large writes, so the
// ledger ends with its index as before.
void SqlLedger::TxWriter::finish()
{
    writeHeld();
    if (m_indexDropped) {
        db().execScript(std::string(kPostingsByAccount) + ";");
        m_indexDropped = false;
    }
}

}  // namespace store::detail
