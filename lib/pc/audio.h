// The host's audio output, standing in for the Sound Blaster's DAC and the PC speaker.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace pc {

// Fills a block of unsigned 8-bit mono samples (128 is silence).
// Runs on the audio thread.
using AudioFill = std::function<void(std::span<uint8_t> block)>;

struct AudioOut {
  virtual ~AudioOut() = default;
  // Whether the host has an audio output at all.
  virtual bool Present() = 0;
  // Opens the output at `rate` samples a second, mono, in blocks of
  // `blockSamples`, and starts calling `fill`. False when it cannot be opened.
  virtual bool Open(int rate, int blockSamples, AudioFill fill) = 0;
  // Stops calling `fill` (it has returned for the last time when this returns).
  virtual void Close() = 0;
};

}  // namespace pc
