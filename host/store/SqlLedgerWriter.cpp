// Writing the ledger: the writer that fills a new ledger or adds to one,
// its master data, users and profiles. Everything is checked before a row is
// written.

#include "store/SqlLedgerWriterDetail.h"

#include "store/Profiles.h"
#include "store/Schema.h"
#include "store/Text.h"
#include "store/Users.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace store::detail {

// ---- checks of budget figures ---------------------------------------------

std::string outsideFigureRange()
{
    // Gives the message tail for a figure outside the range, which runs symmetrically from
    // -kMaxFigure to kMaxFigure.
    return " lies outside " + formatCents(-kMaxFigure) + " to " + formatCents(kMaxFigure);
}

// Reads one budget figure. Text that is empty or only spaces and tabs gives 0, which means no
// limit. Text that parseAmount reads within the range is the value. Otherwise a problem is added
// and nullopt is answered, and the caller then stores 0.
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
    // strtod only chooses the wording of the problem. Text that parseAmount read, or that strtod
    // reads to its end as a finite number, is called out of range. Anything else, such as "12abc",
    // where end stops at 'a', is called not a number.
    char* end = nullptr;
    const double approx = std::strtod(text.c_str(), &end);
    const bool numeric = end && *end == '\0' && std::isfinite(approx);
    if (value || numeric)
        problems.push_back(where + text + outsideFigureRange());
    else
        problems.push_back(where + quoted(text) + " is not a number");
    return std::nullopt;
}

// The first limit that is an amount rather than a balance: the period's
// highest debit.
constexpr std::size_t kFirstAmountLimit = 2;

// Checks the limits of one period in both currencies and answers every problem found. The else-if
// means a value outside the range is reported once, not also as negative.
std::vector<std::string> limitProblems(const Limits& original, const Limits& local, int period)
{
    std::vector<std::string> problems;
    for (std::size_t k = 0; k < kLimitCount; ++k) {
        for (const bool isLocal : {false, true}) {
            const Cents v = isLocal ? local[k] : original[k];
            if (!withinFigureRange(v))
                problems.push_back("period " + std::to_string(period) + ", " + std::string(kLimitFieldNames[k]) +
                                   (isLocal ? "" : "For") + ": " + formatCents(v) + outsideFigureRange());
            // Debit, credit and single-entry limits are amounts postings
            // reach, never below zero; balance limits may be.
            else if (k >= kFirstAmountLimit && v < 0)
                problems.push_back("period " + std::to_string(period) + ", " + std::string(kLimitFieldNames[k]) +
                                   (isLocal ? "" : "For") + ": " + formatCents(v) +
                                   " is below zero (a debit, credit or single-entry limit cannot be negative)");
        }
    }
    // A lowest limit above its highest could never be kept by any posting.
    struct Pair {
        // These hold indexes into Limits.
        std::size_t highest, lowest;
        const char* measure;
    };
    // The index pairs are 0/1 for the balance, 4/5 for the single-entry debit and 6/7 for the
    // single-entry credit. The period's debit and credit totals (2 and 3) have no lowest limit to
    // pair with.
    constexpr Pair kPairs[] = {{0, 1, "balance"}, {4, 5, "single-entry debit"}, {6, 7, "single-entry credit"}};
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

// ---- lookups ---------------------------------------------------------------

std::vector<std::string> Lookups::checkTarget(int accountId, int currencyId, const std::vector<ItemPair>& items,
                                              std::string_view what)
{
    // Gathers every problem rather than stopping at the first, except for an unknown account. That
    // ends the check, since every later check reads the account.
    std::vector<std::string> problems;
    const Account* a = account(accountId);
    if (!a) {
        problems.push_back("account " + std::to_string(accountId) + " does not exist");
        return problems;
    }
    if (!a->detail)
        problems.push_back(describe(*a) + " is a summary account; only detail accounts hold " + std::string(what));

    // kAllCurrencies is refused as a currency of its own here. An account kept in kAllCurrencies
    // accepts any currency that exists.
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

    // The items must match the account's classes one for one. Each class may be given once, must
    // be carried by the account, and must name an existing detail item of that class. A repeated
    // or foreign class skips the item checks for that pair.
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
    // Every class the account carries must have been given an item.
    for (const int classId : a->itemClassIds) {
        if (!given.count(classId))
            problems.push_back(describe(*a) + " needs an item of " + classText(classId));
    }
    return problems;
}

// Adds the year and the period to the target's checks. Period 0 is allowed here, as the opening
// entry.
std::vector<std::string> Lookups::checkPostingPlace(const Posting& p)
{
    auto problems = checkTarget(p.accountId, p.currencyId, p.items, "postings");
    const Fiscal& f = fiscal();
    if (p.year < 1 || p.year > 9999)
        problems.push_back("the year " + std::to_string(p.year) + " lies outside 1 to 9999");
    if (p.period < 0 || p.period > f.periodCount)
        problems.push_back("period " + std::to_string(p.period) + " lies outside 0 to " +
                           std::to_string(f.periodCount));
    return problems;
}

// The fiscal settings are a single row with id 1, inserted or overwritten. forgetFiscal makes the
// lookups read the new year and period count afresh.
void SqlLedger::TxWriter::setFiscal(const Fiscal& f)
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

// !(rate > 0) also refuses NaN, and isfinite refuses infinity. The first currency written must
// carry the id kLocalCurrency. The rate is stored as text through rateText.
void SqlLedger::TxWriter::addCurrency(const Currency& c)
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

// Refuses an id below 1, an empty number or name, and an id or number already used.
void SqlLedger::TxWriter::addItemClass(const ItemClass& c)
{
    if (c.id < 1 || c.number.empty() || c.name.empty())
        invalid("an item class needs an id of 1 or more, a number and a name");
    if (m_ledger.itemClass(c.id))
        invalid("item class id " + std::to_string(c.id) + " already exists");
    if (!db().query("SELECT id FROM item_classes WHERE number = ?", {c.number}).empty())
        invalid("item class number " + c.number + " already exists");
    db().query("INSERT INTO item_classes (id, number, name) VALUES (?, ?, ?)", {c.id, c.number, c.name});
}

// A parent, when given, must be a summary item of the same class. A parentId of 0 stores a null
// parent. Answers the id the database assigned.
int SqlLedger::TxWriter::addItem(const NewItem& i)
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
    const auto rows =
        db().query("INSERT INTO items (class_id, number, name, detail, parent_id) VALUES (?, ?, ?, ?, ?) RETURNING id",
                   {i.classId, i.number, i.name, i.detail ? 1 : 0, i.parentId ? Param(i.parentId) : Param()});
    return intOf(rows.at(0).at(0));
}

