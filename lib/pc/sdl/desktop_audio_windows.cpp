// The desktop machine's audio output on Windows: SDL's Windows outputs
// (WASAPI, DirectSound, winmm) alone, there being no sound server to speak to.
#include "pc/sdl/desktop_audio.h"

namespace pc::sdl {

DesktopAudio::DesktopAudio() = default;

bool DesktopAudio::Present() {
  if (chosen_) return output_.load() != nullptr;
  chosen_ = true;
  if (!sdl_.Present()) {
    problem_ = sdl_.Problem();
    return false;
  }
  output_ = &sdl_;
  return true;
}

bool DesktopAudio::Open(int rate, int blockSamples, AudioFill fill) {
  AudioOut* output = output_.load();
  if (output == nullptr) return false;
  if (output->Open(rate, blockSamples, std::move(fill))) return true;
  problem_ = output->Problem();
  return false;
}

}  // namespace pc::sdl
