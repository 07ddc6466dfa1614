// The desktop machine's audio output. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "pc/audio.h"

namespace pc::sdl {

class SdlAudio : public AudioOut {
 public:
  SdlAudio();
  bool Present() override;
  // Where the driver SDL chose opens no device and the user named none,
  // SDL's PipeWire driver is tried too.
  bool Open(int rate, int blockSamples, AudioFill fill) override;
  // Safe beside another Close: a lost display closes it from the window's thread.
  void Close() override;
  std::string Problem() override { return problem_; }

 private:
  static void Callback(void* self, Uint8* stream, int len);
  bool OpenDevice(int blockSamples);
  std::mutex mutex_;  // Open and Close
  std::optional<bool> present_;
  std::string problem_ = "no audio output";
  SDL_AudioDeviceID device_ = 0;
  AudioFill fill_;
  // A driver that writes a file has no clock: its time is that of the samples taken.
  bool fileClock_ = false;
  int rate_ = 0;
  AudioClock::time_point openedAt_{};
  int64_t samplesTaken_ = 0;
};

}  // namespace pc::sdl
