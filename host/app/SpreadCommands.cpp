// The planning commands of budget-host: the named spread profiles of the
// ledger, and a year's amount spread over the periods of a budget.

#include "app/Commands.h"

#include <ostream>
#include <string>
#include <vector>

#include "store/BudgetSpread.h"
#include "store/Ledger.h"
#include "store/Profiles.h"
#include "store/Text.h"

namespace host {

namespace {

// "period 5", "periods 6 to 12", "periods 3, 5 and 7 to 9".
std::string periodsText(const std::vector<int>& periods)
{
    // Each run is a first and last period; for periods {3, 5, 7, 8, 9} the runs are (3,3), (5,5)
    // and (7,9), which read "periods 3, 5 and 7 to 9".
    const auto runs = budget::periodRuns(periods);
    // The singular follows the count of periods, not of runs: one run 6 to 12 still reads
    // "periods".
    std::string text = periods.size() == 1 ? "period " : "periods ";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Only the joint before the last run is " and ", every earlier one ", "; with two runs the
        // text holds " and " alone.
        if (i > 0)
            text += i + 1 == runs.size() ? " and " : ", ";
        text += std::to_string(runs[i].first);
        if (runs[i].second != runs[i].first)
            text += " to " + std::to_string(runs[i].second);
    }
    return text;
}

}  // namespace

// Every option is checked before the ledger is opened, so a usage error never touches the
// database; then one SpreadRequest goes to spreadBudget, the shares are written as CSV to out, and
// the summary, the count of changed periods and any warning go to err.
int runSpread(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (s.args.size() != 1)
            throw UsageError("spread needs one account number");
        if (s.measure.empty())
            throw UsageError("spread needs --measure: balance, debit, credit or a limit column of export-budgets");
        // An empty optional means the measure names no limit column; the message then lists the
        // accepted names, each taken from kLimitFieldNames with "For" added.
        const auto limit = store::limitByMeasure(s.measure);
        if (!limit) {
            std::string names;
            for (const auto name : store::kLimitFieldNames)
                names += ", " + std::string(name) + "For";
            throw UsageError("--measure " + store::quotedExcerpt(s.measure) +
                             " is no limit; it is balance, debit or credit" + names);
        }
        if (s.amount.empty() && !s.clear)
            throw UsageError("spread needs --amount, the year's amount in the original currency (or --clear to "
                             "remove the limits)");
        // With --clear and no --amount, "0" is read, so the checks below see a zero amount rather
        // than an empty one.
        const auto amount = store::readAmount(s.amount.empty() ? "0" : s.amount);
        // readAmount reports a failure by an empty cents together with a problem text.
        if (!amount.cents)
            throw UsageError("the amount " + store::quotedExcerpt(s.amount) + " " + amount.problem + ": " +
                             std::string(store::kAmountRule));
        // 0.00 is no limit: an amount of 0 removes limits, which is said in words.
        if (s.clear && *amount.cents != 0)
            throw UsageError("--clear removes the limits of the periods; it takes no --amount other than 0");
        if (s.clear && (!s.profile.empty() || s.likeLastYear))
            throw UsageError("--clear removes the limits of the periods; it takes no --profile or --like-last-year");
        if (!s.clear && *amount.cents == 0)
            throw UsageError("--amount 0 spreads nothing and would leave the periods at 0.00, which is no limit; "
                             "to remove the limits, write --clear");
        if (!s.profile.empty() && s.likeLastYear)
            throw UsageError("spread takes --profile NAME or --like-last-year, not both");

        auto ledger = store::openLedger(s.db);
        const auto account = ledger->accountByNumber(s.args[0]);
        if (!account)
            throw store::StoreError(store::ErrorKind::NotFound, "there is no account " + store::excerpt(s.args[0]));
        store::SpreadRequest r;
        r.accountId = account->id;
        r.year = s.year.value_or(0);  // 0: the current year
        r.limit = *limit;
        r.amount = *amount.cents;
        // --like-last-year and --profile together were refused above, so at most one of the first
        // two cases can hold here.
        r.basis = s.likeLastYear         ? store::SpreadBasis::LastYearActual
                  : !s.profile.empty()   ? store::SpreadBasis::Profile
                                         : store::SpreadBasis::Equal;
        r.profile = s.profile;
        r.checkOnly = s.dryRun;
        r.clear = s.clear;
        std::string currencyNumber;
        if (!s.currency.empty()) {
            // The currency is matched by its number; should two currencies share a number, the
            // last one found wins.
            for (const auto& c : ledger->currencies())
                if (c.number == s.currency) {
                    r.currencyId = c.id;
                    currencyNumber = c.number;
                }
            if (r.currencyId == 0)
                throw store::StoreError(store::ErrorKind::NotFound, "there is no currency " + store::excerpt(s.currency));
        } else {
            // An account whose currencyId is kAllCurrencies has no single currency, so its spread
            // is made in kLocalCurrency.
            r.currencyId = account->currencyId == store::kAllCurrencies ? store::kLocalCurrency : account->currencyId;
            // A currency the ledger cannot find leaves currencyNumber empty through the default
            // Currency.
            currencyNumber = ledger->currency(r.currencyId).value_or(store::Currency{}).number;
        }
        r.items = itemsOf(*ledger, s.items);
        if (s.periodRange) {
            r.firstPeriod = s.periodRange->first;
            r.lastPeriod = s.periodRange->last;
        }

        // done.shares holds one share per period from done.firstPeriod on; with firstPeriod 6 and
        // seven shares the rows and the range below run 6 to 12.
        const auto done = store::spreadBudget(*ledger, s.user, r);
        // The limit indexes kLimitFieldNames; the header names the original-currency column
        // field+"For" before the local column field, matching the order of original and local in
        // each row.
        const std::string field = std::string(store::kLimitFieldNames[static_cast<std::size_t>(*limit)]);
        out << "period," << field << "For," << field << "\n";
        for (std::size_t i = 0; i < done.shares.size(); ++i)
            out << done.firstPeriod + static_cast<int>(i) << ',' << store::formatCents(done.shares[i].original) << ','
                << store::formatCents(done.shares[i].local) << '\n';
        std::vector<int> range;
        for (std::size_t i = 0; i < done.shares.size(); ++i)
            range.push_back(done.firstPeriod + static_cast<int>(i));
        std::string what = s.clear
                               ? "the limits " + field + "For of " + account->number + " " + std::to_string(done.year) +
                                     " in " + currencyNumber + " over " + periodsText(range)
                               : store::formatCents(r.amount) + " " + currencyNumber + " of " + account->number + " " +
                                     std::to_string(done.year) + " over " + periodsText(range);
        // For a running-sum limit the shares are added onto the balance carried in, so that
        // carried balance is reported alongside the amount.
        if (!s.clear && done.kind == budget::SpreadKind::RunningSum)
            what += " onto the balance carried into period " + std::to_string(done.firstPeriod) + ", " +
                    store::formatCents(done.carried) +
                    " (a balance limit is that balance plus the shares up to its period)";
        const std::string verb = s.clear ? "cleared" : "spread";
        const std::size_t changed = done.changedPeriods.size();
        // Every summary line goes to err, leaving out with the CSV alone; a dry run reports what
        // would change and writes nothing.
        if (s.dryRun)
            err << (s.clear ? "clearing " : "spreading ") << what << " would change " << changed
                << (changed == 1 ? " period" : " periods") << "; nothing was written\n";
        else if (changed == 0 && s.clear)
            err << what << " are 0.00 already; nothing was written\n";
        else if (changed == 0)
            err << verb << " " << what << ": the budget holds these limits already; nothing was written\n";
        else
            err << verb << " " << what << ": saved " << changed << (changed == 1 ? " period" : " periods")
                << ", revision " << done.revision << "\n";
        // zeroPeriods names the periods whose share came out 0.00; with --clear every period is
        // meant to end at 0.00, so the warning is skipped.
        if (!s.clear && !done.zeroPeriods.empty())
            err << "budget-host: warning: the spread leaves " << periodsText(done.zeroPeriods)
                << " at 0.00, which is no limit\n";
        return 0;
    });
}

