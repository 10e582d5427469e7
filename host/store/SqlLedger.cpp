#include "store/SqlLedger.h"

#include "store/Schema.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <stdexcept>

namespace store::detail {

std::int64_t wholeNumber(std::string_view cell, std::string_view what)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size())
        throw DatabaseError("the ledger is damaged: it answered \"" + std::string(cell.substr(0, 40)) + "\" where " +
                            std::string(what) + " belongs");
    return value;
}

namespace {

// ---- reading cells -------------------------------------------------------

std::int64_t integerOf(const Cell& cell)
{
    return cell ? wholeNumber(*cell, "a whole number") : 0;
}

int intOf(const Cell& cell)
{
    return static_cast<int>(integerOf(cell));
}

std::string textOf(const Cell& cell)
{
    return cell ? *cell : std::string();
}

// ---- texts of messages ---------------------------------------------------

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string describe(const Account& a)
{
    return "account " + a.number + " " + a.name;
}

std::string describe(const Currency& c)
{
    return "currency " + std::to_string(c.id) + " (" + c.number + " " + c.name + ")";
}

std::string describe(const Item& i)
{
    return "item " + i.number + " " + i.name;
}

std::string joined(const std::vector<std::string>& problems)
{
    // Enough to act on without flooding a message box.
    constexpr std::size_t kShown = 8;
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) {
        if (i)
            text += "; ";
        text += problems[i];
    }
    if (problems.size() > kShown)
        text += "; and " + std::to_string(problems.size() - kShown) + " more";
    return text;
}

// ---- item combinations ---------------------------------------------------

std::vector<ItemPair> canonical(std::vector<ItemPair> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// "1:12;3:40": the pairs by class id. Two postings or budgets share a
// combination exactly when their keys are equal.
std::string comboKey(const std::vector<ItemPair>& sorted)
{
    std::string key;
    for (const ItemPair& p : sorted) {
        if (!key.empty())
            key += ';';
        key += std::to_string(p.classId) + ':' + std::to_string(p.itemId);
    }
    return key;
}

std::optional<int> parseId(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The class -> item pairs of a key record's "Items"; a key that is no class
// id, or a class given twice, is a problem.
std::vector<ItemPair> itemsOf(const KeyRecord& key, std::vector<std::string>& problems)
{
    std::vector<ItemPair> items;
    std::set<int> seen;
    for (const auto& [classText, itemId] : key.Items) {
        const auto classId = parseId(classText);
        if (!classId) {
            problems.push_back("the item key " + quoted(classText) + " is not an item class id");
            continue;
        }
        if (!seen.insert(*classId).second) {
            problems.push_back("item class " + std::to_string(*classId) + " is given twice");
            continue;
        }
        items.push_back({*classId, itemId});
    }
    return items;
}

std::vector<ItemPair> itemsOrThrow(const KeyRecord& key)
{
    std::vector<std::string> problems;
    auto items = itemsOf(key, problems);
    if (!problems.empty())
        throw StoreError(ErrorKind::Invalid, joined(problems));
    return items;
}

// ---- budget columns ------------------------------------------------------

// Column names of the budgets table, original then local for each limit in
// the order of Limit.
constexpr std::array<std::string_view, kLimitCount> kLimitColumns = {
    "budget", "min_budget", "budget_debit", "budget_credit",
    "sing_max_debit", "sing_min_debit", "sing_max_credit", "sing_min_credit",
};

std::string budgetColumns(std::string_view prefix = {})
{
    std::string text;
    for (const auto name : kLimitColumns) {
        if (!text.empty())
            text += ", ";
        text += std::string(prefix) + std::string(name) + "_for, " + std::string(prefix) + std::string(name);
    }
    return text;
}

std::string budgetSums()
{
    std::string text;
    for (const auto name : kLimitColumns) {
        if (!text.empty())
            text += ", ";
        text += "SUM(b." + std::string(name) + "_for), SUM(b." + std::string(name) + ")";
    }
    return text;
}

// Reads amounts in the message's terms: a blank cell is zero.
std::optional<Cents> figureOf(std::string_view field, const std::string& text, int period,
                              std::vector<std::string>& problems)
{
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
    if (blank)
        return Cents{0};
    const std::string where = "period " + std::to_string(period) + ", " + std::string(field) + ": ";
    const auto value = parseAmount(text);
    if (value && withinFigureRange(*value))
        return value;
    char* end = nullptr;
    const double approx = std::strtod(text.c_str(), &end);
    const bool numeric = end && *end == '\0' && std::isfinite(approx);
    if (value || numeric)
        problems.push_back(where + text + " lies outside -9999999999999.99 to 9999999999999.99");
    else
        problems.push_back(where + quoted(text) + " is not a number");
    return std::nullopt;
}

std::vector<std::string> limitProblems(const Limits& original, const Limits& local, int period)
{
    std::vector<std::string> problems;
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        for (const bool isLocal : {false, true}) {
            const Cents v = isLocal ? local[k] : original[k];
            if (!withinFigureRange(v))
                problems.push_back("period " + std::to_string(period) + ", " + std::string(kLimitFieldNames[k]) +
                                   (isLocal ? "" : "For") + ": " + formatCents(v) +
                                   " lies outside -9999999999999.99 to 9999999999999.99");
        }
    }
    // A lowest limit above its highest could never be kept by any posting.
    struct Pair {
        std::size_t highest, lowest;
        const char* measure;
    };
    constexpr Pair kPairs[] = {
        {0, 1, "balance"}, {4, 5, "single-entry debit"}, {6, 7, "single-entry credit"}};
    for (const Pair& pair : kPairs) {
        for (const bool isLocal : {false, true}) {
            const Limits& l = isLocal ? local : original;
            if (l[pair.lowest] > l[pair.highest])
                problems.push_back("period " + std::to_string(period) + ": the lowest " + pair.measure + " " +
                                   formatCents(l[pair.lowest]) + " exceeds the highest " + pair.measure + " " +
                                   formatCents(l[pair.highest]) +
                                   (isLocal ? " (local currency)" : " (original currency)"));
        }
    }
    return problems;
}

}  // namespace

