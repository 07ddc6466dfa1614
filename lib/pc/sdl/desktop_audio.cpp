/*
 * Settles on the sound server or SDL's drivers and passes playback to the one chosen. Present has
 * to come before Open, which fails while no output is set. The choice is an atomic pointer because
 * Close may read it from another thread.
 */
#include "pc/sdl/desktop_audio.h"

#include <cstdlib>

#include "pc/audio_choice.h"

namespace pc::sdl {

DesktopAudio::DesktopAudio() {
  if (!std::getenv("PULSE_LOG") && !std::getenv("PULSE_LOG_JOURNAL")) setenv("PULSE_LOG_SYSLOG", "1", 0);
}

bool DesktopAudio::Present() {
  // Later calls repeat the first outcome, a failure included, without trying again.
  if (chosen_) return output_.load() != nullptr;
  chosen_ = true;
  bool serverFirst = UseSoundServer(std::getenv("SDL_AUDIODRIVER"));
  ServerAnswer answer = serverFirst && server_.Present() ? ServerAnswer::kReady : server_.Answer();
  switch (ChooseAudioPath(serverFirst, answer)) {
    case AudioPath::kServer:
      output_ = &server_;
      return true;
    case AudioPath::kSdl:
      if (sdl_.Present()) {
        output_ = &sdl_;
        return true;
      }
      // When SDL was only the second choice, both reasons are reported.
      problem_ = serverFirst ? server_.Problem() + "; " + sdl_.Problem() : sdl_.Problem();
      return false;
    case AudioPath::kNone:
      break;
  }
  problem_ = server_.Problem();
  return false;
}

bool DesktopAudio::Open(int rate, int blockSamples, AudioFill fill) {
  AudioOut* output = output_.load();
  if (output == nullptr) return false;
  if (output->Open(rate, blockSamples, std::move(fill))) return true;
  problem_ = output == &sdl_ && UseSoundServer(std::getenv("SDL_AUDIODRIVER"))
                 ? server_.Problem() + "; " + sdl_.Problem()
                 : output->Problem();
  return false;
}

}  // namespace pc::sdl
