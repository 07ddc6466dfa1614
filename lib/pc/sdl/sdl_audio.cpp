#include "pc/sdl/sdl_audio.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <span>
#include <string_view>

namespace pc::sdl {

namespace {

// ALSA writes its errors straight to standard error: on a machine without a
// sound card, SDL's look for a device fills the player's terminal with lines
// such as "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'". The
// player says once, in its own words, that the music is silent; ALSA's
// handler is replaced before SDL loads the library (it gets the same copy).
void QuietAlsaErrorHandler(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;  // no ALSA, nothing to quiet; the handle stays open for SDL
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(&QuietAlsaErrorHandler);
}

// The audio thread keeps SDL's own priority: against PulseAudio 16 on a
// machine with three times as many runnable threads as cores, real-time
// priority for it made no difference to the gaps (the server's threads are
// what the stream waits for).
void SetAudioHints() {
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "QUELMARDA");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
}

bool WritesAFile(const char* driver) {
  std::string_view name = driver != nullptr ? driver : "";
  return name == "disk" || name == "dummy";
}

// SDL's PipeWire output asks the graph for a quantum of one block, and the
// sound is heard about a block and a half after it is asked for. Measured
// with PipeWire 0.3.65 and a null sink, titleshow's fade was heard 22 to 26 ms
// after the picture's steps with 20 ms blocks, 4.5 to 6 ms after with 10 ms
// ones (with 2 to 7 gaps a run at 20 ms, none at 10 ms, on a machine with a
// load of 5), and 5 ms blocks left gaps in every run. The cost is the wakes:
// 0.8% of a core at 20 ms, 2.6% at 10 ms.
int BlockFor(const char* driver, int blockSamples) {
  std::string_view name = driver != nullptr ? driver : "";
  return name == "pipewire" ? blockSamples / 2 : blockSamples;
}

}  // namespace

bool SdlAudio::Present() {
  if (!present_) {
    QuietAlsa();
    present_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!*present_) problem_ = SDL_GetError();
  }
  return *present_;
}

bool SdlAudio::Open(int rate, int blockSamples, AudioFill fill) {
  Close();
  if (!Present()) return false;
  SetAudioHints();
  fill_ = std::move(fill);
  rate_ = rate;
  samplesTaken_ = 0;
  fileClock_ = WritesAFile(SDL_GetCurrentAudioDriver());
  openedAt_ = AudioClock::now();
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  // Signed 16 bits: the servers pad a stream with zero bytes, which is rest
  // only in a signed format.
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(BlockFor(SDL_GetCurrentAudioDriver(), blockSamples));
  wanted.callback = &SdlAudio::Callback;
  wanted.userdata = this;
  // SDL converts to whatever the host plays, so the rate and format stay ours.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    problem_ = SDL_GetError();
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
  std::span<int16_t> block(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t));
  if (!audio->fill_) {
    std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  AudioClock::time_point askedAt = AudioClock::now();
  if (audio->fileClock_) {
    askedAt = audio->openedAt_ + std::chrono::duration_cast<AudioClock::duration>(
                                     std::chrono::duration<double>(double(audio->samplesTaken_) / audio->rate_));
  }
  audio->fill_(block, askedAt);
  audio->samplesTaken_ += static_cast<int64_t>(block.size());
}

}  // namespace pc::sdl
