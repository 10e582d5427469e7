/*
 * Works out the budget report from the ledger. buildReport puts the accounts in tree order with
 * treeOrder and fills each row from the store's range totals for the chosen measure. It adds
 * item-combination rows under their account, then rolls the limit comparison up into summary
 * accounts and attaches each account's budget state and warning. keptRows and filtered narrow a
 * finished report while keeping every ancestor of a kept row. postingsBehind asks the ledger again
 * for one row's postings over the report's range and currency, and Percentage does share
 * arithmetic in 128-bit hundredths so that the rounding is exact.
 */
#include "report/ReportFigures.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <set>

#include "store/Ledger.h"

namespace report {

std::optional<Measure> measureNamed(std::string_view name)
{
    // The name is case-folded and compared with each measureKey, so "Debit" gives Debit and an
    // unknown name gives nullopt.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Measure m : {Measure::Balance, Measure::Debit, Measure::Credit})
        if (lower == measureKey(m))
            return m;
    return std::nullopt;
}

std::string_view measureKey(Measure measure)
{
    switch (measure) {
    case Measure::Debit:
        return "debit";
    case Measure::Credit:
        return "credit";
    case Measure::Balance:
        break;
    }
    return "balance";
}

std::optional<store::Cents> Row::remains() const
{
    if (highest == 0)
        return std::nullopt;
    // Negative once the limit is broken: a highest of 10000 with 12000 under it leaves -2000.
    return highest - actualUnderHighest;
}

Percentage Percentage::of(store::Cents part, store::Cents whole)
{
    // part × 10000 / whole: the product of 64-bit cents and 10000 fits in
    // 128 bits, and so does twice a remainder.
    const Hundredths n = static_cast<Hundredths>(part) * 10000;
    const Hundredths d = whole;
    // whole must not be 0; both callers check highest first. The division truncates toward zero,
    // and the next lines round the half away from zero.
    Hundredths q = n / d;
    const Hundredths r = n % d;
    // Example: part 12975 over whole 100000 gives n=129750000, q=1297 and r=50000; 2r equals d, so
    // q becomes 1298 (12.98). With part -7055, q=-705 and r=-50000, and the signs differ, so q
    // becomes -706.
    if (2 * (r < 0 ? -r : r) >= (d < 0 ? -d : d))
        q += (n < 0) == (d < 0) ? 1 : -1;
    return {q};
}

std::string Percentage::text() const
{
    const bool negative = hundredths < 0;
    // Example: -706 gives cents 6 and rest 7, so the text is "-7.06"; the do-while still writes a
    // "0" for 0, which gives "0.00".
    Hundredths rest = negative ? -hundredths : hundredths;
    const auto cents = static_cast<int>(rest % 100);
    rest /= 100;
    std::string whole;
    do {
        whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
        rest /= 10;
    } while (rest != 0);
    return (negative ? "-" : "") + whole + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

double Percentage::fraction() const
{
    // 1298 hundredths of a per cent is 1298 / 10000 = 0.1298.
    return static_cast<double>(hundredths) / 10000.0;
}

std::optional<Percentage> Row::share() const
{
    if (highest == 0)
        return std::nullopt;
    return Percentage::of(actualUnderHighest, highest);
}

std::string Row::itemsText() const
{
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : "; ") + item.number + " " + item.name;
    return text;
}

namespace {

// Whether the row's actual under its limits breaks them (a limit of 0 is no
// limit).
void judgeLimits(Row& row)
{
    // A limit of 0 never breaks, whatever the actual.
    row.aboveHighest = row.highest != 0 && row.actualUnderHighest > row.highest;
    row.belowLowest = row.lowest != 0 && row.actualUnderLowest < row.lowest;
}

// A summary account's limits are those of the accounts under it added up;
// they are compared with the actual of the accounts that hold such a limit
// (an account, or a summary that holds one below it).
void compareSummariesWithTheirBudgetedAccounts(std::vector<Row>& rows)
{
    // Per row, the summed actual of the rows directly below it that hold each kind of limit.
    std::vector<store::Cents> underHighest(rows.size(), 0);
    std::vector<store::Cents> underLowest(rows.size(), 0);
    // Every row comes after the row above it: backwards, a summary's rows
    // below it are done before it.
    for (std::size_t i = rows.size(); i-- > 0;) {
        Row& row = rows[i];
        if (row.itemRow)
            continue;
        if (row.summary) {
            // A summary's own actual is replaced by the sum from below; a summary whose accounts
            // hold no limit is compared with 0.
            row.actualUnderHighest = underHighest[i];
            row.actualUnderLowest = underLowest[i];
            judgeLimits(row);
        }
        // A row's value, already summed if it is a summary, goes on to its parent, so the sums
        // climb several levels. Item rows neither take nor pass sums.
        if (row.parent < 0)
            continue;
        const auto parent = static_cast<std::size_t>(row.parent);
        // Only rows with a limit count: a child with highest 500 and 300 under it, beside a child
        // with no limit and 900, give the parent 300.
        if (row.highest != 0)
            underHighest[parent] += row.actualUnderHighest;
        if (row.lowest != 0)
            underLowest[parent] += row.actualUnderLowest;
    }
}

// Fills a row's figures for the measure from the range's sums.
void takeFigures(Row& row, const store::RangeTotals& t, Measure measure)
{
    // Debit and Credit leave lowest as it was, so a fresh row keeps 0; that is why item rows reset
    // lowest before calling here.
    switch (measure) {
    case Measure::Balance:
        row.actual = t.balance;
        row.unbudgeted = t.unbudgetedBalance;
        row.lastYear = t.lastYearBalance;
        row.highest = t.highestBalance;
        row.lowest = t.lowestBalance;
        break;
    case Measure::Debit:
        row.actual = t.debit;
        row.unbudgeted = t.unbudgetedDebit;
        row.lastYear = t.lastYearDebit;
        row.highest = t.highestDebit;
        break;
    case Measure::Credit:
        row.actual = t.credit;
        row.unbudgeted = t.unbudgetedCredit;
        row.lastYear = t.lastYearCredit;
        row.highest = t.highestCredit;
        break;
    }
    row.hasBudget = t.hasBudget;
    // The limits count the currencies and combinations whose budgets made
    // them (the store sees to it that the difference is a sum it holds).
    row.actualUnderHighest = row.actualUnderLowest = row.actual - row.unbudgeted;
    judgeLimits(row);
}

bool numbersBefore(const store::Combination& x, const store::Combination& y)
{
    // Combinations are compared item by item by number; a shorter one that is a prefix of the
    // other comes first.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](const store::ComboItem& p, const store::ComboItem& q) {
                                            return p.number < q.number;
                                        });
}

}  // namespace

