// The desktop machine's audio output: its sound server through libpulse, or
// SDL's drivers, chosen once when the music player asks what is present.
// Private to lib/pc/sdl.
#pragma once

#include <atomic>
#include <string>

#include "pc/audio.h"
#include "pc/sdl/pulse_audio.h"
#include "pc/sdl/sdl_audio.h"

namespace pc::sdl {

class DesktopAudio : public AudioOut {
 public:
  // Before the machine's threads start: libpulse's own lines (a server that
  // fails it, no descriptor left) go to the system log, not the terminal,
  // unless the user asked for them.
  DesktopAudio();

  // Chooses on the first call (pc::ChooseAudioPath), on the program's thread
  // so that a quit ends the server's connect.
  bool Present() override;
  bool Open(int rate, int blockSamples, AudioFill fill) override;
  // Any thread: a lost display closes it from the window's thread.
  void Close() override {
    if (AudioOut* output = output_.load()) output->Close();
  }
  void Requeue(const AudioRefill& refill, AudioClock::time_point from) override {
    if (AudioOut* output = output_.load()) output->Requeue(refill, from);
  }
  std::string Problem() override { return problem_; }

 private:
  bool chosen_ = false;
  std::atomic<AudioOut*> output_{nullptr};
  std::string problem_ = "no audio output";
  PulseAudio server_;
  SdlAudio sdl_;
};

}  // namespace pc::sdl