// No argument lists the profiles, "add" and "remove" change them; every other first argument is a
// usage error.
int runProfiles(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        const std::string verb = s.args.empty() ? "" : s.args[0];
        if (verb.empty()) {
            auto ledger = store::openLedger(s.db);
            const auto profiles = ledger->profiles();
            // Each profile prints as its name followed by one tab-separated share per period.
            for (const auto& p : profiles) {
                out << p.name;
                for (const auto share : p.shares)
                    out << '\t' << store::shareText(share);
                out << '\n';
            }
            if (profiles.empty())
                err << "the ledger has no spread profiles yet; add one with: budget-host profiles add NAME P1 ... Pn\n";
            return 0;
        }
        if (verb == "add") {
            // A name and at least one percentage are needed here; whether the count of percentages
            // fits the year is left to addProfile.
            if (s.args.size() < 3)
                throw UsageError("profiles add needs a name and a percentage for each period of the year");
            auto ledger = store::openLedger(s.db);
            // The percentages are passed as text, from the third argument to the end.
            store::addProfile(*ledger, s.user, s.args[1], {s.args.begin() + 2, s.args.end()});
            out << "added the profile " << s.args[1] << "\n";
            return 0;
        }
        if (verb == "remove") {
            if (s.args.size() != 2)
                throw UsageError("profiles remove needs the name of one profile");
            auto ledger = store::openLedger(s.db);
            store::removeProfile(*ledger, s.user, s.args[1]);
            out << "removed the profile " << s.args[1] << "\n";
            return 0;
        }
        throw UsageError("profiles takes no arguments, or one of: add NAME P1 ... Pn, remove NAME");
    });
}

}  // namespace host
