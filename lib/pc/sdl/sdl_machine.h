// The desktop machine's parts. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "pc/console.h"
#include "pc/dac.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/sdl/sdl_audio.h"
#include "pc/video.h"

namespace pc::sdl {

using Clock = std::chrono::steady_clock;
constexpr auto kRefreshPeriod = std::chrono::duration<double>(1.0 / kRefreshHz);

struct Display {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;   // 320x200, one texel per pixel
  SDL_Texture* upscaled = nullptr;  // the picture enlarged by a whole factor, sharp
  int upscale = 0;
  uint8_t mode = kModeText80;
  std::array<uint8_t, kScreenBytes> memory{};
  Dac dac;
  std::array<uint8_t, kScreenBytes> shown{};  // display memory as last presented
  bool dirty = false;  // display memory may have been written since
  bool stale = false;  // the window must be drawn again whatever the memory holds
  Clock::time_point refreshOrigin{};
  int64_t lastRefresh = 0;  // the refresh the last paced frame went to
  Clock::time_point lastPresent{};
  const char* title = "QUELMARDA";
  // Mouse capture and the conversion of window motion into mickeys.
  bool grabbed = false;
  uint32_t focusGainedAt = 0;
  int64_t carryX = 0, carryY = 0;  // motion not yet a whole mickey, in 1/(picture size x window size)
};

extern Display display;

Clock::time_point NextRefresh(Clock::time_point after);
// Sleeps until the refresh that the next frame of a paced run is shown at.
void WaitForRefreshSlot();
void Present();
// Presents only when the window needs it or display memory really changed, so an
// idle program costs next to nothing.
void PresentIfChanged();
void OpenWindow();
void CloseWindow();
void ToggleFullscreen();
void UpdateMouseGrab();
void HandleMouseMotion(const SDL_MouseMotionEvent& motion);
// Where the picture lies in the window's drawable area (4:3, letterboxed).
SDL_Rect PictureRect(int outputW, int outputH);

// A key press in the window as the BIOS would buffer it; none for keys that
// only change the shift state.
std::optional<Key> TranslateKey(const SDL_Keysym& key);

class SdlVideo : public Video {
 public:
  void SetMode(uint8_t mode) override;
  void SetDacBlock(int first, int count, const uint8_t* rgb) override;
  DisplayMemory Memory() override;
  void WaitRefresh() override;
};

class SdlHost : public Host {
 public:
  SdlHost();
  double TickTime() override;
  void Pump() override;
  void Idle() override;
  void IdleUntil(double tickTime) override;

 private:
  Clock::time_point start_;
};

class TerminalConsole : public Console {
 public:
  void Write(std::string_view bytes) override;
  void SetHighIntensity(bool on) override;
  // Leaves the terminal in its normal attribute.
  void Restore();

 private:
  bool bright_ = false;
};

}  // namespace pc::sdl
