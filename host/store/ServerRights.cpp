// On PostgreSQL the server itself refuses what a role's rights do not allow.
//
// Every user of a ledger is a server role of the same name. The role that
// owns the ledger's tables (and any role that stands for it, or a superuser)
// holds every right; a user's role holds the rights of its user_rights rows.
// A user's role may read every table and write through the statements the
// client sends, and the triggers below refuse each statement whose rights
// its role lacks, as the client's own checks do first. What no right allows
// (changing postings or history once written, removing revision rows) only
// the owner may do. The rows a write signs (who saved, who moved a state)
// name the connection's own role. The period balances and the year sums
// stay equal to the postings: every key a transaction's postings or
// balances touched is proven at its COMMIT, where a balance that is not
// the sum of its postings refuses the whole transaction.

#include "store/Schema.h"

#include "store/Types.h"

#include <string>
#include <string_view>

namespace store::detail {

namespace {

// The functions and the pending keys of the balances' proof.
constexpr std::string_view kFunctions = R"SQL(
CREATE TABLE IF NOT EXISTS balances_to_prove (
  tx BIGINT NOT NULL,
  account_id INTEGER NOT NULL,
  currency_id INTEGER NOT NULL,
  combo_id INTEGER NOT NULL,
  year INTEGER NOT NULL,
  period INTEGER NOT NULL,
  PRIMARY KEY (tx, account_id, currency_id, combo_id, year, period)
);
-- One row per transaction with keys to prove, whose check runs at the
-- COMMIT over all of them at once.
CREATE TABLE IF NOT EXISTS balance_proofs (
  tx BIGINT PRIMARY KEY
);

-- Whether the role of that name owns the ledger, stands for its owner or is
-- a superuser. (plpgsql, whose plans a session keeps: every guard asks.)
CREATE OR REPLACE FUNCTION ledger_is_owner(role_name text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $body$
BEGIN
  RETURN EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = role_name AND (r.rolsuper
    OR pg_catalog.pg_has_role(r.oid, (SELECT c.relowner FROM pg_catalog.pg_class c WHERE c.oid = 'meta'::regclass),
                              'USAGE')));
END
$body$;

-- Whether the role of that name holds the right.
CREATE OR REPLACE FUNCTION ledger_holds(role_name text, wanted integer) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $body$
BEGIN
  RETURN ledger_is_owner(role_name) OR EXISTS (SELECT 1 FROM user_rights ur JOIN users u ON u.id = ur.user_id
    WHERE u.name = role_name AND ur.right_code = wanted);
END
$body$;

-- Whether the connection's role may change the users and their rights: a
-- holder of the right users, or any user while nobody holds it.
CREATE OR REPLACE FUNCTION ledger_manages_users() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $body$
BEGIN
  RETURN ledger_holds(session_user, {USERS}) OR (
    NOT EXISTS (SELECT 1 FROM user_rights WHERE right_code = {USERS})
    AND EXISTS (SELECT 1 FROM users WHERE name = session_user));
END
$body$;

-- Refuses, in the words the client uses.
CREATE OR REPLACE FUNCTION ledger_refuse(doing text, needs text) RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $body$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM users WHERE name = session_user) THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('role %s is not a user of this ledger', session_user);
  END IF;
  IF needs = '' THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('role %s may not %s (only the owner of the ledger may)', session_user, doing);
  END IF;
  RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
    MESSAGE = format('role %s may not %s (that takes the right %s)', session_user, doing, needs);
END
$body$;

-- Before each statement on a table: TG_ARGV[0] the codes of the rights that
-- allow it, separated by '|' ('' for the owner alone), TG_ARGV[1] what it
-- does, TG_ARGV[2] the words of those rights.
CREATE OR REPLACE FUNCTION ledger_guard() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  codes integer[] := CASE WHEN TG_ARGV[0] = '' THEN '{}'::integer[] ELSE string_to_array(TG_ARGV[0], '|')::integer[] END;
BEGIN
  IF ledger_is_owner(session_user) THEN
    RETURN NULL;
  END IF;
  IF codes = ARRAY[{USERS}] THEN
    IF ledger_manages_users() THEN
      RETURN NULL;
    END IF;
  ELSIF EXISTS (SELECT 1 FROM user_rights ur JOIN users u ON u.id = ur.user_id
                WHERE u.name = session_user AND ur.right_code = ANY (codes)) THEN
    RETURN NULL;
  END IF;
  PERFORM ledger_refuse(TG_ARGV[1], TG_ARGV[2]);
  RETURN NULL;
END
$body$;

-- Before a row is written that names who wrote it (TG_ARGV[0], its column):
-- the connection's own role.
CREATE OR REPLACE FUNCTION ledger_signed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  signed text := to_jsonb(NEW) ->> TG_ARGV[0];
BEGIN
  IF signed IS DISTINCT FROM session_user AND NOT ledger_is_owner(session_user) THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('role %s may not write in the name of %s', session_user, signed);
  END IF;
  RETURN NEW;
END
$body$;

-- Before a budget's state or its overrun setting is written: the changes of
-- state the rights allow, the four eyes on an approval, and settings only
-- of a draft.
CREATE OR REPLACE FUNCTION ledger_control_move() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  was text := 'draft';
  moved_by text := '';
  budgets boolean;
  approve boolean;
BEGIN
  IF ledger_is_owner(session_user) THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' AND EXISTS (SELECT 1 FROM budget_controls WHERE account_id = NEW.account_id
                                                                  AND year = NEW.year) THEN
    -- An insert that meets the row becomes its update, checked as such.
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    was := OLD.state;
    moved_by := OLD.changed_by;
    IF NEW.account_id <> OLD.account_id OR NEW.year <> OLD.year THEN
      PERFORM ledger_refuse('move the state of a budget to another account or year', '');
    END IF;
  END IF;
  budgets := ledger_holds(session_user, {BUDGETS});
  approve := ledger_holds(session_user, {APPROVE});
  IF NEW.state = was THEN
    IF NOT budgets THEN
      PERFORM ledger_refuse('change what an overrun of a budget does', 'budgets');
    END IF;
    IF TG_OP = 'UPDATE' AND (NEW.changed_by IS DISTINCT FROM OLD.changed_by
                             OR NEW.changed_at IS DISTINCT FROM OLD.changed_at) THEN
      RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
        MESSAGE = 'who moved a budget and when change only with its state';
    END IF;
    IF was <> 'draft' AND TG_OP = 'UPDATE' AND (NEW.on_exceed, NEW.warn_at) IS DISTINCT FROM (OLD.on_exceed, OLD.warn_at) THEN
      RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
        MESSAGE = format('the budget of account %s for %s is %s; what an overrun does changes only in a draft',
                         NEW.account_id, NEW.year, was);
    END IF;
    RETURN NEW;
  END IF;
  IF NEW.changed_by IS DISTINCT FROM session_user THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('role %s may not write in the name of %s', session_user, NEW.changed_by);
  END IF;
  IF was = 'draft' AND NEW.state = 'submitted' THEN
    IF NOT (budgets OR approve) THEN
      PERFORM ledger_refuse('submit a budget', 'budgets or approve');
    END IF;
  ELSIF was = 'submitted' AND NEW.state = 'draft' THEN
    IF NOT (budgets OR approve) THEN
      PERFORM ledger_refuse('withdraw or send back a budget', 'budgets or approve');
    END IF;
  ELSIF was = 'submitted' AND NEW.state = 'approved' THEN
    IF NOT approve THEN
      PERFORM ledger_refuse('approve a budget', 'approve');
    END IF;
    IF moved_by = session_user AND NOT EXISTS (SELECT 1 FROM ledger_settings
                                               WHERE name = 'self_approval' AND value = 'allow') THEN
      RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
        MESSAGE = format('submitted by %s; another user who holds approve must approve it', moved_by);
    END IF;
  ELSIF was = 'approved' AND NEW.state = 'draft' THEN
    IF NOT approve THEN
      PERFORM ledger_refuse('reopen an approved budget', 'approve');
    END IF;
  ELSE
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('a budget does not move from %s to %s', was, NEW.state);
  END IF;
  RETURN NEW;
