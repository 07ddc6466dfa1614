// What a key pressed on the host's keyboard means to the PC: a key for the BIOS
// buffer, a break, or one of the desktop's own keys.
#pragma once

#include <cstdint>

#include "pc/keyboard.h"

namespace pc {

// A key as the host reports it: the key's place on the keyboard as a USB HID
// usage (keyboard page), the character it gives unshifted in the host's layout
// (0 when it gives none), and the modifiers held.
struct HostKey {
  int usage = 0;
  uint32_t character = 0;
  bool shift = false, ctrl = false, alt = false, caps = false, numLock = false;
  bool repeat = false;  // the host's auto-repeat of a held key
};

enum class KeyAction {
  kNone,              // shift keys, locks and keys the PC had not
  kBiosKey,           // into the keyboard buffer
  kBreak,             // Ctrl+C, Ctrl+Break: the program ends at its next keyboard check
  kToggleFullscreen,  // Alt+Enter
  kScreenshot,        // Ctrl+F5
};

struct KeyMeaning {
  KeyAction action = KeyAction::kNone;
  Key key{};  // for kBiosKey
};

KeyMeaning InterpretKey(const HostKey& key);

// USB HID usages of the keys named above (they are also SDL's scancodes).
namespace hid {
constexpr int kC = 0x06;
constexpr int kReturn = 0x28;
constexpr int kF5 = 0x3E;
constexpr int kScrollLock = 0x47;
constexpr int kPause = 0x48;
constexpr int kKeypadEnter = 0x58;
}  // namespace hid

}  // namespace pc
