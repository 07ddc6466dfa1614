// Windows has no PulseAudio server: DesktopAudio plays through SDL's outputs
// alone there (desktop_audio_windows.cpp), and this output is never present.
#include "pc/sdl/pulse_audio.h"

namespace pc::sdl {

PulseAudio::~PulseAudio() = default;

bool PulseAudio::Present() { return false; }

bool PulseAudio::Open(int, int, AudioFill) { return false; }

void PulseAudio::Close() {}

void PulseAudio::Requeue(const AudioRefill&, AudioClock::time_point) {}

}  // namespace pc::sdl
