#pragma once

#include "store/Connection.h"

#include <string>

namespace store::detail {

inline constexpr int kSchemaVersion = 1;

// The statements that create an empty ledger in the database's own types.
std::string schemaScript(Dialect dialect);

}  // namespace store::detail