// ---- lookups shared by the checks of postings and budgets -----------------

// Finds accounts, currencies and items for the checks, remembering what it
// found for the rest of one transaction (ids never change meaning in it).
class Lookups final {
public:
    explicit Lookups(Ledger& ledger) : m_ledger(ledger) {}

    const Account* account(int id) { return find(m_accounts, id, [&] { return m_ledger.account(id); }); }
    const Currency* currency(int id) { return find(m_currencies, id, [&] { return m_ledger.currency(id); }); }
    const Item* item(int id) { return find(m_items, id, [&] { return m_ledger.item(id); }); }
    const ItemClass* itemClass(int id) { return find(m_classes, id, [&] { return m_ledger.itemClass(id); }); }
    const Fiscal& fiscal()
    {
        if (!m_fiscal)
            m_fiscal = m_ledger.fiscal();
        if (m_fiscal->currentYear == 0)
            throw StoreError(ErrorKind::NotFound, "the ledger has no fiscal set-up (current year and period count)");
        return *m_fiscal;
    }
    void forgetFiscal() { m_fiscal.reset(); }

    std::string classText(int id)
    {
        const ItemClass* c = itemClass(id);
        return "item class " + std::to_string(id) + (c ? " " + c->name : std::string());
    }

    // Problems that keep a posting or a budget ("what") off the account,
    // currency and items given; empty when there are none.
    std::vector<std::string> checkTarget(int accountId, int currencyId, const std::vector<ItemPair>& items,
                                         std::string_view what)
    {
        std::vector<std::string> problems;
        const Account* a = account(accountId);
        if (!a) {
            problems.push_back("account " + std::to_string(accountId) + " does not exist");
            return problems;
        }
        if (!a->detail)
            problems.push_back(describe(*a) + " is a summary account; only detail accounts hold " + std::string(what));

        if (currencyId == kAllCurrencies) {
            problems.push_back("currency 0 stands for all currencies together and holds no " + std::string(what) +
                               " of its own; choose a currency");
        } else if (const Currency* c = currency(currencyId); !c) {
            problems.push_back("currency " + std::to_string(currencyId) + " does not exist");
        } else if (a->currencyId != kAllCurrencies && a->currencyId != currencyId) {
            const Currency* kept = currency(a->currencyId);
            problems.push_back(describe(*a) + " is kept in " +
                               (kept ? describe(*kept) : "currency " + std::to_string(a->currencyId)) + ", not in " +
                               describe(*c));
        }

        std::set<int> given;
        for (const ItemPair& p : items) {
            if (!given.insert(p.classId).second) {
                problems.push_back(classText(p.classId) + " is given twice");
                continue;
            }
            const bool carried =
                std::find(a->itemClassIds.begin(), a->itemClassIds.end(), p.classId) != a->itemClassIds.end();
            if (!carried) {
                problems.push_back(describe(*a) + " does not carry " + classText(p.classId));
                continue;
            }
            const Item* i = item(p.itemId);
            if (!i)
                problems.push_back("item " + std::to_string(p.itemId) + " of " + classText(p.classId) + " does not exist");
            else if (i->classId != p.classId)
                problems.push_back(describe(*i) + " belongs to " + classText(i->classId) + ", not to " +
                                   classText(p.classId));
            else if (!i->detail)
                problems.push_back(describe(*i) + " is a summary item; only detail items hold " + std::string(what));
        }
        for (const int classId : a->itemClassIds) {
            if (!given.count(classId))
                problems.push_back(describe(*a) + " needs an item of " + classText(classId));
        }
        return problems;
    }

private:
    template <class T, class Load>
    const T* find(std::map<int, T>& cache, int id, Load load)
    {
        if (const auto it = cache.find(id); it != cache.end())
            return &it->second;
        // Only what exists is remembered: an id may be added later in the same
        // transaction.
        auto found = load();
        if (!found)
            return nullptr;
        return &cache.emplace(id, std::move(*found)).first->second;
    }

    Ledger& m_ledger;
    std::map<int, Account> m_accounts;
    std::map<int, Currency> m_currencies;
    std::map<int, Item> m_items;
    std::map<int, ItemClass> m_classes;
    std::optional<Fiscal> m_fiscal;
};

// ---- the writer ------------------------------------------------------------

class SqlLedger::TxWriter final : public Writer {
public:
    explicit TxWriter(SqlLedger& ledger) : m_ledger(ledger), m_look(ledger) {}

    void setFiscal(const Fiscal& f) override
    {
        if (f.currentYear < 1 || f.currentYear > 9999)
            invalid("the year " + std::to_string(f.currentYear) + " lies outside 1 to 9999");
        if (f.periodCount != 12 && f.periodCount != 13)
            invalid("a year has 12 or 13 periods, not " + std::to_string(f.periodCount));
        db().query("INSERT INTO fiscal (id, current_year, period_count) VALUES (1, ?, ?) "
                   "ON CONFLICT (id) DO UPDATE SET current_year = excluded.current_year, "
                   "period_count = excluded.period_count",
                   {f.currentYear, f.periodCount});
        m_look.forgetFiscal();
    }

    void addCurrency(const Currency& c) override
    {
        if (c.id < 1)
            invalid("a currency id is 1 or more, not " + std::to_string(c.id));
        if (c.number.empty() || c.name.empty())
            invalid("currency " + std::to_string(c.id) + " needs a number and a name");
        if (c.op != "*" && c.op != "/")
            invalid("the operator of currency " + c.number + " is \"*\" or \"/\", not " + quoted(c.op));
        if (!(c.rate > 0) || !std::isfinite(c.rate))
            invalid("the exchange rate of currency " + c.number + " must be a positive number");
        const auto existing = db().query("SELECT COUNT(*) FROM currencies", {});
        if (integerOf(existing.at(0).at(0)) == 0 && c.id != kLocalCurrency)
            invalid("the first currency of a ledger is its local currency, id 1");
        if (m_ledger.currency(c.id))
            invalid("currency id " + std::to_string(c.id) + " already exists");
        if (!db().query("SELECT id FROM currencies WHERE number = ?", {c.number}).empty())
            invalid("currency number " + c.number + " already exists");
        db().query("INSERT INTO currencies (id, number, name, op, rate) VALUES (?, ?, ?, ?, ?)",
                   {c.id, c.number, c.name, c.op, rateText(c.rate)});
    }

