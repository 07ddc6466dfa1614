#include "pc/pointer_lock.h"

namespace pc {

bool IsProgramPress(LockClicks& clicks, bool lockAsked, bool lockGranted) {
  if (!lockAsked || lockGranted) return true;
  if (clicks.activationTaken) return true;  // a compositor that never grants it still lets the menu be clicked
  clicks.activationTaken = true;
  return false;
}

}  // namespace pc
