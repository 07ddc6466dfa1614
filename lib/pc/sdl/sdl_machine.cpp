// The program's side of the desktop machine, and the two threads' meeting points.
#include "pc/sdl/sdl_machine.h"

#include <cmath>
#include <cstdio>
#include <thread>

#include "pc/desktop.h"
#include "pc/run_control.h"
#include "pc/sdl/x11_wait.h"
#include "pc/stop.h"

namespace pc::sdl {
namespace {

constexpr std::chrono::duration<double> kRefreshPeriod(1.0 / kRefreshHz);
// The host may wake the program late for a refresh (a busy machine); the time
// lost is not the program's, so the next refresh it waits for comes that much
// sooner. A stall longer than this (a suspended machine) is not made up.
constexpr std::chrono::milliseconds kMostMadeUp(250);

Clock::duration Periods(int64_t n) { return std::chrono::duration_cast<Clock::duration>(kRefreshPeriod * double(n)); }

}  // namespace

SdlMachine::SdlMachine(const char* program, bool usesMouse)
    : program_(program), title_(std::string("QUELMARDA - ") + program), usesMouse_(usesMouse), start_(Clock::now()) {
  wakeEvent_ = SDL_RegisterEvents(1);
  wake_ = OpenWake();
}

SdlMachine::~SdlMachine() {
  CloseWindow();
  CloseWake(wake_);
}

int SdlMachine::Run(const std::function<int()>& body) {
  int code = 0;
  std::thread program([&] {
    code = body();
    {
      std::lock_guard hold(lock_);
      bodyDone_ = true;
    }
    WakeWindow();
  });
  Serve();
  program.join();
  CloseWindow();
  WriteDrawStats();
  return code;
}

double SdlMachine::TickTime() {
  return std::chrono::duration<double>(Clock::now() - start_).count() * kTicksPerSecond;
}

void SdlMachine::AwaitRefresh() {
  // Refresh n begins n periods after the machine started. Lateness is made up
  // only by a wait that follows the last one within a period (a fade's next
  // step): a program that did other work meanwhile waits for the next refresh.
  const auto now = Clock::now();
  if (now - lastAwoken_ > Periods(1)) late_ = Clock::duration::zero();
  const auto programTime = now - start_ - late_;
  int64_t next = static_cast<int64_t>(std::floor(programTime / kRefreshPeriod)) + 1;
  if (next <= refresh_) next = refresh_ + 1;
  const auto at = start_ + Periods(next);
  if (at > now) std::this_thread::sleep_until(at);
  refresh_ = next;
  lastAwoken_ = Clock::now();
  late_ = std::max(lastAwoken_ - at, Clock::duration::zero());
  if (late_ > kMostMadeUp) late_ = Clock::duration::zero();
}

void SdlMachine::StoreDacBlock(int first, int count, const uint8_t* rgb) {
  frame_.dac.SetBlock(first, count, rgb);
  frameChanged_ = true;
}

DisplayMemory SdlMachine::Memory() {
  frameChanged_ = true;  // whoever asks for display memory may write to it
  return DisplayMemory(frame_.memory);
}

void SdlMachine::SetMode(uint8_t mode) {
  frame_.mode = mode;
  if (mode == kModeGraphics) {
    frame_.memory.fill(0);
    frame_.dac.LoadDefault();
  }
  // The window opens with mode 13h and closes with text mode, which is the
  // terminal the program was started from; the program goes on once it has.
  std::unique_lock hold(lock_);
  published_ = frame_;
  ++publishedVersion_;
  frameChanged_ = false;
  requestedMode_ = mode;
  const uint64_t request = ++modeRequests_;
  hold.unlock();
  WakeWindow();
  hold.lock();
  programWake_.wait(hold, [&] { return modeRequestsServed_ >= request; });
  if (!modeError_.empty()) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", title_.c_str(), modeError_.c_str());
    std::fflush(stderr);
    hold.unlock();
    Exit(kExitNoDisplay);
  }
}

void SdlMachine::Publish() {
  if (!frameChanged_) return;
  frameChanged_ = false;
  {
    // The idle menu draws its pointer again at the same place in every pass:
    // a frame equal to the last one wakes nobody.
    std::lock_guard hold(lock_);
    if (published_.memory == frame_.memory && published_.dac.registers == frame_.dac.registers) return;
    published_ = frame_;
    ++publishedVersion_;
  }
  WakeWindow();
}

void SdlMachine::WakeWindow() {
  windowWake_.notify_all();
  GiveWake(wake_);
  bool open;
  {
    std::lock_guard hold(lock_);
    open = windowOpen_;
  }
  if (open) {
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
  }
}

void SdlMachine::Pump() {
  Publish();
  GatheredInput taken;
  {
    std::lock_guard hold(lock_);
    if (!inputArrived_) return;
    taken = std::move(input_);
    input_ = GatheredInput{};
    inputArrived_ = false;
  }
  for (Key key : taken.keys) PushKey(key);
  if (taken.breakPressed) keyboard.breakPressed = true;
  mouse.motionX += taken.motionX;
  mouse.motionY += taken.motionY;
  mouse.leftPresses += taken.leftPresses;
}

void SdlMachine::IdleUntil(double tickTime) {
  Publish();
  const auto until = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(tickTime / kTicksPerSecond));
  std::unique_lock hold(lock_);
  programWake_.wait_until(hold, until, [&] { return inputArrived_ || quitRequested.load(); });
}

}  // namespace pc::sdl
