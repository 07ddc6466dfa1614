#include "pc/sdl/sdl_audio.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstring>
#include <span>
#include <string_view>

#include "pc/desktop.h"

namespace pc::sdl {

namespace {

#ifdef _WIN32
void QuietAlsa() {}  // ALSA is Linux's
#else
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
#endif

// The audio thread keeps SDL's own priority: a real-time one made no
// difference to the gaps (docs/measurements.md).
void SetAudioHints() {
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kApplicationName);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
}

bool WritesAFile(const char* driver) {
  std::string_view name = driver != nullptr ? driver : "";
  return name == "disk" || name == "dummy";
}

// SDL's PipeWire output asks the graph for a quantum of one block, and the
// sound is heard about a block and a half after it is asked for: half blocks
// keep the fade near the picture (docs/measurements.md).
int BlockFor(const char* driver, int blockSamples) {
  std::string_view name = driver != nullptr ? driver : "";
  return name == "pipewire" ? blockSamples / 2 : blockSamples;
}

}  // namespace

// SDL's hints are a list without a lock that the window's thread reads while
// it draws: they are set here, on the main thread before the program's thread
// starts, not when the program opens the output.
SdlAudio::SdlAudio() { SetAudioHints(); }

bool SdlAudio::Present() {
  if (!present_) {
    QuietAlsa();
    present_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!*present_) problem_ = SDL_GetError();
  }
  return *present_;
}

bool SdlAudio::OpenDevice(int blockSamples) {
  fileClock_ = WritesAFile(SDL_GetCurrentAudioDriver());
  openedAt_ = AudioClock::now();
  SDL_AudioSpec wanted{};
  wanted.freq = rate_;
  // Signed 16 bits: the servers pad a stream with zero bytes, which is rest
  // only in a signed format.
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(BlockFor(SDL_GetCurrentAudioDriver(), blockSamples));
  wanted.callback = &SdlAudio::Callback;
  wanted.userdata = this;
  // SDL converts to whatever the host plays, so the rate and format stay ours.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  return device_ != 0;
}

bool SdlAudio::Open(int rate, int blockSamples, AudioFill fill) {
  Close();
  if (!Present()) return false;
  std::lock_guard lock(mutex_);
  fill_ = std::move(fill);
  rate_ = rate;
  samplesTaken_ = 0;
  std::string first = SDL_GetCurrentAudioDriver();
  bool opened = OpenDevice(blockSamples);
  std::string tried = opened ? "" : first + ": " + SDL_GetError();
#ifndef _WIN32  // PipeWire is Linux's
  // PipeWire behind an ALSA without a card: SDL takes the first driver that
  // starts, and ALSA starts without one.
  const char* named = SDL_getenv("SDL_AUDIODRIVER");
  if (!opened && (named == nullptr || *named == 0) && first != "pipewire") {
    SDL_AudioQuit();
    if (SDL_AudioInit("pipewire") == 0) opened = OpenDevice(blockSamples);
    if (!opened) tried += std::string("; pipewire: ") + SDL_GetError();
  }
#endif
  if (!opened) {
    problem_ = tried;
    fill_ = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  std::lock_guard lock(mutex_);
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
