#pragma once

#include "store/Connection.h"

#include <string>
#include <string_view>

namespace store::detail {

// 1: the ledger; 2: budget revisions and history; 3: the right to manage
// users; 4: a save over another user's save marked in the history; 5: year
// sums of the balances and the postings' index by account; 6: named spread
// profiles; 7: the state of an account's budget for a year (draft,
// submitted, approved), what an overrun of it does and its warning share,
// and the history of its states; 8: the marks of committed writes, which
// tell a client that lost its connection during a COMMIT whether the
// transaction was applied; 9: on PostgreSQL, what postings name checked by
// the statement, not per row; 10: on PostgreSQL, a history row checked by
// the revision row of its budget; 11: on PostgreSQL, a history row per
// budget a save wrote, with the periods and their figures as arrays; 12:
// the right to record postings, given to every user of an earlier ledger,
// and the ledger's settings (whether the submitter of a budget may approve
// it); 13: on PostgreSQL, the users' server roles and the rights the server
// enforces (ServerRights.cpp).
inline constexpr int kSchemaVersion = 13;

// On PostgreSQL, the figures a history row keeps per period: the old ones
// and then the new, each the original and the local figure of every limit.
inline constexpr int kHistoryFiguresPerPeriod = 32;

// The postings' index by account, which finds the postings behind a figure.
inline constexpr std::string_view kPostingsByAccount =
    "CREATE INDEX postings_by_account ON postings (account_id, year, period)";

// The statements that create an empty ledger in the database's own types.
std::string schemaScript(Dialect dialect);
// The statements that bring a ledger of an earlier version (1 or more) to
// kSchemaVersion, ending with the new version in meta.
std::string upgradeScript(int fromVersion, Dialect dialect);

// On PostgreSQL: the functions and triggers by which the server refuses what
// a role's rights do not allow, and the proof of the balances at COMMIT.
std::string serverRightsPg();
// Gives every user of the ledger a server role (without a login where the
// role is new) and the ledger's privileges.
std::string admitEveryUserPg();

}  // namespace store::detail
