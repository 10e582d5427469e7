#pragma once

#include "store/SqlLedger.h"

namespace store {

// A ledger in a PostgreSQL database, shared by many clients on many machines.
// The address is a libpq connection URI; its password, if any, never appears
// in a message.
class PgLedger final : public detail::SqlLedger {
public:
    PgLedger(const std::string& url, OpenMode mode, const LedgerFill& fill = {});
};

}  // namespace store
