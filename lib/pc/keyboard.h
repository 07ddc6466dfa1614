// The BIOS keyboard buffer and the break flag, filled by the machine from the window.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// The BIOS buffer at 40:1E holds 16 words, one always free: 15 keys.
constexpr int kBiosKeyBufferSize = 15;

struct Key {
  uint8_t ascii = 0;  // character code, 0 for keys that have none
  uint8_t scan = 0;   // PC scan code, set 1
};

struct KeyboardState {
  std::array<Key, kBiosKeyBufferSize> buffer{};
  int head = 0;
  int count = 0;
  bool pendingScan = false;  // the second code of a two-code key is still to be read
  uint8_t pendingScanCode = 0;
  bool breakPressed = false;  // Ctrl-C or Ctrl-Break typed in the window
  bool echoBreak = false;     // write "^C" on a break (programs using the console unit)
};

// Machine side: a key press arrives. A full buffer drops it, as the BIOS does.
void PushKey(Key key);
void ClearKeyboard();

// DOS INT 21h AH=0Bh: true when a character waits; the character stays.
// A pending break ends the program with exit code 255.
bool StdinKeyWaiting();
// BIOS INT 16h AH=01h, never waits (true also while a scan code is pending).
bool KeyWaiting();
// BIOS INT 16h AH=00h as the console unit reads it: the character code, or 0
// and then the scan code for a key without one. Waits for a key.
uint8_t ReadKey();

}  // namespace pc
