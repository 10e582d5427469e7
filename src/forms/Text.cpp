/*
 * Counts, slices, encodes and decodes UTF-8 text by code point. Every walk over the bytes steps
 * with charSize, so length, offsetOf, mid and decode agree on where each character starts, even
 * when a sequence is malformed or cut short. append and encode go the other way, from a code point
 * to bytes, and accessKeyOf builds on decode.
 */
#include "forms/Text.h"

namespace forms::text {

namespace {
bool isContinuation(unsigned char c) noexcept
{
    // A continuation byte has the top bits 10.
    return (c & 0xc0) == 0x80;
}

// Length in bytes of the character starting at s[i] (at least 1).
std::size_t charSize(std::string_view s, std::size_t i) noexcept
{
    // The lead byte gives the expected run length. A lone byte below 0xc0, including a stray
    // continuation byte, counts as one byte.
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xf0)
        n = 4;
    else if (c >= 0xe0)
        n = 3;
    else if (c >= 0xc0)
        n = 2;
    // Counts only the continuation bytes that are actually there, so a truncated or broken run is
    // taken as shorter and the walk never passes the end. For example, 0xe3 0x81 at the end of the
    // text gives 2, not 3.
    std::size_t k = 1;
    while (k < n && i + k < s.size() && isContinuation(static_cast<unsigned char>(s[i + k])))
        ++k;
    return k;
}
}  // namespace

std::size_t length(std::string_view utf8) noexcept
{
    std::size_t n = 0;
    // charSize is at least 1, so the loop always ends.
    for (std::size_t i = 0; i < utf8.size(); i += charSize(utf8, i))
        ++n;
    return n;
}

std::size_t offsetOf(std::string_view utf8, std::size_t i) noexcept
{
    std::size_t at = 0;
    // Stops once the end is reached, so any i at or past the last character gives the byte size.
    for (std::size_t k = 0; k < i && at < utf8.size(); ++k)
        at += charSize(utf8, at);
    return at;
}

std::string mid(std::string_view utf8, std::size_t first, std::size_t count)
{
    const std::size_t from = offsetOf(utf8, first);
    // The count is measured from `from` on, in the remaining text, which clips it. For example,
    // mid("aéb", 1, 5) gives from 1 and to 1 + 3 = 4, so the result is "éb".
    const std::size_t to = from + offsetOf(utf8.substr(from), count);
    return std::string(utf8.substr(from, to - from));
}

void append(std::string& out, char32_t ch)
{
    // Each branch covers 7, 11, 16 or 21 payload bits. For example, U+00E9 becomes 0xc3 0xa9: 0xc0
    // | (0xe9 >> 6), then 0x80 | (0xe9 & 0x3f).
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xc0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3f));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xe0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (ch & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (ch & 0x3f));
    }
}

std::string encode(char32_t ch)
{
    std::string s;
    append(s, ch);
    return s;
}

std::u32string decode(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = charSize(utf8, i);
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Stays U+FFFD for a single byte of 0x80 or more that starts no complete run.
        char32_t ch = 0xfffd;
        if (n == 1 && c < 0x80) {
            ch = c;
        } else if (n > 1) {
            // The mask keeps the lead byte's payload bits, and each following byte adds six more.
            // For example, 0xc3 0xa9 gives (0x03 << 6) | 0x29 = 0xe9.
            const unsigned lead = n == 2 ? 0x1f : n == 3 ? 0x0f : 0x07;
            ch = c & lead;
            for (std::size_t k = 1; k < n; ++k)
                ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        }
        out += ch;
        i += n;
    }
    return out;
}

std::string_view trim(std::string_view s) noexcept
{
    // Only blanks and tabs are removed; line breaks stay.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

char32_t upperAscii(char32_t ch) noexcept
{
    return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
}

bool isWide(char32_t ch) noexcept
{
    // Closed ranges of code points; anything outside them counts as one column.
    return (ch >= 0x1100 && ch <= 0x115f) || (ch >= 0x2e80 && ch <= 0xa4cf) || (ch >= 0xac00 && ch <= 0xd7a3) ||
           (ch >= 0xf900 && ch <= 0xfaff) || (ch >= 0xfe30 && ch <= 0xfe4f) || (ch >= 0xff00 && ch <= 0xff60) ||
           (ch >= 0xffe0 && ch <= 0xffe6) || (ch >= 0x20000 && ch <= 0x3fffd);
}

char32_t accessKeyOf(std::string_view caption)
{
    const std::u32string chars = decode(caption);
    // i + 1 < size means a trailing '&' has nothing after it and gives no key.
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        if (chars[i] != U'&')
            continue;
        // "&&" skips both characters, so "A&&B" gives 0, while "&&&x" gives 'X'.
        if (chars[i + 1] == U'&') {
            ++i;
            continue;
        }
        return upperAscii(chars[i + 1]);
    }
    return 0;
}

}  // namespace forms::text
