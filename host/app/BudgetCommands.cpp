// The budget commands of budget-host: the history of the budgets' changes,
// postings checked against their limits, and the period balances checked
// against their postings.

#include "app/Commands.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>

#include "store/Csv.h"
#include "store/FileFields.h"
#include "store/Import.h"
#include "store/Ledger.h"
#include "store/Text.h"

namespace host {

namespace {

// Turns a missing account into a NotFound StoreError, so callers get an Account by value and never
// check for absence; the number in the message is shortened by store::excerpt.
store::Account accountOf(store::Ledger& ledger, const std::string& number)
{
    auto account = ledger.accountByNumber(number);
    if (!account)
        throw store::StoreError(store::ErrorKind::NotFound, "there is no account " + store::excerpt(number));
    return *account;
}

// The names the history and the post command show for currencies and items.
struct Names {
    // Maps from id to number. A lookup with operator[] on an id that was not loaded inserts an
    // empty string, so an unknown id prints as empty text instead of failing.
    std::map<int, std::string> currencies, classes, items;

    // Reads every currency, every item class and then the items of each class, one items() call
    // per class.
    explicit Names(store::Ledger& ledger)
    {
        for (const auto& c : ledger.currencies())
            currencies[c.id] = c.number;
        for (const auto& c : ledger.itemClasses()) {
            classes[c.id] = c.number;
            for (const auto& i : ledger.items(c.id))
                items[i.id] = i.number;
        }
    }
    // Joins the pairs in their given order as class=item, with ";" only between pairs. For
    // example, pairs whose class numbers are 002 and 003 and whose item numbers are 03.01 and 001
    // give "002=03.01;003=001". An empty vector gives an empty string.
    std::string itemsText(const std::vector<store::ItemPair>& pairs)
    {
        std::string text;
        for (const auto& p : pairs)
            text += (text.empty() ? "" : ";") + classes[p.classId] + "=" + items[p.itemId];
        return text;
    }
};

}  // namespace

// Parses the --items text, then resolves each class and each item to ids, keeping the text's
// order. A parse failure becomes a UsageError that carries the parser's message. An unknown class
// or item becomes a NotFound StoreError naming what was written.
std::vector<store::ItemPair> itemsOf(store::Ledger& ledger, const std::string& text)
{
    std::vector<store::ItemText> pairs;
    try {
        pairs = store::readItemPairs(text);
    } catch (const store::StoreError& e) {
        throw UsageError(std::string("--items takes class=item pairs separated by \";\": ") + e.what());
    }
    std::vector<store::ItemPair> out;
    const auto classes = ledger.itemClasses();
    for (const auto& pair : pairs) {
        // A class matches on its number or on its name. If several classes match, find_if takes
        // the first in itemClasses() order.
        const auto found = std::find_if(classes.begin(), classes.end(), [&](const store::ItemClass& c) {
            return c.number == pair.itemClass || c.name == pair.itemClass;
        });
        if (found == classes.end())
            throw store::StoreError(store::ErrorKind::NotFound,
                                    "there is no item class " + store::excerpt(pair.itemClass));
        // The item is searched only within the matched class, so the same item number under
        // another class does not match.
        const auto item = ledger.itemByNumber(found->id, pair.item);
        if (!item)
            throw store::StoreError(store::ErrorKind::NotFound, "there is no item " + store::excerpt(pair.item) +
                                                                    " of item class " + store::excerpt(pair.itemClass));
        out.push_back({found->id, item->id});
    }
    return out;
}

// Writes one account's budget history as CSV on out: a header line, then one line per saved
// change, with the old and new limits side by side. The status is 0.
int runHistory(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (s.args.size() != 1)
            throw UsageError("history needs one account number");
        auto ledger = store::openLedger(s.db);
        const store::Account account = accountOf(*ledger, s.args[0]);
        store::HistoryQuery query;
        query.accountId = account.id;
        query.year = s.year.value_or(0);  // every year
        query.items = itemsOf(*ledger, s.items);
        const auto history = ledger->budgetHistory(query);
        Names names(*ledger);

        out << "revision,saved_at,saved_by,client,account,currency,items,year,period";
        // For each limit name X, the header writes old_XFor then old_X, and then the same for
        // new_. The row loop below writes the original then the local value for the same k in the
        // same order, so these columns line up only by position.
        for (const std::string_view when : {"old_", "new_"})
            for (const auto name : store::kLimitFieldNames)
                out << ',' << when << name << "For," << when << name;
        // The revision a save replaced without its saver having read it,
        // empty for a save over what its saver read.
        out << ",overwrote\n";
        // Text fields go through csvTextField; revision, year, period and amounts are written
        // bare.
        for (const auto& e : history) {
            out << e.saved.revision << ',' << store::csvTextField(e.saved.savedAt) << ','
                << store::csvTextField(e.saved.savedBy) << ',' << store::csvTextField(e.saved.client) << ','
                << store::csvTextField(account.number) << ',' << store::csvTextField(names.currencies[e.currencyId])
                << ',' << store::csvTextField(names.itemsText(e.items)) << ',' << e.year << ',' << e.period;
            // Old limits come first, then new, and for each k the original comes before the local
            // value. This matches the header only while kLimitCount equals the number of names in
            // kLimitFieldNames.
            for (const bool isNew : {false, true})
                for (std::size_t k = 0; k < store::kLimitCount; ++k)
                    out << ',' << store::formatCents((isNew ? e.newOriginal : e.oldOriginal)[k]) << ','
                        << store::formatCents((isNew ? e.newLocal : e.oldLocal)[k]);
            // The overwrote field is always written, and left empty when it is 0, so every line
            // has as many fields as the header.
            out << ',';
            if (e.saved.overwrote != 0)
                out << e.saved.overwrote;
            out << '\n';
        }
        return 0;
    });
}

