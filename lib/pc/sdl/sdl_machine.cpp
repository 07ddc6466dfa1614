// The program's side of the desktop machine, and the two threads' meeting points.
#include "pc/sdl/sdl_machine.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>
#include <thread>

#include "pc/desktop.h"
#include "pc/machine.h"
#include "pc/run_control.h"
#include "pc/sdl/sleep_until.h"
#include "pc/stop.h"
#include "pc/window_failure.h"

namespace pc::sdl {
namespace {

int MillisecondsUntil(Clock::time_point at) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
  return left > 0 ? int(std::min<int64_t>(left, 1 << 30)) : 0;
}

}  // namespace

SdlMachine::SdlMachine(const char* program, bool usesMouse, IconDrawer drawIcon)
    : program_(program),
      title_(std::string(kApplicationName) + " - " + program),
      usesMouse_(usesMouse),
      drawIcon_(drawIcon),
      clock_(Clock::now()),
      wakeEvent_(SDL_RegisterEvents(1)) {}

SdlMachine::~SdlMachine() { CloseWindow(); }

int SdlMachine::Run(const std::function<int()>& body, const std::function<void(int code)>& end) {
  int code = 0;
  std::thread program;
  try {
    program = std::thread([&] {
      try {
        code = body();
      } catch (const std::bad_alloc&) {
        // Before the program's first step: no step to report it at.
        std::fprintf(stderr, "%s: out of memory\n", program_.c_str());
        code = kErrHeapOverflow;
      }
      EndRun(code, end);
    });
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "%s: cannot start the program's thread: %s\n", program_.c_str(), error.what());
    std::fflush(stderr);
    end(kExitNoResources);
    return kExitNoResources;
  }
  try {
    Serve();
  } catch (const std::bad_alloc&) {
    // The window's own memory ran out: it cannot go on drawing, and the
    // program's thread may be in any step. The program ends here, as on a
    // lost display, with the heap's overflow for its code.
    constexpr char kLine[] = ": out of memory for the window\n";
    [[maybe_unused]] ssize_t a = write(STDERR_FILENO, program_.data(), program_.size());
    [[maybe_unused]] ssize_t b = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    if (machine.displayLoss.onLost) machine.displayLoss.onLost();
    _exit(kErrHeapOverflow);
  }
  CloseWindow();
  served_ = true;
  programWake_.Give();
  program.join();
  WriteDrawStats();
  return code;
}

void SdlMachine::EndRun(int code, const std::function<void(int code)>& end) {
  end(code);
  {
    std::lock_guard hold(lock_);
    bodyDone_ = true;
  }
  WakeWindow();
  const auto grace = Clock::now() + (code == kExitBreak ? kWindowCloseGraceOnQuit : kWindowCloseGrace);
  while (!served_) {
    if (Clock::now() >= grace) {
      // The main thread is held by the display: everything of the program
      // is done, so the process ends here, without exit handlers that would
      // wait for the same display.
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(code);
    }
    programWake_.Await(MillisecondsUntil(grace));
  }
}

double SdlMachine::TickTime() { return clock_.TickTime(Clock::now()); }

void SdlMachine::AwaitRefresh() {
  const RefreshClock::Wait wait = clock_.NextRefresh(Clock::now());
  if (wait.at > Clock::now()) SleepUntil(wait.at);
  clock_.Woke(wait, Clock::now());
}

void SdlMachine::StoreDacBlock(int first, int count, const uint8_t* rgb) {
  frame_.dac.SetBlock(first, count, rgb);
  frameChanged_ = true;
  uploaded_ = true;
}

DisplayMemory SdlMachine::Memory() {
  frameChanged_ = true;  // whoever asks for display memory may write to it
  return DisplayMemory(frame_.memory);
}

void SdlMachine::Present() {
  if (!frameChanged_) return;
  frameChanged_ = false;
  const bool upload = std::exchange(uploaded_, false);
  if (frames_.Publish(frame_, upload, upload ? clock_.RefreshBegan() : Clock::now())) WakeWindow();
}

void SdlMachine::WakeWindow() {
  windowWake_.Give();
  if (inSdlWait_ && wakeEvent_ != uint32_t(-1)) {
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
  }
}

Clock::time_point SdlMachine::UploadShownAt() { return frames_.UploadShownAt(); }

void SdlMachine::SetMode(uint8_t mode) {
  frame_.mode = mode;
  if (mode == kModeGraphics) {
    frame_.memory.fill(0);
    frame_.dac.LoadDefault();
  }
  frameChanged_ = false;
  uploaded_ = false;
  frames_.Publish(frame_, false, Clock::now());
  // The window opens with mode 13h and closes with text mode, which is the
  // terminal the program was started from; the program goes on once it has.
  uint64_t request;
  {
    std::lock_guard hold(lock_);
    requestedMode_ = mode;
    request = ++modeRequests_;
  }
  WakeWindow();
  AwaitModeServed(request);
}

void SdlMachine::AwaitModeServed(uint64_t request) {
  const auto deadline = Clock::now() + kWindowTimeout;
  for (;;) {
    {
      std::lock_guard hold(lock_);
      if (modeRequestsServed_ >= request) {
        if (modeError_.empty()) return;
        break;
      }
    }
    // A quit ends the program even while the display keeps it waiting.
    CheckQuit();
    if (Clock::now() >= deadline) {
      std::lock_guard hold(lock_);
      modeError_ = "the display does not answer";
      break;
    }
    programWake_.Await(MillisecondsUntil(deadline));
  }
  std::string error;
  {
    std::lock_guard hold(lock_);
    error = modeError_;
  }
  StopWithoutWindow(program_, error);
}

void SdlMachine::TakeInput() { input_.TakeIn(); }

void SdlMachine::IdleUntil(double tickTime) {
  Present();
  const Clock::time_point until = clock_.TickAt(tickTime);
  while (!input_.Arrived() && !QuitRequested() && Clock::now() < until) programWake_.Await(MillisecondsUntil(until));
}

}  // namespace pc::sdl
