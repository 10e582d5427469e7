// The limits of what a writer posted (an import), and a posting checked
// against its limits and recorded.

#include "store/SqlLedgerWriterDetail.h"

#include "store/Users.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace store::detail {

PostingsCheck SqlLedger::TxWriter::checkLimits(OnExceed onExceed)
{
    PostingsCheck out;
    LimitsCheck check = movedCombos();
    readBudgetLimits(check);
    if (check.groups.empty())
        return out;
    lockCheckedAccounts(check);
    // The figures of each account with items as a whole, before and after
    // the postings: the balances this writer holds back are not written yet,
    // so the first read sees the ledger without them.
    const std::map<Group, Figures> wholeBefore = wholeFiguresBefore(check);
    writeHeld();
    for (const auto& [key, target] : m_targets)
        check.comboItems.emplace(target.combo, canonical(key.items));
    const auto controls = controlsOf(check);
    const int periods = m_look.fiscal().periodCount;
    for (const auto& [g, moved] : check.groups) {
        const BudgetControl& control = controls.at(std::get<2>(g)).at(std::get<0>(g));
        const OnExceed applied = onExceed == OnExceed::AsSet ? control.onExceed : onExceed;
        checkCombos(check, g, moved, control, applied, periods, out);
        if (withItems(std::get<0>(g)))
            checkWholeAccount(check, g, moved, wholeBefore.at(g), control, applied, periods, out);
    }
    return out;
}

// The combinations this writer's postings moved, by account, currency and
// year.
SqlLedger::TxWriter::LimitsCheck SqlLedger::TxWriter::movedCombos() const
{
    LimitsCheck check;
    for (const auto& [key, sums] : m_comboSums)
        for (const auto& [year, periods] : sums.years)
            if (std::any_of(periods.begin(), periods.end(),
                            [](const PeriodSums& r) { return r.singles.debit || r.singles.credit; })) {
                check.groups[{std::get<0>(key), std::get<1>(key), year}].push_back({std::get<2>(key), &sums, &periods});
                check.years.insert(year);
            }
    return check;
}

// The limits of every budget of those years, by account, currency,
// combination and year, then period: a few rows beside the postings. A
// group without a budget of its year is checked no further.
void SqlLedger::TxWriter::readBudgetLimits(LimitsCheck& check)
{
    std::set<Group> budgeted;
    for (const int year : check.years)
        for (const Row& r : db().query("SELECT account_id, currency_id, combo_id, period, " + budgetColumns() +
                                           " FROM budgets WHERE year = ?",
                                       {year})) {
            const int account = intOf(r[0]), currency = intOf(r[1]);
            if (!check.groups.count({account, currency, year}))
                continue;
            auto& [original, local] = check.limits[{account, currency, intOf(r[2]), year}][intOf(r[3])];
            readLimits(db(), r, 4, original, local);
            budgeted.insert({account, currency, year});
        }
    std::erase_if(check.groups, [&](const auto& g) { return !budgeted.count(g.first); });
}

// On a server, postings of the accounts checked queue behind this
// transaction from here on, as behind a posting.
void SqlLedger::TxWriter::lockCheckedAccounts(const LimitsCheck& check)
{
    std::set<int> accounts;
    for (const auto& [g, moved] : check.groups)
        accounts.insert(std::get<0>(g));
    if (m_ledger.dialect() == Dialect::Postgres)
        for (const int id : accounts)
            db().query("SELECT id FROM accounts WHERE id = ? FOR NO KEY UPDATE", {id});
}

bool SqlLedger::TxWriter::withItems(int accountId)
{
    const Account* a = m_look.account(accountId);
    return a && !a->itemClassIds.empty();
}

std::map<SqlLedger::TxWriter::Group, Figures> SqlLedger::TxWriter::wholeFiguresBefore(const LimitsCheck& check)
{
    std::map<Group, Figures> wholeBefore;
    m_holdBack = true;
    try {
        for (const auto& [g, moved] : check.groups)
            if (withItems(std::get<0>(g)))
                wholeBefore[g] = m_ledger.wholeAccountFigures(std::get<0>(g), std::get<1>(g), std::get<2>(g));
    } catch (...) {
        m_holdBack = false;
        throw;
    }
    m_holdBack = false;
    return wholeBefore;
}

// The controls of the accounts checked, by year, then account.
std::map<int, std::map<int, BudgetControl>> SqlLedger::TxWriter::controlsOf(const LimitsCheck& check)
{
    std::map<int, std::map<int, BudgetControl>> controls;
    for (const int year : check.years) {
        std::vector<int> ids;
        for (const auto& [g, moved] : check.groups)
            if (std::get<2>(g) == year)
                ids.push_back(std::get<0>(g));
        controls[year] = m_ledger.controlsIn(ids, year);
    }
    return controls;
}