END
$body$;

-- After a statement on budgets: none of the budgets it wrote is submitted or
-- approved.
CREATE OR REPLACE FUNCTION ledger_budgets_in_draft() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  locked record;
BEGIN
  IF ledger_is_owner(session_user) THEN
    RETURN NULL;
  END IF;
  SELECT a.number, c.year, c.state INTO locked
    FROM (SELECT DISTINCT account_id, year FROM changed_rows) w
    JOIN budget_controls c ON c.account_id = w.account_id AND c.year = w.year
    JOIN accounts a ON a.id = c.account_id
   WHERE c.state <> 'draft' LIMIT 1;
  IF NOT FOUND AND TG_OP = 'UPDATE' THEN
    SELECT a.number, c.year, c.state INTO locked
      FROM (SELECT DISTINCT account_id, year FROM old_rows) w
      JOIN budget_controls c ON c.account_id = w.account_id AND c.year = w.year
      JOIN accounts a ON a.id = c.account_id
     WHERE c.state <> 'draft' LIMIT 1;
  END IF;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('the budget of account %s for %s is %s and cannot be changed until it is %s', locked.number,
                       locked.year, locked.state, CASE WHEN locked.state = 'approved' THEN 'reopened'
                                                       ELSE 'withdrawn or sent back' END);
  END IF;
  RETURN NULL;
