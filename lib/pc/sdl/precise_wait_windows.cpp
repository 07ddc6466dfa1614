#include "pc/sdl/precise_wait_windows.h"

#include <chrono>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002  // newer than the cross compiler's headers
#endif

namespace pc::sdl {
namespace {

// A timer with this flag keeps to its due time instead of the system's tick;
// where the flag is refused, the plain timer serves, on the 1 ms tick that
// SDL asks the system for at its start.
HANDLE ThreadTimer() {
  thread_local HANDLE timer = [] {
    HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    return made ? made : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

}  // namespace

bool AwaitPrecisely(HANDLE event, Clock::time_point at, bool asWindowThread) {
  // A timer may fire a little early: the wait goes on until the clock has passed the time.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(at - Clock::now()).count();
    if (left <= 0) return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    HANDLE timer = ThreadTimer();
    LARGE_INTEGER due;
    due.QuadPart = -((left + 99) / 100);  // relative, in 100 ns
    if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      const DWORD ms = static_cast<DWORD>((left + 999999) / 1000000);
      return event ? WaitForSingleObject(event, ms) == WAIT_OBJECT_0 : (Sleep(ms), false);
    }
    HANDLE both[] = {timer, event};
    const DWORD count = event ? 2 : 1;
    const DWORD woke = asWindowThread ? MsgWaitForMultipleObjectsEx(count, both, INFINITE, 0, 0)
                                      : WaitForMultipleObjects(count, both, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) return true;
  }
}

}  // namespace pc::sdl
