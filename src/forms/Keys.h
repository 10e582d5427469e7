#pragma once

// Keys as the window system numbers them: the virtual key code of a key-down
// or key-up, the shift state as a mask, and the character code that a key
// produces for a key-press.

namespace forms {

namespace key {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;  // Alt
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Digit0 = 48;   // '0' .. '9' are 48 .. 57
inline constexpr int A = 65;        // 'A' .. 'Z' are 65 .. 90
inline constexpr int Numpad0 = 96;  // 96 .. 105
inline constexpr int Multiply = 106;
inline constexpr int Add = 107;
inline constexpr int Subtract = 109;
inline constexpr int Decimal = 110;
inline constexpr int Divide = 111;
inline constexpr int F1 = 112;  // F1 .. F12 are 112 .. 123
inline constexpr int F2 = 113;
inline constexpr int F3 = 114;
inline constexpr int F4 = 115;
inline constexpr int F5 = 116;
inline constexpr int F6 = 117;
inline constexpr int F7 = 118;
inline constexpr int F8 = 119;
inline constexpr int F9 = 120;
inline constexpr int F10 = 121;
inline constexpr int F11 = 122;
inline constexpr int F12 = 123;
inline constexpr int Semicolon = 186;  // ;:
inline constexpr int Equals = 187;     // =+
inline constexpr int Comma = 188;      // ,<
inline constexpr int Minus = 189;      // -_
inline constexpr int Period = 190;     // .>
inline constexpr int Slash = 191;      // /?
inline constexpr int Backquote = 192;  // `~
inline constexpr int LeftBracket = 219;
inline constexpr int Backslash = 220;
inline constexpr int RightBracket = 221;
inline constexpr int Quote = 222;
// The key code of a character typed through an input method (no key of its own).
inline constexpr int ProcessKey = 229;
}  // namespace key

// Shift state mask of key and mouse events.
namespace shift {
inline constexpr int None = 0;
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
}  // namespace shift

// The character that pressing keyCode with the shift state produces for the
// key-press event of a US keyboard: letters, digits, punctuation, space, Enter
// (13; with Ctrl 10), Escape (27), Backspace (8), Ctrl+letter (1 .. 26). 0
// for a key that produces none (arrows, function keys, anything with Alt).
int characterOfKey(int keyCode, int shiftState) noexcept;

// The key and shift state that type character ch on a US keyboard. A
// character without a key of its own (Chinese text through an input method)
// answers key::ProcessKey and no shift.
struct KeyStroke {
    int keyCode = 0;
    int shift = 0;
};
KeyStroke keyOfCharacter(char32_t ch) noexcept;

}  // namespace forms
