#include "pc/run_control.h"

#include "pc/console.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/program_state.h"
#include "pc/stop.h"

namespace pc {

std::atomic<bool> quitRequested{false};

namespace {

const bool registered = RegisterStateReset([] { quitRequested = false; });

constexpr const char* kBreakEcho = "^C\r\n";

bool StopPending() { return keyboard.breakPressed || quitRequested.load(); }

// Taken once: the "^C" written next must not meet the same break again.
void TakeStop() {
  keyboard.breakPressed = false;
  quitRequested = false;
  if (keyboard.echoBreak && machine.console) machine.console->Write(kBreakEcho);
}

[[noreturn]] void EndOnBreak() {
  TakeStop();
  Exit(kExitBreak);
}

}  // namespace

void PollInput() {
  if (machine.host) machine.host->Pump();
  CheckQuit();
}

void CheckQuit() {
  if (quitRequested.load()) EndOnBreak();
}

void CheckBreak() {
  if (keyboard.breakPressed) EndOnBreak();
}

int RunProgram(const std::function<void()>& body) {
  int code = 0;
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  return ExitCodeAtEnd(code);
}

int ExitCodeAtEnd(int code) {
  if (code != kExitBreak) {
    if (machine.host) machine.host->Pump();  // a Ctrl+C typed in the last moments counts too
    if (!StopPending()) return code;
    TakeStop();
  }
  // A break is never handed on, nor the keys typed before it.
  ClearKeyboard();
  return kExitBreak;
}

}  // namespace pc