// Records one posting given as ACCOUNT PERIOD D|C AMOUNT and checks it against its budget limits
// through ledger->post. Breaks and warnings go to err, the posted line to out. The status is 3
// when the posting is refused, otherwise it comes from postingStatus.
int runPost(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (s.args.size() != 4)
            throw UsageError("post needs ACCOUNT PERIOD D|C AMOUNT");
        // Without --on-exceed, OnExceed::AsSet is passed. A word that onExceedOfWord does not know
        // gives an empty optional, which ends the command with a UsageError.
        const auto onExceed =
            s.onExceed.empty() ? std::optional(store::OnExceed::AsSet) : store::onExceedOfWord(s.onExceed);
        if (!onExceed)
            throw UsageError("--on-exceed is stop, warn or ignore, not \"" + s.onExceed + "\"");
        auto ledger = store::openLedger(s.db);
        const store::Account account = accountOf(*ledger, s.args[0]);

        store::Posting p;
        p.accountId = account.id;
        p.period = wholeNumber(s.args[1], "the period");
        // The side is accepted as D or C in either case; any other text is a UsageError.
        if (s.args[2] != "D" && s.args[2] != "C" && s.args[2] != "d" && s.args[2] != "c")
            throw UsageError("the side is D (debit) or C (credit), not \"" + s.args[2] + "\"");
        p.side = (s.args[2] == "D" || s.args[2] == "d") ? store::Side::Debit : store::Side::Credit;
        // readAmount gives either cents or a problem text. When there are no cents, the message
        // combines the quoted input, that problem and kAmountRule.
        const auto amount = store::readAmount(s.args[3]);
        if (!amount.cents)
            throw UsageError("the amount " + store::quotedExcerpt(s.args[3]) + " " + amount.problem + ": " +
                             std::string(store::kAmountRule));
        p.amount = *amount.cents;
        // Unlike history, which uses year 0 for every year, a posting without --year goes to the
        // ledger's current fiscal year.
        p.year = s.year.value_or(ledger->fiscal().currentYear);
        // An explicit currency is matched by number. If several currencies share that number, the
        // last one listed wins.
        if (!s.currency.empty()) {
            std::optional<int> id;
            for (const auto& c : ledger->currencies())
                if (c.number == s.currency)
                    id = c.id;
            if (!id)
                throw store::StoreError(store::ErrorKind::NotFound, "there is no currency " + s.currency);
            p.currencyId = *id;
        } else {
            // An account kept in every currency (kAllCurrencies) posts in kLocalCurrency by
            // default; any other account posts in its own currency.
            p.currencyId = account.currencyId == store::kAllCurrencies ? store::kLocalCurrency : account.currencyId;
        }
        p.items = itemsOf(*ledger, s.items);

        const auto check = ledger->post(s.user, p, *onExceed);
        Names names(*ledger);
        // The description reads as account, year/period, side letter, amount, currency number,
        // then the local amount in parentheses, followed by the item pairs when there are any.
        const std::string what = account.number + " " + std::to_string(p.year) + "/" + std::to_string(p.period) + " " +
                                 (p.side == store::Side::Debit ? "D" : "C") + " " + store::formatCents(p.amount) + " " +
                                 names.currencies[p.currencyId] + " (local " + store::formatCents(check.localAmount) +
                                 ")" + (p.items.empty() ? "" : " " + names.itemsText(p.items));
        // An overrun the budget ignores is not told; a warning share is.
        if (check.applied != store::OnExceed::Ignore)
            for (const auto& b : check.breaks)
                err << "budget-host: " << (check.recorded ? "limit exceeded: " : "refused: ") << store::describe(b)
                    << "\n";
        // A refused posting returns 3 at once, which is postingStatus(false, …). Its warnings and
        // the "posted" line are not written.
        if (!check.recorded) {
            err << "budget-host: the posting " << what << " breaks " << check.breaks.size()
                << (check.breaks.size() == 1 ? " limit" : " limits") << " and was not recorded\n";
            return 3;
        }
        for (const auto& w : check.warnings)
            err << "budget-host: warning: " << store::describeWarning(w, check.warnAt) << "\n";
        out << "posted " << what << (check.breaks.empty() ? "" : " over its limits") << "\n";
        // The status is 5 only when breaks exist under Warn. Breaks that were recorded under
        // another applied mode leave the status at 4 if a warning share was crossed, otherwise 0.
        return postingStatus(true, !check.breaks.empty() && check.applied == store::OnExceed::Warn,
                             !check.warnings.empty());
    });
}

