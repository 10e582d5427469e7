// The rows of a budget file: one CSV line read as import-budgets reads it,
// before anything is looked up in a ledger.
//
// Input: the text of a row. What the reader accepts must be a year of the
// ledger, amounts exactly as written, and item pairs without blanks at their
// ends; written back as export-budgets writes it, the row reads back the same.

#include <string>
#include <vector>

#include "FuzzInput.h"
#include "store/Csv.h"
#include "store/FileFields.h"
#include "store/StoreError.h"

namespace {

// The row's fields as the import's reader hands them on: blanks around them
// dropped, a spreadsheet's guard against formulas removed.
std::vector<std::string> cleaned(std::vector<std::string> fields)
{
    for (auto& f : fields) {
        while (!f.empty() && (f.back() == ' ' || f.back() == '\t'))
            f.pop_back();
        f.erase(0, f.find_first_not_of(" \t") == std::string::npos ? f.size() : f.find_first_not_of(" \t"));
        f = store::plainText(f);
    }
    return fields;
}

// The line export-budgets writes for a row.
std::string exportedLine(const store::BudgetRow& row)
{
    const auto fields = store::budgetRowFields(row);
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k)
        line += (k ? "," : "") + (k >= 2 && k <= 4 ? store::csvTextField(fields[k]) : store::csvField(fields[k]));
    return line + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::vector<store::CsvRecord> records;
    try {
        records = store::parseCsv(in.rest());
    } catch (const store::CsvError&) {
        return 0;
    }
    if (records.empty())
        return 0;
    store::BudgetRow row;
    try {
        row = store::readBudgetRow(cleaned(records.front().fields));
    } catch (const store::StoreError& e) {
        FUZZ_CHECK(e.kind() == store::ErrorKind::Invalid);
        return 0;
    }
    // A year of the ledger, never one that would be taken for "this year".
    FUZZ_CHECK(row.year >= 1000 && row.year <= 9999);
    for (const auto& p : row.items) {
        FUZZ_CHECK(!p.itemClass.empty() && !p.item.empty());
        FUZZ_CHECK(p.itemClass.find_first_of(";=") == std::string::npos && p.item.find_first_of(";=") == std::string::npos);
        for (const std::string* t : {&p.itemClass, &p.item})
            FUZZ_CHECK(t->front() != ' ' && t->back() != ' ' && t->front() != '\t' && t->back() != '\t');
    }

    // Written as export-budgets writes it, the row reads back the same, and
    // writing that again changes nothing.
    const std::string line = exportedLine(row);
    const auto again = store::parseCsv(line);
    FUZZ_CHECK(again.size() == 1);
    store::BudgetRow back;
    try {
        back = store::readBudgetRow(cleaned(again.front().fields));
    } catch (const store::StoreError&) {
        FUZZ_CHECK(!"an exported row reads back");
    }
    FUZZ_CHECK(back == row);
    FUZZ_CHECK(exportedLine(back) == line);
    return 0;
}
