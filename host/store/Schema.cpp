#include "store/Schema.h"

#include "store/Types.h"

#include <array>
#include <string_view>

namespace store::detail {

namespace {

// Written once with placeholders for the types that differ:
//   {ID}     a key the database numbers itself
//   {BIGID}  the same for a table that may grow past two thousand million rows
//   {MONEY}  an exact amount: whole cents in SQLite, NUMERIC(20,2) in PostgreSQL
//   {REAL}   a floating rate
//   {STRICT} SQLite's column type enforcement
//   {KEYED}  the same, and the rows kept in the order of the primary key
//            (SQLite; PostgreSQL keeps no table in key order)
//   {BALANCES_TABLE} the period balances, as balancesTable writes them
//
// balances holds, per account, currency, item combination, year and period,
// the sums of the postings; the transaction that writes postings writes
// their balances too, so that figures never read postings. year_balances
// holds the same sums per year (kYearBalances). budgets holds the eight limits per
// period, original and local. An item combination is stored once, under its
// canonical key, with one row per class -> item pair; item_combo_pairs is
// indexed by item so that "every combination holding these items" is a short
// index walk. account_tree holds every (ancestor, descendant) pair, each
// account being its own ancestor, so that a summary account's figures are a
// join. The budget's revisions and history tables come from kRevisionTables,
// which also brings a ledger of version 1 up to date.
constexpr std::string_view kSchema = R"SQL(
CREATE TABLE meta (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
){STRICT};
CREATE TABLE fiscal (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  current_year INTEGER NOT NULL CHECK (current_year BETWEEN 1 AND 9999),
  period_count INTEGER NOT NULL CHECK (period_count IN (12, 13))
){STRICT};
CREATE TABLE currencies (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  number TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('*', '/')),
  rate {REAL} NOT NULL CHECK (rate > 0)
){STRICT};
CREATE TABLE item_classes (
  id INTEGER PRIMARY KEY,
  number TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL
){STRICT};
CREATE TABLE items (
  id {ID},
  class_id INTEGER NOT NULL REFERENCES item_classes (id),
  number TEXT NOT NULL,
  name TEXT NOT NULL,
  detail INTEGER NOT NULL CHECK (detail IN (0, 1)),
  parent_id INTEGER REFERENCES items (id),
  UNIQUE (class_id, number)
){STRICT};
CREATE TABLE accounts (
  id {ID},
  number TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  full_name TEXT NOT NULL,
  parent_id INTEGER REFERENCES accounts (id),
  detail INTEGER NOT NULL CHECK (detail IN (0, 1)),
  currency_id INTEGER NOT NULL CHECK (currency_id >= 0)
){STRICT};
CREATE TABLE account_tree (
  ancestor_id INTEGER NOT NULL REFERENCES accounts (id),
  descendant_id INTEGER NOT NULL REFERENCES accounts (id),
  PRIMARY KEY (ancestor_id, descendant_id)
){STRICT};
CREATE TABLE account_item_classes (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  ordinal INTEGER NOT NULL,
  class_id INTEGER NOT NULL REFERENCES item_classes (id),
  PRIMARY KEY (account_id, class_id),
  UNIQUE (account_id, ordinal)
){STRICT};
CREATE TABLE item_combos (
  id {ID},
  combo_key TEXT NOT NULL UNIQUE
){STRICT};
CREATE TABLE item_combo_pairs (
  combo_id INTEGER NOT NULL REFERENCES item_combos (id),
  class_id INTEGER NOT NULL REFERENCES item_classes (id),
  item_id INTEGER NOT NULL REFERENCES items (id),
  PRIMARY KEY (combo_id, class_id)
){STRICT};
CREATE INDEX item_combo_pairs_by_item ON item_combo_pairs (class_id, item_id, combo_id);
CREATE TABLE postings (
  id {BIGID},
  year INTEGER NOT NULL,
  period INTEGER NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  currency_id INTEGER NOT NULL REFERENCES currencies (id),
  side TEXT NOT NULL CHECK (side IN ('D', 'C')),
  amount {MONEY} NOT NULL,
  local_amount {MONEY} NOT NULL,
  combo_id INTEGER NOT NULL REFERENCES item_combos (id)
){STRICT};
{BALANCES_TABLE}
CREATE TABLE budgets (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  currency_id INTEGER NOT NULL REFERENCES currencies (id),
  combo_id INTEGER NOT NULL REFERENCES item_combos (id),
  year INTEGER NOT NULL,
  period INTEGER NOT NULL,
  budget_for {MONEY} NOT NULL,
  budget {MONEY} NOT NULL,
  min_budget_for {MONEY} NOT NULL,
  min_budget {MONEY} NOT NULL,
  budget_debit_for {MONEY} NOT NULL,
  budget_debit {MONEY} NOT NULL,
  budget_credit_for {MONEY} NOT NULL,
  budget_credit {MONEY} NOT NULL,
  sing_max_debit_for {MONEY} NOT NULL,
  sing_max_debit {MONEY} NOT NULL,
  sing_min_debit_for {MONEY} NOT NULL,
  sing_min_debit {MONEY} NOT NULL,
  sing_max_credit_for {MONEY} NOT NULL,
  sing_max_credit {MONEY} NOT NULL,
  sing_min_credit_for {MONEY} NOT NULL,
  sing_min_credit {MONEY} NOT NULL,
  PRIMARY KEY (account_id, currency_id, combo_id, year, period)
){STRICT};
CREATE TABLE users (
  id {ID},
  name TEXT NOT NULL UNIQUE
){STRICT};
CREATE TABLE user_rights (
  user_id INTEGER NOT NULL REFERENCES users (id),
  right_code INTEGER NOT NULL,
  PRIMARY KEY (user_id, right_code)
){STRICT};
INSERT INTO item_classes (id, number, name) VALUES (1, '001', '客户'), (2, '002', '部门'), (3, '003', '职员');
INSERT INTO item_combos (combo_key) VALUES ('');
)SQL";

