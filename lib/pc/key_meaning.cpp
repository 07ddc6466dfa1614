#include "pc/key_meaning.h"

#include <cctype>

namespace pc {
namespace {

struct ScanEntry {
  int usage;
  uint8_t scan;
};

// PC scan codes, set 1, of the keys of a 101-key keyboard, by USB HID usage.
constexpr ScanEntry kScanCodes[] = {
    {0x29, 0x01},  // Esc
    {0x1E, 0x02}, {0x1F, 0x03}, {0x20, 0x04}, {0x21, 0x05}, {0x22, 0x06},  // 1..5
    {0x23, 0x07}, {0x24, 0x08}, {0x25, 0x09}, {0x26, 0x0A}, {0x27, 0x0B},  // 6..0
    {0x2D, 0x0C}, {0x2E, 0x0D}, {0x2A, 0x0E}, {0x2B, 0x0F},                // - = Backspace Tab
    {0x14, 0x10}, {0x1A, 0x11}, {0x08, 0x12}, {0x15, 0x13}, {0x17, 0x14},  // Q W E R T
    {0x1C, 0x15}, {0x18, 0x16}, {0x0C, 0x17}, {0x12, 0x18}, {0x13, 0x19},  // Y U I O P
    {0x2F, 0x1A}, {0x30, 0x1B}, {0x28, 0x1C},                              // [ ] Enter
    {0x04, 0x1E}, {0x16, 0x1F}, {0x07, 0x20}, {0x09, 0x21}, {0x0A, 0x22},  // A S D F G
    {0x0B, 0x23}, {0x0D, 0x24}, {0x0E, 0x25}, {0x0F, 0x26},                // H J K L
    {0x33, 0x27}, {0x34, 0x28}, {0x35, 0x29}, {0x31, 0x2B},                // ; ' ` backslash
    {0x1D, 0x2C}, {0x1B, 0x2D}, {0x06, 0x2E}, {0x19, 0x2F}, {0x05, 0x30},  // Z X C V B
    {0x11, 0x31}, {0x10, 0x32}, {0x36, 0x33}, {0x37, 0x34}, {0x38, 0x35},  // N M , . /
    {0x55, 0x37}, {0x2C, 0x39},                                            // keypad *, space
    {0x3A, 0x3B}, {0x3B, 0x3C}, {0x3C, 0x3D}, {0x3D, 0x3E}, {0x3E, 0x3F},  // F1..F5
    {0x3F, 0x40}, {0x40, 0x41}, {0x41, 0x42}, {0x42, 0x43}, {0x43, 0x44},  // F6..F10
    {0x5F, 0x47}, {0x60, 0x48}, {0x61, 0x49}, {0x56, 0x4A},                // keypad 7 8 9 -
    {0x5C, 0x4B}, {0x5D, 0x4C}, {0x5E, 0x4D}, {0x57, 0x4E},                // keypad 4 5 6 +
    {0x59, 0x4F}, {0x5A, 0x50}, {0x5B, 0x51}, {0x62, 0x52}, {0x63, 0x53},  // keypad 1 2 3 0 .
    {0x44, 0x85}, {0x45, 0x86},                                            // F11 F12
    {0x58, 0x1C}, {0x54, 0x35},                                            // keypad Enter, /
    {0x4A, 0x47}, {0x52, 0x48}, {0x4B, 0x49}, {0x50, 0x4B},                // Home Up PgUp Left
    {0x4F, 0x4D}, {0x4D, 0x4F}, {0x51, 0x50}, {0x4E, 0x51},                // Right End Down PgDn
    {0x49, 0x52}, {0x4C, 0x53},                                            // Insert Delete
};

constexpr uint8_t kScanF1 = 0x3B, kScanF10 = 0x44;
// The BIOS gives shifted, control and alt function keys codes of their own.
constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
constexpr uint8_t kAltDigit1 = 0x78;  // Alt+1 .. Alt+0, Alt+-, Alt+= run 0x78..0x83
constexpr uint8_t kScanDigit1 = 0x02, kScanEquals = 0x0D;

constexpr int kKeypadFirst = 0x54, kKeypadLast = 0x63;  // keypad / to keypad .
constexpr int kKeypad1 = 0x59, kKeypad0 = 0x62, kKeypadPeriod = 0x63;
constexpr int kKeypadMultiply = 0x55, kKeypadMinus = 0x56, kKeypadPlus = 0x57;

uint8_t ScanCodeOf(int usage) {
  for (const auto& entry : kScanCodes) {
    if (entry.usage == usage) return entry.scan;
  }
  return 0;
}

bool IsKeypad(int usage) { return usage >= kKeypadFirst && usage <= kKeypadLast; }

// The character of a keypad key: its operator, or with Num Lock its digit.
char KeypadCharacter(const HostKey& key) {
  switch (key.usage) {
    case kKeypadMultiply: return '*';
    case kKeypadMinus: return '-';
    case kKeypadPlus: return '+';
    case hid::kKeypadEnter: return 13;
    case 0x54: return '/';
    default: break;
  }
  if (!key.numLock) return 0;
  if (key.usage >= kKeypad1 && key.usage < kKeypad1 + 9) return static_cast<char>('1' + (key.usage - kKeypad1));
  if (key.usage == kKeypad0) return '0';
  if (key.usage == kKeypadPeriod) return '.';
  return 0;
}

// The character a US keyboard gives for a key, with shift as pressed.
char CharacterOf(const HostKey& key) {
  if (IsKeypad(key.usage)) return KeypadCharacter(key);
  uint32_t c = key.character;
  if (c >= 'a' && c <= 'z') return static_cast<char>((key.shift != key.caps) ? std::toupper(int(c)) : int(c));
  static constexpr char kPlain[] = "1234567890-=[];'`\\,./";
  static constexpr char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
  for (int i = 0; kPlain[i]; ++i) {
    if (c == static_cast<uint32_t>(kPlain[i])) return key.shift ? kShifted[i] : kPlain[i];
  }
  switch (c) {
    case ' ':
    case 13:  // Enter
    case 27:  // Esc
    case 8:   // Backspace
    case 9:   // Tab
      return static_cast<char>(c);
    default:
      return 0;
  }
}

Key BiosKey(const HostKey& key, uint8_t scan) {
  if (scan >= kScanF1 && scan <= kScanF10) {
    uint8_t base = key.alt ? kAltF1 : key.ctrl ? kCtrlF1 : key.shift ? kShiftF1 : kScanF1;
    return Key{0, static_cast<uint8_t>(base + scan - kScanF1)};
  }
  if (key.alt) {
    if (scan >= kScanDigit1 && scan <= kScanEquals) return Key{0, static_cast<uint8_t>(kAltDigit1 + scan - kScanDigit1)};
    return Key{0, scan};
  }
  char c = CharacterOf(key);
  if (key.ctrl && std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(std::toupper(c) - 'A' + 1);
  return Key{static_cast<uint8_t>(c), scan};
}

}  // namespace

KeyMeaning InterpretKey(const HostKey& key) {
  if (key.alt && (key.usage == hid::kReturn || key.usage == hid::kKeypadEnter)) {
    return {key.repeat ? KeyAction::kNone : KeyAction::kToggleFullscreen, {}};
  }
  if (key.ctrl && (key.character == 'c' || key.usage == hid::kPause || key.usage == hid::kScrollLock)) {
    return {KeyAction::kBreak, {}};
  }
  if (key.ctrl && key.usage == hid::kF5) return {key.repeat ? KeyAction::kNone : KeyAction::kScreenshot, {}};
  uint8_t scan = ScanCodeOf(key.usage);
  if (scan == 0) return {};
  return {KeyAction::kBiosKey, BiosKey(key, scan)};
}

}  // namespace pc
