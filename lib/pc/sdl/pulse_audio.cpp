#include "pc/sdl/pulse_audio.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <chrono>
#include <csignal>
#include <span>
#include <string_view>
#include <thread>

namespace pc::sdl {

namespace {

// The server's buffer and the top-ups, chosen from titleshow's music recorded
// from a null sink's monitor of PulseAudio 16 and of PipeWire 0.3.65's
// PulseAudio server (2 or 3 runs a setting, about 10 s of music a run, on a
// machine shared with other work, so that counts of gaps are rough):
//   12 ms, top-ups of 4 ms: gaps of silence in most runs on PulseAudio, even
//   with no work of our own beside it;
//   20 ms and 5 ms: on PulseAudio with stress-ng on all 15 cores 5 to 22
//   gaps a run, the fade heard 1.5 to 5 ms before the picture's steps; on
//   PipeWire 0 to 1 gaps a run at a quiet time, the fade 8.5 to 13 ms after
//   the steps (its graph adds a quantum of its own);
//   30 ms and 5 ms: on PulseAudio 0 to 8 gaps a run where 20 ms gave 5 to 22
//   in turns with it, the fade 0.5 to 4.5 ms after the steps; on PipeWire
//   with 10 ms top-ups, gaps even without load and the fade 17 to 18 ms late;
//   40 ms and 5 ms on PulseAudio: still gaps (stalls of up to 50 ms), the
//   fade 11.5 ms late.
// A larger buffer does not save the stream from all of a busy machine's
// stalls, and every millisecond of it delays a volume change. The loop's
// thread wakes at the server's pace, and the wakes are most of the cost:
// about 200 a second with 30 ms on PulseAudio whether the top-ups are 5 or
// 10 ms (0.8% of a core for the thread), 270 to 380 with 20 ms (1.2 to 1.6%),
// against about 400 and 1.6% for SDL's own output. With 10 ms top-ups on
// PulseAudio 4 busy runs left no gap against 3 gaps with 5 ms: too few runs
// to tell apart.
// Real-time priority for the loop's thread made no steady difference (1 to
// 10 gaps a run against 0 to 7, 3 runs each), so the thread keeps libpulse's.
constexpr int kBufferMs = 30;
constexpr int kPipeWireBufferMs = 20;
constexpr int kTopUpMs = 5;
// How long the server may take to answer, and what was written to play out.
constexpr auto kConnectWait = std::chrono::seconds(2);
constexpr auto kDrainWait = std::chrono::milliseconds(100);

// The server's thread takes no signals: the program's thread is where they end a file operation.
void StartWithoutSignals(pa_threaded_mainloop* loop, int& result) {
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  result = pa_threaded_mainloop_start(loop);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Waits, the loop's lock held, until `done` or the deadline; the loop's
// callbacks run meanwhile.
template <typename Done>
bool WaitFor(pa_threaded_mainloop* loop, Done done, std::chrono::steady_clock::duration most) {
  auto deadline = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pa_threaded_mainloop_lock(loop);
  }
  return true;
}

std::string ServerProblem(pa_context* context) {
  return std::string("PulseAudio: ") + pa_strerror(pa_context_errno(context));
}

uint32_t BytesOf(int rate, int ms) { return uint32_t(rate) * uint32_t(ms) / 1000 * sizeof(int16_t); }

}  // namespace

PulseAudio::~PulseAudio() {
  Close();
  Disconnect();
}

void PulseAudio::Disconnect() {
  if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
  context_ = nullptr;
  loop_ = nullptr;
}

void PulseAudio::AskServerName() {
  struct Answer {
    bool given = false;
    bool onPipeWire = false;
  } answer;
  auto onInfo = [](pa_context*, const pa_server_info* info, void* data) {
    auto* a = static_cast<Answer*>(data);
    // PipeWire's PulseAudio server names itself "PulseAudio (on PipeWire 0.3.65)".
    a->onPipeWire = info != nullptr && info->server_name != nullptr &&
                    std::string_view(info->server_name).find("PipeWire") != std::string_view::npos;
    a->given = true;
  };
  if (pa_operation* asked = pa_context_get_server_info(context_, onInfo, &answer)) {
    WaitFor(loop_, [&answer] { return answer.given; }, kConnectWait);
    onPipeWire_ = answer.onPipeWire;
    if (pa_operation_get_state(asked) == PA_OPERATION_RUNNING) pa_operation_cancel(asked);
    pa_operation_unref(asked);
  }
}

bool PulseAudio::Present() {
  if (tried_) return context_ != nullptr;
  tried_ = true;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) return false;
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "QUELMARDA");
  // The desktop entry's name, by which a desktop shows the stream with its icon.
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "org.quelmarda.intro");
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "QUELMARDA", properties);
  pa_proplist_free(properties);
  if (context_ == nullptr) {
    Disconnect();
    return false;
  }
  int started = -1;
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
    StartWithoutSignals(loop_, started);
  }
  bool ready = false;
  if (started == 0) {
    pa_threaded_mainloop_lock(loop_);
    WaitFor(
        loop_,
        [this] {
          pa_context_state_t state = pa_context_get_state(context_);
          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        kConnectWait);
    ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ready) AskServerName();
    if (!ready) problem_ = ServerProblem(context_);
    pa_threaded_mainloop_unlock(loop_);
  } else {
    problem_ = ServerProblem(context_);
  }
  if (!ready) Disconnect();
  return ready;
}

