// The main thread's side of the desktop machine: the window, its events and
// the mouse capture.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string_view>
#include <thread>

#include "pc/key_meaning.h"
#include "pc/run_control.h"
#include "pc/screenshot.h"
#include "pc/window_rules.h"
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/cpu_frames.h"
#include "pc/sdl/wayland_pointer.h"
#include "pc/sdl/window_identity.h"
#include "pc/sdl/display_wait.h"
#include "pc/sdl/lost_display.h"
#include "pc/sdl/sleep_until.h"

namespace pc::sdl {
namespace {

// How often SDL's own wait looks at the quit flag, where the display has no
// descriptor to wait on.
constexpr int kSdlWaitMs = 50;

int InitialScale() {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 2;
  return InitialWindowScale(bounds.w, bounds.h);
}

bool InitVideo(std::string& error) {
#ifdef _WIN32
  VideoChoice choice = ChooseWindowsVideo(std::getenv("SDL_VIDEODRIVER"));
#else
  VideoChoice choice = ChooseVideo(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
#endif
  if (!choice.noDisplay.empty()) {
    error = choice.noDisplay;
    return false;
  }
  if (choice.driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, choice.driver);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (!std::getenv("SDL_VIDEODRIVER") && DrawsNowhere(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display server answers";
    return false;
  }
  return true;
}

HostKey HostKeyOf(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  HostKey host;
  host.usage = key.scancode;  // SDL's scancodes are the USB HID usages
  host.character = (key.sym & SDLK_SCANCODE_MASK) ? 0 : static_cast<uint32_t>(key.sym);
  host.shift = key.mod & KMOD_SHIFT;
  host.ctrl = key.mod & KMOD_CTRL;
  host.alt = key.mod & KMOD_ALT;
  host.caps = key.mod & KMOD_CAPS;
  host.numLock = key.mod & KMOD_NUM;
  host.repeat = event.repeat != 0;
  return host;
}

}  // namespace

void SdlMachine::Serve() {
  for (;;) {
    ServeModeRequest();
    bool done;
    {
      std::lock_guard hold(lock_);
      done = bodyDone_;
    }
    if (done) {
      ShowLastFrame();  // titleshow ends in the graphics mode, faded to black
      return;
    }
    WaitForWork();
    DrawNewest();
  }
}

void SdlMachine::ServeModeRequest() {
  uint8_t mode;
  uint64_t request;
  {
    std::lock_guard hold(lock_);
    if (modeRequestsServed_ == modeRequests_) return;
    mode = requestedMode_;
    request = modeRequests_;
  }
  std::string error;
  if (mode == kModeGraphics) {
    // A display that accepts the connection and never answers holds this
    // thread here; the program's thread does not wait for it (see EndRun).
    inDisplayCall_ = true;
    if (OpenWindow(error)) {
      // Cleared memory in the default colour 0 is black: the first frame needs
      // no picture, so the window shows as soon as a bare one would. What the
      // window manager does on mapping it (fullscreen, a new size) is drawn
      // before the program goes on, not over its first fade.
      DrawBlack();
      SDL_Event event;
      SDL_PumpEvents();
      while (SDL_PollEvent(&event)) HandleEvent(event);
      if (win_.stale) DrawBlack();
      win_.stale = false;
      FrameExchange::Taken taken;
      if (frames_.TakeNewest(shown_, taken)) frames_.Shown(taken, Clock::now());
    }
    inDisplayCall_ = false;
  } else {
    ShowLastFrame();
    CloseWindow();
  }
  {
    std::lock_guard hold(lock_);
    modeError_ = error;
    modeRequestsServed_ = request;
  }
  programWake_.Give();
}

void SdlMachine::ShowLastFrame() {
  // The last frame of a fade reaches the screen, and is scanned out for a
  // refresh as on the VGA, before the window goes.
  if (!win_.window) return;
  DrawNewest();
  HoldWindowUntil(win_.lastDrawn + std::chrono::duration_cast<Clock::duration>(kRefreshPeriod));
}

void SdlMachine::WaitForWork() {
  if (!win_.window) {
    windowWake_.Await(-1);
    return;
  }
  bool workWaiting;
  {
    std::lock_guard hold(lock_);
    workWaiting = frames_.Newer() || modeRequests_ != modeRequestsServed_ || bodyDone_;
  }
  SDL_Event event;
  if (!workWaiting && !win_.stale) {
    if (SDL_PollEvent(&event)) {
      HandleEvent(event);
    } else {
      // A copy the X server finished while this thread drew may have been
      // read off our connection already (Xlib reads what has come in when it
      // sends): it would not wake the wait, and its frame would count as shown
      // only at the next wake, seconds late in a still picture, with the
      // music's next volume change timed that late.
      NoteCopies();
      std::array<int, 1> copies{win_.frames ? CpuFramesConnection(win_.frames) : -1};
      std::span<const int> extra(copies.data(), copies[0] >= 0 ? 1 : 0);
      // Where the display has no descriptor, SDL's own wait: the program's
      // wakes come as SDL events, a quit signal's as the flag, looked at that often.
      if (!AwaitDisplay(win_.window, extra, windowWake_, -1)) {
        inSdlWait_ = true;
        if (!frames_.Newer() && SDL_WaitEventTimeout(&event, kSdlWaitMs)) HandleEvent(event);
        inSdlWait_ = false;
      }
    }
  }
  while (SDL_PollEvent(&event)) HandleEvent(event);
  NoteCopies();
  UpdateGrab();
  if (win_.waylandPointer) {
    win_.lockGranted = win_.grabbed && WaylandPointerLocked(win_.waylandPointer);
    int dx, dy;
    TakeWaylandMotion(win_.waylandPointer, dx, dy);
    if (win_.grabbed && (dx || dy)) {
      GatherMotion(dx, dy);
      programWake_.Give();
    }
  }
}

void SdlMachine::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      EndIfWaylandDisplayLost(win_.window);
      RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        RequestQuit();
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        win_.focusGainedAt = SDL_GetTicks();
        UpdateGrab();  // a motion queued right behind the focus counts
      } else {
        win_.stale = true;  // exposed, resized, moved: draw it again
      }
      break;
    case SDL_KEYDOWN:
      HandleKey(event.key);
      break;
    case SDL_MOUSEMOTION:
      HandleMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && win_.grabbed &&
          !IsFocusClick(event.button.timestamp, win_.focusGainedAt) &&
          IsProgramPress(win_.lockClicks, win_.waylandPointer != nullptr, win_.lockGranted)) {
        input_.Gather([](GatheredInput& input) { ++input.leftPresses; });
      }
      break;
    default:
      return;
  }
  programWake_.Give();
}