// The period balances, under a table name, so that an upgrade can build
// them anew beside the old table.
std::string balancesTable(std::string_view name)
{
    return "CREATE TABLE " + std::string(name) + R"SQL( (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  currency_id INTEGER NOT NULL REFERENCES currencies (id),
  combo_id INTEGER NOT NULL REFERENCES item_combos (id),
  year INTEGER NOT NULL,
  period INTEGER NOT NULL,
  debit {MONEY} NOT NULL,
  credit {MONEY} NOT NULL,
  local_debit {MONEY} NOT NULL,
  local_credit {MONEY} NOT NULL,
  PRIMARY KEY (account_id, currency_id, combo_id, year, period)
){KEYED};
)SQL";
}

// year_balances holds, per account, currency, item combination and year, the
// sums of the year's period balances, and those of its opening period (0)
// alone, written by the same transaction as them: a balance at the end of a
// period is the year rows of the years before it and the period rows of its
// own year, however many years the ledger holds, and the figures of whole
// years read no period row at all. postings_by_account finds the postings
// behind a figure.
constexpr std::string_view kYearBalances = R"SQL(
CREATE TABLE year_balances (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  currency_id INTEGER NOT NULL REFERENCES currencies (id),
  combo_id INTEGER NOT NULL REFERENCES item_combos (id),
  year INTEGER NOT NULL,
  debit {MONEY} NOT NULL,
  credit {MONEY} NOT NULL,
  local_debit {MONEY} NOT NULL,
  local_credit {MONEY} NOT NULL,
  opening_debit {MONEY} NOT NULL,
  opening_credit {MONEY} NOT NULL,
  opening_local_debit {MONEY} NOT NULL,
  opening_local_credit {MONEY} NOT NULL,
  PRIMARY KEY (account_id, currency_id, combo_id, year)
){KEYED};
)SQL";

