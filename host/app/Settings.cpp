/*
 * Turns the command line and the environment into a Settings value and supplies the usage text.
 * parseArguments reads the environment first so that options override it, sorts each word into an
 * option, the command or its arguments, and keeps --periods and --to as text until the loop ends,
 * because their meaning depends on the command, which may come later. The number readers share one
 * pattern: std::from_chars must consume the whole word, and a range check follows. Defaults for
 * the ledger path and the user are filled in last, only where nothing was given.
 */
#include "app/Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace host {

std::optional<std::string> defaultLedgerPath()
{
    std::filesystem::path base;
    // A set but empty XDG_DATA_HOME counts as unset and falls through to HOME, e.g. HOME=/home/a
    // gives /home/a/.local/share/budget/ledger.sqlite.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".local" / "share";
    else
        return std::nullopt;
    // Only the path is formed; nothing here checks or creates the folder.
    return (base / "budget" / "ledger.sqlite").string();
}

std::string noLedgerMessage()
{
    return "no ledger is named: pass --db or set BUDGET_DB (XDG_DATA_HOME and HOME are unset, and a shared "
           "temporary folder is never used)";
}

namespace {
std::string loginName()
{
    // USER wins when set and not empty; otherwise the password entry of the real user id is used,
    // and "" when getpwuid finds none.
    if (const char* u = std::getenv("USER"); u && *u)
        return u;
    // pw_name is copied into the returned string before another getpw call could reuse its buffer.
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pw->pw_name;
    return {};
}
}  // namespace

namespace {
// Used only for init's count of periods.
int wholeNumber(const char* option, const std::string& text)
{
    int value = 0;
    // from_chars takes no leading '+' or spaces, and end must reach the end of the text, so "12x"
    // and " 12" are refused; a number too large for int sets ec and is refused too. No range is
    // checked here.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument(std::string(option) + " needs a whole number, not \"" + text + "\"");
    return value;
}

// One rule for every year of the command line: four digits' worth.
int yearOf(const char* option, const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The same whole-word parse, then the range: "2025" passes, "999" and "10000" fail, and so
    // does "0999", which reads as 999.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1000 || value > 9999)
        throw std::invalid_argument(std::string(option) + " needs a year from 1000 to 9999, not \"" + text + "\"");
    return value;
}

// One rule for every period of the command line: a whole number from 1 on
// (the command checks the last period of the ledger's year).
std::optional<int> periodNumber(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Returns nothing instead of throwing so that each caller words its own message; "0" and "-2"
    // fail the value < 1 test, since from_chars reads a leading '-'.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

int periodOf(const char* option, const std::string& text)
{
    // Used for --periods N and --to P, both under periodNumber's rule.
    const auto period = periodNumber(text);
    if (!period)
        throw std::invalid_argument(std::string(option) + " needs a period, a whole number from 1 on, not \"" + text +
                                    "\"");
    return *period;
}

// --periods A-B, or N for period N alone.
PeriodRange periodRangeOf(const std::string& text)
{
    // The first dash splits the text, so "1-2-3" gives a last part "2-3" that fails the whole-word
    // test, and "-3" gives an empty first part that fails too.
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        // A word with no dash is one period: "4" becomes {4, 4}.
        const int p = periodOf("--periods", text);
        return {p, p};
    }
    // Prefix of both parts' messages, quoting the whole word as it was given.
    const std::string quoted = "--periods \"" + text + "\": ";
    const auto part = [&](const char* which, const std::string& number) {
        const auto period = periodNumber(number);
        if (!period)
            throw std::invalid_argument(quoted + which + " period must be a whole number from 1 on, not \"" + number +
                                        "\"");
        return *period;
    };
    // Both parts are read before they are compared; "2-5" gives {2, 5}.
    const PeriodRange range{part("the first", text.substr(0, dash)), part("the last", text.substr(dash + 1))};
    // "5-2" is refused; "3-3" is kept as period 3 alone.
    if (range.first > range.last)
        throw std::invalid_argument(quoted + "the first period comes after the last");
    return range;
}
}  // namespace

