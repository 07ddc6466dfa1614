#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/stop.h"
#include "pc/desktop.h"
#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {

Display display;

namespace {

// The desktop is filled to at most this share, so the window's frame fits too.
constexpr double kComfortableShare = 0.9;

[[noreturn]] void NoDisplay(const char* what) {
  std::fprintf(stderr, "%s: cannot open a window: %s\n", display.title, what);
  std::fflush(stderr);
  Exit(kExitNoDisplay);
}

// The largest whole multiple of 320x240 that fits the desktop comfortably.
int InitialScale() {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 2;
  int byWidth = static_cast<int>(bounds.w * kComfortableShare) / kScreenWidth;
  int byHeight = static_cast<int>(bounds.h * kComfortableShare) / 240;
  return std::max(1, std::min(byWidth, byHeight));
}

void EnsureUpscaledTexture(int outputH) {
  // Enlarged sharply by a whole factor at least as tall as the output, then
  // smoothly down to the 4:3 rectangle: sharp pixels without uneven rows.
  int factor = std::clamp((outputH + kScreenHeight - 1) / kScreenHeight, 1, 12);
  if (display.upscaled && display.upscale == factor) return;
  if (display.upscaled) SDL_DestroyTexture(display.upscaled);
  display.upscaled = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       kScreenWidth * factor, kScreenHeight * factor);
  if (display.upscaled) SDL_SetTextureScaleMode(display.upscaled, SDL_ScaleModeLinear);
  display.upscale = factor;
}

// SDL falls back to drivers that draw nowhere; unless asked for, they are no display.
void InitVideo() {
  bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!chosen && !std::getenv("DISPLAY") && !wayland) NoDisplay("no DISPLAY is set");
  // With only an X display named, a dead one must not send SDL on to Wayland.
  if (!chosen && !wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) NoDisplay(SDL_GetError());
  std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!chosen && (driver == "offscreen" || driver == "dummy")) NoDisplay("no display server answers");
}

}  // namespace

Clock::time_point NextRefresh(Clock::time_point after) {
  auto since = std::chrono::duration<double>(after - display.refreshOrigin) / kRefreshPeriod;
  auto next = std::floor(since) + 1;
  return display.refreshOrigin + std::chrono::duration_cast<Clock::duration>(kRefreshPeriod * next);
}

void WaitForRefreshSlot() {
  // Refresh n begins at the origin plus n periods. A frame goes to the refresh
  // after the previous frame's; when drawing took so long that this refresh has
  // already begun, it goes at once instead of a whole period later, so a run of
  // frames keeps the scan-out's pace on a busy machine.
  auto now = Clock::now();
  auto begun = static_cast<int64_t>(std::floor((now - display.refreshOrigin) / kRefreshPeriod));
  int64_t slot = display.lastRefresh + 1;
  if (slot < begun) slot = begun + 1;  // nothing shown for a while: the next refresh to come
  if (slot > begun) {
    std::this_thread::sleep_until(display.refreshOrigin +
                                  std::chrono::duration_cast<Clock::duration>(kRefreshPeriod * double(slot)));
  }
  display.lastRefresh = slot;
}

SDL_Rect PictureRect(int outputW, int outputH) {
  int w = outputW, h = outputH;
  if (w * 3 > h * 4) {
    w = h * 4 / 3;
  } else {
    h = w * 3 / 4;
  }
  return SDL_Rect{(outputW - w) / 2, (outputH - h) / 2, w, h};
}


