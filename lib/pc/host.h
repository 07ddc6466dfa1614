// The host's side of the PC: the tick clock and the gathering of input.
#pragma once

#include <cstdint>

namespace pc {

// The PIT runs at 1193182 Hz and the BIOS counts one tick per 65536 of its cycles.
constexpr double kPitHz = 1193182.0;
constexpr double kTicksPerSecond = kPitHz / 65536.0;

struct Host {
  virtual ~Host() = default;
  // BIOS tick count since the program's start (the BIOS day counter's low bits).
  virtual uint32_t Ticks() = 0;
  // Moves pending window, keyboard and mouse events into the keyboard buffer
  // and the mouse counters. Called by every poll so the window keeps answering.
  virtual void Pump() = 0;
  // Sleeps until something may have changed: the next tick, refresh or event.
  virtual void Idle() = 0;
};

}  // namespace pc