// budget_revisions holds, per budget (account, currency, combination, year),
// the revision of its last save and who saved it, when and from where; a
// budget without a row was never saved (revision 0). budget_history holds one
// row per period a save changed, the limits before and after; rows are only
// ever added. Times are UTC texts, so that both databases order them alike.
constexpr std::string_view kRevisionTables = R"SQL(
CREATE TABLE budget_revisions (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  currency_id INTEGER NOT NULL REFERENCES currencies (id),
  combo_id INTEGER NOT NULL REFERENCES item_combos (id),
  year INTEGER NOT NULL,
  revision {INT64} NOT NULL CHECK (revision >= 1),
  saved_by TEXT NOT NULL,
  saved_at TEXT NOT NULL,
  client TEXT NOT NULL,
  PRIMARY KEY (account_id, currency_id, combo_id, year)
){STRICT};
CREATE TABLE budget_history (
  id {BIGID},
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  currency_id INTEGER NOT NULL REFERENCES currencies (id),
  combo_id INTEGER NOT NULL REFERENCES item_combos (id),
  year INTEGER NOT NULL,
  period INTEGER NOT NULL,
  revision {INT64} NOT NULL,
  saved_by TEXT NOT NULL,
  saved_at TEXT NOT NULL,
  client TEXT NOT NULL,
  overwrote {INT64} NOT NULL DEFAULT 0,
{HISTORY_FIGURES}
){STRICT};
CREATE INDEX budget_history_by_account ON budget_history (account_id, year, id);
)SQL";

// spread_profiles holds the named profiles a year's amount is spread by: one
// row per period, its share in ten-thousandths of a percent.
constexpr std::string_view kSpreadProfiles = R"SQL(
CREATE TABLE spread_profiles (
  name TEXT NOT NULL,
  period INTEGER NOT NULL CHECK (period >= 1),
  share {INT64} NOT NULL CHECK (share >= 0),
  PRIMARY KEY (name, period)
){STRICT};
)SQL";

// A write transaction on a server writes a mark of its own; a client whose connection broke during the COMMIT finds out
// from the mark, on whichever server it reaches next, whether the
// transaction was applied. Marks older than a day are removed as writes go.
constexpr std::string_view kWriteMarks = R"SQL(
CREATE TABLE write_marks (
  token TEXT PRIMARY KEY,
  written_at TEXT NOT NULL
){STRICT};
CREATE INDEX write_marks_by_time ON write_marks (written_at);
)SQL";

// The ledger's settings by name (LedgerSettings, BudgetControl.h). A setting
// without a row holds its default.
constexpr std::string_view kLedgerSettings = R"SQL(
CREATE TABLE IF NOT EXISTS ledger_settings (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
){STRICT};
)SQL";

// budget_controls holds, per account and year, the state of its budget (all
// currencies and item combinations together), who moved it there and when,
// what an overrun does and the share of a highest limit that warns (NULL:
// none). An account and year without a row is a draft that stops overruns
// without a warning share, so that a ledger of an earlier version needs no
// rows. budget_states holds one row per change of state; rows are only ever
// added.
constexpr std::string_view kControlTables = R"SQL(
CREATE TABLE IF NOT EXISTS budget_controls (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  year INTEGER NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('draft', 'submitted', 'approved')),
  changed_by TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  on_exceed TEXT NOT NULL CHECK (on_exceed IN ('stop', 'warn', 'ignore')),
  warn_at INTEGER CHECK (warn_at BETWEEN 1 AND 100),
  PRIMARY KEY (account_id, year)
){STRICT};
CREATE TABLE IF NOT EXISTS budget_states (
  id {BIGID},
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  year INTEGER NOT NULL,
  action TEXT NOT NULL,
  from_state TEXT NOT NULL,
  to_state TEXT NOT NULL,
  changed_by TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  client TEXT NOT NULL
){STRICT};
CREATE INDEX IF NOT EXISTS budget_states_by_account ON budget_states (account_id, year, id);
)SQL";

constexpr std::array<std::string_view, 8> kLimitNames = {
    "budget",         "min_budget",     "budget_debit",    "budget_credit",
    "sing_max_debit", "sing_min_debit", "sing_max_credit", "sing_min_credit",
};

