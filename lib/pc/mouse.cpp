/*
 * Turns host pointer motion into mickeys, and hands the counts gathered in machine.mouse to the
 * program, clearing them as they are read.
 */
#include "pc/mouse.h"

#include <algorithm>

#include "pc/machine.h"
#include "pc/run_control.h"
#include "pc/video.h"

namespace pc {

void ReadMotionCounters(int16_t& mickeysX, int16_t& mickeysY) {
  // Taken in first, so that the counters include the latest motion; a pending quit ends the
  // program here.
  PollInput();
  // The driver's counters are 16-bit registers and wrap like them.
  mickeysX = static_cast<int16_t>(static_cast<uint16_t>(machine.mouse.motionX));
  mickeysY = static_cast<int16_t>(static_cast<uint16_t>(machine.mouse.motionY));
  machine.mouse.motionX = 0;
  machine.mouse.motionY = 0;
}

uint16_t ReadLeftPresses() {
  PollInput();
  // Clamped rather than wrapped: 65536 presses read as 65535, not 0.
  auto presses = static_cast<uint16_t>(std::min<uint32_t>(machine.mouse.leftPresses, 0xFFFF));
  machine.mouse.leftPresses = 0;
  return presses;
}

MotionScale MotionScaleFor(int pictureW, int pictureH, int windowW, int windowH, int outputW, int outputH) {
  // These sizes would make a zero denominator, which TakeHostMotion divides by.
  if (pictureW <= 0 || pictureH <= 0 || windowW <= 0 || windowH <= 0) return MotionScale{0, 1, 0, 1};
  // Window units to output pixels (high DPI), output pixels to picture pixels.
  return MotionScale{int64_t{kScreenWidth} * outputW, int64_t{pictureW} * windowW, int64_t{kScreenHeight} * outputH,
                     int64_t{pictureH} * windowH};
}

void TakeHostMotion(MickeyCarry& carry, const MotionScale& scale, int dx, int dy, int32_t& mickeysX,
                    int32_t& mickeysY) {
  // At 1/3 mickey a unit, two motions of 2 give 0 (2 carried), then 1 (1 carried).
  carry.x += int64_t{dx} * scale.numeratorX;
  carry.y += int64_t{dy} * scale.numeratorY;
  mickeysX = static_cast<int32_t>(carry.x / scale.denominatorX);
  mickeysY = static_cast<int32_t>(carry.y / scale.denominatorY);
  carry.x %= scale.denominatorX;
  carry.y %= scale.denominatorY;
}

}  // namespace pc
