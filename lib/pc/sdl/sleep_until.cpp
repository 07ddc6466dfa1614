/*
 * Both waits are the standard library's sleep, which returns at once when `at` has passed.
 */
#include "pc/sdl/sleep_until.h"

#include <thread>

namespace pc::sdl {

void SleepUntil(Clock::time_point at) { std::this_thread::sleep_until(at); }

void HoldWindowUntil(Clock::time_point at) { std::this_thread::sleep_until(at); }

}  // namespace pc::sdl