// PostgreSQL checks what postings name by the whole statement rather than
// by foreign keys, whose check runs once per row and parent: a bulk load of
// postings then costs what a load without checks costs. The guarantees are
// those of the keys: every account, currency and item combination a posting
// names exists, locked against removal until the writer's transaction ends,
// and none of them can be removed or renumbered while a posting names it.
// The checks run as the statement ends, in its transaction; a refusal is a
// foreign_key_violation, as a key's would be.
constexpr std::string_view kPostingParentsPg = R"SQL(
ALTER TABLE postings DROP CONSTRAINT IF EXISTS postings_account_id_fkey,
  DROP CONSTRAINT IF EXISTS postings_currency_id_fkey, DROP CONSTRAINT IF EXISTS postings_combo_id_fkey;
CREATE OR REPLACE FUNCTION postings_name_existing_parents() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $body$
DECLARE
  missing bigint;
BEGIN
  WITH named AS (SELECT DISTINCT account_id AS id FROM new_postings),
       held AS (SELECT id FROM accounts WHERE id IN (SELECT id FROM named) FOR KEY SHARE)
  SELECT id INTO missing FROM named WHERE id NOT IN (SELECT id FROM held) LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation', TABLE = 'postings',
      MESSAGE = format('a posting names account %s, which does not exist', missing);
  END IF;
  WITH named AS (SELECT DISTINCT currency_id AS id FROM new_postings),
       held AS (SELECT id FROM currencies WHERE id IN (SELECT id FROM named) FOR KEY SHARE)
  SELECT id INTO missing FROM named WHERE id NOT IN (SELECT id FROM held) LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation', TABLE = 'postings',
      MESSAGE = format('a posting names currency %s, which does not exist', missing);
  END IF;
  WITH named AS (SELECT DISTINCT combo_id AS id FROM new_postings),
       held AS (SELECT id FROM item_combos WHERE id IN (SELECT id FROM named) FOR KEY SHARE)
  SELECT id INTO missing FROM named WHERE id NOT IN (SELECT id FROM held) LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation', TABLE = 'postings',
      MESSAGE = format('a posting names item combination %s, which does not exist', missing);
  END IF;
  RETURN NULL;
END
$body$;
DROP TRIGGER IF EXISTS postings_added_name_parents ON postings;
CREATE TRIGGER postings_added_name_parents AFTER INSERT ON postings
  REFERENCING NEW TABLE AS new_postings FOR EACH STATEMENT EXECUTE FUNCTION postings_name_existing_parents();
DROP TRIGGER IF EXISTS postings_changed_name_parents ON postings;
CREATE TRIGGER postings_changed_name_parents AFTER UPDATE ON postings
  REFERENCING NEW TABLE AS new_postings FOR EACH STATEMENT EXECUTE FUNCTION postings_name_existing_parents();
CREATE OR REPLACE FUNCTION parents_of_postings_stay() RETURNS trigger LANGUAGE plpgsql
SET search_path FROM CURRENT AS $body$
DECLARE
  named bigint;
BEGIN
  IF TG_OP = 'DELETE' THEN
    EXECUTE format('SELECT o.id FROM old_parents o WHERE EXISTS (SELECT 1 FROM postings p WHERE p.%I = o.id) LIMIT 1',
                   TG_ARGV[0]) INTO named;
  ELSE
    EXECUTE format('SELECT o.id FROM old_parents o WHERE o.id NOT IN (SELECT id FROM new_parents) '
                   'AND EXISTS (SELECT 1 FROM postings p WHERE p.%I = o.id) LIMIT 1', TG_ARGV[0]) INTO named;
  END IF;
  IF named IS NOT NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation', TABLE = TG_TABLE_NAME,
      MESSAGE = format('%s %s is named by postings and cannot be removed or renumbered', TG_TABLE_NAME, named);
  END IF;
  RETURN NULL;
END
$body$;
)SQL";

