#pragma once

// What the fuzz harnesses share: a property check that stops the run, and a
// reader that takes a fuzzer's bytes apart into the fields a harness needs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
    std::abort();
}

// Reads the input front to back. Reads past the end give zeros and empty
// texts, so that every input is a complete case.
class Input final {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return m_rest.empty(); }

    std::uint8_t byte()
    {
        if (m_rest.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return b;
    }

    // sizeof(T) bytes, little-endian.
    template <class T>
    T integral()
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= std::uint64_t{byte()} << (8 * i);
        T out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }

    double real()
    {
        const auto bits = integral<std::uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // The text up to the next separator, which is consumed; the rest when
    // there is none.
    std::string text(char separator = '\n')
    {
        const std::size_t at = m_rest.find(separator);
        const std::string out(m_rest.substr(0, at));
        m_rest.remove_prefix(at == std::string_view::npos ? m_rest.size() : at + 1);
        return out;
    }

    std::string rest()
    {
        const std::string out(m_rest);
        m_rest = {};
        return out;
    }

private:
    std::string_view m_rest;
};

}  // namespace fuzz

// Stops the run with a message when cond is false; a fuzzer counts that as
// a crash and keeps the input.
#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::fuzz::fail(#cond, __FILE__, __LINE__))