    void addItemClass(const ItemClass& c) override
    {
        if (c.id < 1 || c.number.empty() || c.name.empty())
            invalid("an item class needs an id of 1 or more, a number and a name");
        if (m_ledger.itemClass(c.id))
            invalid("item class id " + std::to_string(c.id) + " already exists");
        if (!db().query("SELECT id FROM item_classes WHERE number = ?", {c.number}).empty())
            invalid("item class number " + c.number + " already exists");
        db().query("INSERT INTO item_classes (id, number, name) VALUES (?, ?, ?)", {c.id, c.number, c.name});
    }

    int addItem(const NewItem& i) override
    {
        if (!m_look.itemClass(i.classId))
            invalid("item class " + std::to_string(i.classId) + " does not exist");
        if (i.number.empty() || i.name.empty())
            invalid("an item needs a number and a name");
        if (m_ledger.itemByNumber(i.classId, i.number))
            invalid("item number " + i.number + " already exists in " + m_look.classText(i.classId));
        if (i.parentId != 0) {
            const Item* parent = m_look.item(i.parentId);
            if (!parent)
                invalid("the parent item " + std::to_string(i.parentId) + " does not exist");
            if (parent->classId != i.classId)
                invalid("the parent " + describe(*parent) + " belongs to another item class");
            if (parent->detail)
                invalid("the parent " + describe(*parent) + " is a detail item; only summary items have children");
        }
        const auto rows = db().query(
            "INSERT INTO items (class_id, number, name, detail, parent_id) VALUES (?, ?, ?, ?, ?) RETURNING id",
            {i.classId, i.number, i.name, i.detail ? 1 : 0, i.parentId ? Param(i.parentId) : Param()});
        return intOf(rows.at(0).at(0));
    }

    int addAccount(const NewAccount& a) override
    {
        if (a.number.empty() || a.name.empty())
            invalid("an account needs a number and a name");
        if (m_ledger.accountByNumber(a.number))
            invalid("account number " + a.number + " already exists");
        std::string fullName = a.name;
        if (a.parentId != 0) {
            const Account* parent = m_look.account(a.parentId);
            if (!parent)
                invalid("the parent account " + std::to_string(a.parentId) + " does not exist");
            if (parent->detail)
                invalid("the parent " + describe(*parent) + " is a detail account; only summary accounts have children");
            fullName = parent->fullName + "_" + a.name;
        }
        if (a.currencyId != kAllCurrencies && !m_look.currency(a.currencyId))
            invalid("currency " + std::to_string(a.currencyId) + " of account " + a.number + " does not exist");
        std::set<int> classes;
        for (const int classId : a.itemClassIds) {
            if (!m_look.itemClass(classId))
                invalid("item class " + std::to_string(classId) + " of account " + a.number + " does not exist");
            if (!classes.insert(classId).second)
                invalid("account " + a.number + " names item class " + std::to_string(classId) + " twice");
        }

        const auto rows = db().query("INSERT INTO accounts (number, name, full_name, parent_id, detail, currency_id) "
                                     "VALUES (?, ?, ?, ?, ?, ?) RETURNING id",
                                     {a.number, a.name, fullName, a.parentId ? Param(a.parentId) : Param(),
                                      a.detail ? 1 : 0, a.currencyId});
        const int id = intOf(rows.at(0).at(0));
        db().query("INSERT INTO account_tree (ancestor_id, descendant_id) VALUES (?, ?)", {id, id});
        if (a.parentId != 0)
            db().query("INSERT INTO account_tree (ancestor_id, descendant_id) "
                       "SELECT ancestor_id, CAST(? AS INTEGER) FROM account_tree WHERE descendant_id = ?",
                       {id, a.parentId});
        int ordinal = 0;
        for (const int classId : a.itemClassIds)
            db().query("INSERT INTO account_item_classes (account_id, ordinal, class_id) VALUES (?, ?, ?)",
                       {id, ++ordinal, classId});
        return id;
    }