// The full name chains the parent's full name with "_". Example: a parent named "Assets" and a
// child named "Cash" give "Assets_Cash". The item classes must exist and be named once each.
int SqlLedger::TxWriter::addAccount(const NewAccount& a)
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
    // account_tree holds one row for every ancestor of an account, the account itself included.
    // The first row is the self row.
    db().query("INSERT INTO account_tree (ancestor_id, descendant_id) VALUES (?, ?)", {id, id});
    // Copies each ancestor row of the parent to the new id. Example: a parent 5 with ancestors 1
    // and 5 gives (1,new) and (5,new). The CAST makes the server take the selected parameter as an
    // integer.
    if (a.parentId != 0)
        db().query("INSERT INTO account_tree (ancestor_id, descendant_id) "
                   "SELECT ancestor_id, CAST(? AS INTEGER) FROM account_tree WHERE descendant_id = ?",
                   {id, a.parentId});
    // The ordinals count from 1 and keep the classes in the order given.
    int ordinal = 0;
    for (const int classId : a.itemClassIds)
        db().query("INSERT INTO account_item_classes (account_id, ordinal, class_id) VALUES (?, ?, ?)",
                   {id, ++ordinal, classId});
    return id;
}

// Stores one period of a budget after every check has passed, with all problems reported at once.
// m_revised raises each budget's revision only once per transaction; later periods of the same
// budget reuse that stamp. The stored limits are read first so the change is written as a pair of
// old and new limits.
void SqlLedger::TxWriter::putBudget(const StoredBudget& b)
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
    const int combo = comboFor(b.items);
    // All periods this transaction puts into one budget make one revision.
    const auto key = std::tuple(b.accountId, b.currencyId, combo, b.year);
    auto revised = m_revised.find(key);
    if (revised == m_revised.end())
        revised = m_revised.emplace(key, m_ledger.reviseBudget(b.accountId, b.currencyId, combo, b.year, m_user)).first;
    const auto old = m_ledger.storedLimits(b.accountId, b.currencyId, combo, b.year, b.period);
    m_ledger.storeBudget(b.year, b.accountId, b.currencyId, combo,
                         {{b.period, old.count(b.period) ? old.at(b.period) : SqlLedger::StoredLimits{},
                           SqlLedger::StoredLimits{b.original, b.local}}},
                         revised->second);
}

