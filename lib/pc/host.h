// The host's side of the PC: the tick clock and the gathering of input.
#pragma once

#include <cmath>
#include <cstdint>

#include "pc/pit.h"

namespace pc {

// The BIOS counts one tick per 65536 cycles of the PIT.
constexpr double kTicksPerSecond = kPitHz / 65536.0;

struct Host {
  virtual ~Host() = default;
  // The BIOS tick count since the program's start, with the part of the tick
  // under way as the fraction: the whole number is the BIOS counter.
  virtual double TickTime() = 0;
  uint32_t Ticks() { return static_cast<uint32_t>(TickTime()); }
  // Takes in the keys, breaks and mouse motion gathered since the last call.
  // Decides nothing: the quit test that follows is the program's (see
  // run_control.h).
  virtual void TakeInput() = 0;
  // Sleeps until the given tick time at the latest, or until input arrives.
  virtual void IdleUntil(double tickTime) = 0;
  // The same, waking at the next tick at the latest.
  void Idle() { IdleUntil(std::floor(TickTime()) + 1); }
};

}  // namespace pc
