// The host's side of the PC: the tick clock and the gathering of input.
#pragma once

#include <cstdint>

namespace pc {

// The PIT runs at 1193182 Hz and the BIOS counts one tick per 65536 of its cycles.
constexpr double kPitHz = 1193182.0;
constexpr double kTicksPerSecond = kPitHz / 65536.0;

struct Host {
  virtual ~Host() = default;
  // The BIOS tick count since the program's start, with the part of the tick
  // under way as the fraction: the whole number is the BIOS counter.
  virtual double TickTime() = 0;
  uint32_t Ticks() { return static_cast<uint32_t>(TickTime()); }
  // Moves pending window, keyboard and mouse events into the keyboard buffer
  // and the mouse counters. Called by every poll so the window keeps answering.
  virtual void Pump() = 0;
  // Sleeps until something may have changed: the next tick, refresh or event.
  virtual void Idle() = 0;
  // The same, waking at the given tick time at the latest.
  virtual void IdleUntil(double tickTime) = 0;
};

}  // namespace pc
