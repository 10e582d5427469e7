// The planning commands of budget-host: the named spread profiles of the
// ledger, and a year's amount spread over the periods of a budget.

#include "app/Commands.h"

#include <ostream>

#include "store/BudgetSpread.h"
#include "store/Ledger.h"
#include "store/Profiles.h"
#include "store/Text.h"

namespace host {

int runSpread(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (s.args.size() != 1)
            throw UsageError("spread needs one account number");
        if (s.measure.empty())
            throw UsageError("spread needs --measure: balance, debit, credit or a limit column of export-budgets");
        const auto limit = store::limitByMeasure(s.measure);
        if (!limit) {
            std::string names;
            for (const auto name : store::kLimitFieldNames)
                names += ", " + std::string(name) + "For";
            throw UsageError("--measure " + store::quotedExcerpt(s.measure) +
                             " is no limit; it is balance, debit or credit" + names);
        }
        if (s.amount.empty())
            throw UsageError("spread needs --amount, the year's amount in the original currency");
        const auto amount = store::readAmount(s.amount);
        if (!amount.cents)
            throw UsageError("the amount " + store::quotedExcerpt(s.amount) + " " + amount.problem + ": " +
                             std::string(store::kAmountRule));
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
        r.basis = s.likeLastYear         ? store::SpreadBasis::LastYearActual
                  : !s.profile.empty()   ? store::SpreadBasis::Profile
                                         : store::SpreadBasis::Equal;
        r.profile = s.profile;
        r.checkOnly = s.dryRun;
        std::string currencyNumber;
        if (!s.currency.empty()) {
            for (const auto& c : ledger->currencies())
                if (c.number == s.currency) {
                    r.currencyId = c.id;
                    currencyNumber = c.number;
                }
            if (r.currencyId == 0)
                throw store::StoreError(store::ErrorKind::NotFound, "there is no currency " + store::excerpt(s.currency));
        } else {
            r.currencyId = account->currencyId == store::kAllCurrencies ? store::kLocalCurrency : account->currencyId;
            currencyNumber = ledger->currency(r.currencyId).value_or(store::Currency{}).number;
        }
        r.items = itemsOf(*ledger, s.items);
        if (s.periodRange) {
            r.firstPeriod = s.periodRange->first;
            r.lastPeriod = s.periodRange->last;
        }

        const auto done = store::spreadBudget(*ledger, s.user, r);
        const std::string field = std::string(store::kLimitFieldNames[static_cast<std::size_t>(*limit)]);
        out << "period," << field << "For," << field << "\n";
        for (std::size_t i = 0; i < done.shares.size(); ++i)
            out << done.firstPeriod + static_cast<int>(i) << ',' << store::formatCents(done.shares[i].original) << ','
                << store::formatCents(done.shares[i].local) << '\n';
        const std::string what = store::formatCents(r.amount) + " " + currencyNumber + " of " + account->number +
                                 " " + std::to_string(done.year) + " over periods " +
                                 std::to_string(done.firstPeriod) + " to " +
                                 std::to_string(done.firstPeriod + static_cast<int>(done.shares.size()) - 1);
        const std::size_t changed = done.changedPeriods.size();
        if (s.dryRun)
            err << "spreading " << what << " would change " << changed << (changed == 1 ? " period" : " periods")
                << "; nothing was written\n";
        else if (changed == 0)
            err << "spread " << what << ": the budget holds these limits already; nothing was written\n";
        else
            err << "spread " << what << ": saved " << changed << (changed == 1 ? " period" : " periods")
                << ", revision " << done.revision << "\n";
        return 0;
    });
}

int runProfiles(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        const std::string verb = s.args.empty() ? "" : s.args[0];
        if (verb.empty()) {
            auto ledger = store::openLedger(s.db);
            const auto profiles = ledger->profiles();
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
            if (s.args.size() < 3)
                throw UsageError("profiles add needs a name and a percentage for each period of the year");
            auto ledger = store::openLedger(s.db);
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