// Refuses names that break a sign-on: empty, holding ";" or "=", holding control characters, not
// UTF-8, or with a blank at either end. The name must also not exist yet. On a server the row is
// then passed to ledger_admit in the same transaction.
int SqlLedger::TxWriter::addUser(std::string_view name)
{
    if (name.empty())
        invalid("a user needs a name");
    if (name.find_first_of(";=") != std::string_view::npos)
        invalid("the user name " + quoted(name) + " holds \";\" or \"=\", which separate the parts of a sign-on");
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        invalid("the user name " + quoted(name) + " holds a control character");
    if (!validUtf8(name))
        invalid("the user name " + quoted(name) + " is not valid UTF-8 text");
    if (blankAtAnEnd(name))
        invalid("the user name " + quoted(name) + " starts or ends with a blank, which a sign-on would not match");
    const bool server = m_ledger.dialect() == Dialect::Postgres;
    if (server) {
        // A user is a server role of the same name.
        constexpr std::size_t kLongestRole = 63;  // bytes, as the server keeps names
        if (name.size() > kLongestRole)
            invalid("the user name " + quoted(name) + " is longer than the " + std::to_string(kLongestRole) +
                    " bytes a server role's name holds");
        // The reserved names are compared in ASCII lower case, so "PUBLIC" and "Pg_x" are refused
        // as well.
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.rfind("pg_", 0) == 0 || lower == "public" || lower == "none" || lower == "current_user" ||
            lower == "session_user" || lower == "current_role")
            invalid("the user name " + quoted(name) + " is one the server keeps for itself");
    }
    if (m_ledger.userExists(name))
        invalid("user " + quoted(name) + " already exists");
    const auto rows = db().query("INSERT INTO users (name) VALUES (?) RETURNING id", {name});
    if (server)
        db().query("SELECT ledger_admit(?, true)", {name});
    return intOf(rows.at(0).at(0));
}

// Refuses an unknown user as invalid. ON CONFLICT DO NOTHING makes granting a right already held a
// no-op.
void SqlLedger::TxWriter::grantRight(int userId, std::int32_t right)
{
    if (db().query("SELECT id FROM users WHERE id = ?", {userId}).empty())
        invalid("user " + std::to_string(userId) + " does not exist");
    db().query("INSERT INTO user_rights (user_id, right_code) VALUES (?, ?) ON CONFLICT DO NOTHING", {userId, right});
}

// Only revoking the right to manage users is guarded against leaving no holder of it.
void SqlLedger::TxWriter::revokeRight(int userId, std::int32_t right)
{
    requireUser(userId);
    if (right == kRightManageUsers)
        keepAHolderOfUsers(userId);
    db().query("DELETE FROM user_rights WHERE user_id = ? AND right_code = ?", {userId, right});
}

// The last holder of the right to manage users cannot be removed. The name is read before the rows
// are deleted, because the server role is dismissed by name afterwards.
void SqlLedger::TxWriter::removeUser(int userId)
{
    requireUser(userId);
    keepAHolderOfUsers(userId);
    const auto name = db().query("SELECT name FROM users WHERE id = ?", {userId});
    db().query("DELETE FROM user_rights WHERE user_id = ?", {userId});
    db().query("DELETE FROM users WHERE id = ?", {userId});
    // On a server the role stays (it may own things elsewhere) but loses
    // the ledger and its login.
    if (m_ledger.dialect() == Dialect::Postgres && !name.empty())
        db().query("SELECT ledger_dismiss(?)", {textOf(name[0].at(0))});
}

