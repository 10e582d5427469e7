/*
 * Converts spread-profile percentages to and from whole ten-thousandths of a percent, builds the
 * two profiles a new ledger starts with, and adds or removes named profiles in a ledger.
 * addProfile parses every percentage before it opens a write, so a bad text fails without touching
 * the ledger. The right check and the change then run together inside the same write callback.
 */
#include "store/Profiles.h"

#include "store/Text.h"
#include "store/Users.h"

#include "contract/Spread.h"

namespace store {

std::optional<std::int64_t> readShare(std::string_view text)
{
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Stops as soon as the whole part passes 100, so a long run of digits can never overflow
        // the integer.
        if (whole > 100)
            return std::nullopt;
    }
    if (i == 0)
        return std::nullopt;
    std::int64_t fraction = 0;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // A fifth decimal is refused at once.
            if (++decimals > 4)
                return std::nullopt;
            fraction = fraction * 10 + (text[i] - '0');
        }
        // A point with no digits after it, as in "5.", is refused.
        if (decimals == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // Scales the decimals up to four places: "0.5" gives fraction 5, which becomes 5000, and the
    // share is 5000.
    for (int d = decimals; d < 4; ++d)
        fraction *= 10;
    const std::int64_t share = whole * 10000 + fraction;
    if (share > kWholeShare)
        return std::nullopt;
    return share;
}

std::string shareText(std::int64_t share)
{
    const bool negative = share < 0;
    // Negates through unsigned arithmetic, so even the most negative value has a magnitude that
    // fits.
    const std::uint64_t size = negative ? 0 - static_cast<std::uint64_t>(share) : static_cast<std::uint64_t>(share);
    std::string text = (negative ? "-" : "") + std::to_string(size / 10000);
    std::string fraction = std::to_string(size % 10000);
    // Pads the remainder to four digits before trimming zeros: 120005 gives "12" and "5", which
    // becomes "0005", so the text is "12.0005". 5000 gives "0" and "5000", trimmed to "0.5".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

std::vector<SpreadProfile> standardProfiles(int periodCount)
{
    const auto count = static_cast<std::size_t>(periodCount);
    SpreadProfile equal{"equal months", {}};
    // The year's share of each month, spread as an amount is.
    const auto shares = budget::spreadCents(kWholeShare, std::vector<long long>(count, 1));
    equal.shares.assign(shares.cents.begin(), shares.cents.end());
    // These twelve shares add up to 1000000, that is, 100 percent.
    SpreadProfile retail{"retail season", {60000, 60000, 70000, 70000, 70000, 70000, 70000, 80000, 80000, 90000,
                                            120000, 160000}};
    // Pads a thirteenth period with a share of 0. A count below twelve would cut off the trailing
    // shares.
    retail.shares.resize(count, 0);
    return {equal, retail};
}

namespace {

void requireBudgetsRight(Ledger& ledger, std::string_view signedOn)
{
    requireRight(ledger, signedOn, kRightMaintainBudgets, "change the spread profiles");
}

}  // namespace

void addProfile(Ledger& ledger, std::string_view signedOn, std::string_view name,
                const std::vector<std::string>& percentages)
{
    SpreadProfile profile{std::string(name), {}};
    for (std::size_t i = 0; i < percentages.size(); ++i) {
        const auto share = readShare(percentages[i]);
        // The message numbers the period from 1, after the position in percentages.
        if (!share)
            throw StoreError(ErrorKind::Invalid, "the percentage of period " + std::to_string(i + 1) + ", " +
                                                     quotedExcerpt(percentages[i]) +
                                                     ", is no percentage from 0 to 100 with at most four decimals");
        profile.shares.push_back(*share);
    }
    ledger.write([&](Writer& w) {
        requireBudgetsRight(ledger, signedOn);
        w.addProfile(profile);
    });
}

void removeProfile(Ledger& ledger, std::string_view signedOn, std::string_view name)
{
    ledger.write([&](Writer& w) {
        requireBudgetsRight(ledger, signedOn);
        w.removeProfile(name);
    });
}

}  // namespace store
