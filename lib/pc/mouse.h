// The mouse driver's counters (INT 33h), filled by the machine from the window.
#pragma once

#include <cstdint>

namespace pc {

struct MouseState {
  int32_t motionX = 0;       // mickeys counted since the last read, right positive
  int32_t motionY = 0;       // down positive
  uint32_t leftPresses = 0;  // left button presses since the last query
};

// INT 33h function 000Bh: the motion since the last call, then cleared.
void ReadMotionCounters(int16_t& mickeysX, int16_t& mickeysY);
// INT 33h function 0005h, button 0: presses since the last call, then cleared.
uint16_t ReadLeftPresses();

// Motion of the host's pointer turned into mickeys: one mickey is one pixel of
// the picture whatever the window's size. Kept in whole numbers with the
// remainder carried, so no motion is ever lost and none drifts.
struct MickeyCarry {
  int64_t x = 0, y = 0;  // in 1 / denominator of a mickey
};

struct MotionScale {
  // A host pixel is numerator / denominator mickeys on each axis.
  int64_t numeratorX = 1, denominatorX = 1;
  int64_t numeratorY = 1, denominatorY = 1;
};

// The scale for a picture of pictureW x pictureH output pixels in a window of
// windowW x windowH host units whose drawable area is outputW x outputH pixels
// (they differ on high-DPI screens). Degenerate sizes give no motion.
MotionScale MotionScaleFor(int pictureW, int pictureH, int windowW, int windowH, int outputW, int outputH);

// Adds host motion, gives the whole mickeys it makes.
void TakeHostMotion(MickeyCarry& carry, const MotionScale& scale, int dx, int dy, int32_t& mickeysX,
                    int32_t& mickeysY);

}  // namespace pc
