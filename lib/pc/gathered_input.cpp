#include "pc/gathered_input.h"

#include <utility>

#include "pc/machine.h"

namespace pc {

void InputExchange::TakeIn() {
  GatheredInput taken;
  {
    std::lock_guard hold(lock_);
    if (!arrived_) return;
    taken = std::exchange(waiting_, GatheredInput{});
    arrived_ = false;
  }
  for (Key key : taken.keys) PushKey(key);
  if (taken.breakPressed) machine.keyboard.breakPressed = true;
  machine.mouse.motionX += taken.motionX;
  machine.mouse.motionY += taken.motionY;
  machine.mouse.leftPresses += taken.leftPresses;
}

}  // namespace pc
