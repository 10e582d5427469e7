#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace automation {

// A 128-bit identifier of a class, interface or type library, written
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    // Parses the braced form (braces optional, any case); nullopt when malformed.
    static std::optional<Guid> parse(std::string_view text);
    std::string toString() const;  // braced, upper case

    bool operator==(const Guid&) const = default;
};

}  // namespace automation