// PostgreSQL checks a history row by one key, the revision row of its
// budget, which the statement that writes the history row writes and locks
// as well, rather than by a key per account, currency and item combination:
// those rows are shared by every save of the ledger, and each of their
// checks locked one of them again. The guarantees stay: the revision row
// names an existing account, currency and combination by its own keys, and
// a revision row is never removed.
constexpr std::string_view kHistoryKeyPg = R"SQL(
ALTER TABLE budget_history DROP CONSTRAINT IF EXISTS budget_history_account_id_fkey,
  DROP CONSTRAINT IF EXISTS budget_history_currency_id_fkey,
  DROP CONSTRAINT IF EXISTS budget_history_combo_id_fkey,
  DROP CONSTRAINT IF EXISTS budget_history_revision_fkey,
  ADD CONSTRAINT budget_history_revision_fkey FOREIGN KEY (account_id, currency_id, combo_id, year)
    REFERENCES budget_revisions (account_id, currency_id, combo_id, year);
)SQL";

// PostgreSQL keeps one history row for the periods of a budget that one
// statement of a save wrote, rather than one per period: the row's periods
// in the order written, and per period its figures, the old ones and then
// the new, original then local per limit (kHistoryFiguresPerPeriod). A
// save on a shared ledger then adds one row, one entry per index and one key
// check instead of as many as it changed periods, which made most of its
// cost to the server. An earlier ledger's rows are gathered where
// they follow each other under one save of one budget, so that the history
// reads the same, in the same order.
std::string historyBySavePg()
{
    std::string figureList;
    for (const std::string_view when : {"old_", "new_"})
        for (const auto name : kLimitNames)
            for (const std::string_view local : {"_for", ""})
                figureList += std::string(figureList.empty() ? "" : ", ") + std::string(when) + std::string(name) +
                              std::string(local);
    static_assert(kHistoryFiguresPerPeriod == 4 * kLimitNames.size());
    const std::string figures = std::to_string(kHistoryFiguresPerPeriod);
    return R"SQL(
CREATE TABLE budget_history_by_save (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY,
  account_id INTEGER NOT NULL,
  currency_id INTEGER NOT NULL,
  combo_id INTEGER NOT NULL,
  year INTEGER NOT NULL,
  revision BIGINT NOT NULL,
  saved_by TEXT NOT NULL,
  saved_at TEXT NOT NULL,
  client TEXT NOT NULL,
  overwrote BIGINT NOT NULL DEFAULT 0,
  periods INTEGER[] NOT NULL,
  figures NUMERIC(20,2)[] NOT NULL,
  CONSTRAINT budget_history_by_save_key PRIMARY KEY (id),
  CONSTRAINT budget_history_shape CHECK (array_ndims(periods) = 1 AND array_ndims(figures) = 2
    AND array_length(figures, 1) = array_length(periods, 1) AND array_length(figures, 2) = )SQL" +
           figures + R"SQL(),
  CONSTRAINT budget_history_revision_fkey FOREIGN KEY (account_id, currency_id, combo_id, year)
    REFERENCES budget_revisions (account_id, currency_id, combo_id, year)
);
INSERT INTO budget_history_by_save (account_id, currency_id, combo_id, year, revision, saved_by, saved_at, client,
  overwrote, periods, figures)
SELECT account_id, currency_id, combo_id, year, revision, saved_by, saved_at, client, overwrote,
  array_agg(period ORDER BY id), array_agg(ARRAY[)SQL" +
           figureList + R"SQL(] ORDER BY id)
FROM (SELECT h.*, row_number() OVER (ORDER BY id) - row_number() OVER (PARTITION BY account_id, currency_id,
        combo_id, year, revision, saved_by, saved_at, client, overwrote ORDER BY id) AS run
      FROM budget_history h) h
GROUP BY account_id, currency_id, combo_id, year, revision, saved_by, saved_at, client, overwrote, run
ORDER BY min(id);
DROP TABLE budget_history;
ALTER TABLE budget_history_by_save RENAME TO budget_history;
ALTER TABLE budget_history RENAME CONSTRAINT budget_history_by_save_key TO budget_history_pkey;
CREATE INDEX budget_history_by_account ON budget_history (account_id, year, id);
)SQL";
}