void SdlMachine::HandleKey(const SDL_KeyboardEvent& event) {
  KeyMeaning meaning = InterpretKey(HostKeyOf(event));
  switch (meaning.action) {
    case KeyAction::kNone:
      break;
    case KeyAction::kToggleFullscreen:
      ToggleFullscreen();
      break;
    case KeyAction::kScreenshot:
      // The picture as it is on the screen, before any enlargement.
      if (win_.window) TakeScreenshot(program_, shown_.memory, shown_.dac);
      break;
    case KeyAction::kBreak:
      input_.Gather([](GatheredInput& input) { input.breakPressed = true; });
      break;
    case KeyAction::kBiosKey:
      input_.Gather([&](GatheredInput& input) { input.keys.push_back(meaning.key); });
      break;
  }
}

void SdlMachine::HandleMotion(const SDL_MouseMotionEvent& motion) {
  // Our own relative pointer gives the motion on Wayland (see wayland_pointer.h).
  if (!win_.grabbed || win_.waylandPointer) return;
  GatherMotion(motion.xrel, motion.yrel);
}

void SdlMachine::GatherMotion(int xrel, int yrel) {
  int windowW, windowH, outputW, outputH;
  SDL_GetWindowSize(win_.window, &windowW, &windowH);
  if (win_.renderer) {
    SDL_GetRendererOutputSize(win_.renderer, &outputW, &outputH);
  } else {
    SDL_GetWindowSizeInPixels(win_.window, &outputW, &outputH);
  }
  PictureRect picture = PictureRectFor(outputW, outputH);
  MotionScale scale = MotionScaleFor(picture.w, picture.h, windowW, windowH, outputW, outputH);
  int32_t dx, dy;
  TakeHostMotion(win_.carry, scale, xrel, yrel, dx, dy);
  input_.Gather([&](GatheredInput& input) {
    input.motionX += dx;
    input.motionY += dy;
  });
}

void SdlMachine::UpdateGrab() {
  // A program that reads the mouse takes it from its first mode switch on.
  bool focused = win_.window && (SDL_GetWindowFlags(win_.window) & SDL_WINDOW_INPUT_FOCUS);
  bool want = HoldsPointer(usesMouse_, focused);
  if (want == win_.grabbed) return;
  if (win_.waylandPointer) {
    HoldWaylandPointer(win_.waylandPointer, want);
  } else {
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  }
  win_.lockClicks = LockClicks{};
  win_.lockGranted = false;
  win_.grabbed = want;
  win_.carry = MickeyCarry{};
  if (!want) {
    // Drop the motion gathered so far so nothing stale arrives on the next grab.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
  }
}

bool SdlMachine::OpenWindow(std::string& error) {
  if (win_.window) return true;
  if (!InitVideo(error)) return false;
  int scale = InitialScale();
  // Made for OpenGL from the start where it will draw: SDL's renderer would
  // otherwise destroy the window and map a new one. Shown once it can draw, so
  // it never shows anything but the program's frames.
  win_.path = pc::ChooseDrawPath(DrawFactsHere());
  const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const uint32_t gl = win_.path == DrawPath::kCpu ? 0 : SDL_WINDOW_OPENGL;
  for (uint32_t extra : {gl, uint32_t{0}}) {
    win_.window = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kWindowUnitWidth * scale, kWindowUnitHeight * scale, flags | extra);
    if (win_.window) break;
  }
  if (!win_.window) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetWindowMinimumSize(win_.window, kWindowUnitWidth, kWindowUnitHeight);
  GiveWindowIcon(win_.window, drawIcon_);
  if (usesMouse_) win_.waylandPointer = OpenWaylandPointer(win_.window);
  if (std::getenv("QM_FULLSCREEN")) SDL_SetWindowFullscreen(win_.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  ChooseDrawPath();
  if (!win_.cpuDrawn && !win_.renderer) {
    error = SDL_GetError();
    CloseWindow();
    return false;
  }
  SDL_ShowWindow(win_.window);
  return true;
}

void SdlMachine::CloseWindow() {
  if (!win_.window) return;
  if (win_.grabbed && !win_.waylandPointer) SDL_SetRelativeMouseMode(SDL_FALSE);
  win_.grabbed = false;
  CloseWaylandPointer(win_.waylandPointer);
  CloseCpuFrames(win_.frames);
  if (win_.upscaled) SDL_DestroyTexture(win_.upscaled);
  if (win_.picture) SDL_DestroyTexture(win_.picture);
  if (win_.renderer) SDL_DestroyRenderer(win_.renderer);
  SDL_DestroyWindow(win_.window);
  win_ = Window{};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlMachine::ToggleFullscreen() {
  if (!win_.window) return;
  bool full = SDL_GetWindowFlags(win_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(win_.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  win_.stale = true;
}

}  // namespace pc::sdl