END
$body$;

-- After a statement that added postings or wrote balances: the keys it
-- touched, to be proven at the COMMIT (period -1: a year's sums).
CREATE OR REPLACE FUNCTION ledger_balances_touched() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $body$
BEGIN
  IF ledger_is_owner(session_user) THEN
    RETURN NULL;
  END IF;
  IF TG_ARGV[0] = 'year' THEN
    INSERT INTO balances_to_prove (tx, account_id, currency_id, combo_id, year, period)
    SELECT DISTINCT txid_current(), account_id, currency_id, combo_id, year, -1 FROM changed_rows
    ON CONFLICT DO NOTHING;
  ELSE
    INSERT INTO balances_to_prove (tx, account_id, currency_id, combo_id, year, period)
    SELECT DISTINCT txid_current(), account_id, currency_id, combo_id, year, period FROM changed_rows
    ON CONFLICT DO NOTHING;
  END IF;
  INSERT INTO balance_proofs (tx) VALUES (txid_current()) ON CONFLICT DO NOTHING;
  RETURN NULL;
END
$body$;

-- At the COMMIT, over every key the transaction touched at once: each
-- period's balance is the sum of its postings, and each year's sums those
-- of its periods. Few keys (a posting) are looked up by the postings'
-- index; many (an import) are joined by hashing, which reads the postings
-- once rather than once per key.
CREATE OR REPLACE FUNCTION ledger_prove_balances() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  t bigint := NEW.tx;
  keys bigint;
  postings_held real;
  bad record;
BEGIN
  SELECT count(*) INTO keys FROM balances_to_prove WHERE tx = t;
  SELECT greatest(c.reltuples, 0) INTO postings_held FROM pg_catalog.pg_class c WHERE c.oid = 'postings'::regclass;
  IF keys * 200 > postings_held THEN
    PERFORM pg_catalog.set_config('enable_nestloop', 'off', true);
    PERFORM pg_catalog.set_config('enable_mergejoin', 'off', true);
  END IF;
  WITH k AS (SELECT account_id, currency_id, combo_id, year, period FROM balances_to_prove
              WHERE tx = t AND period >= 0),
       summed AS (SELECT p.account_id, p.currency_id, p.combo_id, p.year, p.period,
                         sum(p.amount) FILTER (WHERE p.side = 'D') AS debit,
                         sum(p.amount) FILTER (WHERE p.side = 'C') AS credit,
                         sum(p.local_amount) FILTER (WHERE p.side = 'D') AS local_debit,
                         sum(p.local_amount) FILTER (WHERE p.side = 'C') AS local_credit
                    FROM postings p JOIN k ON p.account_id = k.account_id AND p.year = k.year
                     AND p.period = k.period AND p.currency_id = k.currency_id AND p.combo_id = k.combo_id
                   GROUP BY p.account_id, p.currency_id, p.combo_id, p.year, p.period)
  SELECT k.* INTO bad FROM k
    LEFT JOIN summed s ON s.account_id = k.account_id AND s.currency_id = k.currency_id
     AND s.combo_id = k.combo_id AND s.year = k.year AND s.period = k.period
    LEFT JOIN balances b ON b.account_id = k.account_id AND b.currency_id = k.currency_id
     AND b.combo_id = k.combo_id AND b.year = k.year AND b.period = k.period
   WHERE (coalesce(b.debit, 0), coalesce(b.credit, 0), coalesce(b.local_debit, 0), coalesce(b.local_credit, 0))
         IS DISTINCT FROM
         (coalesce(s.debit, 0), coalesce(s.credit, 0), coalesce(s.local_debit, 0), coalesce(s.local_credit, 0))
   LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation', TABLE = 'balances',
      MESSAGE = format('the balance of account %s, currency %s, item combination %s in %s/%s would not be the sum '
                       'of its postings', bad.account_id, bad.currency_id, bad.combo_id, bad.year, bad.period);
  END IF;
  WITH k AS (SELECT DISTINCT account_id, currency_id, combo_id, year FROM balances_to_prove WHERE tx = t),
       summed AS (SELECT b.account_id, b.currency_id, b.combo_id, b.year, sum(b.debit) AS debit,
                         sum(b.credit) AS credit, sum(b.local_debit) AS local_debit,
                         sum(b.local_credit) AS local_credit,
                         sum(b.debit) FILTER (WHERE b.period = 0) AS opening_debit,
                         sum(b.credit) FILTER (WHERE b.period = 0) AS opening_credit,
                         sum(b.local_debit) FILTER (WHERE b.period = 0) AS opening_local_debit,
                         sum(b.local_credit) FILTER (WHERE b.period = 0) AS opening_local_credit
                    FROM balances b JOIN k ON b.account_id = k.account_id AND b.currency_id = k.currency_id
                     AND b.combo_id = k.combo_id AND b.year = k.year
                   GROUP BY b.account_id, b.currency_id, b.combo_id, b.year)
  SELECT k.* INTO bad FROM k
    LEFT JOIN summed s ON s.account_id = k.account_id AND s.currency_id = k.currency_id
     AND s.combo_id = k.combo_id AND s.year = k.year
    LEFT JOIN year_balances y ON y.account_id = k.account_id AND y.currency_id = k.currency_id
     AND y.combo_id = k.combo_id AND y.year = k.year
   WHERE (coalesce(y.debit, 0), coalesce(y.credit, 0), coalesce(y.local_debit, 0), coalesce(y.local_credit, 0),
          coalesce(y.opening_debit, 0), coalesce(y.opening_credit, 0), coalesce(y.opening_local_debit, 0),
          coalesce(y.opening_local_credit, 0))
         IS DISTINCT FROM
         (coalesce(s.debit, 0), coalesce(s.credit, 0), coalesce(s.local_debit, 0), coalesce(s.local_credit, 0),
          coalesce(s.opening_debit, 0), coalesce(s.opening_credit, 0), coalesce(s.opening_local_debit, 0),
          coalesce(s.opening_local_credit, 0))
   LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation', TABLE = 'year_balances',
      MESSAGE = format('the year sums of account %s, currency %s, item combination %s in %s would not be the sums '
                       'of its periods', bad.account_id, bad.currency_id, bad.combo_id, bad.year);
  END IF;
  DELETE FROM balances_to_prove WHERE tx = t;
  DELETE FROM balance_proofs WHERE tx = t;
  RETURN NULL;
END
$body$;

-- The server changes a role, and the privileges of the ledger's tables, by
-- rewriting their catalog rows, which two transactions at once may not:
-- changes of the same role, and of the same ledger's privileges, queue here
-- until the transaction ends (the ledger first, then the role).
CREATE OR REPLACE FUNCTION ledger_lock_role(role_name text) RETURNS void
LANGUAGE sql AS $body$
  SELECT pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('budget ledger ' || current_schema()));
  SELECT pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext('budget role ' || role_name));
