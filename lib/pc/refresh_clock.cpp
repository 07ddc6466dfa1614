/*
 * Places refreshes and ticks by their distance from one start time, so rounding errors do not add
 * up. A waiter calls NextRefresh, sleeps until the time given, then calls Woke, whose record of
 * the delay shapes the next answer.
 */
#include "pc/refresh_clock.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

Clock::duration Periods(double n) { return std::chrono::duration_cast<Clock::duration>(kRefreshPeriod * n); }

}  // namespace

Clock::time_point RefreshClock::RefreshAt(int64_t n) const { return start_ + Periods(double(n)); }

double RefreshClock::TickTime(Clock::time_point now) const { return (now - start_) / kTickPeriod; }

Clock::time_point RefreshClock::TickAt(double tickTime) const {
  return start_ + std::chrono::duration_cast<Clock::duration>(kTickPeriod * tickTime);
}

RefreshClock::Wait RefreshClock::NextRefresh(Clock::time_point now) const {
  // Woken 1.5 periods late for refresh 5 and asking at once, the program gets 6, not 7.
  const Clock::duration late = now - lastAwoken_ > Periods(1) ? Clock::duration::zero() : late_;
  const auto programTime = now - start_ - late;
  int64_t next = static_cast<int64_t>(std::floor(programTime / kRefreshPeriod)) + 1;
  // Never the same refresh twice, even when rounding falls just short.
  if (next <= refresh_) next = refresh_ + 1;
  return Wait{next, RefreshAt(next)};
}

void RefreshClock::Woke(const Wait& wait, Clock::time_point now) {
  refresh_ = wait.refresh;
  lastAwoken_ = now;
  late_ = std::max(now - wait.at, Clock::duration::zero());
  if (late_ > kMostMadeUp) late_ = Clock::duration::zero();
}

}  // namespace pc
