#include "store/Import.h"

#include "store/Csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

namespace store {

namespace {

struct ImportFile {
    std::string path;
    std::vector<CsvRecord> rows;  // without the header
};

[[noreturn]] void rowError(const std::string& path, std::size_t line, const std::string& message)
{
    throw StoreError(ErrorKind::Import, path + ":" + std::to_string(line) + ": " + message);
}

std::string join(const std::vector<std::string_view>& names)
{
    std::string text;
    for (const auto name : names)
        text += (text.empty() ? "" : ",") + std::string(name);
    return text;
}

// True when text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string trimmedBlanks(std::string text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

// Every field of a row is text both stores keep as it is (no NUL, valid
// UTF-8); blanks around numbers and codes are not part of them (names are
// kept as written); a field that a spreadsheet export guarded against
// formulas is read back plain.
void cleanRow(const std::string& path, CsvRecord& row, const std::vector<std::string_view>& header)
{
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
        std::string& f = row.fields[k];
        const std::string name = k < header.size() ? std::string(header[k]) : std::to_string(k + 1);
        if (f.find('\0') != std::string::npos)
            rowError(path, row.line, "the field " + name + " holds a NUL character");
        if (!validUtf8(f))
            rowError(path, row.line, "the field " + name + " is not valid UTF-8 text");
        if (name != "name")
            f = trimmedBlanks(std::move(f));
        f = plainText(std::move(f));
    }
}

ImportFile readFile(const std::string& path, const std::vector<std::string_view>& header)
{
    ImportFile file{path, {}};
    if (path.empty())
        return file;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw StoreError(ErrorKind::Import, path + ": is a folder, not a CSV file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw StoreError(ErrorKind::Import, path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        file.rows = parseCsv(text.str());
    } catch (const CsvError& e) {
        rowError(path, e.line(), e.what());
    }
    if (file.rows.empty())
        rowError(path, 1, "the header line is missing; expected " + join(header));
    const auto& first = file.rows.front();
    std::vector<std::string> got = first.fields;
    for (auto& f : got)
        while (!f.empty() && f.back() == ' ')
            f.pop_back();
    if (got != std::vector<std::string>(header.begin(), header.end()))
        rowError(path, first.line, "the header line must read " + join(header));
    file.rows.erase(file.rows.begin());
    for (auto& row : file.rows) {
        if (row.fields.size() != header.size())
            rowError(path, row.line,
                     "expected " + std::to_string(header.size()) + " fields, found " +
                         std::to_string(row.fields.size()));
        cleanRow(path, row, header);
    }
    return file;
}

int integerField(const std::string& text, std::string_view what)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw StoreError(ErrorKind::Invalid, std::string(what) + " \"" + text + "\" is not a whole number");
    return value;
}

Cents amountField(const std::string& text, std::string_view what)
{
    const auto value = parseAmount(text);
    if (!value)
        throw StoreError(ErrorKind::Invalid, std::string(what) + " \"" + text + "\" is not an amount");
    return *value;
}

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
            throw StoreError(ErrorKind::Invalid, "currency " + number + " does not exist");
        return it->second;
    }
    void addCurrency(const std::string& number, int id) { m_currencies.emplace(number, id); }

    int itemClass(const std::string& number)
    {
        const auto it = m_classes.find(number);
        if (it == m_classes.end())
            throw StoreError(ErrorKind::Invalid, "item class " + number + " does not exist");
        return it->second;
    }

    int account(const std::string& number)
    {
        if (const auto it = m_accounts.find(number); it != m_accounts.end())
            return it->second;
        const auto a = m_ledger.accountByNumber(number);
        if (!a)
            throw StoreError(ErrorKind::Invalid, "account " + number + " does not exist");
        return m_accounts.emplace(number, a->id).first->second;
    }

    int item(int classId, const std::string& number)
    {
        const auto key = std::pair(classId, number);
        if (const auto it = m_items.find(key); it != m_items.end())
            return it->second;
        const auto i = m_ledger.itemByNumber(classId, number);
        if (!i)
            throw StoreError(ErrorKind::Invalid,
                             "item " + number + " of item class " + std::to_string(classId) + " does not exist");
        return m_items.emplace(key, i->id).first->second;
    }

