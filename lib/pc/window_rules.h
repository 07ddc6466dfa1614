// The window's rules, the same on every desktop: its size, which display it
// goes to, and when it holds the pointer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/video.h"

namespace pc {

// The window's unit: the picture at 4:3, its 200 rows shown as 240.
constexpr int kWindowUnitWidth = kScreenWidth;
constexpr int kWindowUnitHeight = kScreenWidth * 3 / 4;

// The largest whole multiple of the unit that fits the desktop's usable area
// comfortably (its frame fits too); 1 at least.
int InitialWindowScale(int usableW, int usableH);

// The display the window goes to, from the environment: SDL_VIDEODRIVER,
// DISPLAY, WAYLAND_DISPLAY (null when unset).
struct VideoChoice {
  std::string noDisplay;     // why there is none to open a window on; empty when there is
  const char* driver = nullptr;  // the one SDL must take, where not its own choice
};
VideoChoice ChooseVideo(const char* sdlVideoDriver, const char* display, const char* waylandDisplay);
// On Windows the desktop is the system's own, whatever DISPLAY says (Wine
// passes the Unix environment on): SDL's "windows" driver, unless another is
// named; a desktop that cannot show a window fails its creation instead.
VideoChoice ChooseWindowsVideo(const char* sdlVideoDriver);
// SDL's drivers that draw nowhere: unless asked for by name, they are no display.
bool DrawsNowhere(std::string_view driver);

// A program that reads the mouse holds the pointer while its window has the
// focus, never else: the desktop's pointer is never left hidden or stuck.
bool HoldsPointer(bool usesMouse, bool focused);
// A button press this soon after the window got the focus is the click that
// gave it, not one for the program. Times in milliseconds of one clock.
bool IsFocusClick(uint32_t pressedAt, uint32_t focusGainedAt);

}  // namespace pc
