#pragma once

#include "store/Ledger.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// The CSV files of an import; an empty path leaves that part out. Every file
// starts with its header line, exactly as shown; the columns:
//   currencies  number,name,operator,rate
//               (the next free ids; the first currency of a ledger is its
//               local one)
//   accounts    number,name,parent,kind,currency,item_classes
//               (parent: the number of a summary account given earlier or
//               already in the ledger; kind: detail or summary; currency: a
//               currency number, or * for all currencies; item_classes: item
//               class numbers separated by ";")
//   items       class,number,name,kind,parent
//               (class: item class number; parent: a summary item of the
//               class given earlier or already in the ledger)
//   postings    year,period,account,currency,side,amount,local_amount,items
//               (side: D or C; amounts with "." as the decimal point; items:
//               class=item pairs of numbers separated by ";")
struct ImportFiles {
    std::string currencies;
    std::string accounts;
    std::string items;
    std::string postings;
};

struct ImportProgress {
    std::string file;              // the file being read
    std::size_t rowsDone = 0;      // rows of all files handled so far
    std::uint64_t bytesDone = 0;   // bytes of all files read so far
    std::uint64_t bytesTotal = 0;  // bytes of all files
};
using ProgressFn = std::function<void(const ImportProgress&)>;

struct ImportSummary {
    std::size_t currencies = 0;  // rows read (and recorded, when recorded)
    std::size_t accounts = 0;
    std::size_t items = 0;
    std::size_t postings = 0;
    // The limits the postings broke and the warning shares they passed
    // (Writer::checkLimits), each once.
    PostingsCheck check;
    // False when a broken limit stopped the import: the ledger keeps nothing
    // of it.
    bool recorded = true;
};

// Imports the files in the order currencies, accounts, items, postings, all in
// one transaction, in the name of userName: the chart of accounts (the
// currencies, accounts and items) takes the right users, the postings the
// right post (StoreError AccessDenied, for a name that is no user of the
// ledger too). A bad row throws StoreError (kind Import) naming its file
// and line, and the ledger keeps nothing of the import; a failure of the
// database itself passes as it is (kind Database). Once every row is
// written, the postings are checked against the limits of the budgets they
// moved, as post checks one (Writer::checkLimits; onExceed AsSet: as each
// budget is set): a broken limit whose overrun stops leaves nothing of the
// import in the ledger and answers recorded false. Every field must be UTF-8
// text without NUL characters; blanks around a field other than a name are
// dropped, and a leading apostrophe before '=', '+', '-', '@', a tab, a
// carriage return or another apostrophe (csvTextField) is dropped. The ledger needs its fiscal set-up
// first. The files are read row by row, in memory that does not grow with
// their size. progress is called now and then while rows are read and once at
// the end of each file.
ImportSummary importLedger(Ledger& ledger, std::string_view userName, const ImportFiles& files,
                           const ProgressFn& progress = {}, OnExceed onExceed = OnExceed::AsSet);

// A row of a budget file that differs from the ledger: the period of one
// budget, and whether all its limits are zero (it removes the period).
struct BudgetRowChange {
    std::size_t line = 0;
    int year = 0;
    int period = 0;
    int accountId = 0;
    int currencyId = 0;
    std::vector<ItemPair> items;  // sorted
    bool removes = false;
};

struct BudgetImportSummary {
    std::size_t rows = 0;     // rows of the file
    std::size_t changed = 0;  // rows that differ from the ledger (saved, or to save)
    std::vector<BudgetRowChange> changes;  // those rows, in file order
};

// Reads a budget file exactly as exportBudgets writes it and saves, in one
// transaction through Ledger::saveBudgets (the right and the checks of the
// editor's save), every row that differs from the ledger; a row that matches
// the stored budget is left alone, so a file read back changes nothing. One
// row is one period of one budget; all its amounts zero removes that period's
// budget. Amounts are written with "." before at most two decimals and no
// thousands separators; anything else is refused, never read as another
// amount. A bad row throws StoreError naming the file and its line, and the
// ledger keeps nothing. checkOnly checks everything and writes nothing.
BudgetImportSummary importBudgets(Ledger& ledger, std::string_view userName, const std::string& path,
                                  bool checkOnly = false);

// Writes every stored budget as CSV with a header line:
//   year,period,account,currency,items,FBudgetFor,FBudget,...,FSingMinCredit
// account and currency by number, items as in the postings file, amounts with
// two decimals. A text field that a spreadsheet would run as a formula (it
// starts with '=', '+', '-', '@', a tab or a carriage return) is written with
// a leading apostrophe, as csvTextField says; the importer reads it back
// without.
void exportBudgets(Ledger& ledger, std::ostream& out);

}  // namespace store
