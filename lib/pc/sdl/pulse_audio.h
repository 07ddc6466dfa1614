// The desktop's sound server through its own client library, libpulse: a
// PulseAudio server, or the one PipeWire runs for PulseAudio's clients.
// Private to lib/pc/sdl.
//
// SDL2's PulseAudio output keeps one callback block in the server and tells
// nothing of the server's latency, so a block is at once the margin against
// a busy machine, the grain of a volume change and an unknown delay. Here the
// server keeps a short buffer of its own size, asks for small top-ups, and
// says when each one will be heard.
#pragma once

#include <cstdint>
#include <string>

#include "pc/audio.h"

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

  // Connects to the server once; false when none answers.
  bool Present() override;
  // Fills come in whatever sizes the server asks for; blockSamples is not used.
  bool Open(int rate, int blockSamples, AudioFill fill) override;
  // Lets what was written play out (a short wait) before the stream goes.
  void Close() override;
  std::string Problem() override { return problem_; }

 private:
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);
  static void OnDrained(pa_stream* stream, int success, void* self);
  void Disconnect();
  void AskServerName();  // the loop's lock held

  bool tried_ = false;
  std::string problem_ = "no sound server";
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  AudioFill fill_;
  bool closing_ = false;  // written under the loop's lock: no more fills
  bool drained_ = false;
  bool onPipeWire_ = false;  // PipeWire's PulseAudio server, whose graph adds a quantum to the buffer
};

}  // namespace pc::sdl