void PulseAudio::OnWrite(pa_stream* stream, size_t bytes, void* self) {
  auto* audio = static_cast<PulseAudio*>(self);
  while (bytes >= sizeof(int16_t) && !audio->closing_) {
    void* data = nullptr;
    size_t size = bytes;
    if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) return;
    size = size / sizeof(int16_t) * sizeof(int16_t);
    if (size == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    // The latency is that of a sample written now; before the server's first
    // timing report none is known, and the time of asking stands for it.
    AudioClock::time_point now = AudioClock::now();
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0 || negative) latency = 0;
    AudioClock::time_point heardAt = now + std::chrono::microseconds(latency);
    audio->fill_(std::span<int16_t>(static_cast<int16_t*>(data), size / sizeof(int16_t)), heardAt);
    if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= size;
  }
}

bool PulseAudio::Open(int rate, int, AudioFill fill) {
  Close();
  if (!Present()) return false;
  pa_threaded_mainloop_lock(loop_);
  fill_ = std::move(fill);
  closing_ = false;
  pa_sample_spec format{};
  format.format = PA_SAMPLE_S16NE;
  format.rate = uint32_t(rate);
  format.channels = 1;
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
  stream_ = pa_stream_new_with_proplist(context_, "Music", &format, nullptr, properties);
  pa_proplist_free(properties);
  bool ready = false;
  if (stream_ != nullptr) {
    pa_stream_set_write_callback(stream_, &PulseAudio::OnWrite, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = BytesOf(rate, onPipeWire_ ? kPipeWireBufferMs : kBufferMs);
    buffer.prebuf = uint32_t(-1);  // after a stall, play on once the buffer is full again
    buffer.minreq = BytesOf(rate, kTopUpMs);
    buffer.fragsize = uint32_t(-1);
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                   PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) == 0) {
      WaitFor(
          loop_,
          [this] {
            pa_stream_state_t state = pa_stream_get_state(stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
          },
          kConnectWait);
      ready = pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    if (!ready) {
      problem_ = ServerProblem(context_);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
  }
  if (!ready) fill_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

void PulseAudio::OnDrained(pa_stream*, int, void* self) { static_cast<PulseAudio*>(self)->drained_ = true; }

void PulseAudio::Close() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);  // a lost display may close from the window's thread meanwhile
  if (stream_ == nullptr) {
    pa_threaded_mainloop_unlock(loop_);
    return;
  }
  closing_ = true;  // the write callback fills no more
  drained_ = false;
  if (pa_operation* drain = pa_stream_drain(stream_, &PulseAudio::OnDrained, this)) {
    WaitFor(loop_, [this] { return drained_; }, kDrainWait);
    if (pa_operation_get_state(drain) == PA_OPERATION_RUNNING) pa_operation_cancel(drain);
    pa_operation_unref(drain);
  }
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  fill_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
}

}  // namespace pc::sdl
