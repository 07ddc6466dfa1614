#include "pc/mouse.h"

#include <algorithm>

#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

MouseState mouse;

namespace {
void PumpInput() {
  mouse.inUse = true;
  if (machine.host) machine.host->Pump();
  CheckQuit();
}
}  // namespace

void ReadMotionCounters(int16_t& mickeysX, int16_t& mickeysY) {
  PumpInput();
  // The driver's counters are 16-bit registers and wrap like them.
  mickeysX = static_cast<int16_t>(static_cast<uint16_t>(mouse.motionX));
  mickeysY = static_cast<int16_t>(static_cast<uint16_t>(mouse.motionY));
  mouse.motionX = 0;
  mouse.motionY = 0;
}

uint16_t ReadLeftPresses() {
  PumpInput();
  auto presses = static_cast<uint16_t>(std::min<uint32_t>(mouse.leftPresses, 0xFFFF));
  mouse.leftPresses = 0;
  return presses;
}

}  // namespace pc