// Each combination that holds a budget, on the balance rows this writer
// holds of it: after the postings, and what they moved.
void SqlLedger::TxWriter::checkCombos(const LimitsCheck& check, const Group& g, const std::vector<MovedCombo>& moved,
                                      const BudgetControl& control, OnExceed applied, int periods, PostingsCheck& out)
{
    const auto& [accountId, currencyId, year] = g;
    const bool checkOriginal = currencyId != kLocalCurrency;
    const bool items = withItems(accountId);
    for (const MovedCombo& m : moved) {
        const auto own = check.limits.find({accountId, currencyId, m.combo, year});
        if (own == check.limits.end())
            continue;
        std::vector<LimitBreak> breaks, warnings;
        for (const bool local : {false, true}) {
            if (!local && !checkOriginal)
                continue;
            const auto net = [&](const Sums& x) {
                return local ? PostingMeasures::sub(x.localDebit, x.localCredit)
                             : PostingMeasures::sub(x.debit, x.credit);
            };
            // The balance at the end of the year before.
            Cents balance = 0;
            for (const auto& [y, rows] : m.sums->years)
                if (y < year)
                    for (const PeriodSums& r : rows)
                        balance = PostingMeasures::add(balance, net(r.sums));
            Cents moves = 0;
            for (int period = 0; period <= periods; ++period) {
                const PeriodSums& r = (*m.periods)[static_cast<std::size_t>(period)];
                balance = PostingMeasures::add(balance, net(r.sums));
                moves = PostingMeasures::add(moves, net(r.moved));
                if (period == 0)
                    continue;  // the opening entries move the balances of the year
                const Cents debits = local ? r.sums.localDebit : r.sums.debit;
                const Cents credits = local ? r.sums.localCredit : r.sums.credit;
                PeriodMove move;
                move.balance = moves;
                move.debits = local ? r.moved.localDebit : r.moved.debit;
                move.credits = local ? r.moved.localCredit : r.moved.credit;
                r.singles.into(move, local);
                const PeriodFigures before{PostingMeasures::sub(balance, move.balance),
                                           PostingMeasures::sub(debits, move.debits),
                                           PostingMeasures::sub(credits, move.credits)};
                const auto limit = own->second.find(period);
                if (limit == own->second.end())
                    continue;
                const Limits& l = local ? limit->second.second : limit->second.first;
                const LimitScope scope = items ? LimitScope::ItemCombination : LimitScope::Account;
                periodBreaks(move, before, l, scope, local, period, breaks);
                periodWarnings(move, before, l, scope, local, period, control.warnAt, warnings);
            }
        }
        const auto pairs = check.comboItems.count(m.combo) ? check.comboItems.at(m.combo) : std::vector<ItemPair>{};
        for (const LimitBreak& b : breaks)
            out.breaks.push_back({accountId, currencyId, pairs, year, b, applied, control.warnAt});
        for (const LimitBreak& b : warnings)
            out.warnings.push_back({accountId, currencyId, pairs, year, b, applied, control.warnAt});
    }
}

// The account as a whole: its figures before and after, and the single
// entries of the combinations with a budget that the postings moved; a
// combination without a budget of the year is held to none of its limits,
// as a posting of it is.
void SqlLedger::TxWriter::checkWholeAccount(const LimitsCheck& check, const Group& g,
                                            const std::vector<MovedCombo>& moved, const Figures& before,
                                            const BudgetControl& control, OnExceed applied, int periods,
                                            PostingsCheck& out)
{
    using M = PostingMeasures;
    const auto& [accountId, currencyId, year] = g;
    const bool checkOriginal = currencyId != kLocalCurrency;
    const Figures after = m_ledger.wholeAccountFigures(accountId, currencyId, year);
    std::vector<LimitBreak> breaks, warnings;
    for (const bool local : {false, true}) {
        if (!local && !checkOriginal)
            continue;
        for (int period = 1; period <= periods; ++period) {
            const auto was = [&](int measure) {
                const Figure& f = before.at(measure, period);
                return local ? f.local : f.original;
            };
            const auto is = [&](int measure) {
                const Figure& f = after.at(measure, period);
                return local ? f.local : f.original;
            };
            PeriodMove move;
            move.balance = M::sub(is(M::kBalance), was(M::kBalance));
            move.debits = M::sub(is(M::kDebit), was(M::kDebit));
            move.credits = M::sub(is(M::kCredit), was(M::kCredit));
            Singles singles;
            for (const MovedCombo& m : moved)
                if (check.limits.count({accountId, currencyId, m.combo, year}))
                    singles.add((*m.periods)[static_cast<std::size_t>(period)].singles);
            singles.into(move, local);
            const PeriodFigures figures{was(M::kBalance), was(M::kDebit), was(M::kCredit)};
            const Limits l = limitsOf(after, period, local);
            periodBreaks(move, figures, l, LimitScope::WholeAccount, local, period, breaks);
            periodWarnings(move, figures, l, LimitScope::WholeAccount, local, period, control.warnAt, warnings);
        }
    }
    for (const LimitBreak& b : breaks)
        out.breaks.push_back({accountId, currencyId, {}, year, b, applied, control.warnAt});
    for (const LimitBreak& b : warnings)
        out.warnings.push_back({accountId, currencyId, {}, year, b, applied, control.warnAt});
}

