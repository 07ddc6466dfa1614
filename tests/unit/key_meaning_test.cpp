/*
 * Checks how a host key press becomes either a BIOS character and scan code or an action of the
 * desktop program. Each table row pairs a HostKey, built by K and adjusted by Keypad, Caps or
 * Repeat, with the expected result, and one loop passes the rows through InterpretKey. The
 * adjusting helpers take and return the key by value, so they can be wrapped around each other.
 */
#include <gtest/gtest.h>

#include "pc/key_meaning.h"

namespace {

using pc::HostKey;
using pc::KeyAction;

// USB HID usages of the keys in the table.
constexpr int kA = 0x04, kC = 0x06, kN = 0x11, kDigit1 = 0x1E, kDigit3 = 0x20, kReturn = 0x28, kEscape = 0x29;
constexpr int kSpace = 0x2C, kMinus = 0x2D, kF1 = 0x3A, kF5 = 0x3E, kF10 = 0x43, kF11 = 0x44, kPause = 0x48;
constexpr int kUp = 0x52, kKeypad1 = 0x59, kKeypad5 = 0x5D, kKeypadEnter = 0x58, kLeftShift = 0xE1;

// ascii and scan are compared only when action is kBiosKey; the zeros in the other rows are not
// checked.
struct Case {
  const char* what;
  HostKey key;
  KeyAction action;
  uint8_t ascii, scan;
};

// The character is the unshifted one, and the modifiers are passed apart from it: '1' with shift
// is expected to give '!'. Zero stands for a key without a character. Caps, Num Lock and repeat
// keep the defaults of HostKey.
HostKey K(int usage, uint32_t character, bool shift = false, bool ctrl = false, bool alt = false) {
  HostKey key;
  key.usage = usage;
  key.character = character;
  key.shift = shift;
  key.ctrl = ctrl;
  key.alt = alt;
  return key;
}

// The character stays zero, so the digit has to come from the usage and Num Lock: keypad 1 gives
// '1' with it and 0 without it, both with scan code 0x4F.
HostKey Keypad(int usage, bool numLock) {
  HostKey key = K(usage, 0);
  key.numLock = numLock;
  return key;
}

HostKey Caps(HostKey key) {
  key.caps = true;
  return key;
}

HostKey Repeat(HostKey key) {
  key.repeat = true;
  return key;
}

// The scan code follows the place of the key and the ASCII code its character: usage 0x14 with 'a'
// gives 0x10 and 'a'. Ctrl+C goes by the character as well, so usage 0x19 with 'c' is a break.
const Case kCases[] = {
    {"digit 3", K(kDigit3, '3'), KeyAction::kBiosKey, '3', 0x04},
    {"shifted 1", K(kDigit1, '1', true), KeyAction::kBiosKey, '!', 0x02},
    {"letter", K(kA, 'a'), KeyAction::kBiosKey, 'a', 0x1E},
    {"shifted letter", K(kA, 'a', true), KeyAction::kBiosKey, 'A', 0x1E},
    {"caps lock letter", Caps(K(kA, 'a')), KeyAction::kBiosKey, 'A', 0x1E},
    {"caps lock and shift", Caps(K(kA, 'a', true)), KeyAction::kBiosKey, 'a', 0x1E},
    {"letter of another layout", K(0x14, 'a'), KeyAction::kBiosKey, 'a', 0x10},  // AZERTY's A on the Q place
    {"Enter", K(kReturn, 13), KeyAction::kBiosKey, 13, 0x1C},
    {"Esc", K(kEscape, 27), KeyAction::kBiosKey, 27, 0x01},
    {"space", K(kSpace, ' '), KeyAction::kBiosKey, ' ', 0x39},
    {"shifted minus", K(kMinus, '-', true), KeyAction::kBiosKey, '_', 0x0C},
    {"Ctrl+letter", K(kA, 'a', false, true), KeyAction::kBiosKey, 1, 0x1E},
    {"F1", K(kF1, 0), KeyAction::kBiosKey, 0, 0x3B},
    {"Shift+F1", K(kF1, 0, true), KeyAction::kBiosKey, 0, 0x54},
    {"Ctrl+F1", K(kF1, 0, false, true), KeyAction::kBiosKey, 0, 0x5E},
    {"Alt+F10", K(kF10, 0, false, false, true), KeyAction::kBiosKey, 0, 0x71},
    {"F11", K(kF11, 0), KeyAction::kBiosKey, 0, 0x85},
    {"Alt+1", K(kDigit1, '1', false, false, true), KeyAction::kBiosKey, 0, 0x78},
    {"Alt+N", K(kN, 'n', false, false, true), KeyAction::kBiosKey, 0, 0x31},
    {"cursor up", K(kUp, 0), KeyAction::kBiosKey, 0, 0x48},
    {"keypad 1 with Num Lock", Keypad(kKeypad1, true), KeyAction::kBiosKey, '1', 0x4F},
    {"keypad 1 without Num Lock", Keypad(kKeypad1, false), KeyAction::kBiosKey, 0, 0x4F},
    {"keypad 5 with Num Lock", Keypad(kKeypad5, true), KeyAction::kBiosKey, '5', 0x4C},
    {"keypad Enter", Keypad(kKeypadEnter, false), KeyAction::kBiosKey, 13, 0x1C},
    {"Shift alone", K(kLeftShift, 0, true), KeyAction::kNone, 0, 0},
    {"Ctrl+C", K(kC, 'c', false, true), KeyAction::kBreak, 0, 0},
    {"Ctrl+C on another layout's C", K(0x19, 'c', false, true), KeyAction::kBreak, 0, 0},
    {"Ctrl+Break", K(kPause, 0, false, true), KeyAction::kBreak, 0, 0},
    {"Alt+Enter", K(kReturn, 13, false, false, true), KeyAction::kToggleFullscreen, 0, 0},
    {"Alt+keypad Enter", K(kKeypadEnter, 0, false, false, true), KeyAction::kToggleFullscreen, 0, 0},
    {"Alt+Enter held", Repeat(K(kReturn, 13, false, false, true)), KeyAction::kNone, 0, 0},
    {"Ctrl+F5", K(kF5, 0, false, true), KeyAction::kScreenshot, 0, 0},
    {"F5", K(kF5, 0), KeyAction::kBiosKey, 0, 0x3F},
};

TEST(InterpretKey, GivesTheBiosCodesOrTheDesktopsOwnAction) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    pc::KeyMeaning meaning = pc::InterpretKey(c.key);
    EXPECT_EQ(meaning.action, c.action);
    if (c.action == KeyAction::kBiosKey) {
      EXPECT_EQ(meaning.key.ascii, c.ascii);
      EXPECT_EQ(meaning.key.scan, c.scan);
    }
  }
}

}  // namespace
