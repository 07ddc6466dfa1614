/*
 * Plays the PC for a test: one object serves as video, host, console, music player and disk, on a
 * virtual clock that AdvanceTo moves forward. Idling and refresh waits go through AdvanceTo, which
 * draws a waiting frame and raises quits that are due; TakeInput hands over the rest of the script
 * when the program asks. Changes to the picture set a mark, Present publishes a marked frame, and
 * Draw appends a copy of it to `shown`. The script must be in time order, because both loops over
 * it stop at the first later entry.
 */
#include "pc/scripted_machine.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "pc/machine.h"
#include "pc/program_state.h"
#include "pc/run_control.h"
#include "pc/stop.h"

namespace pc {

ScriptedMachine::ScriptedMachine() {
  ResetProgramState();
  // The global machine now points at this object, which must therefore outlive the program body it
  // runs.
  machine = Machine{.video = this, .host = this, .console = this, .audio = nullptr, .music = this, .disk = this};
}

// Clears the global pointers, which would otherwise dangle.
ScriptedMachine::~ScriptedMachine() { machine = Machine{}; }

int ScriptedMachine::Run(const std::function<void()>& body) { return RunProgram(body); }

void ScriptedMachine::Key(double at, uint8_t ascii, uint8_t scan) {
  script.push_back({.at = at, .kind = ScriptedInput::kKey, .key = {ascii, scan}});
}
void ScriptedMachine::Motion(double at, int dx, int dy) {
  script.push_back({.at = at, .kind = ScriptedInput::kMotion, .dx = dx, .dy = dy});
}
void ScriptedMachine::LeftPress(double at) { script.push_back({.at = at, .kind = ScriptedInput::kLeftPress}); }
void ScriptedMachine::Break(double at) { script.push_back({.at = at, .kind = ScriptedInput::kBreak}); }
void ScriptedMachine::Quit(double at) { script.push_back({.at = at, .kind = ScriptedInput::kQuit}); }

// The clock never goes back: a time not after `now` leaves it alone, but due quits and the time
// limit are still checked.
void ScriptedMachine::AdvanceTo(double t) {
  if (t > now) {
    now = t;
    DrawWaitingFrame();
  }
  // A quit comes from outside the program (a signal, the close button): it
  // is raised when its time comes, not when the program next takes input.
  for (auto& input : script) {
    if (input.at > now + 1e-12) break;
    if (input.kind == ScriptedInput::kQuit && !input.raised) {
      // The entry stays in the script until TakeInput removes it, so the mark keeps one quit from
      // being requested twice.
      input.raised = true;
      RequestQuit();
    }
  }
  if (now > timeLimit) throw std::runtime_error("scripted program ran past its time limit");
}

void ScriptedMachine::Draw(double at) {
  shown.push_back({.at = at, .dac = dac, .memory = memory});
  // With drawRefreshes 0 the screen is free again at once; with 2 it is busy for two refresh
  // periods, and frames published meanwhile have to wait.
  screenBusyUntil_ = at + drawRefreshes / kRefreshHz;
}

void ScriptedMachine::DrawWaitingFrame() {
  // The screen takes the newest frame once it is free. (The frame drawn is the
  // one of that moment: the program's state when time reached it.)
  if (frameWaiting_ && now + 1e-12 >= screenBusyUntil_) {
    frameWaiting_ = false;
    // Dated at the moment the screen came free, which may be earlier than `now` when time moved in
    // a large step.
    Draw(screenBusyUntil_);
  }
}

// Publishes the frame if it changed since the last call. In a text mode the mark is kept, not
// cleared.
void ScriptedMachine::Present() {
  if (!frameChanged_ || mode != kModeGraphics) return;
  frameChanged_ = false;
  if (now + 1e-12 >= screenBusyUntil_) {
    Draw(now);
    return;
  }
  // Only one frame can wait. If two are published while the screen is busy, the first counts as
  // dropped and the second takes its place.
  if (frameWaiting_) ++droppedFrames;
  frameWaiting_ = true;
}

void ScriptedMachine::AwaitRefresh() {
  ++refreshes;
  // Moves to the next whole refresh: from 2.3 periods to 3, and from exactly 3 to 4. The small
  // addition keeps a rounded 2.9999999999 from counting as 2, which would end the wait almost
  // where it began.
  AdvanceTo((std::floor(now * kRefreshHz + 1e-9) + 1) / kRefreshHz);
}

void ScriptedMachine::SetMode(uint8_t newMode) {
  mode = newMode;
  modes.push_back(newMode);
  if (newMode == kModeGraphics) {
    memory.fill(0);
    dac.LoadDefault();
    frameChanged_ = true;
    Present();
  }
}

DisplayMemory ScriptedMachine::Memory() {
  // What the caller does through the returned view is not tracked, so asking for it already counts
  // as a change.
  frameChanged_ = true;
  return DisplayMemory(memory);
}

void ScriptedMachine::StoreDacBlock(int first, int count, const uint8_t* rgb) {
  dac.SetBlock(first, count, rgb);
  frameChanged_ = true;
  // Copies the block for the record, so `rgb` must hold three bytes for each of the `count`
  // colours.
  uploads.push_back({.at = now, .first = first, .count = count, .rgb = std::vector<uint8_t>(rgb, rgb + 3 * count)});
}

// A hair over, so that a time computed as a whole number of ticks counts as reached.
double ScriptedMachine::TickTime() { return tickBase + now * kTicksPerSecond + 1e-9; }

void ScriptedMachine::TakeInput() {
  while (!script.empty() && script.front().at <= now + 1e-12) {
    ScriptedInput input = script.front();
    script.pop_front();
    switch (input.kind) {
      case ScriptedInput::kKey:
        PushKey(input.key);
        break;
      case ScriptedInput::kBreak:
        machine.keyboard.breakPressed = true;
        break;
      case ScriptedInput::kQuit:
        // AdvanceTo may have raised this quit already; then the entry is just dropped.
        if (!input.raised) RequestQuit();
        break;
      case ScriptedInput::kMotion:
        machine.mouse.motionX += input.dx;
        machine.mouse.motionY += input.dy;
        break;
      case ScriptedInput::kLeftPress:
        ++machine.mouse.leftPresses;
        break;
    }
  }
}

void ScriptedMachine::IdleUntil(double tickTime) {
  // Converts ticks to virtual seconds: with tickBase 100, tick 118 lies 18 ticks after time 0. A
  // tick already past leaves the time at `now`.
  double next = std::max(now, (tickTime - tickBase) / kTicksPerSecond);
  // Stops early at the next scripted input, so the program can take it on time. An input already
  // due is not a stop, or the clock would stand still until it was taken.
  if (!script.empty() && script.front().at > now && script.front().at < next) next = script.front().at;
  // Published before time moves, so the frame is dated when the program went idle.
  Present();
  AdvanceTo(next);
}

void ScriptedMachine::Init() { musicCalls.push_back({.op = "Init", .at = now}); }

void ScriptedMachine::SetVolume(uint8_t ch1, uint8_t ch2, uint8_t ch3, uint8_t ch4) {
  musicCalls.push_back({.op = "SetVolume", .args = {ch1, ch2, ch3, ch4}, .at = now});
}

void ScriptedMachine::Play(uint16_t& status, uint16_t device, uint16_t mixRate, uint16_t ignoreVolumeSlides,
                           uint16_t endMode, const std::string& moduleName) {
  status = playStatusToReport;
  musicCalls.push_back(
      {.op = "Play", .args = {device, mixRate, ignoreVolumeSlides, endMode}, .moduleName = moduleName, .at = now});
}

void ScriptedMachine::Stop() { musicCalls.push_back({.op = "Stop", .at = now}); }

ssize_t ScriptedMachine::Write(int fd, const void* data, size_t size) {
  if (failWritesWithErrno != 0) {
    // Fails as the system call does, with -1 and errno set; without a chosen errno the bytes
    // really go to the descriptor.
    errno = failWritesWithErrno;
    return -1;
  }
  return write(fd, data, size);
}

}  // namespace pc