std::vector<TreePlace> treeOrder(const std::vector<store::Account>& accounts)
{
    std::set<int> ids;
    for (const auto& a : accounts)
        ids.insert(a.id);
    std::map<int, std::vector<const store::Account*>> children;  // by parent; 0: the top
    for (const auto& a : accounts)
        children[ids.count(a.parentId) ? a.parentId : 0].push_back(&a);
    std::vector<TreePlace> out;
    out.reserve(accounts.size());
    std::vector<TreePlace> pending;
    const auto push = [&](int parentId, int level, int parentPlace) {
        const auto& list = children[parentId];
        // Pushed in reverse onto a stack, so the first sibling pops first: siblings keep the
        // ledger's order, and each account is followed directly by all the accounts below it.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            pending.push_back({*it, level, parentPlace});
    };
    push(0, 0, -1);
    std::set<int> placed;
    while (!pending.empty()) {
        const TreePlace p = pending.back();
        pending.pop_back();
        // An id already placed is skipped, so a duplicated account id gets one place.
        if (!placed.insert(p.account->id).second)
            continue;
        out.push_back(p);
        // The parent's place is the index just pushed into out.
        push(p.account->id, p.level + 1, static_cast<int>(out.size()) - 1);
    }
    return out;
}

Report buildReport(store::Ledger& ledger, const Options& options)
{
    const store::Fiscal fiscal = ledger.fiscal();
    Report report;
    report.ledger = ledger.displayUrl();
    report.year = options.year == 0 ? fiscal.currentYear : options.year;
    report.periodCount = fiscal.periodCount;
    report.firstPeriod = options.firstPeriod;
    report.lastPeriod = options.lastPeriod == 0 ? fiscal.periodCount : options.lastPeriod;
    report.measure = options.measure;
    report.currencyId = options.currencyId;

    store::RangeQuery query;
    query.year = report.year;
    query.firstPeriod = report.firstPeriod;
    query.lastPeriod = report.lastPeriod;
    query.currencyId = options.currencyId;
    query.byCombination = options.items;
    const std::vector<store::RangeTotals> totals = ledger.rangeTotals(query);

    // With all currencies, the local currency's number is shown, since the amounts are then in
    // local terms.
    const auto currency =
        ledger.currency(options.currencyId == store::kAllCurrencies ? store::kLocalCurrency : options.currencyId);
    if (currency) {
        report.currencyNumber = currency->number;
        report.currencyName = currency->name;
    }

    std::map<int, const store::RangeTotals*> ofAccount;
    std::map<int, std::vector<const store::RangeTotals*>> combosOf;
    for (const auto& t : totals) {
        // Totals with a combination become item rows; the rest are the account's own figures.
        if (t.combination)
            combosOf[t.accountId].push_back(&t);
        else
            ofAccount[t.accountId] = &t;
    }
    for (auto& [id, list] : combosOf)
        std::sort(list.begin(), list.end(),
                  [](const auto* x, const auto* y) { return numbersBefore(x->items, y->items); });

    const std::vector<store::Account> accounts = ledger.accounts();
    const std::vector<TreePlace> places = treeOrder(accounts);
    // Item rows shift the row indexes away from the place indexes. Example: with two combinations
    // under place 0, place 1 becomes row 3.
    std::vector<int> rowOfPlace(places.size(), -1);
    report.rows.reserve(accounts.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const TreePlace& p = places[i];
        const store::Account& a = *p.account;
        Row row;
        row.accountId = a.id;
        row.number = a.number;
        row.name = a.name;
        row.fullName = a.fullName;
        row.level = p.level;
        row.parent = p.parent >= 0 ? rowOfPlace[static_cast<std::size_t>(p.parent)] : -1;
        row.summary = !a.detail;
        // An account without totals keeps zero figures and hasBudget false.
        if (const auto it = ofAccount.find(a.id); it != ofAccount.end())
            takeFigures(row, *it->second, options.measure);
        const int at = static_cast<int>(report.rows.size());
        rowOfPlace[i] = at;
        report.rows.push_back(row);
        if (const auto it = combosOf.find(a.id); it != combosOf.end())
            for (const auto* t : it->second) {
                // The copy keeps the account's id, number and names, so controls and
                // postingsBehind find the account. Its figures are cleared, so the account's
                // lowest is not carried into a debit or credit measure.
                Row item = row;
                item.level = p.level + 1;
                item.parent = at;
                item.itemRow = true;
                item.summary = false;
                item.items = t->items;
                item.actual = item.unbudgeted = item.lastYear = item.highest = item.lowest = 0;
                takeFigures(item, *t, options.measure);
                report.rows.push_back(std::move(item));
            }
    }
    // Must run after every row is in and before the warning check, which reads the summed
    // actualUnderHighest and aboveHighest.
    compareSummariesWithTheirBudgetedAccounts(report.rows);
    std::map<int, store::BudgetControl> controls;
    for (const auto& c : ledger.budgetControls(report.year))
        controls[c.accountId] = c;
    for (Row& r : report.rows) {
        // Item rows share their account's id, so they take its state and warning share.
        const auto it = controls.find(r.accountId);
        if (it == controls.end())
            continue;
        r.state = it->second.state;
        r.warnAt = it->second.warnAt;
        // Only a row within its highest limit is marked past the warning; a broken row is marked
        // broken instead.
        r.pastWarning = r.warnAt > 0 && r.highest > 0 && !r.aboveHighest &&
                        store::pastShare(r.actualUnderHighest, r.highest, r.warnAt);
    }
    return report;
}