$body$;

CREATE OR REPLACE FUNCTION ledger_require_managing() RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER AS $body$
BEGIN
  IF NOT ledger_manages_users() THEN
    PERFORM ledger_refuse('manage the users of this ledger', 'users');
  END IF;
END
$body$;

-- Makes the role of a user of the ledger a role of the server (with a
-- login when asked for, without one otherwise) and lets it read the ledger
-- and write what the triggers allow it.
CREATE OR REPLACE FUNCTION ledger_admit(role_name text, can_login boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  here text := current_schema();
BEGIN
  PERFORM ledger_require_managing();
  IF NOT EXISTS (SELECT 1 FROM users WHERE name = role_name) THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('%s is not a user of this ledger', role_name);
  END IF;
  IF lower(role_name) IN ('public', 'none', 'current_user', 'session_user', 'current_role')
     OR role_name LIKE 'pg\_%' THEN
    RAISE EXCEPTION USING ERRCODE = 'reserved_name',
      MESSAGE = format('%s is a name the server keeps for itself and cannot be a user''s role', role_name);
  END IF;
  PERFORM ledger_lock_role(role_name);
  -- A role the server knows already (a person of another ledger) keeps its
  -- login as it is; a password set for it lets it log in.
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = role_name) THEN
    EXECUTE format('CREATE ROLE %I %s', role_name, CASE WHEN can_login THEN 'LOGIN' ELSE 'NOLOGIN' END);
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', here, role_name);
  EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO %I', here, role_name);
  EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO %I', here, role_name);
  EXECUTE format('REVOKE ALL ON balances_to_prove, balance_proofs FROM %I', role_name);
