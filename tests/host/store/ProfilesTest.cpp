// The named spread profiles of a ledger: what the demo holds, what a profile
// must be to be kept, who may change them, and a ledger of the version before
// them.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/Profiles.h"

#include <functional>

namespace storetest {
namespace {

using Shares = std::vector<std::int64_t>;

// readShare reads a percentage into an integer of ten-thousandths of a percent, so "8.3333" gives
// 83333 and "12" gives 120000. A case with nullopt is refused. Refused texts include more than
// four decimals, anything above 100, a sign, an exponent, a comma, a bare leading or trailing dot,
// blanks and a percent sign.
TEST(ProfileShares, PercentagesAreReadExactlyOrRefused)
{
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"8.3333", 83333}, {"12", 120000},   {"0", 0},          {"100", 1000000}, {"0.5", 5000},
        {"100.0000", 1000000}, {"100.0001", std::nullopt}, {"101", std::nullopt}, {"8.33333", std::nullopt},
        {"-1", std::nullopt}, {"1e1", std::nullopt},  {"1,5", std::nullopt}, {"", std::nullopt}, {".5", std::nullopt},
        {"5.", std::nullopt},  {" 5", std::nullopt},  {"5%", std::nullopt},
    };
    for (const auto& [text, share] : cases)
        EXPECT_EQ(store::readShare(text), share) << text;
    // shareText goes the other way and drops trailing zeros and a bare dot, so 999900 prints as
    // "99.99". It also prints the negative -100 as "-0.01", a value that readShare refuses.
    for (const auto& [share, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {83333, "8.3333"}, {120000, "12"}, {5000, "0.5"}, {0, "0"}, {999900, "99.99"}, {-100, "-0.01"}})
        EXPECT_EQ(store::shareText(share), text);
}

class ProfilesTest : public StoreTest {};

// Turns a list of literals into strings, so a case can give its percentages inline.
std::vector<std::string> texts(std::initializer_list<const char*> words)
{
    return {words.begin(), words.end()};
}

TEST_P(ProfilesTest, TheDemoHoldsTwoAndAProfileIsKeptAsGiven)
{
    auto ledger = demoLedger();
    const auto demo = ledger->profiles();
    ASSERT_EQ(demo.size(), 2u);
    EXPECT_EQ(demo[0].name, "equal months");
    // The shares add up to exactly 1000000: four periods of 83334 and eight of 83333.
    EXPECT_EQ(demo[0].shares, (Shares{83334, 83334, 83334, 83334, 83333, 83333, 83333, 83333, 83333, 83333, 83333,
                                      83333}));
    EXPECT_EQ(demo[1].name, "retail season");
    EXPECT_EQ(demo[1].shares,
              (Shares{60000, 60000, 70000, 70000, 70000, 70000, 70000, 80000, 80000, 90000, 120000, 160000}));

    // 25 + 25 + 25 + 24.995 makes 99.995, which lies within 0.01 of 100, so the profile is kept as
    // given.
    const auto quarters = texts({"0", "0", "25", "0", "0", "25", "0", "0", "25", "0", "0", "24.995"});
    store::addProfile(*ledger, store::demo::kManager, "季末 quarters", quarters);
    const auto read = reopen()->profiles();
    ASSERT_EQ(read.size(), 3u);
    // The new name comes third: its first UTF-8 byte sorts after the ASCII letters that begin the
    // demo names.
    EXPECT_EQ(read[2].name, "季末 quarters") << "byte order";
    EXPECT_EQ(read[2].shares, (Shares{0, 0, 250000, 0, 0, 250000, 0, 0, 250000, 0, 0, 249950}));

    store::removeProfile(*ledger, store::demo::kManager, "equal months");
    EXPECT_EQ(reopen()->profiles().size(), 2u);
    // Removing the same profile twice fails the second time with NotFound, and the message names
    // the profile.
    EXPECT_NE(refusal([&] { store::removeProfile(*ledger, store::demo::kManager, "equal months"); },
                      store::ErrorKind::NotFound)
                  .find("no profile named \"equal months\""),
              std::string::npos);
}

