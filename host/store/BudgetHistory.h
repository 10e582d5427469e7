#pragma once

#include "store/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace store {

// Who last saved a budget (account, currency, item combination, year) and as
// which revision. Every save raises the revision by exactly one; a budget
// never saved has revision 0 and no saver.
struct BudgetRevision {
    std::int64_t revision = 0;
    std::string savedBy;  // the ledger user
    std::string savedAt;  // UTC, "2025-03-04T05:06:07.089Z"
    std::string client;   // the client program and machine that saved
    // The revision this save replaced although its saver had not read it
    // (the saver chose to save over another user's save); 0 for a save over
    // what its saver had read.
    std::int64_t overwrote = 0;
};

// One period that one save changed, with its limits before and after. A save
// writes one entry per period whose limits it changed, in the transaction of
// the save; entries are never changed afterwards.
struct HistoryEntry {
    BudgetRevision saved;  // the revision this save gave the budget, and who saved it when
    int accountId = 0;
    int currencyId = kLocalCurrency;
    std::vector<ItemPair> items;
    int year = 0;
    int period = 0;
    Limits oldOriginal{};
    Limits oldLocal{};
    Limits newOriginal{};
    Limits newLocal{};
};

// What the history is asked for: one account's budgets, optionally of one
// year and of the combinations holding every class -> item pair given.
struct HistoryQuery {
    int accountId = 0;
    int year = 0;  // 0: every year
    std::vector<ItemPair> items;
};

// What a posting is checked against: the limits of its own item combination
// and those of the account as a whole (the sums the editor shows for the
// account without items, against the actual of the combinations that hold a
// budget of the year in the posting's currency; a posting of a combination
// without one meets no limit). For an account without item classes the two
// are the same budget and it is checked once.
// Whose limit a posting breaks: its item combination's, the account's as a
// whole (the sums over its budgeted combinations), or the own limit of an
// account that carries no items.
enum class LimitScope { ItemCombination, WholeAccount, Account };

// One limit that a posting breaks: the limit and its period, in which
// currency it was read, and the figure that breaks it (the posting's amount, the period's debit or
// credit with the posting, or the balance after it).
struct LimitBreak {
    LimitScope scope = LimitScope::ItemCombination;
    Limit limit = Limit::Budget;
    bool local = false;  // the local-currency limit, else the original-currency one
    Cents limitValue = 0;
    Cents actual = 0;
    int period = 0;  // whose limit: the posting's period, or a later one whose balance it moves
};

// What a posting that breaks a limit does: stop (nothing written), warn
// (written, the broken limits answered) or ignore (written; the broken limits
// are answered too, for whoever wants them). AsSet does what the budget of
// the posting's account and year is set to (stop unless set otherwise).
enum class OnExceed { Stop, Warn, Ignore, AsSet };

struct PostingCheck {
    Cents localAmount = 0;  // the posting's amount in local currency
    std::vector<LimitBreak> breaks;
    // The highest limits whose warning share the posting takes a figure past
    // (limitValue is the limit, actual the figure after the posting); only
    // when the budget of the posting's account and year has a share.
    std::vector<LimitBreak> warnings;
    int warnAt = 0;                     // that share in percent, 0 for none
    OnExceed applied = OnExceed::Stop;  // what a broken limit did (never AsSet)
    bool recorded = false;  // the posting was written
};

// A limit of one budget (account, currency, item combination, year) that the
// postings of one transaction (an import) broke, or whose warning share they
// passed: named once, however many of the postings moved its figure.
struct BudgetBreak {
    int accountId = 0;
    int currencyId = 0;
    // The item combination, by class id; empty for the account as a whole
    // (limit.scope WholeAccount) and for an account without items.
    std::vector<ItemPair> items;
    int year = 0;
    LimitBreak limit;
    OnExceed applied = OnExceed::Stop;  // what the break does (never AsSet)
    int warnAt = 0;                     // the budget's warning share in percent (0: none)
};

// Where the postings of one transaction leave the budgets they moved.
struct PostingsCheck {
    // By account, currency, year and combination, the account as a whole
    // after its combinations.
    std::vector<BudgetBreak> breaks;
    std::vector<BudgetBreak> warnings;

    // Whether a break stops the postings (applied Stop).
    bool stops() const
    {
        for (const BudgetBreak& b : breaks)
            if (b.applied == OnExceed::Stop)
                return true;
        return false;
    }
};

// "the highest single-entry debit (original currency) 500.00 of the item
// combination: 600.00 exceeds it".
// byImport: the figure is one the postings of an import reached ("the
// balance after the import", "the largest posting of the import").
std::string describe(const LimitBreak& b, bool byImport = false);

}  // namespace store