END
$body$;

-- Takes from the role of a removed user what ledger_admit gave it, and its
-- login.
CREATE OR REPLACE FUNCTION ledger_dismiss(role_name text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $body$
DECLARE
  here text := current_schema();
BEGIN
  PERFORM ledger_require_managing();
  PERFORM ledger_lock_role(role_name);
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = role_name) OR ledger_is_owner(role_name) THEN
    RETURN;
  END IF;
  EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %I', here, role_name);
  EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM %I', here, role_name);
  EXECUTE format('REVOKE USAGE ON SCHEMA %I FROM %I', here, role_name);
  IF (SELECT rolcanlogin FROM pg_catalog.pg_roles WHERE rolname = role_name) THEN
    EXECUTE format('ALTER ROLE %I NOLOGIN', role_name);
  END IF;
END
$body$;

-- Sets the password of a user's role from its SCRAM verifier (the clear
-- password never reaches the server) and lets it log in: a holder of users
-- for any user, every user for their own role; never the owner's or a
-- superuser's, which the server's administrator sets.
CREATE OR REPLACE FUNCTION ledger_set_password(role_name text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $body$
BEGIN
  IF role_name IS DISTINCT FROM session_user AND NOT ledger_manages_users() THEN
    PERFORM ledger_refuse('set the password of another user', 'users');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM users WHERE name = role_name) THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('%s is not a user of this ledger', role_name);
  END IF;
  IF ledger_is_owner(role_name) THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = format('role %s owns the ledger or is a superuser; its password is set on the server itself',
                       role_name);
  END IF;
  IF verifier !~ '^SCRAM-SHA-256\$' THEN
    RAISE EXCEPTION USING ERRCODE = 'invalid_parameter_value', MESSAGE = 'a password is set as a SCRAM verifier';
  END IF;
  PERFORM ledger_lock_role(role_name);
  EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', role_name, verifier);
END
$body$;
)SQL";