    void addPosting(const Posting& p) override
    {
        auto problems = m_look.checkTarget(p.accountId, p.currencyId, p.items, "postings");
        const Fiscal& f = m_look.fiscal();
        if (p.year < 1 || p.year > 9999)
            problems.push_back("the year " + std::to_string(p.year) + " lies outside 1 to 9999");
        if (p.period < 0 || p.period > f.periodCount)
            problems.push_back("period " + std::to_string(p.period) + " lies outside 0 to " +
                               std::to_string(f.periodCount));
        for (const Cents v : {p.amount, p.localAmount})
            if (!withinFigureRange(v))
                problems.push_back("the amount " + formatCents(v) + " lies outside -9999999999999.99 to 9999999999999.99");
        if (!problems.empty())
            invalid(joined(problems));

        const int combo = comboFor(p.items);
        const bool debit = p.side == Side::Debit;
        const Sums posting{debit ? p.amount : 0, debit ? 0 : p.amount, debit ? p.localAmount : 0,
                           debit ? 0 : p.localAmount};
        // The period's balance and the sums over every period, from which the
        // figures build balances, must stay exact.
        Sums& row = rowSums(p.accountId, p.currencyId, combo, p.year, p.period);
        Sums& total = totalSums(p.accountId, p.currencyId, combo);
        const auto newRow = row.plus(posting);
        const auto newTotal = total.plus(posting);
        if (!newRow || !newTotal || !newTotal->netsFit()) {
            const Account* a = m_look.account(p.accountId);
            invalid("the balance of " + (a ? describe(*a) : "account " + std::to_string(p.accountId)) +
                    " in currency " + std::to_string(p.currencyId) +
                    " would exceed the largest amount the ledger holds (" + formatCents(kMaxSum) + ")");
        }
        db().query("INSERT INTO postings (year, period, account_id, currency_id, side, amount, local_amount, combo_id) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {p.year, p.period, p.accountId, p.currencyId, debit ? "D" : "C", Param::money(p.amount),
                    Param::money(p.localAmount), combo});
        db().query("INSERT INTO balances (account_id, currency_id, combo_id, year, period, "
                   "debit, credit, local_debit, local_credit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                   "ON CONFLICT (account_id, currency_id, combo_id, year, period) DO UPDATE SET "
                   "debit = balances.debit + excluded.debit, credit = balances.credit + excluded.credit, "
                   "local_debit = balances.local_debit + excluded.local_debit, "
                   "local_credit = balances.local_credit + excluded.local_credit",
                   {p.accountId, p.currencyId, combo, p.year, p.period, Param::money(debit ? p.amount : 0),
                    Param::money(debit ? 0 : p.amount), Param::money(debit ? p.localAmount : 0),
                    Param::money(debit ? 0 : p.localAmount)});
        row = *newRow;
        total = *newTotal;
    }

    void putBudget(const StoredBudget& b) override
    {
        auto problems = m_look.checkTarget(b.accountId, b.currencyId, b.items, "budgets");
        const Fiscal& f = m_look.fiscal();
        if (b.period < 1 || b.period > f.periodCount)
            problems.push_back("period " + std::to_string(b.period) + " lies outside the periods 1 to " +
                               std::to_string(f.periodCount) + " of the year");
        const auto figures = limitProblems(b.original, b.local, b.period);
        problems.insert(problems.end(), figures.begin(), figures.end());
        if (!problems.empty())
            invalid(joined(problems));
        m_ledger.storeBudget(b.year, b.period, b.accountId, b.currencyId, comboFor(b.items), b.original, b.local);
    }

    int addUser(std::string_view name) override
    {
        if (name.empty())
            invalid("a user needs a name");
        if (m_ledger.userExists(name))
            invalid("user " + quoted(name) + " already exists");
        const auto rows = db().query("INSERT INTO users (name) VALUES (?) RETURNING id", {name});
        return intOf(rows.at(0).at(0));
    }

    void grantRight(int userId, std::int32_t right) override
    {
        if (db().query("SELECT id FROM users WHERE id = ?", {userId}).empty())
            invalid("user " + std::to_string(userId) + " does not exist");
        db().query("INSERT INTO user_rights (user_id, right_code) VALUES (?, ?) ON CONFLICT DO NOTHING",
                   {userId, right});
    }

private:
    [[noreturn]] static void invalid(const std::string& message) { throw StoreError(ErrorKind::Invalid, message); }

    // The rate as exact decimal text, so that both databases store the same
    // double.
    static std::string rateText(double rate)
    {
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rate);
        return ec == std::errc() ? std::string(buffer, end) : std::to_string(rate);
    }

    Connection& db() { return m_ledger.db(); }

    int comboFor(const std::vector<ItemPair>& items)
    {
        const std::string key = comboKey(canonical(items));
        if (const auto it = m_combos.find(key); it != m_combos.end())
            return it->second;
        const int id = m_ledger.comboFor(items);
        m_combos.emplace(key, id);
        return id;
    }

    // The four sums of a balance row, or of all rows of an account, currency
    // and combination.
    struct Sums {
        Cents debit = 0;
        Cents credit = 0;
        Cents localDebit = 0;
        Cents localCredit = 0;

        std::optional<Sums> plus(const Sums& other) const
        {
            Sums out;
            if (__builtin_add_overflow(debit, other.debit, &out.debit) ||
                __builtin_add_overflow(credit, other.credit, &out.credit) ||
                __builtin_add_overflow(localDebit, other.localDebit, &out.localDebit) ||
                __builtin_add_overflow(localCredit, other.localCredit, &out.localCredit))
                return std::nullopt;
            return out;
        }
        bool netsFit() const
        {
            Cents net = 0;
            return !__builtin_sub_overflow(debit, credit, &net) &&
                   !__builtin_sub_overflow(localDebit, localCredit, &net);
        }
    };

    Sums sumsOf(const Rows& rows)
    {
        if (rows.empty())
            return {};
        const Row& r = rows[0];
        const auto money = [&](const Cell& c) { return c ? db().money(*c) : Cents{0}; };
        return {money(r[0]), money(r[1]), money(r[2]), money(r[3])};
    }

    Sums& rowSums(int accountId, int currencyId, int combo, int year, int period)
    {
        const auto key = std::tuple(accountId, currencyId, combo, year, period);
        if (const auto it = m_rowSums.find(key); it != m_rowSums.end())
            return it->second;
        const auto rows = db().query("SELECT debit, credit, local_debit, local_credit FROM balances "
                                     "WHERE account_id = ? AND currency_id = ? AND combo_id = ? AND year = ? "
                                     "AND period = ?",
                                     {accountId, currencyId, combo, year, period});
        return m_rowSums.emplace(key, sumsOf(rows)).first->second;
    }

    Sums& totalSums(int accountId, int currencyId, int combo)
    {
        const auto key = std::tuple(accountId, currencyId, combo);
        if (const auto it = m_totalSums.find(key); it != m_totalSums.end())
            return it->second;
        const auto rows = db().query("SELECT SUM(debit), SUM(credit), SUM(local_debit), SUM(local_credit) "
                                     "FROM balances WHERE account_id = ? AND currency_id = ? AND combo_id = ?",
                                     {accountId, currencyId, combo});
        return m_totalSums.emplace(key, sumsOf(rows)).first->second;
    }

    SqlLedger& m_ledger;
    Lookups m_look;
    std::map<std::string, int> m_combos;
    std::map<std::tuple<int, int, int, int, int>, Sums> m_rowSums;
    std::map<std::tuple<int, int, int>, Sums> m_totalSums;
};

// ---- the ledger ------------------------------------------------------------

