// The desktop threads' sleeps until a time of the machine's clock. Private to lib/pc/sdl.
#pragma once

#include "pc/refresh_clock.h"

namespace pc::sdl {

// Returns once the monotonic clock has reached `at`.
void SleepUntil(Clock::time_point at);

// The same on the window's thread while its last frame stays on the screen:
// a frame drawn just before is on the screen meanwhile (under Wine it gets
// there only when the thread waits for its messages).
void HoldWindowUntil(Clock::time_point at);

}  // namespace pc::sdl