// Puts `to` in place of every occurrence of `from`, left to right, and returns the changed text.
// For example, with from "{USERS}" and to "7", the text "ARRAY[{USERS}] OR {USERS}" becomes
// "ARRAY[7] OR 7".
std::string replaced(std::string text, std::string_view from, const std::string& to)
{
    // The next search starts just past the text put in, at + to.size(), so a `to` that itself
    // contains `from` is not replaced again. The loop ends when find returns npos.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Fills the placeholders in the SQL with the decimal codes of the rights. The functions then
// compare user_rights.right_code with the same integer constants the C++ side uses. Only
// kFunctions passes through here; the triggers get their codes already written out by
// guardArguments.
std::string withRights(std::string text)
{
    // {USERS} stands both inside ARRAY[...] in ledger_guard and in plain comparisons in
    // ledger_manages_users. Each becomes a bare integer literal, so the SQL types line up with the
    // integer[] and integer it is compared against.
    text = replaced(std::move(text), "{USERS}", std::to_string(kRightManageUsers));
    text = replaced(std::move(text), "{BUDGETS}", std::to_string(kRightMaintainBudgets));
    text = replaced(std::move(text), "{APPROVE}", std::to_string(kRightApproveBudgets));
    text = replaced(std::move(text), "{POST}", std::to_string(kRightPost));
    return text;
}

// The arguments of ledger_guard for one kind of statement: "U" users, "B"
// budgets, "A" approve, "P" post, combined; "" the owner alone.
std::string guardArguments(std::string_view rights, std::string_view doing)
{
    // Builds the three quoted SQL literals that ledger_guard reads as TG_ARGV[0], TG_ARGV[1] and
    // TG_ARGV[2]: the codes, the action, and the words for the rights. `rights` holds one letter
    // per right that allows the statement.
    std::string codes;
    std::string words;
    // Each letter adds one code and one word, in the order given. "BPU" yields the codes of
    // budgets, post and users, and the words "budgets or post or users". An empty `rights` leaves
    // both strings empty.
    for (const char r : rights) {
        // The lambda maps one letter to its code and its word. Its pair is unpacked at once, so
        // each branch below is a single return.
        const auto [code, word] = [&]() -> std::pair<std::int32_t, std::string_view> {
            switch (r) {
            case 'U':
                return {kRightManageUsers, "users"};
            case 'B':
                return {kRightMaintainBudgets, "budgets"};
            case 'A':
                return {kRightApproveBudgets, "approve"};
            // Any letter other than U, B or A stands for the right to record postings. In the
            // table rules that letter is always 'P'.
            default:
                return {kRightPost, "post"};
            }
        }();
        // '|' is the separator that ledger_guard splits on with string_to_array. It is put only
        // between codes, never first, so no empty element reaches the cast to integer[].
        codes += (codes.empty() ? "" : "|") + std::to_string(code);
        // The words are joined with " or " because ledger_refuse prints them after "that takes the
        // right". A statement that needs budgets or approve reports "that takes the right budgets
        // or approve".
        words += (words.empty() ? "" : " or ") + std::string(word);
    }
    // Example for the owner-only case: empty rights and the action "change the set-up of the
    // ledger" give "'', 'change the set-up of the ledger', ''". ledger_guard turns the empty first
    // literal into an empty array, which no user's right can match. ledger_refuse then picks its
    // "only the owner of the ledger may" message because the third literal is empty. The texts go
    // between single quotes as they are, so none of them may contain an apostrophe.
    return "'" + codes + "', '" + std::string(doing) + "', '" + words + "'";
}

// The tables a user's role may write and who may do what to each. Every
// table of the ledger is here but write_marks (every write of every user
// marks its transaction) and the keys and proofs of balances (no user's
// role may touch them); a table a later version adds comes here too.
struct TableRule {
    // The table's name, used both in the trigger's name and in its ON clause.
    std::string_view table;
    // Indexed in the order of kEvents in triggers(): insert, update, delete. An empty entry means
    // no right allows that event, so only the owner, a role standing for it, or a superuser passes
    // the guard.
    std::string_view rights[3];  // of an insert, an update and a delete
    // Passed to the guard as the refusal text for an event whose rights entry is not empty. For
    // meta, where every entry is empty, it is never used.
    std::string_view doing;      // what a statement with rights does
    // Passed to the guard instead of `doing` for an event whose rights entry is empty. This is why
    // postings say "change or remove postings already recorded" on update and delete.
    std::string_view ownerOnly;  // what a statement that no right allows would do
};

// A table whose rights are "U" alone hits the exact ARRAY[users] case in ledger_guard. There, any
// user of the ledger may write while nobody holds the right users, which lets the first manager be
// set up. The "BPU" rows of item_combos go through the ordinary any-code check and get no such
// allowance. The statement guards are only the first gate: budget_controls is checked row by row
// in ledger_control_move, and budgets after each statement by ledger_budgets_in_draft.
constexpr TableRule kTableRules[] = {
    {"meta", {"", "", ""}, "", "change the set-up of the ledger"},
    {"fiscal", {"U", "U", "U"}, "change the fiscal set-up", ""},
    {"currencies", {"U", "U", "U"}, "change the currencies", ""},
    {"item_classes", {"U", "U", "U"}, "change the items", ""},
    {"items", {"U", "U", "U"}, "change the items", ""},
    {"accounts", {"U", "U", "U"}, "change the accounts", ""},
    {"account_tree", {"U", "U", "U"}, "change the accounts", ""},
    {"account_item_classes", {"U", "U", "U"}, "change the accounts", ""},
    {"item_combos", {"BPU", "", ""}, "add item combinations", "change or remove item combinations"},
    {"item_combo_pairs", {"BPU", "", ""}, "add item combinations", "change or remove item combinations"},
    {"postings", {"P", "", ""}, "record postings", "change or remove postings already recorded"},
    {"balances", {"P", "P", ""}, "record postings", "remove balances"},
    {"year_balances", {"P", "P", ""}, "record postings", "remove balances"},
    {"budgets", {"B", "B", "B"}, "maintain account budgets", ""},
    {"budget_revisions", {"B", "B", ""}, "maintain account budgets", "remove the revisions of budgets"},
    {"budget_history", {"B", "", ""}, "maintain account budgets", "change or remove the history of budgets"},
    {"spread_profiles", {"B", "B", "B"}, "change the spread profiles", ""},
    {"budget_controls", {"BA", "BA", ""}, "change the state of a budget", "remove the state of a budget"},
    {"budget_states", {"BA", "", ""}, "change the state of a budget", "change or remove the history of states"},
    {"ledger_settings", {"U", "U", "U"}, "change the settings of the ledger", ""},
    {"users", {"U", "U", "U"}, "manage the users of this ledger", ""},
    {"user_rights", {"U", "U", "U"}, "manage the users of this ledger", ""},
};

// Every CREATE TRIGGER is preceded by a DROP TRIGGER IF EXISTS of the same name. The script can
// therefore run again over a ledger that already has these triggers, just as the functions use
// CREATE OR REPLACE and the tables IF NOT EXISTS, and each name ends with exactly one trigger.
std::string triggers()
{
    std::string out;
    // kEvents and kNames share the index e with TableRule::rights. Reordering one of the three
    // would attach a rule's rights to the wrong event.
    constexpr std::string_view kEvents[] = {"INSERT", "UPDATE", "DELETE"};
    constexpr std::string_view kNames[] = {"insert", "update", "delete"};
    for (const TableRule& rule : kTableRules) {
        const std::string t(rule.table);
        for (std::size_t e = 0; e < 3; ++e) {
            // Gives names such as "postings_insert_guard" and "user_rights_delete_guard", one per
            // table and event.
            const std::string name = t + "_" + std::string(kNames[e]) + "_guard";
            // The guards are BEFORE ... FOR EACH STATEMENT, so they run once even for a statement
            // that touches no rows. The refusal text is ownerOnly when that event has no rights,
            // and doing otherwise.
            out += "DROP TRIGGER IF EXISTS " + name + " ON " + t + ";\nCREATE TRIGGER " + name + " BEFORE " +
                   std::string(kEvents[e]) + " ON " + t + " FOR EACH STATEMENT EXECUTE FUNCTION ledger_guard(" +
                   guardArguments(rule.rights[e], rule.rights[e].empty() ? rule.ownerOnly : rule.doing) + ");\n";
        }
    }
    // Who wrote a row.
    for (const auto& [table, column, events] :
         {std::tuple{"budget_revisions", "saved_by", "INSERT OR UPDATE"}, std::tuple{"budget_history", "saved_by", "INSERT"},
          std::tuple{"budget_states", "changed_by", "INSERT"}}) {
        // These triggers are row-level because every row's signing column must name the
        // connection's role. The column name goes in as TG_ARGV[0], and ledger_signed reads it
        // through to_jsonb(NEW). budget_revisions is checked on UPDATE as well, so rewriting a
        // revision re-signs it. History and state rows are only ever inserted.
        const std::string t(table);
        // Gives names such as "budget_history_signed", so a second run drops and recreates the
        // same trigger.
        out += "DROP TRIGGER IF EXISTS " + t + "_signed ON " + t + ";\nCREATE TRIGGER " + t + "_signed BEFORE " +
               events + " ON " + t + " FOR EACH ROW EXECUTE FUNCTION ledger_signed('" + column + "');\n";
    }
    // budget_controls_move checks every written row of budget_controls. The three AFTER statement
    // triggers on budgets see the rows through transition tables. The UPDATE trigger gets both
    // old_rows and changed_rows, so moving a row out of a submitted or approved budget is refused
    // just like moving one into it. balances_proven is a deferred constraint trigger on
    // balance_proofs. ledger_balances_touched adds at most one balance_proofs row per transaction,
    // so the proof runs once, at COMMIT, over every key the transaction gathered.
    out += R"SQL(
DROP TRIGGER IF EXISTS budget_controls_move ON budget_controls;
CREATE TRIGGER budget_controls_move BEFORE INSERT OR UPDATE ON budget_controls
  FOR EACH ROW EXECUTE FUNCTION ledger_control_move();
DROP TRIGGER IF EXISTS budgets_added_in_draft ON budgets;
CREATE TRIGGER budgets_added_in_draft AFTER INSERT ON budgets REFERENCING NEW TABLE AS changed_rows
  FOR EACH STATEMENT EXECUTE FUNCTION ledger_budgets_in_draft();
DROP TRIGGER IF EXISTS budgets_changed_in_draft ON budgets;
CREATE TRIGGER budgets_changed_in_draft AFTER UPDATE ON budgets REFERENCING OLD TABLE AS old_rows
  NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION ledger_budgets_in_draft();
DROP TRIGGER IF EXISTS budgets_removed_in_draft ON budgets;
CREATE TRIGGER budgets_removed_in_draft AFTER DELETE ON budgets REFERENCING OLD TABLE AS changed_rows
  FOR EACH STATEMENT EXECUTE FUNCTION ledger_budgets_in_draft();
DROP TRIGGER IF EXISTS balances_proven ON balance_proofs;
CREATE CONSTRAINT TRIGGER balances_proven AFTER INSERT ON balance_proofs DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW EXECUTE FUNCTION ledger_prove_balances();
)SQL";
    // The keys to prove: of the postings added, and of the balances and year
    // sums written.
    for (const auto& [table, event, name, kind] :
         {std::tuple{"postings", "INSERT", "added", "period"}, std::tuple{"balances", "INSERT", "added", "period"},
          std::tuple{"balances", "UPDATE", "changed", "period"}, std::tuple{"year_balances", "INSERT", "added", "year"},
          std::tuple{"year_balances", "UPDATE", "changed", "year"}}) {
        // Gives names such as "postings_added_to_prove" and "year_balances_changed_to_prove". A
        // kind of "year" makes ledger_balances_touched store period -1, which the period proof
        // skips because it only reads period >= 0. The year proof still checks every key's year,
        // so a single posting also leads to its year sums being proven.
        const std::string trigger = std::string(table) + "_" + name + "_to_prove";
        // Statement-level with the NEW transition table changed_rows, so one INSERT of distinct
        // keys covers a whole import. There is no DELETE trigger, because deleting balances is
        // left to the owner by the guards.
        out += "DROP TRIGGER IF EXISTS " + trigger + " ON " + table + ";\nCREATE TRIGGER " + trigger + " AFTER " +
               event + " ON " + table + " REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION "
               "ledger_balances_touched('" + kind + "');\n";
    }
    return out;
}