SqlLedger::SqlLedger(std::unique_ptr<Connection> connection, std::string displayUrl, OpenMode mode,
                     const LedgerFill& fill)
    : m_db(std::move(connection)), m_displayUrl(std::move(displayUrl))
{
    const auto hasLedger = [this] {
        const char* probe = dialect() == Dialect::Sqlite
                                ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'"
                                : "SELECT COUNT(*) FROM pg_catalog.pg_tables "
                                  "WHERE tablename = 'meta' AND schemaname = current_schema()";
        return integerOf(db().query(probe, {}).at(0).at(0)) > 0;
    };

    if (mode == OpenMode::Create) {
        if (hasLedger())
            throw StoreError(ErrorKind::Invalid, m_displayUrl + " already holds a ledger");
        inWrite([&] {
            db().execScript(schemaScript(dialect()));
            if (fill) {
                TxWriter writer(*this);
                fill(*this, writer);
            }
        });
        return;
    }
    if (!hasLedger())
        throw StoreError(ErrorKind::NotFound, m_displayUrl + " holds no ledger");
    const auto version = db().query("SELECT value FROM meta WHERE name = 'schema_version'", {});
    if (version.empty() || textOf(version[0][0]) != std::to_string(kSchemaVersion))
        throw StoreError(ErrorKind::Database, m_displayUrl + " holds a ledger of another version (" +
                                                  (version.empty() ? std::string("none") : textOf(version[0][0])) +
                                                  "), not version " + std::to_string(kSchemaVersion));
}

std::string SqlLedger::backend() const
{
    return m_db->dialect() == Dialect::Sqlite ? "sqlite" : "postgresql";
}

void SqlLedger::inWrite(const std::function<void()>& work)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        db().beginWrite();
        m_inTransaction = true;
        try {
            work();
            db().commit();
            m_inTransaction = false;
            return;
        } catch (const DatabaseError& e) {
            db().rollback();
            m_inTransaction = false;
            if (e.retryable() && attempt < kAttempts)
                continue;
            throw;
        } catch (...) {
            db().rollback();
            m_inTransaction = false;
            throw;
        }
    }
}

template <class Work>
auto SqlLedger::inRead(Work&& work)
{
    if (m_inTransaction)
        return work();
    db().beginRead();
    m_inTransaction = true;
    try {
        auto result = work();
        db().commit();
        m_inTransaction = false;
        return result;
    } catch (...) {
        db().rollback();
        m_inTransaction = false;
        throw;
    }
}

void SqlLedger::write(const std::function<void(Writer&)>& work)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::write called inside a transaction of the same ledger");
    inWrite([&] {
        TxWriter writer(*this);
        work(writer);
    });
}

Fiscal SqlLedger::fiscal()
{
    const auto rows = db().query("SELECT current_year, period_count FROM fiscal WHERE id = 1", {});
    if (rows.empty())
        return {};
    return {intOf(rows[0][0]), intOf(rows[0][1])};
}

Fiscal SqlLedger::requireFiscal()
{
    const Fiscal f = fiscal();
    if (f.currentYear == 0)
        throw StoreError(ErrorKind::NotFound, "the ledger has no fiscal set-up (current year and period count)");
    return f;
}

namespace {

Currency currencyOf(const Row& r)
{
    return {intOf(r[0]), textOf(r[1]), textOf(r[2]), textOf(r[3]), std::strtod(textOf(r[4]).c_str(), nullptr)};
}

Item itemOf(const Row& r)
{
    return {intOf(r[0]), intOf(r[1]), textOf(r[2]), textOf(r[3]), intOf(r[4]) != 0, intOf(r[5])};
}

constexpr const char* kCurrencyColumns = "SELECT id, number, name, op, rate FROM currencies";
constexpr const char* kItemColumns = "SELECT id, class_id, number, name, detail, parent_id FROM items";

}  // namespace

std::vector<Currency> SqlLedger::currencies()
{
    std::vector<Currency> out;
    for (const Row& r : db().query(std::string(kCurrencyColumns) + " ORDER BY id", {}))
        out.push_back(currencyOf(r));
    return out;
}

