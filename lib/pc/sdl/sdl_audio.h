// The desktop machine's audio output. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <optional>

#include "pc/audio.h"

namespace pc::sdl {

class SdlAudio : public AudioOut {
 public:
  bool Present() override;
  bool Open(int rate, int blockSamples, AudioFill fill) override;
  void Close() override;

 private:
  static void Callback(void* self, Uint8* stream, int len);
  std::optional<bool> present_;
  SDL_AudioDeviceID device_ = 0;
  AudioFill fill_;
};

}  // namespace pc::sdl
