/*
 * Copies one year's budgets into another, optionally scaled by a percentage, and reads and vets
 * that percentage. copyBudgets checks the request and then gathers two sets of limits per account,
 * currency and sorted item combination: those of the source year and those the target year already
 * holds. It merges them period by period and hands only the periods that change to
 * Ledger::saveBudgets with onlyChanged set. Every refusal is thrown before saveBudgets is called.
 * readPercent produces the DecimalNumber that percentRefusal vets and budget::percentOfCents
 * applies.
 */
#include "store/BudgetCopy.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace store {

// Accepts one optional sign, digits and at most one point, with no blanks or exponent.
std::optional<budget::DecimalNumber> readPercent(std::string_view text)
{
    budget::DecimalNumber n;
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '-' || text[k] == '+'))
        n.negative = text[k++] == '-';
    std::string digits;
    int decimals = 0;
    bool point = false;
    bool any = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        // A second "." falls into the last branch and refuses the text.
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            any = true;
            digits.push_back(c);
            decimals += point ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    // A bare sign or "." holds no digit and is refused.
    if (!any)
        return std::nullopt;
    // The value is digits times ten to the exponent: "2.50" gives digits "250" and exponent -2.
    n.exponent = -decimals;
    // Leading zeros are dropped, so any zero, such as "0.00", ends with empty digits, which is how
    // percentRefusal recognises it.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    n.digits = digits;
    return n;
}

std::string percentRefusal(const budget::DecimalNumber& percent)
{
    // Refuses a negative sign and a zero; "-0" is refused for its sign.
    if (!percent.negative && !percent.digits.empty())
        return {};
    return "--percent must be more than 0: a copy scales every limit to that percent of itself (100 copies it as "
           "it is), and 0 or less would remove the budgets or turn every limit over";
}

