// The host's audio output, standing in for the Sound Blaster's DAC and the PC speaker.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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
  // Why the output is absent or did not open, in a few words.
  virtual std::string Problem() { return "no audio output"; }
};

// The desktop's sound server is spoken to directly unless the user has named
// another of SDL's drivers first (SDL_AUDIODRIVER, a list separated by
// commas, names in any case): a file, ALSA or PipeWire's own protocol then go
// through SDL.
inline bool UseSoundServer(const char* sdlAudioDriver) {
  std::string_view list = sdlAudioDriver != nullptr ? sdlAudioDriver : "";
  std::string first(list.substr(0, list.find(',')));
  if (first.empty()) return true;
  for (char& c : first) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return first == "pulseaudio" || first == "pulse";
}

}  // namespace pc
