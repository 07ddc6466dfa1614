// The desktop's sound server through its own client library, libpulse: a
// PulseAudio server, or the one PipeWire runs for PulseAudio's clients.
// Private to lib/pc/sdl.
//
// SDL2's PulseAudio output keeps one callback block in the server and tells
// nothing of the server's latency, so a block is at once the margin against
// a busy machine, the grain of a volume change and an unknown delay. Here the
// server keeps a long buffer, asks for large top-ups and says when each one
// will be heard; a change is written again over what is queued and not yet
// heard, so that it is heard at its time however much is queued.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/audio.h"
#include "pc/audio_choice.h"
#include "pc/sound_queue.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace pc::sdl {

class PulseAudio : public AudioOut {
 public:
  PulseAudio() = default;
  ~PulseAudio() override;
  PulseAudio(const PulseAudio&) = delete;
  PulseAudio& operator=(const PulseAudio&) = delete;

  // Connects to the server once; false when none answers (Answer says how).
  // Gives up early when the program is asked to quit.
  bool Present() override;
  ServerAnswer Answer() const { return answer_; }
  // Fills come in whatever sizes the server asks for; blockSamples is not used.
  bool Open(int rate, int blockSamples, AudioFill fill) override;
  // Lets the last sound written be heard (a short wait) before the stream goes.
  void Close() override;
  // Writes over the queue from the sample heard at `from` to its end.
  void Requeue(const AudioRefill& refill, AudioClock::time_point from) override;
  std::string Problem() override { return problem_; }

 private:
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);
  static void OnStateChange(void* self);
  void Disconnect();
  void DropStream();                // the loop's lock held
  ServerTiming Timing();            // the loop's lock held
  void NoteSound(const int16_t* samples, size_t count, int64_t first);
  template <typename Done>
  bool WaitUntil(Done done, AudioClock::time_point deadline, bool quitEndsIt);  // the loop's lock held
  void NoteConnectProblem(bool answered);

  bool tried_ = false;
  ServerAnswer answer_ = ServerAnswer::kNone;
  std::string problem_ = "no sound server";
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  AudioFill fill_;
  int rate_ = 0;
  int64_t written_ = 0;     // samples given to the stream, the lead-in of rest included
  int64_t leadIn_ = 0;      // the rest before the fills' first sample
  int64_t lastSound_ = -1;  // the last of them not at rest
  int64_t mostDelay_ = 0;   // the server's largest part of the queue in its reports
  std::vector<int16_t> refilled_;
  bool closing_ = false;  // written under the loop's lock: no more fills
};

}  // namespace pc::sdl
