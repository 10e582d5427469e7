#include "store/Import.h"

#include "store/Csv.h"
#include "store/ImportRows.h"
#include "store/FileFields.h"
#include "store/Text.h"
#include "store/Users.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace store {

namespace {

using detail::forRow;
using detail::rowError;
using detail::RowSource;

bool kindField(const std::string& text)
{
    if (text == "detail")
        return true;
    if (text == "summary")
        return false;
    throw StoreError(ErrorKind::Invalid, "kind \"" + text + "\" is neither detail nor summary");
}

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(';', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The item pairs of the item fields of postings rows. A postings file
// repeats few such fields, so each is read and looked up once; past
// kRememberedFields different ones, the rest are read every time, so that
// the memory stays bounded whatever a file holds.
class ItemFields final {
public:
    // The pairs of text, from read (which answers nothing for a field that
    // names what is not found) the first time; null for nothing.
    template <class Read>
    const std::vector<ItemPair>* pairsOf(const std::string& text, Read&& read)
    {
        if (const auto it = m_fields.find(text); it != m_fields.end())
            return &it->second;
        std::optional<std::vector<ItemPair>> pairs = read();
        if (!pairs)
            return nullptr;
        if (m_fields.size() < kRememberedFields)
            return &m_fields.emplace(text, std::move(*pairs)).first->second;
        m_last = std::move(*pairs);
        return &m_last;
    }

private:
    static constexpr std::size_t kRememberedFields = 100000;
    std::unordered_map<std::string, std::vector<ItemPair>> m_fields;
    std::vector<ItemPair> m_last;  // of a field past those remembered
};

// Looks master data up by number while the import runs; the ledger's reads
// see what the import has written so far.
class Numbers final {
public:
    explicit Numbers(Ledger& ledger) : m_ledger(ledger)
    {
        for (const auto& c : ledger.currencies())
            m_currencies.emplace(c.number, c.id);
        for (const auto& c : ledger.itemClasses())
            m_classes.emplace(c.number, c.id);
    }

    int currency(const std::string& number)
    {
        const auto it = m_currencies.find(number);
        if (it == m_currencies.end())
            throw StoreError(ErrorKind::Invalid, "currency " + excerpt(number) + " does not exist");
        return it->second;
    }
    void addCurrency(const std::string& number, int id) { m_currencies.emplace(number, id); }

    int itemClass(const std::string& number)
    {
        const auto it = m_classes.find(number);
        if (it == m_classes.end())
            throw StoreError(ErrorKind::Invalid, "item class " + excerpt(number) + " does not exist");
        return it->second;
    }

    int account(const std::string& number)
    {
        if (const auto it = m_accounts.find(number); it != m_accounts.end())
            return it->second;
        const auto a = m_ledger.accountByNumber(number);
        if (!a)
            throw StoreError(ErrorKind::Invalid, "account " + excerpt(number) + " does not exist");
        return m_accounts.emplace(number, a->id).first->second;
    }

    // The item of a class as a file names them: a refusal names the class
    // by the number written, never by the ledger's own id.
    int item(int classId, const std::string& classNumber, const std::string& number)
    {
        const auto key = std::pair(classId, number);
        if (const auto it = m_items.find(key); it != m_items.end())
            return it->second;
        const auto i = m_ledger.itemByNumber(classId, number);
        if (!i)
            throw StoreError(ErrorKind::Invalid,
                             "item " + excerpt(number) + " of item class " + excerpt(classNumber) + " does not exist");
        return m_items.emplace(key, i->id).first->second;
    }

    // The item pairs of a postings field written "class=item;class=item".
    const std::vector<ItemPair>* itemsField(const std::string& text)
    {
        return m_itemFields.pairsOf(text, [&] { return std::optional(items(readItemPairs(text))); });
    }

    // The item pairs of a field written "class=item;class=item".
    std::vector<ItemPair> items(const std::vector<ItemText>& pairs)
    {
        std::vector<ItemPair> out;
        for (const auto& pair : pairs) {
            const int classId = itemClass(pair.itemClass);
            out.push_back({classId, item(classId, pair.itemClass, pair.item)});
        }
        return out;
    }

private:
    Ledger& m_ledger;
    std::unordered_map<std::string, int> m_currencies;
    std::map<std::string, int> m_classes;
    std::unordered_map<std::string, int> m_accounts;
    std::map<std::pair<int, std::string>, int> m_items;
    ItemFields m_itemFields;
};

// The ledger's currencies, accounts, item classes and items by number, as
// the import's transaction holds them once the other files are in: the
// thread that reads the postings ahead looks numbers up here, and never asks
// the ledger itself. A number not found here leaves its row to the import's
// own thread, which asks the ledger (Numbers), so that every row is read
// against the ledger as it is.
class KnownNumbers final {
public:
    explicit KnownNumbers(Ledger& ledger)
    {
        for (const auto& c : ledger.currencies())
            m_currencies.emplace(c.number, c.id);
        for (const auto& a : ledger.accounts())
            m_accounts.emplace(a.number, a.id);
        for (const auto& c : ledger.itemClasses()) {
            m_classes.emplace(c.number, c.id);
            for (const auto& i : ledger.items(c.id))
                m_items.emplace(std::pair(c.id, i.number), i.id);
        }
    }

    std::optional<int> currency(const std::string& number) const { return found(m_currencies, number); }
    std::optional<int> account(const std::string& number) const { return found(m_accounts, number); }

    // The item pairs of a postings field, or null when it names a class or
    // an item not found here.
    const std::vector<ItemPair>* itemsField(const std::string& text)
    {
        return m_itemFields.pairsOf(text, [&]() -> std::optional<std::vector<ItemPair>> {
            std::vector<ItemPair> pairs;
            for (const auto& pair : readItemPairs(text)) {
                const auto classId = found(m_classes, pair.itemClass);
                if (!classId)
                    return std::nullopt;
                const auto item = m_items.find(std::pair(*classId, pair.item));
                if (item == m_items.end())
                    return std::nullopt;
                pairs.push_back({*classId, item->second});
            }
            return pairs;
        });
    }

private:
    template <class Map>
    static std::optional<int> found(const Map& map, const std::string& number)
    {
        const auto it = map.find(number);
        if (it == map.end())
            return std::nullopt;
        return it->second;
    }

    std::unordered_map<std::string, int> m_currencies;
    std::unordered_map<std::string, int> m_classes;
    std::unordered_map<std::string, int> m_accounts;
    std::map<std::pair<int, std::string>, int> m_items;
    ItemFields m_itemFields;
};

// Makes a posting of the fields of a postings row: year, period, account,
// currency, side, amount, local amount, items. Answers false, the posting
// unfinished, when numbers does not find an account, currency or item the
// row names (Numbers refuses instead, KnownNumbers finds nothing).
template <class Lookup>
bool makePosting(const std::vector<std::string>& f, Lookup& numbers, Posting& p)
{
    p.year = readWholeNumber(f[0], "the year");
    p.period = readWholeNumber(f[1], "the period");
    const std::optional<int> account = numbers.account(f[2]);
    if (!account)
        return false;
    p.accountId = *account;
    const std::optional<int> currency = numbers.currency(f[3]);
    if (!currency)
        return false;
    p.currencyId = *currency;
    if (f[4] != "D" && f[4] != "C")
        throw StoreError(ErrorKind::Invalid, "side \"" + f[4] + "\" is neither D nor C");
    p.side = f[4] == "D" ? Side::Debit : Side::Credit;
    p.amount = readAmountField(f[5], "the amount");
    p.localAmount = readAmountField(f[6], "the local amount");
    const std::vector<ItemPair>* pairs = numbers.itemsField(f[7]);
    if (!pairs)
        return false;
    p.items.assign(pairs->begin(), pairs->end());
    return true;
}

}  // namespace

namespace {

// One import of a ledger's files: every file is opened and its header
// checked before anything is written; then each run of the import's
// transaction, which may run again from the start, reads the files in turn
// into the writer.
class LedgerImport final {
public:
    LedgerImport(Ledger& ledger, const ImportFiles& paths, const ProgressFn& progress)
        : m_ledger(ledger), m_paths(paths), m_progress(progress),
          m_currencies(paths.currencies, {"number", "name", "operator", "rate"}),
          m_accounts(paths.accounts, {"number", "name", "parent", "kind", "currency", "item_classes"}),
          m_items(paths.items, {"class", "number", "name", "kind", "parent"}),
          m_postings(paths.postings,
                     {"year", "period", "account", "currency", "side", "amount", "local_amount", "items"})
    {
        for (const RowSource* f : files())
            m_totalBytes += f->size();
    }

