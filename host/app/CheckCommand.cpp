// budget-host check: every period balance against the postings it sums.

#include "app/Commands.h"

#include <map>
#include <ostream>
#include <string>

#include "store/Ledger.h"

namespace host {

namespace {

// Formats as "debit D, credit C (local LD, LC)", with every amount passed through formatCents.
std::string sumsText(const store::BalanceSums& s)
{
    return "debit " + store::formatCents(s.debit) + ", credit " + store::formatCents(s.credit) + " (local " +
           store::formatCents(s.localDebit) + ", " + store::formatCents(s.localCredit) + ")";
}

}  // namespace

int runCheck(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (!s.args.empty())
            throw UsageError("check takes no arguments");
        auto ledger = store::openLedger(s.db);
        const auto check = ledger->checkBalances();

        // The maps are filled only when differences exist. An id missing from them prints as empty
        // through operator[].
        std::map<int, std::string> accounts, currencies, classes, items;
        if (!check.differences.empty()) {
            for (const auto& a : ledger->accounts())
                accounts[a.id] = a.number;
            for (const auto& c : ledger->currencies())
                currencies[c.id] = c.number;
            for (const auto& c : ledger->itemClasses()) {
                classes[c.id] = c.number;
                for (const auto& i : ledger->items(c.id))
                    items[i.id] = i.number;
            }
        }
        for (const auto& d : check.differences) {
            std::string pairs;
            for (const auto& p : d.items)
                pairs += (pairs.empty() ? " " : ";") + classes[p.classId] + "=" + items[p.itemId];
            out << accounts[d.accountId] << " " << currencies[d.currencyId] << pairs << " " << d.year << "/"
                << d.period << ": the balance holds " << sumsText(d.stored) << "; its postings add up to "
                << sumsText(d.posted) << "\n";
        }
        const std::string what = "checked " + std::to_string(check.balances) + " period balances against " +
                                 std::to_string(check.postings) + " postings";
        // When every balance agrees, the summary goes to out and the status is 0; otherwise the
        // count goes to err and the status is 1.
        if (check.differences.empty()) {
            out << what << ": every balance equals the sum of its postings\n";
            return 0;
        }
        err << "budget-host: " << what << ": " << check.differences.size()
            << (check.differences.size() == 1 ? " balance differs" : " balances differ")
            << " from the sum of its postings\n";
        return 1;
    });
}

}  // namespace host
