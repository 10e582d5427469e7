#pragma once

#include <cstdint>

namespace budget {

// The hourglass while long work runs. Scopes nest: the pointer becomes the
// hourglass when the first scope begins and returns to the default when the
// last one ends, however the scopes are left.
void BeginWait();
// Raises run-time error 1 for an end without its begin.
void EndWait();
// The number of open wait scopes.
std::int32_t WaitCount();

class WaitCursor final {
public:
    WaitCursor() { BeginWait(); }
    ~WaitCursor()
    {
        try {
            EndWait();
        } catch (...) {
            // A destructor cannot raise; EndWait after BeginWait cannot fail.
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace budget
