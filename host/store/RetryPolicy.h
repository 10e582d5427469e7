#pragma once

#include <chrono>
#include <string_view>

namespace store::detail {

// When the ledger runs work again, how long it keeps trying and how long it
// pauses between tries: every place that meets a failure of the database
// asks here.
//
// What fails, by SQLSTATE:
// - a conflict between clients (40001 serialization failure, 40P01
//   deadlock): the transaction did nothing and may run again at once;
// - a lost connection (class 08, and 57P01 to 57P03: the server shuts down
//   or cannot take connections yet): what an open transaction did is gone,
//   unless it was committing (kOutcomeUnknown), when it may have been kept;
// - anything else is the work's own failure and never runs again.
//
// What runs again (retryOfWrite, readRunsAgain):
// - a write (SqlLedger::inWrite), from its start in a new transaction:
//   after a conflict for kConflictTime, pausing kConflictPauses; after a
//   lost connection on a server, on a new connection, for kReconnectTime
//   (its COMMIT repeated only when its mark is not on the server, so that
//   work is never applied twice);
// - a read in a transaction (SqlLedger::inRead), on a new connection, up to
//   kReadAttempts times in all;
// - one statement of PgConnection, on a new connection, once: a read
//   outside a transaction, the BEGIN of a transaction with its first
//   statements, or a BEGIN alone, since none of them changed anything.
//
// Connecting again (PgConnection::reconnect) tries every host of the
// address in turn for reconnectTime(), pausing kReconnectPauses, so that a
// server may restart or a standby be promoted meanwhile.

// A serialization failure or a deadlock.
bool isConflict(std::string_view sqlState) noexcept;
// A connection lost, or a server that is going away or not yet there.
bool isConnectionLost(std::string_view sqlState) noexcept;

// What becomes of a write whose transaction failed with sqlState, elapsed
// after its first try: it runs again after a pause (a conflict, within
// kConflictTime), on a new connection (a lost connection to a server, within
// kReconnectTime; onServer: the ledger is on a server, whose writes leave a
// mark), or it fails.
enum class WriteRetry { Fail, AfterPause, OnNewConnection };
WriteRetry retryOfWrite(std::string_view sqlState, bool onServer, std::chrono::steady_clock::duration elapsed) noexcept;
// Whether a read whose transaction failed with sqlState on its attempt-th
// run runs again on a new connection.
bool readRunsAgain(std::string_view sqlState, int attempt, bool onServer) noexcept;

// How long a write runs again after conflicts, counted from its first try.
inline constexpr auto kConflictTime = std::chrono::seconds(5);
// How long a write runs again after lost connections, counted from its
// first try; each reconnection waits for the server within its own bound.
inline constexpr auto kReconnectTime = std::chrono::seconds(120);
// How often a read runs in all when its connection is lost.
inline constexpr int kReadAttempts = 3;

// How long a lost connection is tried again (every host of the address in
// turn) before the work it served fails, unless BUDGET_PG_RECONNECT_SECONDS
// says otherwise: long enough for a server to restart or a standby to be
// promoted.
inline constexpr int kDefaultReconnectSeconds = 20;
// kDefaultReconnectSeconds, or what BUDGET_PG_RECONNECT_SECONDS says (0 to
// 3600).
std::chrono::seconds reconnectTime();

// Pauses that start at `first`, double up to `longest`, and are each spread
// at random over their upper half, so that clients that failed together do
// not try again in step.
struct PauseRange {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
};
inline constexpr PauseRange kConflictPauses{std::chrono::milliseconds(2), std::chrono::milliseconds(200)};
inline constexpr PauseRange kReconnectPauses{std::chrono::milliseconds(50), std::chrono::milliseconds(1000)};

// The pauses of one run of work, in turn.
class Pauses {
public:
    explicit Pauses(PauseRange range) noexcept : m_range(range), m_next(range.first) {}
    // The next pause, without waiting it.
    std::chrono::milliseconds next();
    // Waits the next pause.
    void wait();

private:
    PauseRange m_range;
    std::chrono::milliseconds m_next;
};

}  // namespace store::detail