void OpenWindow() {
  if (display.window) return;
  InitVideo();
  int scale = InitialScale();
  // Made for OpenGL from the start where it can be: SDL's renderer would
  // otherwise destroy the window and map a new one.
  const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  for (uint32_t extra : {uint32_t{SDL_WINDOW_OPENGL}, uint32_t{0}}) {
    display.window = SDL_CreateWindow(display.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                      240 * scale, flags | extra);
    if (display.window) break;
  }
  if (!display.window) NoDisplay(SDL_GetError());
  SDL_SetWindowMinimumSize(display.window, kScreenWidth, 240);
  display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!display.renderer) display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_SOFTWARE);
  if (!display.renderer) NoDisplay(SDL_GetError());
  display.picture = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      kScreenWidth, kScreenHeight);
  if (!display.picture) NoDisplay(SDL_GetError());
  SDL_SetTextureScaleMode(display.picture, SDL_ScaleModeNearest);
  display.refreshOrigin = Clock::now();
  display.lastRefresh = 0;
}

void CloseWindow() {
  if (display.grabbed) SDL_SetRelativeMouseMode(SDL_FALSE);
  display.grabbed = false;
  if (display.upscaled) SDL_DestroyTexture(display.upscaled);
  if (display.picture) SDL_DestroyTexture(display.picture);
  if (display.renderer) SDL_DestroyRenderer(display.renderer);
  if (display.window) SDL_DestroyWindow(display.window);
  display.upscaled = display.picture = nullptr;
  display.renderer = nullptr;
  display.window = nullptr;
  display.upscale = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ToggleFullscreen() {
  if (!display.window) return;
  bool full = SDL_GetWindowFlags(display.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(display.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  display.stale = true;
}

void Present() {
  if (!display.window) return;
  std::array<uint32_t, kDacColours> colours;
  for (int c = 0; c < kDacColours; ++c) colours[c] = 0xFF000000u | display.dac.Rgb(c);
  void* pixels;
  int pitch;
  if (SDL_LockTexture(display.picture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* source = &display.memory[y * kScreenWidth];
      for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(display.picture);
  }
  int outputW, outputH;
  SDL_GetRendererOutputSize(display.renderer, &outputW, &outputH);
  SDL_Rect target = PictureRect(outputW, outputH);
  EnsureUpscaledTexture(target.h);
  SDL_Texture* shown = display.picture;
  if (display.upscaled && SDL_SetRenderTarget(display.renderer, display.upscaled) == 0) {
    SDL_RenderCopy(display.renderer, display.picture, nullptr, nullptr);
    SDL_SetRenderTarget(display.renderer, nullptr);
    shown = display.upscaled;
  }
  SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
  SDL_RenderClear(display.renderer);
  SDL_RenderCopy(display.renderer, shown, nullptr, &target);
  SDL_RenderPresent(display.renderer);
  display.shown = display.memory;
  display.dirty = false;
  display.stale = false;
  display.lastPresent = Clock::now();
}

void PresentIfChanged() {
  if (!display.window) return;
  if (display.stale || (display.dirty && display.memory != display.shown)) {
    Present();
  } else {
    display.dirty = false;
  }
}

void SdlVideo::SetMode(uint8_t mode) {
  display.mode = mode;
  if (mode == kModeGraphics) {
    OpenWindow();
    display.memory.fill(0);
    display.dac.LoadDefault();
    // Cleared memory in the default colour 0 is black: the first frame needs no
    // picture pipeline, so the window shows as soon as a bare one would.
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    SDL_RenderPresent(display.renderer);
    display.shown = display.memory;
    display.dirty = display.stale = false;
    display.lastPresent = Clock::now();
  } else {
    // Text mode is the terminal the program was started from.
    CloseWindow();
  }
}

void SdlVideo::SetDacBlock(int first, int count, const uint8_t* rgb) {
  machine.host->Pump();
  WaitForRefreshSlot();
  display.dac.SetBlock(first, count, rgb);
  Present();
  machine.host->Pump();
  CheckQuit();  // a signal or the close button ends a fade too, not only a wait
}

DisplayMemory SdlVideo::Memory() {
  display.dirty = true;  // whoever asks for display memory may write to it
  return DisplayMemory(display.memory);
}

void SdlVideo::WaitRefresh() {
  machine.host->Pump();
  WaitForRefreshSlot();
  PresentIfChanged();
  machine.host->Pump();
}

}  // namespace pc::sdl