std::optional<Currency> SqlLedger::currency(int id)
{
    const auto rows = db().query(std::string(kCurrencyColumns) + " WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return currencyOf(rows[0]);
}

std::vector<ItemClass> SqlLedger::itemClasses()
{
    std::vector<ItemClass> out;
    for (const Row& r : db().query("SELECT id, number, name FROM item_classes ORDER BY id", {}))
        out.push_back({intOf(r[0]), textOf(r[1]), textOf(r[2])});
    return out;
}

std::optional<ItemClass> SqlLedger::itemClass(int id)
{
    const auto rows = db().query("SELECT id, number, name FROM item_classes WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return ItemClass{intOf(rows[0][0]), textOf(rows[0][1]), textOf(rows[0][2])};
}

std::vector<Item> SqlLedger::items(int classId)
{
    std::vector<Item> out;
    for (const Row& r : db().query(std::string(kItemColumns) + " WHERE class_id = ? ORDER BY number", {classId}))
        out.push_back(itemOf(r));
    return out;
}

std::optional<Item> SqlLedger::item(int id)
{
    const auto rows = db().query(std::string(kItemColumns) + " WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return itemOf(rows[0]);
}

std::optional<Item> SqlLedger::itemByNumber(int classId, std::string_view number)
{
    const auto rows = db().query(std::string(kItemColumns) + " WHERE class_id = ? AND number = ?", {classId, number});
    if (rows.empty())
        return std::nullopt;
    return itemOf(rows[0]);
}

std::vector<Account> SqlLedger::loadAccounts(std::string_view where, std::initializer_list<Param> params)
{
    return inRead([&] {
        std::vector<Account> out;
        std::map<int, std::size_t> index;
        const std::string sql =
            "SELECT id, number, name, full_name, parent_id, detail, currency_id FROM accounts " + std::string(where);
        for (const Row& r : db().query(sql, params)) {
            index.emplace(intOf(r[0]), out.size());
            out.push_back({intOf(r[0]), textOf(r[1]), textOf(r[2]), textOf(r[3]), intOf(r[4]), intOf(r[5]) != 0,
                           intOf(r[6]), {}});
        }
        if (out.empty())
            return out;
        const std::string classes = "SELECT account_id, class_id FROM account_item_classes WHERE account_id IN "
                                    "(SELECT id FROM accounts " + std::string(where) + ") ORDER BY account_id, ordinal";
        for (const Row& r : db().query(classes, params))
            if (const auto it = index.find(intOf(r[0])); it != index.end())
                out[it->second].itemClassIds.push_back(intOf(r[1]));
        return out;
    });
}

std::vector<Account> SqlLedger::accounts()
{
    return loadAccounts("ORDER BY number", {});
}

std::optional<Account> SqlLedger::account(int id)
{
    auto found = loadAccounts("WHERE id = ?", {id});
    if (found.empty())
        return std::nullopt;
    return std::move(found[0]);
}

std::optional<Account> SqlLedger::accountByNumber(std::string_view number)
{
    auto found = loadAccounts("WHERE number = ?", {number});
    if (found.empty())
        return std::nullopt;
    return std::move(found[0]);
}

std::map<int, std::vector<ItemPair>> SqlLedger::comboPairs(std::string_view comboIdsQuery,
                                                          std::initializer_list<Param> params)
{
    std::map<int, std::vector<ItemPair>> pairs;
    const std::string sql = "SELECT combo_id, class_id, item_id FROM item_combo_pairs WHERE combo_id IN (" +
                            std::string(comboIdsQuery) + ") ORDER BY combo_id, class_id";
    for (const Row& r : db().query(sql, params))
        pairs[intOf(r[0])].push_back({intOf(r[1]), intOf(r[2])});
    return pairs;
}

std::vector<Posting> SqlLedger::postings()
{
    return inRead([&] {
        const auto pairs = comboPairs("SELECT DISTINCT combo_id FROM postings", {});
        std::vector<Posting> out;
        for (const Row& r : db().query("SELECT year, period, account_id, currency_id, side, amount, local_amount, "
                                       "combo_id FROM postings ORDER BY id",
                                       {})) {
            Posting p{intOf(r[0]), intOf(r[1]), intOf(r[2]), intOf(r[3]),
                      textOf(r[4]) == "D" ? Side::Debit : Side::Credit, db().money(textOf(r[5])),
                      db().money(textOf(r[6])), {}};
            if (const auto it = pairs.find(intOf(r[7])); it != pairs.end())
                p.items = it->second;
            out.push_back(std::move(p));
        }
        return out;
    });
}

std::vector<StoredBudget> SqlLedger::budgets()
{
    return inRead([&] {
        const auto pairs = comboPairs("SELECT DISTINCT combo_id FROM budgets", {});
        std::vector<StoredBudget> out;
        const std::string sql = "SELECT account_id, currency_id, combo_id, year, period, " + budgetColumns() +
                                " FROM budgets ORDER BY account_id, currency_id, combo_id, year, period";
        for (const Row& r : db().query(sql, {})) {
            StoredBudget b;
            b.accountId = intOf(r[0]);
            b.currencyId = intOf(r[1]);
            if (const auto it = pairs.find(intOf(r[2])); it != pairs.end())
                b.items = it->second;
            b.year = intOf(r[3]);
            b.period = intOf(r[4]);
            for (std::size_t k = 0; k < kLimitCount; ++k) {
                b.original[k] = db().money(textOf(r[5 + 2 * k]));
                b.local[k] = db().money(textOf(r[6 + 2 * k]));
            }
            out.push_back(std::move(b));
        }
        return out;
    });
}

bool SqlLedger::userExists(std::string_view userName)
{
    return !db().query("SELECT id FROM users WHERE name = ?", {userName}).empty();
}

bool SqlLedger::hasRight(std::string_view userName, std::int32_t right)
{
    return !db().query("SELECT 1 FROM user_rights r JOIN users u ON u.id = r.user_id "
                       "WHERE u.name = ? AND r.right_code = ?",
                       {userName, right})
                .empty();
}

std::vector<Combination> SqlLedger::budgetCombinations(int accountId, int currencyId)
{
    return inRead([&] {
        const auto a = account(accountId);
        if (!a)
            throw StoreError(ErrorKind::NotFound, "account " + std::to_string(accountId) + " does not exist");
        std::string sql = "SELECT p.combo_id, p.class_id, p.item_id, c.number, i.number, i.name "
                          "FROM item_combo_pairs p JOIN items i ON i.id = p.item_id "
                          "JOIN item_classes c ON c.id = p.class_id "
                          "WHERE p.combo_id IN (SELECT combo_id FROM budgets WHERE account_id = ? AND year = ?";
        const int year = requireFiscal().currentYear;
        const auto rows = currencyId == kAllCurrencies
                              ? db().query(sql + ")", {accountId, year})
                              : db().query(sql + " AND currency_id = ?)", {accountId, year, currencyId});
        std::map<int, Combination> combos;
        for (const Row& r : rows)
            combos[intOf(r[0])].push_back({intOf(r[1]), intOf(r[2]), textOf(r[3]), textOf(r[4]), textOf(r[5])});

        // Entries follow the account's class order; combinations sort by the
        // item numbers read in that order.
        const auto rank = [&](int classId) {
            const auto it = std::find(a->itemClassIds.begin(), a->itemClassIds.end(), classId);
            return std::pair(it - a->itemClassIds.begin(), classId);
        };
        std::vector<Combination> out;
        for (auto& [id, combo] : combos) {
            std::sort(combo.begin(), combo.end(),
                      [&](const ComboItem& x, const ComboItem& y) { return rank(x.classId) < rank(y.classId); });
            out.push_back(std::move(combo));
        }
        std::sort(out.begin(), out.end(), [](const Combination& x, const Combination& y) {
            return std::lexicographical_compare(
                x.begin(), x.end(), y.begin(), y.end(),
                [](const ComboItem& p, const ComboItem& q) { return p.number < q.number; });
        });
        return out;
    });
}

std::optional<int> SqlLedger::findCombo(const std::vector<ItemPair>& items)
{
    const auto rows = db().query("SELECT id FROM item_combos WHERE combo_key = ?", {comboKey(canonical(items))});
    if (rows.empty())
        return std::nullopt;
    return intOf(rows[0][0]);
}

int SqlLedger::comboFor(const std::vector<ItemPair>& items)
{
    if (const auto id = findCombo(items))
        return *id;
    const auto sorted = canonical(items);
    // Another client may create the same combination at this moment; its row
    // then wins and is read back once its transaction has ended.
    const auto created = db().query(
        "INSERT INTO item_combos (combo_key) VALUES (?) ON CONFLICT (combo_key) DO NOTHING RETURNING id",
        {comboKey(sorted)});
    if (created.empty()) {
        if (const auto id = findCombo(items))
            return *id;
        throw StoreError(ErrorKind::Database, "the item combination " + comboKey(sorted) + " could not be stored");
    }
    const int id = intOf(created[0][0]);
    for (const ItemPair& p : sorted)
        db().query("INSERT INTO item_combo_pairs (combo_id, class_id, item_id) VALUES (?, ?, ?)",
                   {id, p.classId, p.itemId});
    return id;
}

void SqlLedger::storeBudget(int year, int period, int accountId, int currencyId, int comboId, const Limits& original,
                            const Limits& local)
{
    const bool empty = std::all_of(original.begin(), original.end(), [](Cents v) { return v == 0; }) &&
                       std::all_of(local.begin(), local.end(), [](Cents v) { return v == 0; });
    if (empty) {
        // A period without any limit holds no budget, so that a combination
        // whose budget was set to zero drops out of the stored combinations.
        db().query("DELETE FROM budgets WHERE account_id = ? AND currency_id = ? AND combo_id = ? "
                   "AND year = ? AND period = ?",
                   {accountId, currencyId, comboId, year, period});
        return;
    }
    std::string placeholders;
    std::string updates;
    for (const auto name : kLimitColumns) {
        placeholders += ", ?, ?";
        updates += std::string(updates.empty() ? "" : ", ") + std::string(name) + "_for = excluded." +
                   std::string(name) + "_for, " + std::string(name) + " = excluded." + std::string(name);
    }
    const std::string sql = "INSERT INTO budgets (account_id, currency_id, combo_id, year, period, " +
                            budgetColumns() + ") VALUES (?, ?, ?, ?, ?" + placeholders +
                            ") ON CONFLICT (account_id, currency_id, combo_id, year, period) DO UPDATE SET " + updates;
    std::vector<Param> params{accountId, currencyId, comboId, year, period};
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        params.push_back(Param::money(original[k]));
        params.push_back(Param::money(local[k]));
    }
    db().query(sql, params);
}

// ---- figures ---------------------------------------------------------------

namespace {

// A sum of figures past what 64 bits of cents hold.
struct SumOverflow {};

Cents checkedAdd(Cents a, Cents b)
{
    Cents out = 0;
    if (__builtin_add_overflow(a, b, &out))
        throw SumOverflow{};
    return out;
}

Cents checkedSub(Cents a, Cents b)
{
    Cents out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        throw SumOverflow{};
    return out;
}

struct Movement {
    Cents debit = 0;
    Cents credit = 0;
    Cents localDebit = 0;
    Cents localCredit = 0;
    Cents net() const { return checkedSub(debit, credit); }
    Cents localNet() const { return checkedSub(localDebit, localCredit); }
};

// " AND b.currency_id = ?" and the item filter, with their parameters: the
// rows of every combination that holds all the class -> item pairs given.
std::string filters(int currencyId, const std::vector<ItemPair>& items, std::vector<Param>& params)
{
    std::string sql;
    if (currencyId != kAllCurrencies) {
        sql += " AND b.currency_id = ?";
        params.emplace_back(currencyId);
    }
    if (!items.empty()) {
        sql += " AND b.combo_id IN (SELECT combo_id FROM item_combo_pairs WHERE ";
        for (std::size_t i = 0; i < items.size(); ++i) {
            sql += i ? " OR (class_id = ? AND item_id = ?)" : "(class_id = ? AND item_id = ?)";
            params.emplace_back(items[i].classId);
            params.emplace_back(items[i].itemId);
        }
        sql += " GROUP BY combo_id HAVING COUNT(*) = ?)";
        params.emplace_back(static_cast<int>(items.size()));
    }
    return sql;
}

}  // namespace

Figures SqlLedger::figures(const KeyRecord& key)
{
    const auto items = itemsOrThrow(key);
    const int accountId = key.FAccountID;
    const int currencyId = key.FCurrencyID;
    std::string accountText = "account " + std::to_string(accountId);
    try {
        return inRead([&] {
            const Fiscal f = requireFiscal();
            const auto a = account(accountId);
            if (!a)
                throw StoreError(ErrorKind::NotFound, "account " + std::to_string(accountId) + " does not exist");
            accountText = describe(*a);
            if (currencyId != kAllCurrencies && !currency(currencyId))
                throw StoreError(ErrorKind::NotFound, "currency " + std::to_string(currencyId) + " does not exist");

            const int year = f.currentYear;
            const int n = f.periodCount;
            Figures out;
            out.year = year;
            out.periodCount = n;
            for (auto& measure : out.measures)
                measure.assign(static_cast<std::size_t>(n), Figure{});
            const bool allCurrencies = currencyId == kAllCurrencies;
            // Currency 0 shows local amounts in both columns.
            const auto figure = [&](Cents original, Cents local) {
                return Figure{allCurrencies ? local : original, local};
            };

            // Actual figures from the period balances: everything before last
            // year adds up to one opening, the two years period by period.
            std::vector<Param> params{accountId, year};
            const std::string actualSql =
                "SELECT b.year, b.period, SUM(b.debit), SUM(b.credit), SUM(b.local_debit), SUM(b.local_credit) "
                "FROM balances b JOIN account_tree t ON t.descendant_id = b.account_id "
                "WHERE t.ancestor_id = ? AND b.year <= ?" +
                filters(currencyId, items, params) + " GROUP BY b.year, b.period";
            Movement opening;
            std::map<int, Movement> lastYear;
            std::map<int, Movement> thisYear;
            for (const Row& r : db().query(actualSql, params)) {
                const Movement m{db().money(textOf(r[2])), db().money(textOf(r[3])), db().money(textOf(r[4])),
                                 db().money(textOf(r[5]))};
                const int y = intOf(r[0]);
                Movement& into = y < year - 1 ? opening : (y == year - 1 ? lastYear[intOf(r[1])] : thisYear[intOf(r[1])]);
                into.debit = checkedAdd(into.debit, m.debit);
                into.credit = checkedAdd(into.credit, m.credit);
                into.localDebit = checkedAdd(into.localDebit, m.localDebit);
                into.localCredit = checkedAdd(into.localCredit, m.localCredit);
            }
            const auto balanceAt = [](Cents start, Cents localStart, const std::map<int, Movement>& periods, int upTo) {
                for (const auto& [period, m] : periods) {
                    if (period > upTo)
                        break;
                    start = checkedAdd(start, m.net());
                    localStart = checkedAdd(localStart, m.localNet());
                }
                return std::pair(start, localStart);
            };
            const auto [lastYearEnd, lastYearEndLocal] =
                balanceAt(opening.net(), opening.localNet(), lastYear, std::numeric_limits<int>::max());
            for (int j = 1; j <= n; ++j) {
                const auto [b1, b1Local] = balanceAt(opening.net(), opening.localNet(), lastYear, j);
                const auto [b4, b4Local] = balanceAt(lastYearEnd, lastYearEndLocal, thisYear, j);
                out.at(1, j) = figure(b1, b1Local);
                out.at(4, j) = figure(b4, b4Local);
                const Movement last = lastYear.count(j) ? lastYear[j] : Movement{};
                const Movement now = thisYear.count(j) ? thisYear[j] : Movement{};
                out.at(5, j) = figure(last.debit, last.localDebit);
                out.at(6, j) = figure(last.credit, last.localCredit);
                out.at(9, j) = figure(now.debit, now.localDebit);
                out.at(10, j) = figure(now.credit, now.localCredit);
            }

            // Stored budgets of both years.
            std::vector<Param> budgetParams{accountId, year - 1, year};
            const std::string budgetSql = "SELECT b.year, b.period, " + budgetSums() +
                                          " FROM budgets b JOIN account_tree t ON t.descendant_id = b.account_id "
                                          "WHERE t.ancestor_id = ? AND b.year IN (?, ?)" +
                                          filters(currencyId, items, budgetParams) + " GROUP BY b.year, b.period";
            // Measures of last year's limits, in the order of Limit.
            constexpr std::array<int, kLimitCount> lastYearMeasure = {2, 3, 7, 8, 11, 12, 13, 14};
            for (const Row& r : db().query(budgetSql, budgetParams)) {
                const int y = intOf(r[0]);
                const int j = intOf(r[1]);
                if (j < 1 || j > n)
                    continue;
                for (std::size_t k = 0; k < kLimitCount; ++k) {
                    const int measure = y == year ? 15 + static_cast<int>(k) : lastYearMeasure[k];
                    out.at(measure, j) = figure(db().money(textOf(r[2 + 2 * k])), db().money(textOf(r[3 + 2 * k])));
                }
            }
            return out;
        });
    } catch (const SumOverflow&) {
        throw StoreError(ErrorKind::Invalid, "the figures of " + accountText +
                                                 " add up past the largest amount the ledger can show (" +
                                                 formatCents(kMaxSum) + ")");
    }
}

// ---- saving ----------------------------------------------------------------

void SqlLedger::saveBudget(std::string_view userName, const KeyRecord& record)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::saveBudget called inside a transaction of the same ledger");
    inWrite([&] {
        if (!userExists(userName))
            throw StoreError(ErrorKind::AccessDenied, "user " + quoted(userName) + " is not a user of this ledger");
        if (!hasRight(userName, kRightMaintainBudgets))
            throw StoreError(ErrorKind::AccessDenied, "user " + quoted(userName) +
                                                          " may not maintain account budgets (right " +
                                                          std::to_string(kRightMaintainBudgets) + ")");
        const Fiscal f = requireFiscal();

        std::vector<std::string> problems;
        const auto items = itemsOf(record, problems);
        Lookups look(*this);
        const auto target = look.checkTarget(record.FAccountID, record.FCurrencyID, items, "budgets");
        problems.insert(problems.end(), target.begin(), target.end());

        struct Period {
            int period;
            Limits original;
            Limits local;
        };
        std::vector<Period> periods;
        std::set<int> seen;
        for (const PeriodRecord& p : record.FBudgetFor) {
            if (p.FPeriod < 1 || p.FPeriod > f.periodCount) {
                problems.push_back("period " + std::to_string(p.FPeriod) + " lies outside the periods 1 to " +
                                   std::to_string(f.periodCount) + " of the year");
                continue;
            }
            if (!seen.insert(p.FPeriod).second) {
                problems.push_back("period " + std::to_string(p.FPeriod) + " is given twice");
                continue;
            }
            Period parsed{p.FPeriod, {}, {}};
            for (std::size_t i = 0; i < kPeriodFields.size(); ++i) {
                const auto value = figureOf(kPeriodFields[i].name, p.*kPeriodFields[i].member, p.FPeriod, problems);
                (i % 2 == 0 ? parsed.original : parsed.local)[i / 2] = value.value_or(0);
            }
            const auto pairs = limitProblems(parsed.original, parsed.local, p.FPeriod);
            problems.insert(problems.end(), pairs.begin(), pairs.end());
            periods.push_back(parsed);
        }
        if (!problems.empty())
            throw StoreError(ErrorKind::Invalid, "the budget was not saved: " + joined(problems));

        // Saves of one account queue behind each other, so that of two clients
        // saving at once each period ends with one client's complete record.
        if (dialect() == Dialect::Postgres)
            db().query("SELECT id FROM accounts WHERE id = ? FOR NO KEY UPDATE", {record.FAccountID});
        const int combo = comboFor(items);
        std::sort(periods.begin(), periods.end(), [](const Period& x, const Period& y) { return x.period < y.period; });
        for (const Period& p : periods)
            storeBudget(f.currentYear, p.period, record.FAccountID, record.FCurrencyID, combo, p.original, p.local);
    });
}

}  // namespace store::detail

namespace store {

Figures Ledger::figures(int accountId, int currencyId, const std::vector<ItemPair>& items)
{
    KeyRecord key;
    key.FAccountID = accountId;
    key.FCurrencyID = currencyId;
    for (const ItemPair& p : items)
        key.Items.emplace_back(std::to_string(p.classId), p.itemId);
    return figures(key);
}

}  // namespace store