// The triggers of parents_of_postings_stay on one table of parents.
std::string parentStays(std::string_view table, std::string_view column)
{
    const std::string t(table);
    const std::string c(column);
    return "DROP TRIGGER IF EXISTS " + t + "_removed_keep_postings ON " + t + ";\n" + "CREATE TRIGGER " + t +
           "_removed_keep_postings AFTER DELETE ON " + t +
           " REFERENCING OLD TABLE AS old_parents FOR EACH STATEMENT EXECUTE FUNCTION parents_of_postings_stay('" + c +
           "');\n" + "DROP TRIGGER IF EXISTS " + t + "_renumbered_keep_postings ON " + t + ";\n" + "CREATE TRIGGER " +
           t + "_renumbered_keep_postings AFTER UPDATE ON " + t +
           " REFERENCING OLD TABLE AS old_parents NEW TABLE AS new_parents FOR EACH STATEMENT EXECUTE FUNCTION "
           "parents_of_postings_stay('" +
           c + "');\n";
}

std::string postingParentsPg()
{
    return std::string(kPostingParentsPg) + parentStays("accounts", "account_id") +
           parentStays("currencies", "currency_id") + parentStays("item_combos", "combo_id");
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string typed(std::string script, Dialect dialect)
{
    const bool sqlite = dialect == Dialect::Sqlite;
    replaceAll(script, "{BALANCES_TABLE}", balancesTable("balances"));
    std::string figures;
    for (const std::string_view when : {"old_", "new_"})
        for (const auto name : kLimitNames)
            figures += std::string(figures.empty() ? "" : ",\n") + "  " + std::string(when) + std::string(name) +
                       "_for {MONEY} NOT NULL,\n  " + std::string(when) + std::string(name) + " {MONEY} NOT NULL";
    replaceAll(script, "{HISTORY_FIGURES}", figures);
    replaceAll(script, "{ID}", sqlite ? "INTEGER PRIMARY KEY" : "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    replaceAll(script, "{BIGID}",
               sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    replaceAll(script, "{MONEY}", sqlite ? "INTEGER" : "NUMERIC(20,2)");
    replaceAll(script, "{REAL}", sqlite ? "REAL" : "DOUBLE PRECISION");
    replaceAll(script, "{STRICT}", sqlite ? " STRICT" : "");
    replaceAll(script, "{KEYED}", sqlite ? " WITHOUT ROWID, STRICT" : "");
    replaceAll(script, "{INT64}", sqlite ? "INTEGER" : "BIGINT");
    return script;
}

}  // namespace

std::string schemaScript(Dialect dialect)
{
    std::string script = typed(std::string(kSchema) + std::string(kRevisionTables) + std::string(kYearBalances) +
                                   std::string(kSpreadProfiles) + std::string(kControlTables) +
                                   std::string(kWriteMarks) + std::string(kLedgerSettings),
                               dialect);
    script += std::string(kPostingsByAccount) + ";\n";
    if (dialect == Dialect::Postgres)
        script += postingParentsPg() + historyBySavePg() + serverRightsPg();
    script += "INSERT INTO meta (name, value) VALUES ('schema_version', '" + std::to_string(kSchemaVersion) + "');\n";
    return script;
}

std::string upgradeScript(int fromVersion, Dialect dialect)
{
    std::string script;
    if (fromVersion < 2)
        script += typed(std::string(kRevisionTables), dialect);
    // Version 3 gives managing users a right of its own. Before, whoever could
    // open a ledger managed its users; from now on the users who maintain
    // budgets do, so that a ledger keeps someone who may.
    if (fromVersion < 3)
        script += "INSERT INTO user_rights (user_id, right_code) SELECT user_id, " + std::to_string(kRightManageUsers) +
                  " FROM user_rights WHERE right_code = " + std::to_string(kRightMaintainBudgets) +
                  " ON CONFLICT DO NOTHING;\n";
    // Version 4 records a save that replaced another user's save unread. A
    // ledger of version 1 got the column with its history table above.
    if (fromVersion >= 2 && fromVersion < 4)
        script += typed("ALTER TABLE budget_history ADD COLUMN overwrote {INT64} NOT NULL DEFAULT 0;\n", dialect);
    // Version 5 adds the year sums, from the period balances as they stand,
    // and the postings' index by account. SQLite's balances move into a
    // table kept in key order, which the figures of many accounts read
    // front to back.
    if (fromVersion < 5) {
        if (dialect == Dialect::Sqlite)
            script += typed(balancesTable("balances_in_key_order") + R"SQL(
INSERT INTO balances_in_key_order SELECT account_id, currency_id, combo_id, year, period, debit, credit,
  local_debit, local_credit FROM balances ORDER BY account_id, currency_id, combo_id, year, period;
DROP TABLE balances;
ALTER TABLE balances_in_key_order RENAME TO balances;
)SQL",
                            dialect);
        script += typed(std::string(kYearBalances), dialect);
        script += std::string(kPostingsByAccount) + ";\n";
        script += "INSERT INTO year_balances (account_id, currency_id, combo_id, year, debit, credit, local_debit, "
                  "local_credit, opening_debit, opening_credit, opening_local_debit, opening_local_credit) "
                  "SELECT account_id, currency_id, combo_id, year, SUM(debit), SUM(credit), SUM(local_debit), "
                  "SUM(local_credit), SUM(CASE WHEN period = 0 THEN debit ELSE 0 END), "
                  "SUM(CASE WHEN period = 0 THEN credit ELSE 0 END), "
                  "SUM(CASE WHEN period = 0 THEN local_debit ELSE 0 END), "
                  "SUM(CASE WHEN period = 0 THEN local_credit ELSE 0 END) "
                  "FROM balances GROUP BY account_id, currency_id, combo_id, year;\n";
    }
    // Version 6 keeps named spread profiles.
    if (fromVersion < 6)
        script += typed(std::string(kSpreadProfiles), dialect);
    // Version 7 keeps the state and overrun setting of each account's budget
    // for a year. Every budget of an earlier ledger is a draft that stops
    // overruns without a warning share: the absence of a row says so.
    if (fromVersion < 7)
        script += typed(std::string(kControlTables), dialect);
    // Version 8: the marks of committed writes.
    if (fromVersion < 8)
        script += typed(std::string(kWriteMarks), dialect);
    // Version 9: on PostgreSQL, what postings name is checked by the whole
    // statement (kPostingParentsPg) rather than by a foreign key per row.
    if (fromVersion < 9 && dialect == Dialect::Postgres)
        script += postingParentsPg();
    // Version 10: on PostgreSQL, a history row names its budget's revision
    // row by one key.
    if (fromVersion < 10 && dialect == Dialect::Postgres)
        script += kHistoryKeyPg;
    // Version 11: on PostgreSQL, a history row per budget a save wrote.
    if (fromVersion < 11 && dialect == Dialect::Postgres)
        script += historyBySavePg();
    // Version 12 gives recording postings a right of its own, and keeps the
    // ledger's settings. Before, anyone who could open a ledger recorded
    // postings, a user of it or not; from now on only holders of post do.
    // Every user of an earlier ledger gets it, so that no user loses what
    // the ledger let them do; a name that is no user of the ledger loses it.
    if (fromVersion < 12) {
        script += typed(std::string(kLedgerSettings), dialect);
        script += "INSERT INTO user_rights (user_id, right_code) SELECT id, " + std::to_string(kRightPost) +
                  " FROM users WHERE true ON CONFLICT DO NOTHING;\n";
    }
    // Version 13: on PostgreSQL, the server refuses what a role's rights do
    // not allow, and every user gets a role of the server (without a login
    // until a password is set). Every version after it that adds a table
    // admits every user again, so that their roles may read it.
    if (fromVersion < 13 && dialect == Dialect::Postgres)
        script += serverRightsPg() + admitEveryUserPg();
    script += "UPDATE meta SET value = '" + std::to_string(kSchemaVersion) + "' WHERE name = 'schema_version';\n";
    return script;
}

}  // namespace store::detail
