// The main thread's side of the desktop machine: the window, its events and
// the mouse capture.
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "pc/key_meaning.h"
#include "pc/run_control.h"
#include "pc/screenshot.h"
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/x11_frames.h"
#include "pc/sdl/x11_wait.h"

namespace pc::sdl {
namespace {

// The desktop is filled to at most this share, so the window's frame fits too.
constexpr double kComfortableShare = 0.9;
// A button press this soon after the window got the focus is the click that gave it.
constexpr uint32_t kFocusClickMs = 250;
// How long the main thread sleeps at most between looks at a signal's quit request.
constexpr int kQuitLookMs = 50;

// The largest whole multiple of 320x240 that fits the desktop comfortably.
int InitialScale() {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 2;
  int byWidth = static_cast<int>(bounds.w * kComfortableShare) / kScreenWidth;
  int byHeight = static_cast<int>(bounds.h * kComfortableShare) / 240;
  return std::max(1, std::min(byWidth, byHeight));
}

// SDL falls back to drivers that draw nowhere; unless asked for, they are no display.
bool InitVideo(std::string& error) {
  bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!chosen && !std::getenv("DISPLAY") && !wayland) {
    error = "no DISPLAY is set";
    return false;
  }
  // With only an X display named, a dead one must not send SDL on to Wayland.
  if (!chosen && !wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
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
    if (quitRequested.load()) programWake_.notify_all();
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
      std::lock_guard hold(lock_);
      win_.shown = published_;
      win_.shownVersion = publishedVersion_;
    }
  } else {
    ShowLastFrame();
    CloseWindow();
  }
  {
    std::lock_guard hold(lock_);
    modeError_ = error;
    modeRequestsServed_ = request;
    windowOpen_ = win_.window != nullptr;
  }
  programWake_.notify_all();
}

void SdlMachine::ShowLastFrame() {
  // The last frame of a fade reaches the screen, and is scanned out for a
  // refresh as on the VGA, before the window goes.
  if (!win_.window) return;
  DrawNewest();
  std::this_thread::sleep_until(win_.lastDrawn + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(1.0 / kRefreshHz)));
}

void SdlMachine::WaitForWork() {
  if (!win_.window) {
    std::unique_lock hold(lock_);
    windowWake_.wait_for(hold, std::chrono::milliseconds(kQuitLookMs),
                         [&] { return bodyDone_ || modeRequests_ != modeRequestsServed_; });
    return;
  }
  bool frameWaiting;
  {
    std::lock_guard hold(lock_);
    frameWaiting = publishedVersion_ != win_.shownVersion || modeRequests_ != modeRequestsServed_ || bodyDone_;
  }
  SDL_Event event;
  if (!frameWaiting && !win_.stale) {
    if (SDL_PollEvent(&event)) {
      HandleEvent(event);
    } else if (!AwaitX11InputOrWake(win_.window, wake_, kQuitLookMs) && SDL_WaitEventTimeout(&event, kQuitLookMs)) {
      HandleEvent(event);
    }
  }
  while (SDL_PollEvent(&event)) HandleEvent(event);
  UpdateGrab();
}

void SdlMachine::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        quitRequested = true;
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        win_.focusGainedAt = SDL_GetTicks();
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
          SDL_TICKS_PASSED(event.button.timestamp, win_.focusGainedAt + kFocusClickMs)) {
        std::lock_guard hold(lock_);
        ++input_.leftPresses;
        inputArrived_ = true;
      }
      break;
    default:
      return;
  }
  programWake_.notify_all();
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
      if (win_.window) TakeScreenshot(program_, win_.shown.memory, win_.shown.dac);
      break;
    case KeyAction::kBreak: {
      std::lock_guard hold(lock_);
      input_.breakPressed = true;
      inputArrived_ = true;
      break;
    }
    case KeyAction::kBiosKey: {
      std::lock_guard hold(lock_);
      input_.keys.push_back(meaning.key);
      inputArrived_ = true;
      break;
    }
  }
}

void SdlMachine::HandleMotion(const SDL_MouseMotionEvent& motion) {
  if (!win_.grabbed) return;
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
  TakeHostMotion(win_.carry, scale, motion.xrel, motion.yrel, dx, dy);
  std::lock_guard hold(lock_);
  input_.motionX += dx;
  input_.motionY += dy;
  inputArrived_ = true;
}

void SdlMachine::UpdateGrab() {
  // A program that reads the mouse takes it from its first mode switch on, and
  // only while it has the focus: the host pointer is never left hidden or stuck.
  bool focused = win_.window && (SDL_GetWindowFlags(win_.window) & SDL_WINDOW_INPUT_FOCUS);
  bool want = usesMouse_ && focused;
  if (want == win_.grabbed) return;
  SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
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
  // Made for OpenGL from the start where it can be: SDL's renderer would
  // otherwise destroy the window and map a new one. Shown once it can draw, so
  // it never shows anything but the program's frames.
  const uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  for (uint32_t extra : {uint32_t{SDL_WINDOW_OPENGL}, uint32_t{0}}) {
    win_.window = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                                   240 * scale, flags | extra);
    if (win_.window) break;
  }
  if (!win_.window) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetWindowMinimumSize(win_.window, kScreenWidth, 240);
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
  if (win_.grabbed) SDL_SetRelativeMouseMode(SDL_FALSE);
  win_.grabbed = false;
  CloseX11Frames(win_.x11);
  if (win_.upscaled) SDL_DestroyTexture(win_.upscaled);
  if (win_.picture) SDL_DestroyTexture(win_.picture);
  if (win_.renderer) SDL_DestroyRenderer(win_.renderer);
  SDL_DestroyWindow(win_.window);
  DrawStats stats = win_.stats;
  win_ = Window{};
  win_.stats = stats;
  {
    std::lock_guard hold(lock_);
    windowOpen_ = false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlMachine::ToggleFullscreen() {
  if (!win_.window) return;
  bool full = SDL_GetWindowFlags(win_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(win_.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  win_.stale = true;
}

}  // namespace pc::sdl