private:
    Ledger& m_ledger;
    std::map<std::string, int> m_currencies;
    std::map<std::string, int> m_classes;
    std::map<std::string, int> m_accounts;
    std::map<std::pair<int, std::string>, int> m_items;
};

}  // namespace

ImportSummary importLedger(Ledger& ledger, const ImportFiles& paths, const ProgressFn& progress)
{
    std::vector<ImportFile> files;
    files.push_back(readFile(paths.currencies, {"number", "name", "operator", "rate"}));
    files.push_back(readFile(paths.accounts, {"number", "name", "parent", "kind", "currency", "item_classes"}));
    files.push_back(readFile(paths.items, {"class", "number", "name", "kind", "parent"}));
    files.push_back(
        readFile(paths.postings, {"year", "period", "account", "currency", "side", "amount", "local_amount", "items"}));
    std::size_t total = 0;
    for (const auto& f : files)
        total += f.rows.size();

    ImportSummary summary;
    ledger.write([&](Writer& writer) {
        if (ledger.fiscal().currentYear == 0)
            throw StoreError(ErrorKind::Import, "the ledger has no fiscal set-up; create it before importing");
        summary = {};
        Numbers numbers(ledger);
        std::size_t done = 0;
        const auto report = [&](const std::string& path, bool always) {
            constexpr std::size_t kEvery = 256;
            if (progress && (always || done % kEvery == 0))
                progress({path, done, total});
        };

        const auto eachRow = [&](const ImportFile& file, auto&& handle) {
            for (const auto& row : file.rows) {
                try {
                    handle(row.fields);
                } catch (const StoreError& e) {
                    // A failure of the database itself (a read-only file, a
                    // lost server) is no fault of the row.
                    if (e.kind() == ErrorKind::Import || e.kind() == ErrorKind::Database)
                        throw;
                    rowError(file.path, row.line, e.what());
                }
                ++done;
                report(file.path, false);
            }
            if (!file.path.empty())
                report(file.path, true);
        };

        eachRow(files[0], [&](const std::vector<std::string>& f) {
            const auto existing = ledger.currencies();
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

        eachRow(files[1], [&](const std::vector<std::string>& f) {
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

        eachRow(files[2], [&](const std::vector<std::string>& f) {
            NewItem i;
            i.classId = numbers.itemClass(f[0]);
            i.number = f[1];
            i.name = f[2];
            i.detail = kindField(f[3]);
            i.parentId = f[4].empty() ? 0 : numbers.item(i.classId, f[4]);
            writer.addItem(i);
            ++summary.items;
        });

        eachRow(files[3], [&](const std::vector<std::string>& f) {
            Posting p;
            p.year = integerField(f[0], "year");
            p.period = integerField(f[1], "period");
            p.accountId = numbers.account(f[2]);
            p.currencyId = numbers.currency(f[3]);
            if (f[4] != "D" && f[4] != "C")
                throw StoreError(ErrorKind::Invalid, "side \"" + f[4] + "\" is neither D nor C");
            p.side = f[4] == "D" ? Side::Debit : Side::Credit;
            p.amount = amountField(f[5], "amount");
            p.localAmount = amountField(f[6], "local amount");
            for (const auto& pair : splitList(f[7])) {
                const auto eq = pair.find('=');
                if (eq == std::string::npos)
                    throw StoreError(ErrorKind::Invalid, "item \"" + pair + "\" is not written class=item");
                const int classId = numbers.itemClass(pair.substr(0, eq));
                p.items.push_back({classId, numbers.item(classId, pair.substr(eq + 1))});
            }
            writer.addPosting(p);
            ++summary.postings;
        });
    });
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
