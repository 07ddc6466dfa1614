#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>

#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/screenshot.h"
#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {
namespace {

// A button press this soon after the window got the focus is the click that gave it.
constexpr uint32_t kFocusClickMs = 250;

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      quitRequested = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      display.focusGainedAt = SDL_GetTicks();
      break;
    default:
      display.stale = true;  // exposed, resized, moved: draw it again
      break;
  }
}

void HandleKeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  bool alt = key.mod & KMOD_ALT;
  bool ctrl = key.mod & KMOD_CTRL;
  if (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER)) {
    if (!event.repeat) ToggleFullscreen();
    return;
  }
  if (ctrl && (key.sym == SDLK_c || key.scancode == SDL_SCANCODE_PAUSE || key.scancode == SDL_SCANCODE_SCROLLLOCK)) {
    keyboard.breakPressed = true;
    return;
  }
  if (ctrl && key.sym == SDLK_F5) {  // the screenshot key: nothing goes into the keyboard buffer
    if (!event.repeat && display.mode == kModeGraphics) {
      TakeScreenshot(program_invocation_short_name, display.memory, display.dac);
    }
    return;
  }
  if (auto translated = TranslateKey(key)) PushKey(*translated);
}

}  // namespace

SdlHost::SdlHost() : start_(Clock::now()) {}

double SdlHost::TickTime() {
  std::chrono::duration<double> since = Clock::now() - start_;
  return since.count() * kTicksPerSecond;
}

void SdlHost::Pump() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quitRequested = true;
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        HandleKeyDown(event.key);
        break;
      case SDL_MOUSEMOTION:
        HandleMouseMotion(event.motion);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && display.grabbed &&
            SDL_TICKS_PASSED(event.button.timestamp, display.focusGainedAt + kFocusClickMs)) {
          ++mouse.leftPresses;
        }
        break;
      default:
        break;
    }
  }
  UpdateMouseGrab();
  if ((display.dirty || display.stale) && Clock::now() - display.lastPresent >= kRefreshPeriod) PresentIfChanged();
}

void SdlHost::Idle() { IdleUntil(std::floor(TickTime()) + 1); }

void SdlHost::IdleUntil(double tickTime) {
  auto now = Clock::now();
  auto until = start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(tickTime / kTicksPerSecond));
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    std::this_thread::sleep_until(std::min(until, now + std::chrono::milliseconds(5)));  // no window: no events to wait for
    return;
  }
  // Until then, or the next refresh when there is something to show, or an event.
  if (display.dirty || display.stale) until = std::min(until, NextRefresh(now));
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
  if (us <= 0) return;
  if (us < 2000) {
    std::this_thread::sleep_until(until);  // closer than SDL's millisecond timeout can aim
  } else {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long long>(us / 1000, 60)));
  }
}

}  // namespace pc::sdl
