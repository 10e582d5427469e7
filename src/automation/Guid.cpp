/*
 * Converts a 16-byte identifier to and from its 8-4-4-4-12 hex text. The bytes are kept in the
 * order the digits are written, so parse followed by toString gives back the same text in upper
 * case.
 */
#include "automation/Guid.h"

#include "contract/Hex.h"

namespace automation {

using budget::hexValue;

std::optional<Guid> Guid::parse(std::string_view text)
{
    // Braces are stripped only as a pair; a lone brace leaves the length wrong, and the text is
    // rejected below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    Guid g;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '-') {
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]);
        const int lo = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        // A negative hexValue marks a non-hex digit; "12345678-..." fills bytes 0x12, 0x34, 0x56
        // and 0x78 first.
        if (hi < 0 || lo < 0 || out >= g.bytes.size())
            return std::nullopt;
        g.bytes[out++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    if (out != g.bytes.size())
        return std::nullopt;
    return g;
}

std::string Guid::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 4, 2, 2, 2 and 6 bytes.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s += '-';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 0xF];
    }
    s += '}';
    return s;
}

}  // namespace automation
