#include "pc/window_rules.h"

#include <algorithm>

namespace pc {
namespace {

// The desktop is filled to at most this share, so the window's frame fits too.
constexpr double kComfortableShare = 0.9;
// How long after the focus came a press is still the click that brought it.
constexpr uint32_t kFocusClickMs = 250;

}  // namespace

int InitialWindowScale(int usableW, int usableH) {
  int byWidth = static_cast<int>(usableW * kComfortableShare) / kWindowUnitWidth;
  int byHeight = static_cast<int>(usableH * kComfortableShare) / kWindowUnitHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

VideoChoice ChooseVideo(const char* sdlVideoDriver, const char* display, const char* waylandDisplay) {
  if (sdlVideoDriver != nullptr) return {};
  if (display == nullptr && waylandDisplay == nullptr) return {"no DISPLAY is set"};
  // With only an X display named, a dead one must not send SDL on to Wayland.
  if (waylandDisplay == nullptr) return {"", "x11"};
  return {};
}

VideoChoice ChooseWindowsVideo(const char* sdlVideoDriver) {
  if (sdlVideoDriver != nullptr) return {};
  return {"", "windows"};
}

bool DrawsNowhere(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

bool HoldsPointer(bool usesMouse, bool focused) { return usesMouse && focused; }

bool IsFocusClick(uint32_t pressedAt, uint32_t focusGainedAt) {
  // Differences wrap with the clock, as SDL_TICKS_PASSED takes them.
  return int32_t(focusGainedAt + kFocusClickMs - pressedAt) > 0;
}

}  // namespace pc