    void run(Writer& writer, std::string_view userName, ImportSummary& summary)
    {
        for (RowSource* f : files())
            f->restart();
        requireRights(userName);
        if (m_ledger.fiscal().currentYear == 0)
            throw StoreError(ErrorKind::Import, "the ledger has no fiscal set-up; create it before importing");
        summary = {};
        Numbers numbers(m_ledger);
        m_done = 0;
        m_bytesBefore = 0;
        importCurrencies(writer, numbers, summary);
        importAccounts(writer, numbers, summary);
        importItems(writer, numbers, summary);
        importPostings(writer, numbers, summary);
    }

private:
    std::array<RowSource*, 4> files() { return {&m_currencies, &m_accounts, &m_items, &m_postings}; }

    void requireRights(std::string_view userName)
    {
        if (!m_paths.currencies.empty() || !m_paths.accounts.empty() || !m_paths.items.empty())
            requireRight(m_ledger, userName, kRightManageUsers,
                         "import currencies, accounts or items (the chart of accounts)");
        if (!m_paths.postings.empty())
            requireRight(m_ledger, userName, kRightPost, "record postings");
    }

    void report(const RowSource& file, bool always)
    {
        constexpr std::size_t kEvery = 4096;
        if (m_progress && (always || m_done % kEvery == 0))
            m_progress({file.path(), m_done, m_bytesBefore + file.bytesRead(), m_totalBytes});
    }

