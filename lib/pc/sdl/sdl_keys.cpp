/*
 * Turns an SDL key press into the character and scan code pair that a PC keyboard gives.
 * TranslateKey first finds the scan code from the key's position, then lets function keys and Alt
 * combinations replace it with codes of their own. Only the remaining keys are given a character,
 * from the layout's key symbol and the Shift, Caps Lock and Num Lock states. Nothing is kept
 * between calls.
 */
#include <cctype>

#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {
namespace {

// Pairs a key's position with its PC code. Several positions may share a code: keypad 7 and Home
// are both 0x47.
struct ScanEntry {
  SDL_Scancode sdl;
  uint8_t scan;
};

// PC scan codes, set 1, of the keys of a 101-key keyboard.
constexpr ScanEntry kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_F11, 0x85}, {SDL_SCANCODE_F12, 0x86},
    {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_HOME, 0x47}, {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_LEFT, 0x4B}, {SDL_SCANCODE_RIGHT, 0x4D}, {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50}, {SDL_SCANCODE_PAGEDOWN, 0x51}, {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
};

// F1 to F10 are consecutive, so a key's offset from F1 carries over to the shifted, control and
// alt ranges. F11 and F12 lie outside this run.
constexpr uint8_t kScanF1 = 0x3B, kScanF10 = 0x44;
// The BIOS gives shifted, control and alt function keys codes of their own.
constexpr uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
constexpr uint8_t kAltDigit1 = 0x78;  // Alt+1 .. Alt+0, Alt+-, Alt+= run 0x78..0x83

// Returns 0 for a key that is not in the table; no entry uses 0, so it cannot be mistaken for a
// code.
uint8_t ScanCodeOf(SDL_Scancode code) {
  for (const auto& entry : kScanCodes) {
    if (entry.sdl == code) return entry.scan;
  }
  return 0;
}

bool IsKeypad(SDL_Scancode code) { return code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD; }

// The character a US keyboard gives for a key, with shift as pressed.
char CharacterOf(const SDL_Keysym& key, bool shift, bool caps) {
  SDL_Keycode sym = key.sym;
  // Shift and Caps Lock cancel each other, and Caps Lock affects letters only.
  if (sym >= 'a' && sym <= 'z') return static_cast<char>((shift != caps) ? std::toupper(sym) : sym);
  static constexpr char kPlain[] = "1234567890-=[];'`\\,./";
  static constexpr char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
  // The two strings run in parallel, so they must keep the same length and order: Shift+2 finds
  // '2' at index 1 and gives '@'.
  for (int i = 0; kPlain[i]; ++i) {
    if (sym == kPlain[i]) return shift ? kShifted[i] : kPlain[i];
  }
  switch (sym) {
    case SDLK_SPACE: return ' ';
    case SDLK_RETURN: return 13;
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_DIVIDE: return '/';
    default: break;
  }
  // With Num Lock off these keys have no character, only their scan code. SDL numbers keypad 0
  // after 9, hence its own test.
  if (IsKeypad(key.scancode) && (key.mod & KMOD_NUM)) {
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<char>('1' + (sym - SDLK_KP_1));
    if (sym == SDLK_KP_0) return '0';
    if (sym == SDLK_KP_PERIOD) return '.';
  }
  return 0;
}

}  // namespace

std::optional<Key> TranslateKey(const SDL_Keysym& key) {
  uint8_t scan = ScanCodeOf(key.scancode);
  if (scan == 0) return std::nullopt;  // shift keys, locks and keys the PC had not
  bool shift = key.mod & KMOD_SHIFT, ctrl = key.mod & KMOD_CTRL, alt = key.mod & KMOD_ALT;
  bool caps = key.mod & KMOD_CAPS;

  // This comes before the Alt branch, which would otherwise leave Alt+F1 at 0x3B instead of 0x68.
  // Alt wins over Ctrl, and Ctrl over Shift: Ctrl+F3 gives 0x5E + 0x3D - 0x3B = 0x60.
  if (scan >= kScanF1 && scan <= kScanF10) {
    uint8_t base = alt ? kAltF1 : ctrl ? kCtrlF1 : shift ? kShiftF1 : kScanF1;
    return Key{0, static_cast<uint8_t>(base + scan - kScanF1)};
  }
  if (alt) {
    if (scan >= 0x02 && scan <= 0x0D) return Key{0, static_cast<uint8_t>(kAltDigit1 + scan - 0x02)};
    // Other Alt combinations carry character 0, so the scan code alone tells them apart.
    return Key{0, scan};
  }
  char c = CharacterOf(key, shift, caps);
  // Control letters become 1 to 26, whatever the case: Ctrl+A gives 1 and Ctrl+Z gives 26. Other
  // characters stay as they are.
  if (ctrl && std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(std::toupper(c) - 'A' + 1);
  // Keys without a character, such as the arrows, are still delivered, with character 0 and their
  // scan code.
  return Key{static_cast<uint8_t>(c), scan};
}

}  // namespace pc::sdl
