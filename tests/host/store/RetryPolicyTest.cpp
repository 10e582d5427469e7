// What the ledger runs again: a conflict and a lost connection, each for its
// own time, and never the work's own failure.

#include "store/RetryPolicy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

namespace {

using store::detail::WriteRetry;
using namespace std::chrono_literals;

TEST(RetryPolicyTest, AWriteRunsAgainOnlyAfterAConflictOrALostConnection)
{
    struct Case {
        std::string_view sqlState;
        bool onServer;
        std::chrono::steady_clock::duration elapsed;
        WriteRetry expected;
    };
    const Case cases[] = {
        {"40001", true, 0s, WriteRetry::AfterPause},  // serialization failure
        {"40P01", true, 0s, WriteRetry::AfterPause},  // deadlock
        {"40001", false, 0s, WriteRetry::AfterPause},
        {"40001", true, store::detail::kConflictTime, WriteRetry::Fail},
        {"08006", true, 0s, WriteRetry::OnNewConnection},  // connection failure
        {"08007", true, 0s, WriteRetry::OnNewConnection},  // lost during COMMIT: the mark decides
        {"57P01", true, 0s, WriteRetry::OnNewConnection},  // the server shuts down
        {"57P03", true, 0s, WriteRetry::OnNewConnection},  // the server cannot take connections yet
        {"08006", false, 0s, WriteRetry::Fail},            // a file has no connection to make again
        {"08006", true, store::detail::kReconnectTime, WriteRetry::Fail},
        {"23505", true, 0s, WriteRetry::Fail},  // a unique key: the work's own failure
        {"23503", true, 0s, WriteRetry::Fail},
        {"42501", true, 0s, WriteRetry::Fail},  // refused by the server's rights
        {"57014", true, 0s, WriteRetry::Fail},  // cancelled
        {"", true, 0s, WriteRetry::Fail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::detail::retryOfWrite(c.sqlState, c.onServer, c.elapsed), c.expected)
            << c.sqlState << (c.onServer ? " on a server" : " in a file") << " after "
            << std::chrono::duration_cast<std::chrono::seconds>(c.elapsed).count() << " s";
}

TEST(RetryPolicyTest, AReadRunsAgainOnANewConnectionAFewTimes)
{
    EXPECT_TRUE(store::detail::readRunsAgain("08006", 1, true));
    EXPECT_TRUE(store::detail::readRunsAgain("57P01", store::detail::kReadAttempts - 1, true));
    EXPECT_FALSE(store::detail::readRunsAgain("08006", store::detail::kReadAttempts, true));
    EXPECT_FALSE(store::detail::readRunsAgain("08006", 1, false));
    EXPECT_FALSE(store::detail::readRunsAgain("40001", 1, true));
}

TEST(RetryPolicyTest, PausesGrowToTheirLongestAndSpreadOverTheirUpperHalf)
{
    store::detail::Pauses pauses({10ms, 40ms});
    for (const auto upper : {10ms, 20ms, 40ms, 40ms, 40ms}) {
        const auto pause = pauses.next();
        EXPECT_GE(pause, upper / 2);
        EXPECT_LE(pause, upper);
    }
}

}  // namespace