    template <class Handle>
    void eachRow(RowSource& file, Handle&& handle)
    {
        CsvRecord row;
        while (file.next(row)) {
            forRow(file.path(), row.line, [&] { handle(row.fields); });
            ++m_done;
            report(file, false);
        }
        if (!file.path().empty())
            report(file, true);
        m_bytesBefore += file.size();
    }

    void importCurrencies(Writer& writer, Numbers& numbers, ImportSummary& summary)
    {
        eachRow(m_currencies, [&](const std::vector<std::string>& f) {
            const auto existing = m_ledger.currencies();
            const int id = existing.empty() ? kLocalCurrency : existing.back().id + 1;
            // A decimal number such as 7.1 or 1.5e2; no hexadecimal, no
            // infinity.
            double rate = 0;
            const auto [end, ec] =
                std::from_chars(f[3].data(), f[3].data() + f[3].size(), rate, std::chars_format::general);
            if (f[3].empty() || ec != std::errc() || end != f[3].data() + f[3].size() || !std::isfinite(rate))
                throw StoreError(ErrorKind::Invalid, "rate \"" + f[3] + "\" is not a number");
            writer.addCurrency({id, f[0], f[1], f[2], rate});
            numbers.addCurrency(f[0], id);
            ++summary.currencies;
        });
    }

    void importAccounts(Writer& writer, Numbers& numbers, ImportSummary& summary)
    {
        eachRow(m_accounts, [&](const std::vector<std::string>& f) {
            NewAccount a;
            a.number = f[0];
            a.name = f[1];
            a.parentId = f[2].empty() ? 0 : numbers.account(f[2]);
            a.detail = kindField(f[3]);
            a.currencyId = f[4] == "*" ? kAllCurrencies : numbers.currency(f[4]);
            for (const auto& classNumber : splitList(f[5]))
                a.itemClassIds.push_back(numbers.itemClass(classNumber));
            writer.addAccount(a);
            ++summary.accounts;
        });
    }

    void importItems(Writer& writer, Numbers& numbers, ImportSummary& summary)
    {
        eachRow(m_items, [&](const std::vector<std::string>& f) {
            NewItem i;
            i.classId = numbers.itemClass(f[0]);
            i.number = f[1];
            i.name = f[2];
            i.detail = kindField(f[3]);
            i.parentId = f[4].empty() ? 0 : numbers.item(i.classId, f[0], f[4]);
            writer.addItem(i);
            ++summary.items;
        });
    }

    // The reading thread makes the postings of the rows whose numbers the
    // ledger held before them; this thread writes them, and makes the
    // others.
    void importPostings(Writer& writer, Numbers& numbers, ImportSummary& summary)
    {
        m_postings.readAhead(
            [known = std::make_shared<KnownNumbers>(m_ledger)](const std::vector<std::string>& f, Posting& made) {
                return makePosting(f, *known, made);
            });
        Posting p;  // kept from row to row, so that its items need no new memory
        eachRow(m_postings, [&](const std::vector<std::string>& f) {
            const Posting* made = m_postings.made();
            if (!made) {
                makePosting(f, numbers, p);
                made = &p;
            }
            writer.addPosting(*made);
            ++summary.postings;
        });
    }

