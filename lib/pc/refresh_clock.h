// The machine's own clock: the VGA's refreshes and the BIOS ticks, kept on
// the host's monotonic clock whatever the host does meanwhile. It takes the
// time as input, so that its rules can be tested with any timeline.
#pragma once

#include <chrono>
#include <cstdint>

#include "pc/host.h"
#include "pc/video.h"

namespace pc {

using Clock = std::chrono::steady_clock;

// One refresh of mode 13h, and one BIOS tick, on the host's clock.
constexpr std::chrono::duration<double> kRefreshPeriod(1.0 / kRefreshHz);
constexpr std::chrono::duration<double> kTickPeriod(1.0 / kTicksPerSecond);

// A stall longer than this (a suspended machine) is not made up.
constexpr std::chrono::milliseconds kMostMadeUp(250);

class RefreshClock {
 public:
  explicit RefreshClock(Clock::time_point start) : start_(start) {}

  Clock::time_point Start() const { return start_; }
  // When refresh n begins: n periods after the start.
  Clock::time_point RefreshAt(int64_t n) const;
  // The BIOS tick count at `now`, with the part of the tick under way as
  // the fraction; and when a given tick time comes.
  double TickTime(Clock::time_point now) const;
  Clock::time_point TickAt(double tickTime) const;

  // A wait for the next refresh, asked for at `now`: the refresh it waits
  // for, and when that begins. The host may wake the waiter late (a busy
  // machine); the time lost is not the program's, so a wait that follows the
  // last one within a period (a fade's next step) is for a refresh that much
  // sooner. A program that did other work meanwhile waits for the next one.
  struct Wait {
    int64_t refresh = 0;
    Clock::time_point at{};
  };
  Wait NextRefresh(Clock::time_point now) const;
  // The waiter woke at `now` for the refresh `wait` was for.
  void Woke(const Wait& wait, Clock::time_point now);

  // The refresh last waited for, and when it began.
  int64_t Refresh() const { return refresh_; }
  Clock::time_point RefreshBegan() const { return RefreshAt(refresh_); }

 private:
  Clock::time_point start_;
  int64_t refresh_ = 0;
  Clock::duration late_{};  // how late the waiter woke for the last refresh
  Clock::time_point lastAwoken_{};
};

}  // namespace pc