// Applies a fixed priority: not recorded gives 3, past a limit 5, past a warning share 4,
// otherwise 0. For example, (true, false, true) gives 4 and (true, true, true) gives 5.
int postingStatus(bool recorded, bool pastALimit, bool pastAShare)
{
    if (!recorded)
        return 3;
    if (pastALimit)
        return 5;
    return pastAShare ? 4 : 0;
}

// Tells on err the limits an import broke or came near, and returns its status through
// postingStatus. When there are no breaks and no warnings, it prints nothing, reads nothing more
// from the ledger and returns 0.
int tellImportedLimits(store::Ledger& ledger, const store::ImportSummary& summary, std::ostream& err)
{
    const store::PostingsCheck& check = summary.check;
    if (check.breaks.empty() && check.warnings.empty())
        return 0;
    Names names(ledger);
    std::map<int, std::string> accounts;
    for (const auto& a : ledger.accounts())
        accounts[a.id] = a.number;
    // "account 6602.02 2025 RMB 002=03.01;003=001": whose limit it is.
    const auto budget = [&](const store::BudgetBreak& b) {
        const std::string items = names.itemsText(b.items);
        return "account " + accounts[b.accountId] + " " + std::to_string(b.year) + " " +
               names.currencies[b.currencyId] + (items.empty() ? "" : " " + items) + ": ";
    };
    bool pastALimit = false;
    std::size_t refused = 0;
    for (const auto& b : check.breaks) {
        // Under stop only the limits that stopped the import are named; an
        // overrun its budget ignores is not told.
        if (b.applied == store::OnExceed::Ignore || (!summary.recorded && b.applied != store::OnExceed::Stop))
            continue;
        // On a recorded import, any break that is told sets pastALimit, whatever mode applied
        // other than Ignore. On a refused import, only Stop breaks reach this point, so refused
        // counts exactly the lines told.
        if (summary.recorded)
            pastALimit = true;
        else
            ++refused;
        err << "budget-host: " << (summary.recorded ? "limit exceeded: " : "refused: ") << budget(b)
            << store::describe(b.limit, true) << "\n";
    }
    // After a refusal, no warnings are told and the status is 3.
    if (!summary.recorded) {
        err << "budget-host: the postings break " << refused << (refused == 1 ? " limit" : " limits")
            << " of their budgets; nothing of the import was recorded\n";
        return postingStatus(false, false, false);
    }
    for (const auto& w : check.warnings)
        err << "budget-host: warning: " << budget(w) << store::describeWarning(w.limit, w.warnAt, true) << "\n";
    return postingStatus(true, pastALimit, !check.warnings.empty());
}

