#include "pc/run_control.h"

#include <new>

#include "pc/console.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/stop.h"
#include "pc/video.h"

namespace pc {

namespace {

constexpr const char* kBreakEcho = "^C\r\n";

bool StopPending() { return machine.keyboard.breakPressed || QuitRequested(); }

// Taken once: the "^C" written next must not meet the same break again.
void TakeStop() {
  machine.keyboard.breakPressed = false;
  machine.quitRequested.set = false;
  if (machine.keyboard.echoBreak && machine.console) machine.console->Write(kBreakEcho);
}

[[noreturn]] void EndOnBreak() {
  TakeStop();
  Exit(kExitBreak);
}

}  // namespace

void RequestQuit() { machine.quitRequested.set = true; }

bool QuitRequested() { return machine.quitRequested.set.load(); }

void PollInput() {
  if (machine.video) machine.video->Present();
  if (machine.host) machine.host->TakeInput();
  CheckQuit();
}

void CheckQuit() {
  if (QuitRequested()) EndOnBreak();
}

void CheckBreak() {
  if (machine.keyboard.breakPressed) EndOnBreak();
}

int RunProgram(const std::function<void()>& body) {
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (const std::bad_alloc&) {
    // Memory a step needed beyond the program's heap (the host's own
    // allocations) is the heap's overflow, with its report line.
    code = kErrHeapOverflow;
    try {
      RunError(kErrHeapOverflow);
    } catch (...) {
    }
  }
  return ExitCodeAtEnd(code);
}

int ExitCodeAtEnd(int code) {
  if (code != kExitBreak) {
    if (machine.host) machine.host->TakeInput();  // a Ctrl+C typed in the last moments counts too
    if (!StopPending()) return code;
    TakeStop();
  }
  // A break is never handed on, nor the keys typed before it.
  ClearKeyboard();
  return kExitBreak;
}

}  // namespace pc
