/*
 * Sorts SQLSTATE codes into conflicts and lost connections, and from these decides whether failed
 * work runs again. It also reads the reconnect time from the environment and produces the
 * randomised, doubling pauses between tries.
 */
#include "store/RetryPolicy.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <thread>

namespace store::detail {

bool isConflict(std::string_view sqlState) noexcept
{
    return sqlState == "40001" || sqlState == "40P01";
}

bool isConnectionLost(std::string_view sqlState) noexcept
{
    return sqlState.starts_with("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03";
}

WriteRetry retryOfWrite(std::string_view sqlState, bool onServer, std::chrono::steady_clock::duration elapsed) noexcept
{
    // A lost connection runs again only on a server, and only within kReconnectTime of the first
    // try.
    if (isConnectionLost(sqlState) && onServer && elapsed < kReconnectTime)
        return WriteRetry::OnNewConnection;
    if (isConflict(sqlState) && elapsed < kConflictTime)
        return WriteRetry::AfterPause;
    return WriteRetry::Fail;
}

bool readRunsAgain(std::string_view sqlState, int attempt, bool onServer) noexcept
{
    // With kReadAttempts at 3, the attempts numbered below 3 run again.
    return isConnectionLost(sqlState) && attempt < kReadAttempts && onServer;
}

std::chrono::seconds reconnectTime()
{
    int seconds = kDefaultReconnectSeconds;
    // An unset or empty variable keeps the default. Text that atoi cannot read gives 0.
    if (const char* env = std::getenv("BUDGET_PG_RECONNECT_SECONDS"); env && *env)
        seconds = std::clamp(std::atoi(env), 0, 3600);
    return std::chrono::seconds(seconds);
}

std::chrono::milliseconds Pauses::next()
{
    thread_local std::mt19937 random(std::random_device{}());
    // Picks a pause from the upper half: a next pause of 2 ms gives 1 to 2 ms.
    std::uniform_int_distribution<long long> spread(m_next.count() / 2, m_next.count());
    const auto pause = std::chrono::milliseconds(spread(random));
    // Doubles up to the cap: 2, 4, 8 ... 128, then 200 ms from then on.
    m_next = std::min(m_next * 2, m_range.longest);
    return pause;
}

void Pauses::wait()
{
    std::this_thread::sleep_for(next());
}

}  // namespace store::detail