std::vector<store::Posting> postingsBehind(store::Ledger& ledger, const Report& report, const Row& row,
                                           std::size_t limit)
{
    store::PostingQuery q;
    q.accountId = row.accountId;
    q.year = report.year;
    q.firstPeriod = report.firstPeriod;
    q.lastPeriod = report.lastPeriod;
    q.currencyId = report.currencyId;
    // An item row narrows the postings to its own class and item pairs.
    if (row.itemRow) {
        std::vector<store::ItemPair> pairs;
        for (const auto& item : row.items)
            pairs.push_back({item.classId, item.itemId});
        q.combination = pairs;
    }
    // Balance reads both sides, so no side is set.
    if (report.measure != Measure::Balance)
        q.side = report.measure == Measure::Debit ? store::Side::Debit : store::Side::Credit;
    q.limit = limit;
    return ledger.postingsOf(q);
}

bool accountMatches(std::string_view find, std::string_view number, std::string_view name, std::string_view fullName)
{
    if (find.empty())
        return true;
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string f = lower(find);
    // The number must start with the text, while the names may hold it anywhere: "10" matches
    // number 1002 but not 2101.
    return lower(number).rfind(f, 0) == 0 || lower(name).find(f) != std::string::npos ||
           lower(fullName).find(f) != std::string::npos;
}

