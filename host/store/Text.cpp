/*
 * Checks that text is well-formed UTF-8, tells whether text starts or ends with a blank, and cuts
 * long text for messages. The cut keeps at most kQuotedCharacters characters and never splits a
 * multi-byte sequence; quotedExcerpt only adds the quotes around excerpt.
 */
#include "store/Text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace store {

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The lead-byte ranges alone let some overlong and out-of-range forms through, so they are
        // caught after decoding: E0 80 80 decodes to 0, below 0x800, and is rejected.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool blankAtAnEnd(std::string_view text)
{
    static constexpr std::string_view kBlanks[] = {" ", "\t", "\u00A0", "\u3000"};
    return std::any_of(std::begin(kBlanks), std::end(kBlanks), [&](std::string_view blank) {
        return text.starts_with(blank) || text.ends_with(blank);
    });
}

std::string excerpt(std::string_view text)
{
    // A character starts at every byte that is no UTF-8 continuation byte.
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        // The count is tested before it is incremented, so the loop stops on the start byte of
        // character 41 and end is the cut point; a text of exactly 40 characters runs to the end
        // and comes back whole.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && characters++ == kQuotedCharacters)
            break;
    }
    if (end == text.size())
        return std::string(text);
    return std::string(text.substr(0, end)) + "…";
}

std::string quotedExcerpt(std::string_view text)
{
    return "\"" + excerpt(text) + "\"";
}

}  // namespace store