    Ledger& m_ledger;
    const ImportFiles& m_paths;
    const ProgressFn& m_progress;
    RowSource m_currencies;
    RowSource m_accounts;
    RowSource m_items;
    RowSource m_postings;
    std::uint64_t m_totalBytes = 0;
    std::size_t m_done = 0;
    std::uint64_t m_bytesBefore = 0;  // of the files read completely
};

}  // namespace

ImportSummary importLedger(Ledger& ledger, std::string_view userName, const ImportFiles& paths,
                           const ProgressFn& progress, OnExceed onExceed)
{
    for (const std::string* path : {&paths.currencies, &paths.accounts, &paths.items, &paths.postings})
        if (ledger.holdsFile(*path))
            throw StoreError(ErrorKind::Import, *path + " is the ledger's own file, not a file to import");
    LedgerImport reading(ledger, paths, progress);
    ImportSummary summary;
    // Leaves the transaction of an import that a broken limit stops by
    // rolling it back.
    struct Stopped {};
    try {
        ledger.writeMany([&](Writer& writer) {
            reading.run(writer, userName, summary);
            if (summary.postings > 0) {
                summary.check = writer.checkLimits(onExceed);
                if (summary.check.stops())
                    throw Stopped{};
            }
        });
    } catch (const Stopped&) {
        summary.recorded = false;
    }
    return summary;
}

namespace {

// In the local currency a limit has one value, which the editor shows once
// and keeps in both fields; a file that gives the two fields different values
// would store a hidden local limit that postings are checked against.
void requireOneLocalLimit(const BudgetRow& row, int currencyId)
{
    if (currencyId != kLocalCurrency)
        return;
    for (std::size_t k = 0; k < kLimitCount; ++k)
        if (row.original[k] != row.local[k])
            throw StoreError(ErrorKind::Invalid, std::string(kLimitFieldNames[k]) + " " + formatCents(row.local[k]) +
                                                     " differs from " + std::string(kLimitFieldNames[k]) + "For " +
                                                     formatCents(row.original[k]) + "; in the local currency " +
                                                     row.currency + " both must hold the same limit");
}

// The header of a budget file, as exportBudgets writes it.
std::vector<std::string_view> budgetHeader()
{
    std::vector<std::string_view> header{"year", "period", "account", "currency", "items"};
    for (const auto& field : kPeriodFields)
        header.push_back(field.name);
    return header;
}

// Which budget a row of a budget file is for: year, period, account,
// currency and the item pairs in ascending class order.
using BudgetKey = std::tuple<int, int, int, int, std::vector<ItemPair>>;

std::vector<ItemPair> sortedPairs(std::vector<ItemPair> items)
{
    std::sort(items.begin(), items.end(), [](const ItemPair& x, const ItemPair& y) { return x.classId < y.classId; });
    return items;
}

}  // namespace

BudgetImportSummary importBudgets(Ledger& ledger, std::string_view userName, const std::string& path, bool checkOnly)
{
    if (path.empty())
        throw StoreError(ErrorKind::Import, "no budget file is named");
    if (ledger.holdsFile(path))
        throw StoreError(ErrorKind::Import, path + " is the ledger's own file, not a budget file");
    RowSource file(path, budgetHeader());

    Numbers numbers(ledger);
    std::map<BudgetKey, std::size_t> seen;  // -> line
    std::vector<BudgetSave> saves;
    std::vector<std::size_t> lines;
    std::vector<bool> removals;  // the row's limits are all zero
    BudgetImportSummary summary;
    CsvRecord row;
    while (file.next(row)) {
        const auto& f = row.fields;
        ++summary.rows;
        BudgetKey key;
        Limits original{};
        Limits local{};
        try {
            const BudgetRow r = readBudgetRow(f);
            const int currencyId = numbers.currency(r.currency);
            requireOneLocalLimit(r, currencyId);
            original = r.original;
            local = r.local;
            key = BudgetKey{r.year, r.period, numbers.account(r.account), currencyId,
                            sortedPairs(numbers.items(r.items))};
        } catch (const StoreError& e) {
            if (e.kind() == ErrorKind::Import || e.kind() == ErrorKind::Database)
                throw;
            rowError(path, row.line, e.what());
        }
        if (const auto [it, added] = seen.emplace(key, row.line); !added)
            rowError(path, row.line, "the same budget stands on line " + std::to_string(it->second) + " already");

        const auto& [year, period, accountId, currencyId, items] = key;
        BudgetSave save{year, {}};
        save.record.FAccountID = accountId;
        save.record.FCurrencyID = currencyId;
        for (const ItemPair& p : items)
            save.record.Items.emplace_back(std::to_string(p.classId), p.itemId);
        PeriodRecord p;
        p.FPeriod = period;
        for (const PeriodField& field : kPeriodFields)
            field.of(p) = formatCents((field.original ? original : local)[field.limit]);
        save.record.FBudgetFor.push_back(std::move(p));
        saves.push_back(std::move(save));
        lines.push_back(row.line);
        removals.push_back(std::all_of(original.begin(), original.end(), [](Cents c) { return c == 0; }) &&
                           std::all_of(local.begin(), local.end(), [](Cents c) { return c == 0; }));
    }
    BudgetSaveOptions options;
    options.where = [&](std::size_t n) { return path + ":" + std::to_string(lines[n]); };
    options.checkOnly = checkOnly;
    // Whether a row changes the ledger is decided inside the save's
    // transaction, against what is stored when it writes.
    options.onlyChanged = true;
    std::vector<std::vector<int>> changed;
    options.changedPeriods = &changed;
    ledger.saveBudgets(userName, saves, options);
    for (std::size_t n = 0; n < changed.size() && n < saves.size(); ++n) {
        if (changed[n].empty())
            continue;
        const BudgetSave& save = saves[n];
        const PeriodRecord& p = save.record.FBudgetFor.front();
        BudgetRowChange c;
        c.line = lines[n];
        c.year = save.year;
        c.period = p.FPeriod;
        c.accountId = save.record.FAccountID;
        c.currencyId = save.record.FCurrencyID;
        for (const auto& [classId, itemId] : save.record.Items)
            c.items.push_back(ItemPair{std::stoi(classId), itemId});
        std::sort(c.items.begin(), c.items.end());
        c.removes = removals[n];
        summary.changes.push_back(std::move(c));
    }
    summary.changed = summary.changes.size();
    return summary;
}

void exportBudgets(Ledger& ledger, std::ostream& out)
{
    std::map<int, Account> accounts;
    for (auto& a : ledger.accounts())
        accounts.emplace(a.id, std::move(a));
    std::map<int, std::string> currencies;
    for (const auto& c : ledger.currencies())
        currencies.emplace(c.id, c.number);
    std::map<int, std::string> classes;
    for (const auto& c : ledger.itemClasses())
        classes.emplace(c.id, c.number);
    std::map<int, std::string> items;
    for (const auto& [classId, number] : classes)
        for (const auto& i : ledger.items(classId))
            items.emplace(i.id, i.number);

    struct Line {
        std::string account;
        std::string currency;
        std::string items;
        int year;
        int period;
        const StoredBudget* budget;
    };
    const auto budgets = ledger.budgets();
    std::vector<Line> lines;
    for (const auto& b : budgets) {
        std::string pairs;
        for (const auto& p : b.items)
            pairs += (pairs.empty() ? "" : ";") + classes[p.classId] + "=" + items[p.itemId];
        lines.push_back({accounts[b.accountId].number, currencies[b.currencyId], pairs, b.year, b.period, &b});
    }
    std::sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) {
        return std::tie(x.account, x.currency, x.items, x.year, x.period) <
               std::tie(y.account, y.currency, y.items, y.year, y.period);
    });

    out << "year,period,account,currency,items";
    for (const auto name : kLimitFieldNames)
        out << ',' << name << "For," << name;
    out << '\n';
    for (const auto& l : lines) {
        out << l.year << ',' << l.period << ',' << csvTextField(l.account) << ',' << csvTextField(l.currency) << ','
            << csvTextField(l.items);
        for (std::size_t k = 0; k < kLimitCount; ++k)
            out << ',' << formatCents(l.budget->original[k]) << ',' << formatCents(l.budget->local[k]);
        out << '\n';
    }
}

}  // namespace store
