#pragma once

#include "store/Ledger.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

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
    std::string file;           // the file being read
    std::size_t rowsDone = 0;   // rows of all files handled so far
    std::size_t rowsTotal = 0;  // rows of all files
};
using ProgressFn = std::function<void(const ImportProgress&)>;

struct ImportSummary {
    std::size_t currencies = 0;
    std::size_t accounts = 0;
    std::size_t items = 0;
    std::size_t postings = 0;
};

// Imports the files in the order currencies, accounts, items, postings, all in
// one transaction: a bad row throws StoreError (kind Import) naming its file
// and line, and the ledger keeps nothing of the import; a failure of the
// database itself passes as it is (kind Database). Every field must be UTF-8
// text without NUL characters; blanks around a field other than a name are
// dropped, and a leading apostrophe before '=', '+', '-', '@' or another
// apostrophe (csvTextField) is dropped. The ledger needs its fiscal set-up
// first. progress is called now and then while rows are read.
ImportSummary importLedger(Ledger& ledger, const ImportFiles& files, const ProgressFn& progress = {});

// Writes every stored budget as CSV with a header line:
//   year,period,account,currency,items,FBudgetFor,FBudget,...,FSingMinCredit
// account and currency by number, items as in the postings file, amounts with
// two decimals. A text field that a spreadsheet would run as a formula (it
// starts with '=', '+', '-' or '@') is written with a leading apostrophe, as
// csvTextField says; the importer reads it back without.
void exportBudgets(Ledger& ledger, std::ostream& out);

}  // namespace store