// Parses base 10 with from_chars and requires the whole text to be used. "12" gives 12 and "-3"
// gives -3. An empty text, "12a", " 12", "+12" and values beyond int all raise a UsageError that
// names what.
int wholeNumber(const std::string& text, const char* what)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // ec rejects text without digits and values out of range; the end comparison rejects trailing
    // characters.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(std::string(what) + " must be a whole number, not " + store::quotedExcerpt(text));
    return value;
}

namespace {

// Formats as "debit D, credit C (local LD, LC)", with every amount passed through formatCents.
std::string sumsText(const store::BalanceSums& s)
{
    return "debit " + store::formatCents(s.debit) + ", credit " + store::formatCents(s.credit) + " (local " +
           store::formatCents(s.localDebit) + ", " + store::formatCents(s.localCredit) + ")";
}

}  // namespace

// Compares stored period balances and year sums with the postings they sum. Each difference is
// written on out. The status is 0 with a summary on out when all agree, and 1 with a count on err
// otherwise.
int runCheck(const Settings& s, std::ostream& out, std::ostream& err)
{
    return guardedCommand(err, [&] {
        if (!s.args.empty())
            throw UsageError("check takes no arguments");
        auto ledger = store::openLedger(s.db);
        const auto check = ledger->checkBalances();
        if (!check.differences.empty()) {
            // The name lookups are built only when there is a difference to print.
            Names names(*ledger);
            std::map<int, std::string> accounts;
            for (const auto& a : ledger->accounts())
                accounts[a.id] = a.number;
            for (const auto& d : check.differences) {
                const std::string items = names.itemsText(d.items);
                out << accounts[d.accountId] << " " << names.currencies[d.currencyId]
                    << (items.empty() ? "" : " " + items) << " " << d.year;
                // There are three kinds of line. A whole-year sum and an opening-period year sum
                // are written after the bare year. A period balance adds "/period", as in "6602.02
                // RMB 2025/4: the balance holds …".
                if (d.wholeYear)
                    out << ": the sum of the year holds ";
                else if (d.yearOpening)
                    out << ": the sum of the year holds for its opening period ";
                else
                    out << "/" << d.period << ": the balance holds ";
                out << sumsText(d.stored) << "; its postings add up to " << sumsText(d.posted) << "\n";
            }
        }
        const std::string what = "checked " + std::to_string(check.balances) + " period balances and " +
                                 std::to_string(check.yearBalances) + " year sums against " +
                                 std::to_string(check.postings) + " postings";
        if (check.differences.empty()) {
            out << what << ": every balance and year sum equals the sum of its postings\n";
            return 0;
        }
        // The wording switches between singular and plural on the count, so one difference reads
        // "1 sum differs".
        err << "budget-host: " << what << ": " << check.differences.size()
            << (check.differences.size() == 1 ? " sum differs from the sum of its postings\n"
                                              : " sums differ from the sum of their postings\n");
        return 1;
    });
}

}  // namespace host