namespace {

using Target = std::tuple<int, int, std::vector<ItemPair>>;  // account, currency, items

bool isZero(const std::pair<Limits, Limits>& limits)
{
    const auto zero = [](Cents v) { return v == 0; };
    return std::all_of(limits.first.begin(), limits.first.end(), zero) &&
           std::all_of(limits.second.begin(), limits.second.end(), zero);
}

// Sorting makes the same combination, listed in another order, one target.
std::vector<ItemPair> sorted(std::vector<ItemPair> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

BudgetCopySummary copyBudgets(Ledger& ledger, std::string_view userName, const BudgetCopyRequest& request)
{
    const auto invalid = [](const std::string& message) { throw StoreError(ErrorKind::Invalid, message); };
    if (request.fromYear == request.toYear)
        invalid("the budgets of " + std::to_string(request.fromYear) + " cannot be copied into the same year");
    std::optional<int> accountId;
    if (!request.account.empty()) {
        const auto a = ledger.accountByNumber(request.account);
        if (!a)
            throw StoreError(ErrorKind::NotFound, "account " + request.account + " does not exist");
        accountId = a->id;
    }
    if (request.percent)
        if (const std::string refusal = percentRefusal(*request.percent); !refusal.empty())
            invalid(refusal);
    const std::string which = request.account.empty() ? std::string() : " of account " + request.account;

    // Periods by target (account, currency, items) -> limits.
    std::map<Target, std::map<int, std::pair<Limits, Limits>>> copies;
    std::map<Target, std::map<int, std::pair<Limits, Limits>>> existing;
    std::size_t existingCount = 0;
    // One pass collects both years; the account filter applies to the target year's rows too, so
    // replace touches only the accounts being copied.
    for (const auto& b : ledger.budgets()) {
        if (accountId && b.accountId != *accountId)
            continue;
        const Target target{b.accountId, b.currencyId, sorted(b.items)};
        // existingCount counts periods of the target year, not budgets, as the BudgetsExist
        // message states.
        if (b.year == request.toYear) {
            existing[target][b.period] = {b.original, b.local};
            ++existingCount;
        }
        if (b.year != request.fromYear)
            continue;
        Limits original = b.original;
        Limits local = b.local;
        if (request.percent) {
            for (Limits* limits : {&original, &local})
                for (Cents& v : *limits) {
                    const auto scaled = budget::percentOfCents(v, *request.percent);
                    // A scaled limit that percentOfCents cannot return refuses the whole copy
                    // before anything is written.
                    if (!scaled) {
                        const auto a = ledger.account(b.accountId);
                        invalid("period " + std::to_string(b.period) + " of account " +
                                (a ? a->number : std::to_string(b.accountId)) + ": " + formatCents(v) +
                                " scaled lies outside " + formatCents(-kMaxFigure) + " to " + formatCents(kMaxFigure));
                    }
                    v = *scaled;
                }
        }
        copies[target][b.period] = {original, local};
    }
    if (copies.empty())
        invalid("there are no budgets" + which + " of " + std::to_string(request.fromYear) + " to copy");
    if (existingCount > 0 && !request.replace)
        throw BudgetsExist(ErrorKind::Invalid, std::to_string(request.toYear) + " holds budgets" + which +
                                                   " already (" + std::to_string(existingCount) + " periods)");

    BudgetCopySummary summary;
    std::vector<BudgetSave> saves;
    std::set<Target> targets;
    // The union brings in target budgets the source lacks; their periods get zero limits and are
    // removed.
    for (const auto& [t, periods] : copies)
        targets.insert(t);
    for (const auto& [t, periods] : existing)
        targets.insert(t);
    for (const Target& t : targets) {
        const auto& [account, currency, items] = t;
        BudgetSave save{request.toYear, {}};
        save.record.FAccountID = account;
        save.record.FCurrencyID = currency;
        // Saved items carry the class id as text, as the editor's record holds them.
        for (const ItemPair& p : items)
            save.record.Items.emplace_back(std::to_string(p.classId), p.itemId);
        // Every period of the target's budget, with the limits the source
        // gives it (none: zero) and those it holds (none: zero). A period
        // whose limits stay as they are is not written, so that a copy that
        // changes nothing writes no revision and no history.
        std::map<int, std::pair<std::pair<Limits, Limits>, std::pair<Limits, Limits>>> periods;
        if (const auto it = copies.find(t); it != copies.end())
            for (const auto& [period, limits] : it->second)
                periods[period].first = limits;
        if (const auto it = existing.find(t); it != existing.end())
            for (const auto& [period, limits] : it->second)
                periods[period].second = limits;
        for (const auto& [period, change] : periods) {
            const auto& [now, before] = change;
            const auto& [original, local] = now;
            // Both sides equal: counted as zero when all limits are zero (the source gives zero
            // where the target holds none), else as unchanged; either way not written.
            if (now == before) {
                ++(isZero(now) ? summary.zero : summary.unchanged);
                continue;
            }
            // Zero new limits over existing ones remove the period: the source lacks it or scaled
            // it to zero.
            ++(isZero(now) ? summary.removed : summary.copied);
            PeriodRecord p;
            p.FPeriod = period;
            for (const PeriodField& f : kPeriodFields)
                f.of(p) = formatCents((f.original ? original : local)[f.limit]);
            save.record.FBudgetFor.push_back(std::move(p));
        }
        // A target without a changed period adds no save, so saveBudgets never sees it.
        if (!save.record.FBudgetFor.empty())
            saves.push_back(std::move(save));
    }
    BudgetSaveOptions options;
    // Labels save n by account number and target year for the messages saveBudgets gives.
    options.where = [&](std::size_t n) {
        const auto a = ledger.account(saves[n].record.FAccountID);
        return "account " + (a ? a->number : std::to_string(saves[n].record.FAccountID)) + ", " +
               std::to_string(request.toYear);
    };
    // A period copied onto the same limits is no change: a budget that the
    // copy leaves as it was keeps its revision and gains no history.
    options.onlyChanged = true;
    ledger.saveBudgets(userName, saves, options);
    return summary;
}

}  // namespace store
