// The host's audio output, standing in for the Sound Blaster's DAC and the PC speaker.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace pc {

// The machine's clock, the one the picture's refreshes are timed on.
using AudioClock = std::chrono::steady_clock;

// Fills a block of signed 16-bit mono samples (0 is silence). `askedAt` is when
// the host asked for the block; an output with no clock of its own (a file)
// passes the time its samples would have taken to play. Runs on the audio thread.
using AudioFill = std::function<void(std::span<int16_t> block, AudioClock::time_point askedAt)>;

struct AudioOut {
  virtual ~AudioOut() = default;
  // Whether the host has an audio output at all.
  virtual bool Present() = 0;
  // Opens the output at `rate` samples a second, mono, in blocks of
  // `blockSamples`, and starts calling `fill`. False when it cannot be opened.
  // May be called from any thread.
  virtual bool Open(int rate, int blockSamples, AudioFill fill) = 0;
  // Stops calling `fill` (it has returned for the last time when this returns).
  virtual void Close() = 0;
  // Why the output is absent or did not open, in a few words.
  virtual std::string Problem() { return "no audio output"; }
};

}  // namespace pc
