#pragma once

#include "store/Ledger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A percentage as a profile takes it: digits, then "." and at most four
// decimals; no sign, no exponent, no thousands separators. Answers it in
// ten-thousandths of a percent ("8.3333" is 83333), nothing for any other
// text or for one above 100.
std::optional<std::int64_t> readShare(std::string_view text);
// A share in ten-thousandths of a percent as a percentage, without the
// decimals' trailing zeros ("8.3333", "12", "0.5").
std::string shareText(std::int64_t share);

// The profiles a new ledger starts with, for its period count: equal
// periods, and a retail season that weighs the last months of the year
// (a thirteenth period, kept for adjustments, gets nothing).
std::vector<SpreadProfile> standardProfiles(int periodCount);

// Adds or removes a named profile in the name of the signed-on user, who
// needs the right budgets (StoreError AccessDenied). The percentages are
// read by readShare; a text that is none is refused with its place.
void addProfile(Ledger& ledger, std::string_view signedOn, std::string_view name,
                const std::vector<std::string>& percentages);
void removeProfile(Ledger& ledger, std::string_view signedOn, std::string_view name);

}  // namespace store