// ---- postings checked against their limits ---------------------------------

PostingCheck SqlLedger::checkPostingIn(Posting& p)
{
    Lookups look(*this);
    auto problems = look.checkPostingPlace(p);
    if (p.amount <= 0 || !withinFigureRange(p.amount))
        problems.push_back("the amount " + formatCents(p.amount) + " must be more than 0 and at most " +
                           formatCents(kMaxFigure));
    const Currency* c = look.currency(p.currencyId);
    if (!problems.empty() || !c)
        throw StoreError(ErrorKind::Invalid, "the posting was not checked: " + joined(problems));

    // The local amount by the currency's rate, to the cent, halves away from
    // zero.
    const long double local =
        c->op == "/" ? static_cast<long double>(p.amount) / c->rate : static_cast<long double>(p.amount) * c->rate;
    if (!(std::fabs(local) <= static_cast<long double>(kMaxFigure)))
        throw StoreError(ErrorKind::Invalid, "the posting was not checked: its amount in local currency lies past " +
                                                 formatCents(kMaxFigure));
    p.localAmount = static_cast<Cents>(std::llround(local));

    PostingCheck check;
    check.localAmount = p.localAmount;
    const bool local1 = p.currencyId == kLocalCurrency;
    // The figures of the posting's own year, whichever year that is.
    const Figures own = figuresOfYear(p.accountId, p.currencyId, p.items, p.year);
    const bool withItems = !look.account(p.accountId)->itemClassIds.empty();
    // What an overrun of the account's budget for the year does, and its
    // warning share.
    const BudgetControl control = controlsIn({p.accountId}, p.year).at(p.accountId);
    check.applied = control.onExceed;
    check.warnAt = control.warnAt;
    const LimitScope scope = withItems ? LimitScope::ItemCombination : LimitScope::Account;
    check.breaks = limitBreaks(p, own, scope, !local1);
    check.warnings = shareWarnings(p, own, scope, !local1, control.warnAt);
    // The account as a whole holds a posting of a combination with a budget
    // of the year to its budgeted combinations' limits and actual; one of a
    // combination without a budget, which no limit counts, passes it.
    if (withItems && holdsBudget(own)) {
        const Figures wholeFigures = wholeAccountFigures(p.accountId, p.currencyId, p.year);
        const auto whole = limitBreaks(p, wholeFigures, LimitScope::WholeAccount, !local1);
        check.breaks.insert(check.breaks.end(), whole.begin(), whole.end());
        const auto warned = shareWarnings(p, wholeFigures, LimitScope::WholeAccount, !local1, control.warnAt);
        check.warnings.insert(check.warnings.end(), warned.begin(), warned.end());
    }
    return check;
}

PostingCheck SqlLedger::checkPosting(const Posting& posting)
{
    Posting p = posting;
    return inRead([&] { return checkPostingIn(p); });
}

PostingCheck SqlLedger::post(std::string_view userName, const Posting& posting, OnExceed onExceed)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::post called inside a transaction of the same ledger");
    PostingCheck check;
    inWrite([&] {
        requireUserRight(userName, kRightPost, "may not record postings (that takes the right post)");
        // Postings of one account queue behind each other, so that each is
        // checked with the ones before it.
        if (dialect() == Dialect::Postgres)
            db().query("SELECT id FROM accounts WHERE id = ? FOR NO KEY UPDATE", {posting.accountId});
        Posting p = posting;
        check = checkPostingIn(p);
        if (onExceed != OnExceed::AsSet)
            check.applied = onExceed;
        if (!check.breaks.empty() && check.applied == OnExceed::Stop)
            return;
        TxWriter writer(*this);
        writer.addPosting(p);
        writer.finish();
        check.recorded = true;
    });
    return check;
}

}  // namespace store::detail
