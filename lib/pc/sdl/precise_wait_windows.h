// Waits that end on time on Windows, whose plain waits end on the system
// timer's tick (15.6 ms unless a program asked for less). Windows only,
// private to lib/pc/sdl.
#pragma once

#include <windows.h>

#include "pc/refresh_clock.h"

namespace pc::sdl {

// Sleeps until `at`, or until `event` is set when one is given (then true);
// on a high-resolution waitable timer of the calling thread's own. With
// `asWindowThread` the wait is one for the thread's messages (none of which
// ends it): Wine copies a window's surface to the X server when its thread
// waits so, and only then.
bool AwaitPrecisely(HANDLE event, Clock::time_point at, bool asWindowThread = false);

}  // namespace pc::sdl
