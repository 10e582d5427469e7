#pragma once

#include <exception>
#include <functional>

namespace budget {

// Runs one step of a routine whose failing steps are skipped silently (the
// target keeps what it had); answers whether the step went through.
inline bool step(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace budget
