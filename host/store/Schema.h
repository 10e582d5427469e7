#pragma once

#include "store/Connection.h"

#include <string>

namespace store::detail {

// 1: the ledger; 2: budget revisions and history; 3: the right to manage
// users; 4: a save over another user's save marked in the history.
inline constexpr int kSchemaVersion = 4;

// The statements that create an empty ledger in the database's own types.
std::string schemaScript(Dialect dialect);
// The statements that bring a ledger of an earlier version (1 or more) to
// kSchemaVersion, ending with the new version in meta.
std::string upgradeScript(int fromVersion, Dialect dialect);

}  // namespace store::detail