TEST_P(ProfilesTest, AProfileThatIsNoProportionOfTheYearIsRefused)
{
    auto ledger = demoLedger();
    // Eleven periods of 8.3333 make 91.6663, so the last share decides the sum. For example,
    // "8.3337" gives exactly 100.
    const auto twelve = [](const char* last) {
        std::vector<std::string> p(11, "8.3333");
        p.push_back(last);
        return p;
    };
    struct Case {
        std::string name;
        std::vector<std::string> percentages;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"short", texts({"50", "50"}), "gives 2 percentages; the year has 12 periods"},
        {"long", [] { auto p = std::vector<std::string>(13, "7.6923"); p.back() = "7.6924"; return p; }(),
         "gives 13 percentages; the year has 12 periods"},
        {"under", twelve("8.3236"), "add up to 99.9899, not to 100 (within 0.01)"},
        {"over", twelve("8.3438"), "add up to 100.0101, not to 100"},
        {"words", twelve("much"), "period 12, \"much\", is no percentage"},
        {"negative", twelve("-8.3337"), "period 12, \"-8.3337\", is no percentage"},
        {"retail season", twelve("8.3337"), "a profile named \"retail season\" exists already"},
        {"", twelve("8.3337"), "a profile needs a name"},
        {" padded", twelve("8.3337"), "starts or ends with a blank"},
        {"tab\there", twelve("8.3337"), "control character"},
        {"\xC3\x28", twelve("8.3337"), "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        // Each case must fail as Invalid, and its message must hold the expected fragment.
        const std::string said = refusal([&] { store::addProfile(*ledger, store::demo::kManager, c.name, c.percentages); },
                                         store::ErrorKind::Invalid);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
    // 91.6663 + 8.3437 = 100.01 lies on the edge of the tolerance, and that edge is accepted.
    EXPECT_NO_THROW(store::addProfile(*ledger, store::demo::kManager, "within", twelve("8.3437")))
        << "100.01 lies within 0.01";
    // The count is the two demo profiles plus "within".
    EXPECT_EQ(reopen()->profiles().size(), 3u) << "nothing of the refused ones kept";
}

TEST_P(ProfilesTest, ChangingProfilesTakesTheRightBudgets)
{
    auto ledger = demoLedger();
    const std::vector<std::string> equal(12, "8.3334");
    for (const auto& [who, says] :
         {std::pair(store::demo::kClerk, "user \"clerk\" may not change the spread profiles (that takes the right "
                                         "budgets)"),
          std::pair(std::string_view("stranger"), "user \"stranger\" is not a user of this ledger")}) {
        EXPECT_NE(
            refusal([&] { store::addProfile(*ledger, who, "mine", equal); }, store::ErrorKind::AccessDenied).find(says),
            std::string::npos);
        // Removal is refused to the same users, so after the loop both demo profiles remain.
        refusal([&] { store::removeProfile(*ledger, who, "retail season"); }, store::ErrorKind::AccessDenied);
    }
    EXPECT_EQ(reopen()->profiles().size(), 2u);
}

// A ledger of version 5 has no profiles; it gains their table when it is
// first opened and keeps profiles from then on.
TEST_P(ProfilesTest, ALedgerOfTheVersionBeforeGainsProfiles)
{
    auto ledger = demoLedger();
    // Closes the demo ledger before raw SQL rewrites its tables.
    ledger.reset();
    runSql(GetParam(), m_place->url(),
           asVersion10Sql(GetParam()) +
               "DROP TABLE spread_profiles; DROP TABLE write_marks; DROP TABLE budget_states; "
               "DROP TABLE budget_controls; UPDATE meta SET value = '5' WHERE name = 'schema_version';");
    // Opening this rebuilt version-5 ledger must add the profiles table, which starts empty.
    auto upgraded = store::openLedger(m_place->url());
    EXPECT_TRUE(upgraded->profiles().empty());
    store::addProfile(*upgraded, store::demo::kManager, "equal", std::vector<std::string>(12, "8.3333"));
    EXPECT_EQ(reopen()->profiles().size(), 1u);
}

INSTANTIATE_ON_BOTH_STORES(ProfilesTest);

}  // namespace
}  // namespace storetest
