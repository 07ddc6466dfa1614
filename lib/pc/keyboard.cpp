#include "pc/keyboard.h"

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/program_state.h"
#include "pc/run_control.h"

namespace pc {

KeyboardState keyboard;
namespace {
const bool registered = RegisterStateReset([] { keyboard = KeyboardState{}; });
}  // namespace

namespace {

Key PopKey() {
  Key key = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kBiosKeyBufferSize;
  --keyboard.count;
  return key;
}

}  // namespace

void PushKey(Key key) {
  if (keyboard.count == kBiosKeyBufferSize) return;  // the BIOS beeps and drops it
  keyboard.buffer[(keyboard.head + keyboard.count) % kBiosKeyBufferSize] = key;
  ++keyboard.count;
}

void ClearKeyboard() { keyboard = KeyboardState{.echoBreak = keyboard.echoBreak}; }

bool StdinKeyWaiting() {
  PollInput();
  CheckBreak();
  return keyboard.count > 0;
}

bool KeyWaiting() {
  PollInput();
  // A break waits like a key, so the read that follows ends the program.
  return keyboard.pendingScan || keyboard.count > 0 || keyboard.breakPressed;
}

uint8_t ReadKey() {
  if (keyboard.pendingScan) {
    keyboard.pendingScan = false;
    return keyboard.pendingScanCode;
  }
  for (;;) {
    PollInput();
    CheckBreak();
    if (keyboard.count > 0) break;
    machine.host->Idle();
  }
  Key key = PopKey();
  if (key.ascii == 0) {
    keyboard.pendingScan = true;
    keyboard.pendingScanCode = key.scan;
  }
  return key.ascii;
}

}  // namespace pc
