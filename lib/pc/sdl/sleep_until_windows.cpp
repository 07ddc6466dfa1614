// Windows sleeps in steps of the system timer (15.6 ms by default): a refresh
// is 14.3 ms, so the sleep is a high-resolution waitable timer's.
#include "pc/sdl/precise_wait_windows.h"
#include "pc/sdl/sleep_until.h"

namespace pc::sdl {

void SleepUntil(Clock::time_point at) { AwaitPrecisely(nullptr, at); }

void HoldWindowUntil(Clock::time_point at) { AwaitPrecisely(nullptr, at, true); }

}  // namespace pc::sdl
