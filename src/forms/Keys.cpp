/*
 * Converts between US-layout key strokes and the characters they type, using the key code ranges
 * from the header and two tables: punctuation keys with their plain and shifted characters, and
 * the characters Shift gives on the digit keys, indexed by digit. characterOfKey tests Alt, then
 * letters, then Return, Escape, Backspace and Space, then digits, the numeric keypad and
 * punctuation; keyOfCharacter searches the same ranges and tables the other way.
 */
#include "forms/Keys.h"

#include <array>
#include <utility>

namespace forms {

namespace {
// Punctuation keys of a US layout: key code, character without and with Shift.
struct Punctuation {
    int keyCode;
    char plain;
    char shifted;
};
constexpr std::array<Punctuation, 11> kPunctuation{{
    {key::Semicolon, ';', ':'},
    {key::Equals, '=', '+'},
    {key::Comma, ',', '<'},
    {key::Minus, '-', '_'},
    {key::Period, '.', '>'},
    {key::Slash, '/', '?'},
    {key::Backquote, '`', '~'},
    {key::LeftBracket, '[', '{'},
    {key::Backslash, '\\', '|'},
    {key::RightBracket, ']', '}'},
    {key::Quote, '\'', '"'},
}};
// Entry i is the Shift character of digit key i: Shift+1 gives '!', Shift+0 gives ')'.
constexpr std::array<char, 10> kShiftedDigits{')', '!', '@', '#', '$', '%', '^', '&', '*', '('};
}  // namespace

int characterOfKey(int keyCode, int shiftState) noexcept
{
    const bool withShift = (shiftState & shift::Shift) != 0;
    const bool withCtrl = (shiftState & shift::Ctrl) != 0;
    if ((shiftState & shift::Alt) != 0)
        return 0;
    if (keyCode >= key::A && keyCode <= key::A + 25) {
        // Ctrl+letter gives the control code 1 to 26: Ctrl+C is 67 - 65 + 1 = 3.
        if (withCtrl)
            return keyCode - key::A + 1;
        // Letter key codes equal the uppercase ASCII codes, so with Shift the code itself is the
        // character, and without it the offset is added to 'a'.
        return withShift ? keyCode : keyCode - key::A + 'a';
    }
    switch (keyCode) {
    case key::Return:
        return withCtrl ? 10 : 13;
    case key::Escape:
        return 27;
    case key::Back:
        return withCtrl ? 127 : 8;
    case key::Space:
        return ' ';
    default:
        break;
    }
    // Apart from letters and the four keys above, a Ctrl combination produces no character.
    if (withCtrl)
        return 0;
    if (keyCode >= key::Digit0 && keyCode <= key::Digit0 + 9)
        return withShift ? kShiftedDigits[static_cast<std::size_t>(keyCode - key::Digit0)] : keyCode;
    if (keyCode >= key::Numpad0 && keyCode <= key::Numpad0 + 9)
        return '0' + keyCode - key::Numpad0;
    switch (keyCode) {
    case key::Multiply:
        return '*';
    case key::Add:
        return '+';
    case key::Subtract:
        return '-';
    case key::Decimal:
        return '.';
    case key::Divide:
        return '/';
    default:
        break;
    }
    for (const auto& p : kPunctuation)
        if (p.keyCode == keyCode)
            return withShift ? p.shifted : p.plain;
    return 0;
}

KeyStroke keyOfCharacter(char32_t ch) noexcept
{
    if (ch >= 'a' && ch <= 'z')
        return {static_cast<int>(ch - 'a') + key::A, shift::None};
    if (ch >= 'A' && ch <= 'Z')
        return {static_cast<int>(ch - 'A') + key::A, shift::Shift};
    if (ch >= '0' && ch <= '9')
        return {static_cast<int>(ch), shift::None};
    switch (ch) {
    case ' ':
        return {key::Space, shift::None};
    // These come before the 1..26 range so Backspace (8), Tab (9) and Return (13) map to their own
    // keys rather than Ctrl+letter; 10 maps to Ctrl+Return, as characterOfKey produces it.
    case 13:
        return {key::Return, shift::None};
    case 10:
        return {key::Return, shift::Ctrl};
    case 27:
        return {key::Escape, shift::None};
    case 8:
        return {key::Back, shift::None};
    case 9:
        return {key::Tab, shift::None};
    default:
        break;
    }
    // Remaining control codes are read as Ctrl+letter: 3 gives Ctrl+C.
    if (ch >= 1 && ch <= 26)
        return {static_cast<int>(ch) - 1 + key::A, shift::Ctrl};
    for (std::size_t i = 0; i < kShiftedDigits.size(); ++i)
        if (ch == static_cast<char32_t>(kShiftedDigits[i]))
            return {key::Digit0 + static_cast<int>(i), shift::Shift};
    for (const auto& p : kPunctuation) {
        if (ch == static_cast<char32_t>(p.plain))
            return {p.keyCode, shift::None};
        if (ch == static_cast<char32_t>(p.shifted))
            return {p.keyCode, shift::Shift};
    }
    // Any other character, including all non-ASCII ones, answers ProcessKey with no shift.
    return {key::ProcessKey, shift::None};
}

}  // namespace forms