namespace {
// "-250", "-3.5", "-.5": what a person means as a negative number.
bool looksNegative(const std::string& word)
{
    // The digit sits at index 2 after "-." and at index 1 otherwise: "-.5" checks '5' and "-250"
    // checks '2'.
    const std::size_t digit = word.size() > 2 && word[1] == '.' ? 2 : 1;
    // The size test keeps the index inside the word: "-." has size 2, so digit is 1 and word[1] is
    // '.', not a digit; "--db" fails on its second '-'.
    return word.size() > digit && word[0] == '-' && word[digit] >= '0' && word[digit] <= '9';
}
}  // namespace

std::string usage()
{
    // The default shown for --db is the path this user would get, or a placeholder text when
    // neither XDG_DATA_HOME nor HOME is set.
    return "usage: budget-host [--db URL] [--user NAME] [--lang CODE] [OPTIONS] [COMMAND [ARGS]] [-- ARGS]\n"
           "\n"
           "Every word after -- is an argument, never an option: write it before a negative amount or period\n"
           "or an account number that starts with \"-\" (budget-host post -- -100 1 D 5).\n"
           "\n"
           "commands:\n"
           "  (none)              the account list; a double click opens an account's budget\n"
           "  init                create an empty ledger (--year Y, --periods 12|13, for init the number of\n"
           "                      periods a year) whose first user, the one signed on, holds every right\n"
           "  demo                create the demo ledger\n"
           "  import DIR          import currencies.csv, accounts.csv, items.csv, postings.csv from DIR\n"
           "                      (the chart of accounts needs the right users, postings the right\n"
           "                      post); the postings are checked against the limits of their budgets\n"
           "                      as post checks one (--on-exceed stop|warn|ignore, default: as each\n"
           "                      budget is set): under stop a broken limit records nothing, and the\n"
           "                      exit status is that of post\n"
           "  accounts            list the accounts: number, full name, currency, kind, item classes\n"
           "  export-budgets      write the stored budgets as CSV to standard output\n"
           "  import-budgets FILE save the budgets of a file that export-budgets wrote, as the signed-on\n"
           "                      user (--dry-run: check only)\n"
           "  copy-budgets        copy budgets: --from YEAR --to YEAR [--account NUM] [--percent P]\n"
           "                      [--replace]\n"
           "  users               list the users and their rights\n"
           "  users add NAME      add a user; users remove NAME removes one (needs the right users)\n"
           "  users password NAME set the password of the user's server role (PostgreSQL), read from the\n"
           "                      terminal or standard input (the right users, or one's own)\n"
           "  users grant NAME RIGHT     give a right (users revoke takes it): budgets, to maintain\n"
           "                      account budgets, users, to manage the users and their rights, the\n"
           "                      chart of accounts and the settings, approve, to approve budgets, send\n"
           "                      them back and reopen them, or post, to record postings (post, import)\n"
           "  profiles            list the named spread profiles: name, then the percentage of each period\n"
           "  profiles add NAME P1 ... Pn\n"
           "                      add a profile: a percentage for each period of the year, adding up to\n"
           "                      100 (within 0.01); profiles remove NAME removes one (needs the right\n"
           "                      budgets)\n"
           "  spread ACCOUNT --measure M --amount A\n"
           "                      spread a year's amount over the periods of the account's budget and\n"
           "                      save it as the editor saves: equal periods, --profile NAME or\n"
           "                      --like-last-year (last year's actual figures); M is balance, debit or\n"
           "                      credit (the highest limits) or a limit column of export-budgets; a\n"
           "                      balance limit is the balance carried into the first period plus the\n"
           "                      shares up to its period (the last one's is that balance plus A), any\n"
           "                      other limit its period's share; the periods left at 0.00 (no limit)\n"
           "                      are named; --clear in place of --amount removes the limits\n"
           "                      [--currency NUMBER] [--items class=item;...] [--year Y]\n"
           "                      [--periods A-B | --periods N | --to P] [--dry-run]\n"
           "  open ACCOUNT        open the budget editor for the account with that number\n"
           "  history ACCOUNT     the changes of the account's budgets as CSV (--year Y, --items ...)\n"
           "  post ACCOUNT PERIOD D|C AMOUNT\n"
           "                      check a posting against its budget limits and record it (the right\n"
           "                      post; --currency NUMBER, --items class=item;..., --year Y,\n"
           "                      --on-exceed stop|warn|ignore, default: as the budget is set); exit\n"
           "                      status 3 when a broken limit refused it, 5 when it was recorded past\n"
           "                      a limit (warn), 4 when it was recorded past the budget's warning\n"
           "                      share, 0 within every limit (or past one that is ignored); AMOUNT has\n"
           "                      \".\" before at most two decimals, no exponent and no thousands\n"
           "                      separators\n"
           "  approval ACCOUNT ACTION\n"
           "                      the state of the account's budget for the year (--year Y): status,\n"
           "                      history, submit, withdraw, send-back, approve or reopen (--all: the\n"
           "                      account and every account below it); a submitted or approved budget\n"
           "                      cannot be changed; send-back, approve and reopen take the right\n"
           "                      approve, and the approver is another user than the submitter\n"
           "  control ACCOUNT     what an overrun of the account's budget for the year does (--year Y,\n"
           "                      --on-exceed stop|warn|ignore) and the share of a highest limit that\n"
           "                      warns (--warn-at PCT, none to remove it); without them, shows both\n"
           "  settings            the ledger's settings; settings self-approval allow|forbid lets the\n"
           "                      submitter of a budget approve it too, or not (the default; needs\n"
           "                      the right users)\n"
           "  check               add up the postings of every period again and compare them with the\n"
           "                      period balances; exit status 1 when one differs\n"
           "  chart ACCOUNT --png FILE\n"
           "                      write the account's budget-against-actual chart of the current year\n"
           "                      as a PNG picture (no display needed; --currency NUMBER,\n"
           "                      --items class=item;..., --measure NAME)\n"
           "  report              budget against actual for every account: actual, the actual without a\n"
           "                      budget, last year's actual, highest and lowest limits, what remains,\n"
           "                      the share used, broken limits\n"
           "                      [--year Y] [--periods A-B | --to P] [--measure balance|debit|credit]\n"
           "                      [--currency NUMBER] [--items] [--over] [--account PREFIX]\n"
           "                      [--format csv|xlsx|pdf] [-o FILE] [--title] (default: CSV to standard\n"
           "                      output)\n"
           "\n"
           "options:\n"
           "  --db URL            the ledger: an SQLite file (sqlite:PATH or a path) or postgresql://...\n"
           "                      (default: $BUDGET_DB, else " +
           defaultLedgerPath().value_or("$XDG_DATA_HOME/budget/ledger.sqlite") +
           ")\n"
           "  --user NAME         the user who signs on (default: $BUDGET_USER, else the login name; on\n"
           "                      a PostgreSQL ledger the role the server signed on, which NAME must be)\n"
           "  --lang CODE         the session language, e.g. CHS or EN (default: from the locale)\n"
           "  --force             init and demo: replace an existing SQLite ledger file\n"
           "  --if-missing        init and demo: keep an existing SQLite ledger file and succeed\n"
           "  --year Y            a year from 1000 to 9999; init: the current year of the ledger (default:\n"
           "                      this year); history: only that year (default: every year); report,\n"
           "                      spread, post, approval, control: that year (default: the current year)\n"
           "  --periods N         init: 12 or 13 accounting periods a year (default: 12); every other\n"
           "                      command: period N alone\n"
           "  --dry-run           import-budgets: check every row, write nothing\n"
           "  --from Y, --to Y    copy-budgets: the year to copy from and the year to copy into\n"
           "  --account NUM       copy-budgets: only this account\n"
           "  --percent P         copy-budgets: scale every amount to P percent (110: ten percent more;\n"
           "                      more than 0)\n"
           "  --replace           copy-budgets: overwrite budgets the target year holds\n"
           "  --screenshot FILE   open and the account list: save a picture (PNG) of the window once it\n"
           "                      has opened, then close it\n"
           "  --measure NAME      chart and report: balance (default), debit or credit\n"
           "  --currency NUMBER   post and chart: the currency (default: the account's); report: only\n"
           "                      that currency, in its own amounts (default: all, in local currency)\n"
           "  --periods A-B, --to P\n"
           "                      report and spread: the range of periods, or periods 1 to P (default:\n"
           "                      the year)\n"
           "  --clear             spread: remove the limits of the periods (0.00 is no limit); spread\n"
           "                      refuses --amount 0 without it\n"
           "  --items             report: a row per item combination under each account with items\n"
           "  --over              report: only the rows that break a limit (with the accounts above them)\n"
           "  --account PREFIX    report: only the accounts whose number starts with PREFIX\n"
           "  --format FORMAT     report: csv, xlsx or pdf (default: from the -o file's ending, else csv)\n"
           "  --title             report: the CSV starts with a comment line naming the year, the periods\n"
           "                      and the filters it was written with (\"# report 2025 periods 1-3, --over\")\n"
           "  -o FILE             report: the file to write (csv also goes to standard output)\n";
}