// The functions that run with the owner's rights find the ledger's tables
// in its own schema alone, never in one a caller put first.
constexpr std::string_view kPinnedPaths = R"SQL(
DO $pin$
DECLARE
  f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['ledger_is_owner(text)', 'ledger_holds(text, integer)', 'ledger_manages_users()',
                           'ledger_refuse(text, text)', 'ledger_guard()', 'ledger_signed()', 'ledger_control_move()',
                           'ledger_budgets_in_draft()', 'ledger_balances_touched()', 'ledger_prove_balances()',
                           'ledger_admit(text, boolean)', 'ledger_dismiss(text)', 'ledger_set_password(text, text)',
                           'ledger_lock_role(text)', 'ledger_require_managing()']
  LOOP
    EXECUTE format('ALTER FUNCTION %s SET search_path = %I, pg_temp', f, current_schema());
  END LOOP;
END
$pin$;
)SQL";

}  // namespace

// The order matters. The functions come first, with their right codes filled in, because the
// triggers name them. kPinnedPaths comes last because it alters functions that must already exist,
// pinning each one's search_path to the ledger's schema.
std::string serverRightsPg()
{
    return withRights(std::string(kFunctions)) + triggers() + std::string(kPinnedPaths);
}

// Runs ledger_admit for each user, in name order, with can_login false. A role the server did not
// know is therefore created without a login, while an existing role keeps its login as it is. Each
// call checks ledger_require_managing, so the connection must manage users or own the ledger, and
// a reserved name makes the whole statement fail.
std::string admitEveryUserPg()
{
    return "SELECT ledger_admit(name, false) FROM users ORDER BY name;\n";
}

}  // namespace store::detail
