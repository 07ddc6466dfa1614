// Which of the desktop's audio outputs the music plays through.
#pragma once

namespace pc {

// The desktop's sound server is spoken to directly unless the user has named
// another of SDL's drivers first (SDL_AUDIODRIVER, a list separated by
// commas, names in any case): a file, ALSA or PipeWire's own protocol then go
// through SDL.
bool UseSoundServer(const char* sdlAudioDriver);

// How the sound server answered when it was asked to connect.
enum class ServerAnswer {
  kReady,
  kNone,      // nobody listens there (no socket, or the connection refused)
  kSilence,   // one listens but did not answer in time, or failed or went away while connecting
};

enum class AudioPath { kServer, kSdl, kNone };

// A server that listens but does not answer stays unanswered for SDL's
// drivers too (its PulseAudio output and ALSA's plugin for it wait half a
// minute each), so the music is silent; where none listens, SDL's own
// drivers are tried.
AudioPath ChooseAudioPath(bool serverFirst, ServerAnswer answer);

}  // namespace pc
