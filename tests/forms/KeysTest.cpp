// Key codes and the characters they type.

#include <gtest/gtest.h>

#include "forms/Keys.h"

namespace forms::test {
namespace {

// Each row gives a key code, a shift state and the character expected; 0 means the key types no
// character.
struct KeyChar {
    int keyCode;
    int shiftState;
    int character;
};

// Ctrl with a letter gives that letter's place counted from one, so A + 18 gives 19. Alt with a
// letter, and keys such as F1, Down, Tab and Delete, type nothing. Return types 13, or 10 with
// Ctrl.
TEST(Keys, TheCharacterAKeyTypesWithTheShiftState)
{
    for (const KeyChar k :
         {KeyChar{key::A, shift::None, 'a'}, KeyChar{key::A, shift::Shift, 'A'}, KeyChar{key::A + 18, shift::Ctrl, 19},
          KeyChar{key::A, shift::Alt, 0}, KeyChar{key::Digit0 + 1, shift::Shift, '!'},
          KeyChar{key::Period, shift::None, '.'}, KeyChar{key::Minus, shift::None, '-'},
          KeyChar{key::Numpad0 + 5, shift::None, '5'}, KeyChar{key::Return, shift::None, 13},
          KeyChar{key::Return, shift::Ctrl, 10}, KeyChar{key::Escape, shift::None, 27},
          KeyChar{key::Back, shift::None, 8}, KeyChar{key::F1, shift::None, 0}, KeyChar{key::Down, shift::None, 0},
          KeyChar{key::Tab, shift::None, 0}, KeyChar{key::Delete, shift::None, 0}})
        EXPECT_EQ(characterOfKey(k.keyCode, k.shiftState), k.character) << k.keyCode << " with " << k.shiftState;
}

// Each printable ASCII character from 32 to 126 must have a real key stroke that types the same
// character back. A character with no key, here a CJK ideograph, gives key::ProcessKey.
TEST(Keys, EveryPrintableCharacterHasAKeyThatTypesItBack)
{
    for (char32_t ch = 32; ch < 127; ++ch) {
        const KeyStroke k = keyOfCharacter(ch);
        EXPECT_NE(k.keyCode, key::ProcessKey) << static_cast<char>(ch);
        EXPECT_EQ(characterOfKey(k.keyCode, k.shift), static_cast<int>(ch)) << static_cast<char>(ch);
    }
    EXPECT_EQ(keyOfCharacter(U'部').keyCode, key::ProcessKey);
    // Character 10 maps to a stroke with Ctrl, matching Ctrl+Return typing 10 above.
    EXPECT_EQ(keyOfCharacter(10).shift, shift::Ctrl);
}

}  // namespace
}  // namespace forms::test
