// Which presses of the left button are the program's where the window asks the
// desktop to lock the pointer on it. A compositor may grant the lock only
// once the window has been clicked (Weston does); that one press gave the
// lock and is the desktop's, as the click that gives the focus is on X11.
#pragma once

namespace pc {

struct LockClicks {
  bool activationTaken = false;  // the press that activates the lock was seen
};

// Whether a press counts for the program: always once the lock is granted or
// where none is asked for; before it, every press but the first. A new hold
// of the pointer starts with a fresh LockClicks.
bool IsProgramPress(LockClicks& clicks, bool lockAsked, bool lockGranted);

}  // namespace pc
