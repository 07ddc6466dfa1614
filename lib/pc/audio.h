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

// Fills a block of signed 16-bit mono samples (0 is silence), of whatever size
// the host asks for. `heardAt` is when its first sample will be heard, as far
// as the host can tell: an output whose server reports its latency adds it to
// the time of asking; one that reports none passes the time of asking; one
// with no clock of its own (a file) passes the time its samples would have
// taken to play. Runs on the audio thread.
using AudioFill = std::function<void(std::span<int16_t> block, AudioClock::time_point heardAt)>;

// Fills `block` again with what is now to be heard from sample `first` on,
// counted from the first sample the fills gave since Open, in place of what
// they gave for it. Returns how many samples at the block's start it could
// not redo (too old to be known), which keep what was written.
using AudioRefill = std::function<size_t(std::span<int16_t> block, int64_t first)>;

// The longest stretch an output asks `refill` for: what it keeps queued.
constexpr int kMostRefillMs = 1000;

struct AudioOut {
  virtual ~AudioOut() = default;
  // Whether the host has an audio output at all.
  virtual bool Present() = 0;
  // Opens the output at `rate` samples a second, mono, and starts calling
  // `fill`: in blocks of `blockSamples` where the host takes fixed blocks,
  // otherwise as the host asks. False when it cannot be opened. May be called
  // from any thread.
  virtual bool Open(int rate, int blockSamples, AudioFill fill) = 0;
  // Stops calling `fill` (it has returned for the last time when this returns).
  virtual void Close() = 0;
  // What the fills gave is no longer what is to be heard from `from` on (a
  // volume changed, the music stops). An output that keeps a long queue in
  // the host has `refill` redo what is queued from the sample heard then, or
  // from the first it can still change, before this returns and never at the
  // same time as a fill; one that takes short blocks does nothing, and the
  // change is heard from its next block.
  virtual void Requeue(const AudioRefill& refill, AudioClock::time_point from) {
    (void)refill;
    (void)from;
  }
  // Why the output is absent or did not open, in a few words.
  virtual std::string Problem() { return "no audio output"; }
};

}  // namespace pc
