#pragma once

// UTF-8 text as the controls count it: in characters (code points), which is
// what caret places, selections and lengths are measured in.

#include <cstddef>
#include <string>
#include <string_view>

namespace forms::text {

// Number of characters.
std::size_t length(std::string_view utf8) noexcept;
// Byte offset of character index i (the size for i at or past the end).
std::size_t offsetOf(std::string_view utf8, std::size_t i) noexcept;
// Characters [first, first + count) (clipped to the text).
std::string mid(std::string_view utf8, std::size_t first, std::size_t count);
// Appends the UTF-8 form of ch.
void append(std::string& utf8, char32_t ch);
std::string encode(char32_t ch);
// The characters of utf8 (an invalid byte counts as one character U+FFFD).
std::u32string decode(std::string_view utf8);
// Blanks and tabs removed from both ends.
std::string_view trim(std::string_view s) noexcept;
// Upper case of an ASCII letter; anything else unchanged.
char32_t upperAscii(char32_t ch) noexcept;
// Whether ch is shown two columns wide (CJK ideographs, kana, Hangul, full-width forms).
bool isWide(char32_t ch) noexcept;

// The access key of a caption: the character after a single '&' ("保存(&S)"
// has 'S', upper-cased when ASCII); 0 when there is none ("&&" is a literal &).
char32_t accessKeyOf(std::string_view caption);

}  // namespace forms::text
