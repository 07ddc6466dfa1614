#include "pc/sdl/pulse_audio.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <new>
#include <span>
#include <thread>

namespace pc::sdl {

namespace {

// The server's buffer, and the part of it that the server's own side holds
// (its sink's buffer on PulseAudio, the graph's period on PipeWire): the
// server sizes that part from the top-ups, as (buffer - 2 top-ups) / 2.
// A volume change is written again over the queue (Requeue), so the buffer is
// no longer a delay and can be long: the margin against a busy machine's
// stalls, and top-ups few. Measured with titleshow's music recorded from a
// null sink's monitor (PulseAudio 16, PipeWire 0.3.65's PulseAudio server):
//   30 ms (PipeWire 20 ms) and 5 ms top-ups, no requeue: 5 gaps of silence a
//   minute on PulseAudio with stress-ng on all 15 cores; titleshow used 1.2
//   to 1.5% of a core on PulseAudio, 2.0 to 2.3% on PipeWire, with 165 and
//   300 context switches a second for all its threads; on PipeWire 2 to 11
//   gaps a run even on a quiet machine;
//   200 ms, 95 ms top-ups, 5 ms in the server: no gap on PulseAudio in 7
//   runs with all cores busy, titleshow 0.3 to 0.5% of a core and about 50
//   switches a second on both servers; on PipeWire 0 or 1 gap a quiet run.
//   With all cores busy PipeWire leaves gaps of one graph period, 60 a
//   minute with this buffer or the old one, as pacat's plain tone has there
//   (none on PulseAudio): the server's, not the stream's.
// Written over what the server has passed on, PulseAudio rewinds its sink,
// and the rewound stream ends a few samples out of place (the fade's level
// then no longer fitted the music), so a requeue starts after it.
constexpr int kBufferMs = 200;
constexpr int kServerPartMs = 5;
constexpr int kTopUpMs = kBufferMs / 2 - kServerPartMs;
// A requeue starts this far beyond what the server's timing says it has
// passed on, as the timing is an estimate between its reports.
constexpr int kAheadOfServerMs = 1;
// How long the server may take to answer, and what was written to play out.
constexpr auto kConnectWait = std::chrono::seconds(2);
// Close waits for the last sound to be heard, and a little more, but no
// longer than that.
constexpr auto kDrainWait = std::chrono::milliseconds(100);
constexpr int kAfterSoundMs = 2;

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
    size_t count = size / sizeof(int16_t);
    audio->fill_(std::span<int16_t>(static_cast<int16_t*>(data), count), heardAt);
    audio->NoteSound(static_cast<const int16_t*>(data), count, audio->written_);
    if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    audio->written_ += int64_t(count);
    bytes -= size;
  }
}

void PulseAudio::NoteSound(const int16_t* samples, size_t count, int64_t first) {
  for (size_t i = count; i > 0; i--) {
    if (samples[i - 1] != 0) {
      lastSound_ = first + int64_t(i - 1);
      return;
    }
  }
  if (first <= lastSound_) lastSound_ = first - 1;  // written over with rest
}

int64_t PulseAudio::SamplePlaying() {
  pa_usec_t played = 0;
  if (pa_stream_get_time(stream_, &played) != 0) return 0;  // no timing yet: nothing is known heard
  return int64_t(played * uint64_t(rate_) / 1000000);
}

int64_t PulseAudio::SampleServerTakesNext() {
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  if (timing == nullptr) return 0;
  int64_t passedOn = SamplePlaying() + int64_t(timing->sink_usec * uint64_t(rate_) / 1000000);
  return passedOn + int64_t{rate_} * kAheadOfServerMs / 1000;
}

bool PulseAudio::Open(int rate, int, AudioFill fill) {
  Close();
  if (!Present()) return false;
  try {
    refilled_.resize(size_t(int64_t{rate} * kMostRefillMs / 1000));
  } catch (const std::bad_alloc&) {
    problem_ = "out of memory";
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  fill_ = std::move(fill);
  closing_ = false;
  rate_ = rate;
  written_ = 0;
  lastSound_ = -1;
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
    buffer.tlength = BytesOf(rate, kBufferMs);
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
      DropStream();
    }
  }
  if (!ready) fill_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

void PulseAudio::Close() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);  // a lost display may close from the window's thread meanwhile
  if (stream_ == nullptr) {
    pa_threaded_mainloop_unlock(loop_);
    return;
  }
  closing_ = true;  // the write callback fills no more
  // What is queued after the last sound is rest, and goes with the stream.
  int64_t heardEnough = lastSound_ + 1 + int64_t{rate_} * kAfterSoundMs / 1000;
  WaitFor(loop_, [this, heardEnough] { return lastSound_ < 0 || SamplePlaying() >= heardEnough; }, kDrainWait);
  DropStream();
  fill_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
}

void PulseAudio::DropStream() {
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseAudio::Requeue(const AudioRefill& refill, AudioClock::time_point from) {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ != nullptr && !closing_) {
    // Not before the first sample the server has not yet passed on to its
    // sink (PulseAudio) or its graph (PipeWire): see kBufferMs.
    std::chrono::duration<double> ahead = from - AudioClock::now();
    int64_t heardThen = SamplePlaying() + int64_t(std::max(0.0, ahead.count()) * rate_);
    int64_t most = int64_t(refilled_.size());
    int64_t first = std::clamp(std::max(heardThen, SampleServerTakesNext()), std::max<int64_t>(0, written_ - most),
                               written_);
    std::span<int16_t> block(refilled_.data(), size_t(written_ - first));
    size_t kept = block.empty() ? 0 : refill(block, first);
    if (kept < block.size()) {
      first += int64_t(kept);
      block = block.subspan(kept);
      NoteSound(block.data(), block.size(), first);
      pa_stream_write(stream_, block.data(), block.size_bytes(), nullptr, first * int64_t(sizeof(int16_t)),
                      PA_SEEK_ABSOLUTE);
    }
  }
  pa_threaded_mainloop_unlock(loop_);
}

}  // namespace pc::sdl
