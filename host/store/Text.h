#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// True when text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool validUtf8(std::string_view text);

// True when text starts or ends with a blank: a space, a tab, a no-break
// space (U+00A0) or an ideographic space (U+3000). A text of blanks only does
// both.
bool blankAtAnEnd(std::string_view text);

// How many characters of a text a message quotes at most.
inline constexpr std::size_t kQuotedCharacters = 40;

// The text in double quotes as a message shows it: a text of more than
// kQuotedCharacters characters is cut after that many and ends in "…", so
// that a message stays short whatever a file or an argument holds. The cut
// never splits a UTF-8 character.
std::string quotedExcerpt(std::string_view text);
// The same without the quotes, for a number or code a message names.
std::string excerpt(std::string_view text);

}  // namespace store