// A profile gives one share per period of the year, each from 0 to kWholeShare. Their sum must lie
// within kShareTolerance of kWholeShare. It is written as one row per period, numbered from 1.
void SqlLedger::TxWriter::addProfile(const SpreadProfile& profile)
{
    const std::string& name = profile.name;
    if (name.empty())
        invalid("a profile needs a name");
    if (!validUtf8(name))
        invalid("the profile name " + quoted(name) + " is not valid UTF-8 text");
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        invalid("the profile name " + quoted(name) + " holds a control character");
    if (blankAtAnEnd(name))
        invalid("the profile name " + quoted(name) + " starts or ends with a blank");
    const int periods = m_ledger.fiscal().periodCount;
    if (static_cast<int>(profile.shares.size()) != periods)
        invalid("the profile " + quoted(name) + " gives " + std::to_string(profile.shares.size()) +
                " percentages; the year has " + std::to_string(periods) + " periods, one for each");
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < profile.shares.size(); ++i) {
        if (profile.shares[i] < 0 || profile.shares[i] > kWholeShare)
            invalid("the percentage of period " + std::to_string(i + 1) + " of the profile " + quoted(name) +
                    " lies outside 0 to 100");
        sum += profile.shares[i];
    }
    if (sum < kWholeShare - kShareTolerance || sum > kWholeShare + kShareTolerance)
        invalid("the percentages of the profile " + quoted(name) + " add up to " + shareText(sum) +
                ", not to 100 (within 0.01)");
    if (!db().query("SELECT 1 FROM spread_profiles WHERE name = ?", {name}).empty())
        invalid("a profile named " + quoted(name) + " exists already");
    for (std::size_t i = 0; i < profile.shares.size(); ++i)
        db().query("INSERT INTO spread_profiles (name, period, share) VALUES (?, ?, ?)",
                   {name, static_cast<int>(i + 1), profile.shares[i]});
}

// Removing a profile that does not exist is refused as NotFound rather than ignored.
void SqlLedger::TxWriter::removeProfile(std::string_view name)
{
    if (db().query("SELECT 1 FROM spread_profiles WHERE name = ?", {name}).empty())
        throw StoreError(ErrorKind::NotFound, "there is no profile named " + quoted(name));
    db().query("DELETE FROM spread_profiles WHERE name = ?", {name});
}

// Refuses only when userId is the sole holder of the right to manage users; a user who does not
// hold it passes. On a server FOR UPDATE locks the holder rows, so two transactions removing
// different holders at once cannot each count the other as the one who remains.
void SqlLedger::TxWriter::keepAHolderOfUsers(int userId)
{
    const auto holders = db().query(std::string("SELECT user_id FROM user_rights WHERE right_code = ?") +
                                        (m_ledger.dialect() == Dialect::Postgres ? " FOR UPDATE" : ""),
                                    {kRightManageUsers});
    if (holders.size() == 1 && intOf(holders[0].at(0)) == userId) {
        const auto name = db().query("SELECT name FROM users WHERE id = ?", {userId});
        invalid("user " + quoted(textOf(name.at(0).at(0))) +
                " is the last who may manage users (the right users); grant it to another user first");
    }
}

void SqlLedger::TxWriter::requireUser(int userId)
{
    if (db().query("SELECT id FROM users WHERE id = ?", {userId}).empty())
        throw StoreError(ErrorKind::NotFound, "user " + std::to_string(userId) + " does not exist");
}

// to_chars writes the shortest text that reads back as the same double. to_string, with its six
// decimals, is used only if that fails.
std::string SqlLedger::TxWriter::rateText(double rate)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rate);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(rate);
}

// Caches combination ids per writer by their canonical key, so pairs given in another order reuse
// the id found first.
int SqlLedger::TxWriter::comboFor(const std::vector<ItemPair>& items)
{
    auto key = canonical(items);
    if (const auto it = m_combos.find(key); it != m_combos.end())
        return it->second;
    const int id = m_ledger.comboFor(items);
    m_combos.emplace(std::move(key), id);
    return id;
}

void SqlLedger::write(const std::function<void(Writer&)>& work)
{
    writeWith(work, false);
}

void SqlLedger::writeMany(const std::function<void(Writer&)>& work)
{
    writeWith(work, true);
}

// Refuses nesting inside this ledger's own transaction. A new TxWriter is made inside each run of
// inWrite, so a repeated run starts afresh. finish follows the work, and a run with many also
// calls checkNamedRows and passes many on to inWrite.
void SqlLedger::writeWith(const std::function<void(Writer&)>& work, bool many)
{
    if (m_inTransaction)
        throw std::logic_error("Ledger::write called inside a transaction of the same ledger");
    inWrite(
        [&] {
            TxWriter writer(*this);
            work(writer);
            writer.finish();
            if (many)
                writer.checkNamedRows();
        },
        many);
}

// Opens no transaction of its own. fill gets both the ledger and the writer, and finish runs once
// fill returns.
void SqlLedger::fillWith(const LedgerFill& fill)
{
    TxWriter writer(*this);
    fill(*this, writer);
    writer.finish();
}

// Does nothing when no writer is open.
void SqlLedger::writeHeldByWriter()
{
    if (m_openWriter)
        m_openWriter->writeHeld();
}

}  // namespace store::detail