std::vector<bool> keptRows(const Report& report, const Filter& filter)
{
    const std::size_t n = report.rows.size();
    std::vector<bool> keep(n, false);
    // Rows come after the rows above them: walking back, a kept row marks its
    // parent before the parent is reached.
    for (std::size_t i = n; i-- > 0;) {
        const Row& r = report.rows[i];
        // An empty accountPrefix matches every number, since rfind("", 0) is 0.
        const bool match = (!filter.overOnly || r.broken()) && (!filter.withBudget || r.hasBudget) &&
                           r.number.rfind(filter.accountPrefix, 0) == 0 &&
                           accountMatches(filter.find, r.number, r.name, r.fullName);
        if (match)
            keep[i] = true;
        // keep[i] may already be set by a child seen earlier, even when the row itself does not
        // match.
        if (keep[i] && r.parent >= 0)
            keep[static_cast<std::size_t>(r.parent)] = true;
    }
    return keep;
}

Report filtered(const Report& report, const Filter& filter)
{
    const std::vector<bool> keep = keptRows(report, filter);
    Report out = report;
    out.rows.clear();
    std::vector<int> newIndex(report.rows.size(), -1);
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        if (!keep[i])
            continue;
        Row r = report.rows[i];
        // The parent has come and was kept, since a kept child keeps its parent, so its new index
        // is already set.
        r.parent = r.parent >= 0 ? newIndex[static_cast<std::size_t>(r.parent)] : -1;
        newIndex[i] = static_cast<int>(out.rows.size());
        out.rows.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> titleLines(const Report& report, const Translate& tr, std::string_view printedAt)
{
    std::string measure;
    switch (report.measure) {
    case Measure::Debit:
        measure = tr("借方发生额");
        break;
    case Measure::Credit:
        measure = tr("贷方发生额");
        break;
    case Measure::Balance:
        measure = tr("期末余额");
        break;
    }
    // Example: periods 3 to 3 give "3", and 1 to 6 give "1-6".
    const std::string range = report.firstPeriod == report.lastPeriod
                                  ? std::to_string(report.firstPeriod)
                                  : std::to_string(report.firstPeriod) + "-" + std::to_string(report.lastPeriod);
    const std::string currency = report.currencyId == store::kAllCurrencies
                                     ? tr("综合本位币") + " (" + report.currencyNumber + ")"
                                     : report.currencyNumber + " " + report.currencyName;
    return {tr("预算执行情况表"), tr("账套：") + report.ledger,
            tr("年度：") + std::to_string(report.year) + "  " + tr("期间：") + range + "  " + measure + "  " +
                tr("币别：") + currency,
            tr("打印时间：") + std::string(printedAt)};
}

std::string groupedAmount(store::Cents value)
{
    const std::string plain = store::formatCents(value);  // "-1234567.89"
    const bool negative = !plain.empty() && plain[0] == '-';
    const std::string digits = plain.substr(negative ? 1 : 0);
    const std::size_t point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Example: "1234567" gets commas before indexes 1 and 4, giving "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    // The decimal part is kept as formatCents wrote it.
    return (negative ? "-" : "") + grouped + (point == std::string::npos ? "" : digits.substr(point));
}

std::string shareText(const std::optional<Percentage>& share)
{
    return share ? share->text() + "%" : std::string();
}

std::string printTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own tm rather than a shared one.
    localtime_r(&now, &local);
    char text[32];
    // The format gives 16 characters, well within the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace report