Settings parseArguments(int argc, char** argv)
{
    Settings s;
    // The environment is read first, so a --db or --user met later in the loop replaces it.
    if (const char* db = std::getenv("BUDGET_DB"); db && *db)
        s.db = db;
    if (const char* u = std::getenv("BUDGET_USER"); u && *u) {
        s.user = u;
        // userNamedBy stays "" only when the login name is used.
        s.userNamedBy = "BUDGET_USER";
    }
    // Once set it stays set: every later word, another "--" included, is an argument.
    bool onlyArguments = false;  // after "--"
    // What --periods and --to mean depends on the command, which may follow them.
    std::optional<std::string> periodsText;
    std::optional<std::string> toText;
    // A word starting with '-' that names no option ends parsing with an exception: one that
    // looksNegative gets a message showing "--" before the arguments, any other gets the
    // unknown-option message.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" and any word not starting with '-' count as words, as does everything after
        // "--"; the first becomes the command and the rest its arguments, so "post 6602 3 D 100"
        // gives the command post and four arguments.
        if (onlyArguments || a.size() < 2 || a[0] != '-') {
            // An empty word would vanish as a command and shift the arguments.
            if (a.empty())
                throw std::invalid_argument("an empty word (\"\") is no command or argument");
            if (s.command.empty())
                s.command = a;
            else
                s.args.push_back(a);
            continue;
        }
        // Each call consumes the next word by advancing i, so the loop resumes after the value;
        // the value may itself start with '-', as in "--periods -3", and is then judged by that
        // option's reader.
        const auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(option) + " needs a value");
            // An empty value would read as the option not given.
            if (*argv[i + 1] == '\0')
                throw std::invalid_argument(std::string(option) + " needs a value, not an empty word (\"\")");
            return argv[++i];
        };
        // Options are matched by exact spelling: there is no --name=value form, which falls to the
        // unknown-option error. Years are checked as soon as they are read, while --periods and
        // --to wait for the end of the loop. --items looks at the command seen so far: after
        // "report", at the end of the line, or before a word starting with '-', it is the report's
        // switch; otherwise it takes the next word as its value, so written before the command,
        // "--items report" takes "report" as the item pairs.
        if (a == "--db")
            s.db = value("--db");
        else if (a == "--user") {
            // A later --user replaces BUDGET_USER, and userNamedBy follows it.
            s.user = value("--user");
            s.userNamedBy = "--user";
        }
        else if (a == "--lang")
            s.lang = value("--lang");
        else if (a == "--screenshot")
            s.screenshot = value("--screenshot");
        else if (a == "--year")
            s.year = yearOf("--year", value("--year"));
        else if (a == "--periods")
            periodsText = value("--periods");  // read once the command is known
        else if (a == "--from")
            s.fromYear = yearOf("--from", value("--from"));
        else if (a == "--to")
            toText = value("--to");
        else if (a == "--account")
            s.account = value("--account");
        else if (a == "--percent")
            s.percent = value("--percent");
        else if (a == "--dry-run")
            s.dryRun = true;
        else if (a == "--replace")
            s.replace = true;
        else if (a == "--items") {
            // The report's --items is a switch; elsewhere it names item pairs.
            if (s.command == "report" || i + 1 >= argc || argv[i + 1][0] == '-')
                s.itemRows = true;
            else
                s.items = value("--items");
        } else if (a == "--over")
            s.over = true;
        else if (a == "--title")
            s.title = true;
        else if (a == "--format")
            s.format = value("--format");
        else if (a == "-o")
            s.output = value("-o");
        else if (a == "--currency")
            s.currency = value("--currency");
        else if (a == "--on-exceed")
            s.onExceed = value("--on-exceed");
        else if (a == "--warn-at")
            s.warnAt = value("--warn-at");
        else if (a == "--all")
            s.all = true;
        else if (a == "--png")
            s.png = value("--png");
        else if (a == "--measure")
            s.measure = value("--measure");
        else if (a == "--amount")
            s.amount = value("--amount");
        else if (a == "--profile")
            s.profile = value("--profile");
        else if (a == "--like-last-year")
            s.likeLastYear = true;
        else if (a == "--clear")
            s.clear = true;
        else if (a == "--if-missing")
            s.ifMissing = true;
        else if (a == "--force")
            s.force = true;
        else if (a == "-h" || a == "--help")
            s.command = "help";
        else if (a == "--")
            onlyArguments = true;
        else if (looksNegative(a))
            throw std::invalid_argument(
                "\"" + a + "\" is read as an option; to pass a negative number or an account number that " +
                "starts with \"-\", write -- before the command's arguments, e.g. budget-host post -- ACCOUNT " +
                "PERIOD D|C " + a);
        else
            throw std::invalid_argument("unknown option " + a +
                                        " (budget-host --help lists the options; write -- before an argument "
                                        "that starts with \"-\")");
    }
    // The command is known here: init reads --periods as a count of periods, every other command
    // as a range.
    if (periodsText) {
        if (s.command == "init") {
            // The dash is refused first, so that "1-3" gets a message about ranges rather than
            // wholeNumber's.
            if (periodsText->find('-') != std::string::npos)
                throw std::invalid_argument(
                    "init's --periods is the number of periods a year, 12 or 13, not a range (\"" + *periodsText +
                    "\")");
            // Only the whole-number form is checked here, not 12 or 13.
            s.periods = wholeNumber("--periods", *periodsText);
        } else {
            s.periodRange = periodRangeOf(*periodsText);
        }
    }
    if (toText) {
        // copy-budgets reads --to as the target year; any other command reads it as the last
        // period.
        if (s.command == "copy-budgets") {
            // yearOf gives it the same 1000 to 9999 rule as --year and --from.
            s.toYear = yearOf("--to", *toText);
        } else {
            // --periods was read just above, so giving both is caught here whichever came first on
            // the line.
            if (s.periodRange)
                throw std::invalid_argument("--periods and --to both name the periods: give --periods A-B or --to "
                                            "P, not both");
            // --to 3 becomes periods {1, 3}.
            s.periodRange = PeriodRange{1, periodOf("--to", *toText)};
        }
    }
    // Still empty when neither --db, BUDGET_DB, XDG_DATA_HOME nor HOME gave a path; "" then means
    // no ledger is named.
    if (s.db.empty())
        s.db = defaultLedgerPath().value_or("");
    // loginName can also return "", which leaves the user empty.
    if (s.user.empty())
        s.user = loginName();
    return s;
}

}  // namespace host
