/*
 * Serves the BudgetFiles automation class with three methods: check a budget file, import it, and
 * write a table file. Check and import both run store::importBudgets inside onLedger; check passes
 * the dry-run flag, and both have StoreError messages put into the session's language. The
 * resulting changes are then summed per budget into KeyDict and ObjectList values, telling new
 * periods from changed ones by the periods stored before the import. WriteTable turns a dictionary
 * Variant into a report::Table with amounts in cents and writes csv, xlsx or pdf through
 * writeOutsideLedger's temporary file. registerBudgetFiles sets the process-wide PDF writer that
 * writeTable reads.
 */
#include "app/BudgetFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "automation/ClassRegistry.h"
#include "contract/LedgerRules.h"
#include "contract/RecordFields.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "report/ReportFiles.h"
#include "services/ClientMessages.h"
#include "services/HostContext.h"
#include "services/SharedProperties.h"
#include "store/Import.h"

namespace host {

namespace {

constexpr std::string_view kSource = BudgetFiles::className;

using automation::Variant;

// A function-local static, so the process has one writer. registerBudgetFiles assigns it and
// writeTable reads it; it stays an empty std::function until assigned.
TablePdfWriter& pdfWriter()
{
    static TablePdfWriter writer;
    return writer;
}

// A period of a budget: year, period, account, currency, items.
using PeriodKey = std::tuple<int, int, int, int, std::vector<store::ItemPair>>;

// Each budget's items are sorted before the insert, so the same pairs listed in different orders
// give a single key.
std::set<PeriodKey> storedPeriods(store::Ledger& ledger)
{
    std::set<PeriodKey> out;
    for (auto& b : ledger.budgets()) {
        std::sort(b.items.begin(), b.items.end());
        out.emplace(b.year, b.period, b.accountId, b.currencyId, std::move(b.items));
    }
    return out;
}

// Periods as a person reads them: "1-3, 5, 7-12".
std::string periodList(const std::set<int>& periods)
{
    // Each pass takes a run of consecutive periods. For {1, 2, 3, 5}, the first pass extends from
    // 1 to 3 and stops at 5, giving "1-3"; the next gives "5", for "1-3, 5". A run of one has no
    // dash, and an empty set gives an empty string.
    std::string out;
    for (auto it = periods.begin(); it != periods.end();) {
        const int from = *it;
        int to = from;
        while (++it != periods.end() && *it == to + 1)
            to = *it;
        out += (out.empty() ? "" : ", ") + std::to_string(from) + (to > from ? "-" + std::to_string(to) : "");
    }
    return out;
}

// What the rows changes (or would change), told by budget.
std::shared_ptr<foundation::KeyDict> summaryOf(store::Ledger& ledger, const store::BudgetImportSummary& summary,
                                               const std::set<PeriodKey>& stored)
{
    struct Budget {
        std::set<int> periods;
        std::int32_t added = 0, changed = 0, removed = 0;
    };
    using BudgetKey = std::tuple<int, int, std::vector<store::ItemPair>, int>;  // account, currency, items, year
    // The map is ordered by account, currency, items and year, so the list comes out in that
    // order.
    std::map<BudgetKey, Budget> budgets;
    std::int32_t added = 0, changed = 0, removed = 0;
    for (const auto& c : summary.changes) {
        Budget& b = budgets[BudgetKey{c.accountId, c.currencyId, c.items, c.year}];
        b.periods.insert(c.period);
        // A removing change counts as removed whether or not its period is stored. Any other
        // change counts as changed when its period is already stored, and as added otherwise.
        const bool known = stored.count(PeriodKey{c.year, c.period, c.accountId, c.currencyId, c.items}) > 0;
        if (c.removes) {
            ++b.removed;
            ++removed;
        } else if (known) {
            ++b.changed;
            ++changed;
        } else {
            ++b.added;
            ++added;
        }
    }
    auto list = std::make_shared<foundation::ObjectList>();
    for (const auto& [key, b] : budgets) {
        const auto& [accountId, currencyId, items, year] = key;
        std::string pairs;
        for (const auto& p : items) {
            // A class or item the ledger no longer returns is shown by its id as text; account and
            // currency below follow the same rule.
            const auto cls = ledger.itemClass(p.classId);
            const auto item = ledger.item(p.itemId);
            pairs += (pairs.empty() ? "" : ";") + (cls ? cls->number : std::to_string(p.classId)) + "=" +
                     (item ? item->number : std::to_string(p.itemId));
        }
        const auto account = ledger.account(accountId);
        const auto currency = ledger.currency(currencyId);
        auto entry = std::make_shared<foundation::KeyDict>();
        entry->set(budget::field::kAccount, Variant(account ? account->number : std::to_string(accountId)));
        entry->set(budget::field::kCurrency, Variant(currency ? currency->number : std::to_string(currencyId)));
        entry->set(budget::field::kItemPairs, Variant(pairs));
        entry->set(budget::field::kYear, Variant(static_cast<std::int32_t>(year)));
        entry->set(budget::field::kPeriodList, Variant(periodList(b.periods)));
        entry->set(budget::field::kNew, Variant(b.added));
        entry->set(budget::field::kChanged, Variant(b.changed));
        entry->set(budget::field::kRemoved, Variant(b.removed));
        list->add(Variant(entry));
    }
    auto out = std::make_shared<foundation::KeyDict>();
    // kRows and kPeriods come from the importer's own counts. The added, changed and removed
    // totals together equal the number of entries in summary.changes.
    out->set(budget::field::kRows, Variant(static_cast<std::int32_t>(summary.rows)));
    out->set(budget::field::kPeriods, Variant(static_cast<std::int32_t>(summary.changed)));
    out->set(budget::field::kNew, Variant(added));
    out->set(budget::field::kChanged, Variant(changed));
    out->set(budget::field::kRemoved, Variant(removed));
    out->set(budget::field::kBudgets, Variant(static_cast<std::int32_t>(budgets.size())));
    out->set(budget::field::kList, Variant(list));
    return out;
}

// Returns null both for a Variant that holds no object and for an object that is not an
// ObjectList.
std::shared_ptr<foundation::ObjectList> listOf(const Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<foundation::ObjectList>(v.toObject()) : nullptr;
}

[[noreturn]] void badTable(const std::string& what)
{
    raiseError(budget::ledger::kErrBadRecord, "the table to write " + what, kSource);
}

// Cells are numbered from 1: cell 1 is the label and amounts start at cell 2. A numeric cell
// becomes cents, so 12.5 gives 1250. Any other cell is an empty amount. Cells beyond the heading
// count are ignored, and a short row is padded with empty amounts by resize.
report::Table::Row rowOf(const Variant& v, std::size_t amounts, bool total)
{
    const auto cells = listOf(v);
    if (!cells || cells->count() < 1)
        badTable("has a row that is no list");
    report::Table::Row row;
    row.total = total;
    row.label = cells->item(1).toString();
    for (std::size_t c = 2; c <= cells->count() && row.amounts.size() < amounts; ++c) {
        const Variant cell = cells->item(static_cast<std::int32_t>(c));
        if (cell.isNumeric()) {
            const double value = cell.toDouble();
            // Values beyond 1e15 in size, or not finite, are refused, so value times 100 stays
            // well within long long before llround.
            if (!std::isfinite(value) || std::fabs(value) > 1e15)
                badTable("holds an amount out of range");
            row.amounts.emplace_back(std::llround(value * 100.0));
        } else {
            row.amounts.emplace_back(std::nullopt);
        }
    }
    row.amounts.resize(amounts);
    return row;
}

// Only a dictionary with at least one heading is accepted. Sheet, Title, Rows and Totals are
// optional. Each row gets one amount per heading after the first, the label column.
report::Table tableOf(const Variant& v)
{
    const auto dict = v.isObject() ? std::dynamic_pointer_cast<foundation::KeyDict>(v.toObject()) : nullptr;
    if (!dict)
        badTable("is no dictionary");
    report::Table table;
    table.sheet = dict->getOr(budget::field::kSheet, Variant("")).toString();
    if (const auto title = listOf(dict->getOr(budget::field::kTitle, Variant::nothing())))
        for (const Variant& line : *title)
            table.titleLines.push_back(line.toString());
    const auto columns = listOf(dict->getOr(budget::field::kColumns, Variant::nothing()));
    if (!columns || columns->count() < 1)
        badTable("has no headings");
    for (const Variant& c : *columns)
        table.columns.push_back(c.toString());
    // Cannot underflow, since at least one column was required above.
    const std::size_t amounts = table.columns.size() - 1;
    if (const auto rows = listOf(dict->getOr(budget::field::kTableRows, Variant::nothing())))
        for (const Variant& r : *rows)
            table.rows.push_back(rowOf(r, amounts, false));
    // Totals are appended as the last row, marked total, and only when the value is neither
    // nothing nor empty.
    if (const Variant totals = dict->getOr(budget::field::kTotals, Variant::nothing());
        !totals.isNothing() && !totals.isEmpty())
        table.rows.push_back(rowOf(totals, amounts, true));
    return table;
}

void writeTable(const store::Ledger& ledger, const std::string& path, const std::string& format,
                const report::Table& table)
{
    // The format, and for pdf the presence of a writer, are checked before any file is touched.
    if (format != "csv" && format != "xlsx" && format != "pdf")
        raiseError(budget::ledger::kErrBadRecord, "\"" + format + "\" is no file format: csv, xlsx or pdf", kSource);
    if (format == "pdf" && !pdfWriter())
        raiseError(budget::ledger::kErrFileNotWritten, "this client draws no PDF files", kSource);
    try {
        report::writeOutsideLedger(ledger, path, [&](const std::string& temporary) {
            if (format == "csv") {
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                report::writeTableCsv(table, out);
                // The stream state is checked after an explicit flush, so a refused write is
                // caught while the data still sits in the temporary file.
                out.flush();
                if (!out)
                    throw report::FileError("cannot write " + path + ": the disk refused the data");
            } else if (format == "xlsx") {
                report::writeTableXlsx(table, temporary);
            } else if (!pdfWriter()(table, temporary)) {
                throw report::FileError("cannot write " + path);
            }
        });
    } catch (const report::FileError& e) {
        raiseError(budget::ledger::kErrFileNotWritten, e.what(), kSource);
    }
}

// Why the ledger refused a budget file, in the session's language: the file
// and line stay, the reason is translated.
template <class Work>
auto inSessionLanguage(Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const store::StoreError& e) {
        const ClientMessages said(sessionLanguage());
        // Without an active translation, throw; rethrows the original exception unchanged.
        // Otherwise a new StoreError keeps the kind and carries the translated text.
        if (!said.active())
            throw;
        throw store::StoreError(e.kind(), said(e.what()));
    }
}

}  // namespace

