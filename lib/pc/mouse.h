// The mouse driver's counters (INT 33h), filled by the host from the window.
#pragma once

#include <cstdint>

namespace pc {

struct MouseState {
  int32_t motionX = 0;     // mickeys counted since the last read, right positive
  int32_t motionY = 0;     // down positive
  uint32_t leftPresses = 0;  // left button presses since the last query
  bool inUse = false;        // the program has called the driver: the host may capture the pointer
};

extern MouseState mouse;

// INT 33h function 000Bh: the motion since the last call, then cleared.
void ReadMotionCounters(int16_t& mickeysX, int16_t& mickeysY);
// INT 33h function 0005h, button 0: presses since the last call, then cleared.
uint16_t ReadLeftPresses();

}  // namespace pc
