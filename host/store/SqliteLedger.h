#pragma once

#include "store/SqlLedger.h"

namespace store {

// A ledger in one SQLite file: the default for a single workstation.
class SqliteLedger final : public detail::SqlLedger {
public:
    SqliteLedger(const std::string& path, OpenMode mode, const LedgerFill& fill = {});
    bool holdsFile(const std::string& path) const override;

private:
    std::string m_path;
};

}  // namespace store