void BudgetFiles::describe(automation::Members<BudgetFiles>& m)
{
    namespace budget_files = budget::service::budget_files;
    using automation::Args;

    // Each method takes exactly the given number of arguments, both minimum and maximum.
    m.method(budget_files::kCheckBudgetFile, 2, 2, [](BudgetFiles&, const Args& a) {
        const std::string user = sessionUser(a.string(0), kSource);
        const std::string path = a.string(1);
        return Variant(onLedger(kSource, [&](store::Ledger& l) {
            const auto summary = inSessionLanguage([&] { return store::importBudgets(l, user, path, true); });
            // With the dry-run flag the import writes nothing, so reading the stored periods after
            // it still sees the ledger as it was.
            return summaryOf(l, summary, storedPeriods(l));
        }));
    });

    m.method(budget_files::kImportBudgetFile, 2, 2, [](BudgetFiles&, const Args& a) {
        const std::string user = sessionUser(a.string(0), kSource);
        const std::string path = a.string(1);
        return Variant(onLedger(kSource, [&](store::Ledger& l) {
            // What was stored before, to tell new periods from changed ones.
            const auto stored = storedPeriods(l);
            const auto summary = inSessionLanguage([&] { return store::importBudgets(l, user, path, false); });
            return summaryOf(l, summary, stored);
        }));
    });

    m.method(budget_files::kWriteTable, 4, 4, [](BudgetFiles&, const Args& a) {
        (void)sessionUser(a.string(0), kSource);
        const std::string path = a.string(1);
        const std::string format = a.string(2);
        // The table is converted before onLedger, so a malformed table raises before the ledger is
        // touched.
        const report::Table table = tableOf(a[3]);
        onLedger(kSource, [&](store::Ledger& l) { writeTable(l, path, format, table); });
        return Variant(true);
    });
}

void registerBudgetFiles(TablePdfWriter pdf)
{
    // The writer must be set here, since writeTable reads it; the factory then makes a fresh
    // BudgetFiles for each instance.
    pdfWriter() = std::move(pdf);
    automation::ClassRegistry::instance().registerClass(std::string(BudgetFiles::className),
                                                        [] { return std::make_shared<BudgetFiles>(); });
}

}  // namespace host
