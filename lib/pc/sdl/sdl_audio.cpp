#include <cstring>
#include <span>

#include "pc/sdl/sdl_audio.h"

namespace pc::sdl {

bool SdlAudio::Present() {
  // Without a sound card SDL finds no driver; the music is then silent.
  if (!present_) present_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return *present_;
}

bool SdlAudio::Open(int rate, int blockSamples, AudioFill fill) {
  Close();
  if (!Present()) return false;
  fill_ = std::move(fill);
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(blockSamples);
  wanted.callback = &SdlAudio::Callback;
  wanted.userdata = this;
  // SDL converts to whatever the host plays, so the rate and format stay ours.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    fill_ = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // returns after the last callback
  device_ = 0;
  fill_ = nullptr;
}

void SdlAudio::Callback(void* self, Uint8* stream, int len) {
  auto* audio = static_cast<SdlAudio*>(self);
  if (audio->fill_) {
    audio->fill_(std::span<uint8_t>(stream, static_cast<size_t>(len)));
  } else {
    std::memset(stream, 128, static_cast<size_t>(len));
  }
}

}  // namespace pc::sdl
