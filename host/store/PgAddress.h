#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace store::detail {

// What a ledger address says about its password, read both the way a person
// writes it and the way libpq reads it (PQconninfoParse).
struct AddressSecrets {
    // The address fit to show: every password replaced by "***".
    std::string shown;
    // Every text that a message about the address must not show: the password
    // as written, percent-decoded, and as libpq reads it.
    std::vector<std::string> secrets;
    // The address holds a password that libpq would not read as the password
    // (an unencoded '/' in user:password@, a "PASSWORD=" libpq does not know):
    // connecting would send it elsewhere or fail with a misleading message.
    bool misread = false;
};

// Reads a PostgreSQL URI ("postgresql://..."), a key=value connection string
// ("host=... password=...") or any other text (shown as it is).
AddressSecrets inspectAddress(std::string_view address);

// text with every secret replaced by "***".
std::string hideSecrets(std::string text, const std::vector<std::string>& secrets);

// An address with the ledger's own setting "pooled" taken out, which libpq
// does not know: "pooled=1" (or true, yes, on) says that the address leads
// through a pooler that hands each transaction to any server connection, so
// that no statement may be prepared for later transactions. Written as a
// parameter of a URI ("...?pooled=1") or as a key=value pair.
struct PoolSetting {
    std::string address;
    bool pooled = false;
    // The setting had a value that is no yes or no ("pooled=maybe").
    bool malformed = false;
};
PoolSetting takePoolSetting(std::string_view address);

// True for a URI of another kind than PostgreSQL ("mysql://...").
bool isOtherUri(std::string_view address);

}  // namespace store::detail
