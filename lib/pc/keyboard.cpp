#include "pc/keyboard.h"

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/run_control.h"

namespace pc {

namespace {

Key PopKey() {
  KeyboardState& keys = machine.keyboard;
  Key key = keys.buffer[keys.head];
  keys.head = (keys.head + 1) % kBiosKeyBufferSize;
  --keys.count;
  return key;
}

}  // namespace

void PushKey(Key key) {
  KeyboardState& keys = machine.keyboard;
  if (keys.count == kBiosKeyBufferSize) return;  // the BIOS beeps and drops it
  keys.buffer[(keys.head + keys.count) % kBiosKeyBufferSize] = key;
  ++keys.count;
}

void ClearKeyboard() { machine.keyboard = KeyboardState{.echoBreak = machine.keyboard.echoBreak}; }

bool StdinKeyWaiting() {
  PollInput();
  CheckBreak();
  return machine.keyboard.count > 0;
}

bool KeyWaiting() {
  PollInput();
  const KeyboardState& keys = machine.keyboard;
  // A break waits like a key, so the read that follows ends the program.
  return keys.pendingScan || keys.count > 0 || keys.breakPressed;
}

uint8_t ReadKey() {
  KeyboardState& keys = machine.keyboard;
  if (keys.pendingScan) {
    keys.pendingScan = false;
    return keys.pendingScanCode;
  }
  for (;;) {
    PollInput();
    CheckBreak();
    if (keys.count > 0) break;
    machine.host->Idle();
  }
  Key key = PopKey();
  if (key.ascii == 0) {
    keys.pendingScan = true;
    keys.pendingScanCode = key.scan;
  }
  return key.ascii;
}

}  // namespace pc
