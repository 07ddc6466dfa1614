#include "pc/sdl/pulse_audio.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

#include "pc/desktop.h"
#include "pc/machine.h"

namespace pc::sdl {

namespace {

// The server's buffer and its top-ups. With PA_STREAM_ADJUST_LATENCY the
// server keeps (buffer - 2 top-ups) / 2 of it on its own side, 12 ms:
// PulseAudio as its sink's buffer, PipeWire as its graph's period.
// That part is taken ahead and can no longer be written over, so it is how
// late a volume change can be heard at worst. The rest is written again over
// when the volume changes (Requeue), so the buffer is no delay of the
// music's and can be long: the margin against a busy machine's stalls, and
// top-ups few.
constexpr int kBufferMs = 240;
constexpr int kTopUpMs = 108;
// The stream begins with this much rest before the music: a server starting
// a stream may cut its first few milliseconds (PulseAudio rewinds its sink to
// mix it in at once), and then it cuts rest, not the song's first notes.
constexpr int kLeadInMs = 30;
// How long the server may take to answer a connection, and how often a wait
// for it looks whether the program was asked to quit.
constexpr auto kConnectWait = std::chrono::seconds(2);
constexpr auto kQuitLook = std::chrono::milliseconds(50);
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

void Signal(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void OnContextState(pa_context*, void* loop) { Signal(loop); }
void OnStreamState(pa_stream*, void* loop) { Signal(loop); }
void OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) { Signal(loop); }

uint32_t BytesOf(int rate, int ms) { return uint32_t(rate) * uint32_t(ms) / 1000 * sizeof(int16_t); }

int64_t SamplesOf(pa_usec_t usec, int rate) { return int64_t(usec * uint64_t(rate) / 1000000); }

std::string ServerName(pa_context* context) {
  const char* name = context != nullptr ? pa_context_get_server(context) : nullptr;
  if (name == nullptr) name = std::getenv("PULSE_SERVER");
  return name != nullptr ? name : "its usual place";
}

// Whether the process has no descriptor left: then that is the cause, whatever libpulse made of it.
bool OutOfDescriptors() {
  int probe = dup(STDERR_FILENO);
  if (probe >= 0) {
    close(probe);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

}  // namespace

PulseAudio::~PulseAudio() {
  Close();
  Disconnect();
}

void PulseAudio::Disconnect() {
  if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
  context_ = nullptr;
  loop_ = nullptr;
}

template <typename Done>
bool PulseAudio::WaitUntil(Done done, AudioClock::time_point deadline, bool quitEndsIt) {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  while (!done()) {
    AudioClock::time_point now = AudioClock::now();
    if (now >= deadline || (quitEndsIt && machine.quitRequested.set)) return false;
    AudioClock::duration slice = deadline - now;
    if (quitEndsIt) slice = std::min<AudioClock::duration>(slice, kQuitLook);
    auto usec = std::chrono::duration_cast<std::chrono::microseconds>(slice).count() + 1;
    pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + pa_usec_t(usec), &OnTimer, loop_);
    pa_threaded_mainloop_wait(loop_);  // a state change, the timer, or a report
    if (timer != nullptr) api->time_free(timer);
  }
  return true;
}

bool PulseAudio::Present() {
  if (tried_) return answer_ == ServerAnswer::kReady;
  tried_ = true;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) {
    problem_ = OutOfDescriptors() ? "too many open files" : "out of memory";
    answer_ = ServerAnswer::kSilence;
    return false;
  }
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kApplicationName);
  // The desktop entry's name, by which a desktop shows the stream with its icon.
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, kApplicationId);
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kApplicationName, properties);
  pa_proplist_free(properties);
  if (context_ == nullptr) {
    problem_ = "out of memory";
    answer_ = ServerAnswer::kSilence;
    Disconnect();
    return false;
  }
  pa_context_set_state_callback(context_, &OnContextState, loop_);
  int started = -1;
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
    StartWithoutSignals(loop_, started);
  }
  if (started == 0) {
    pa_threaded_mainloop_lock(loop_);
    WaitUntil(
        [this] {
          pa_context_state_t state = pa_context_get_state(context_);
          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        AudioClock::now() + kConnectWait, true);
    if (pa_context_get_state(context_) == PA_CONTEXT_READY) answer_ = ServerAnswer::kReady;
    else NoteConnectProblem(PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)));
    pa_threaded_mainloop_unlock(loop_);
  } else {
    NoteConnectProblem(false);
  }
  if (answer_ != ServerAnswer::kReady) Disconnect();
  return answer_ == ServerAnswer::kReady;
}

void PulseAudio::NoteConnectProblem(bool stillConnecting) {
  std::string where = "the sound server at " + ServerName(context_);
  int error = pa_context_errno(context_);
  answer_ = ServerAnswer::kSilence;
  if (OutOfDescriptors()) {
    problem_ = "too many open files";
  } else if (stillConnecting && machine.quitRequested.set) {
    problem_ = "asked to quit while connecting to " + where;
  } else if (stillConnecting) {
    problem_ = where + " did not answer in " + std::to_string(kConnectWait.count()) + " s";
  } else if (error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER) {
    answer_ = ServerAnswer::kNone;
    problem_ = "no sound server (PulseAudio: " + std::string(pa_strerror(error)) + ")";
  } else if (error == PA_OK) {
    problem_ = where + " went away while connecting";
  } else {
    problem_ = where + ": " + pa_strerror(error);
  }
}

ServerTiming PulseAudio::Timing() {
  const pa_timing_info* info = pa_stream_get_timing_info(stream_);
  if (info == nullptr || info->read_index_corrupt) return {};
  // The report's time is the wall clock's; the machine's clock is the steady one.
  pa_usec_t age = pa_timeval_age(&info->timestamp);
  ServerTiming timing;
  timing.known = true;
  timing.at = AudioClock::now() - std::chrono::microseconds(age);
  // As libpulse's own playback time: the read index moved on while the report travelled.
  timing.taken = info->read_index / int64_t(sizeof(int16_t)) + SamplesOf(info->transport_usec, rate_);
  timing.delay = SamplesOf(info->sink_usec, rate_);
  // Written over where the server may already have taken it, PulseAudio
  // rewinds its sink and the stream comes back a few samples out of place;
  // its sink holds no more than the most its reports have shown.
  mostDelay_ = std::max(mostDelay_, timing.delay);
  timing.aheadAtMost = mostDelay_;
  timing.playing = info->playing != 0;
  return timing;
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
    size_t count = size / sizeof(int16_t);
    std::span<int16_t> block(static_cast<int16_t*>(data), count);
    if (audio->written_ < audio->leadIn_) {
      block = block.first(size_t(std::min<int64_t>(audio->leadIn_ - audio->written_, int64_t(count))));
      std::fill(block.begin(), block.end(), int16_t{0});
      count = block.size();
      size = block.size_bytes();
    } else {
      audio->fill_(block, HeardAtOf(audio->Timing(), audio->rate_, AudioClock::now(), audio->written_));
    }
    audio->NoteSound(static_cast<const int16_t*>(data), count, audio->written_);
    if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    audio->written_ += int64_t(count);
    bytes -= size;
  }
  // A fresh report for the next top-up and the next change: libpulse's own
  // interpolation between its reports drifts by several per cent on
  // PipeWire's server, and its automatic reports come up to 1.5 s apart.
  if (pa_operation* update = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(update);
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
  leadIn_ = int64_t{rate} * kLeadInMs / 1000;
  mostDelay_ = 0;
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
    pa_stream_set_state_callback(stream_, &OnStreamState, loop_);
    pa_stream_set_write_callback(stream_, &PulseAudio::OnWrite, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = BytesOf(rate, kBufferMs);
    buffer.prebuf = uint32_t(-1);  // after a stall, play on once the buffer is full again
    buffer.minreq = BytesOf(rate, kTopUpMs);
    buffer.fragsize = uint32_t(-1);
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) == 0) {
      WaitUntil(
          [this] {
            pa_stream_state_t state = pa_stream_get_state(stream_);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
          },
          AudioClock::now() + kConnectWait, true);
      ready = pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    if (!ready) DropStream();
  }
  if (!ready) {
    int error = pa_context_errno(context_);
    problem_ = error != PA_OK ? "PulseAudio: " + std::string(pa_strerror(error))
                              : "the sound server at " + ServerName(context_) + " did not open the stream";
    fill_ = nullptr;
  }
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
  if (lastSound_ >= 0) {
    int64_t heardEnough = lastSound_ + 1 + int64_t{rate_} * kAfterSoundMs / 1000;
    AudioClock::time_point now = AudioClock::now();
    AudioClock::time_point heard = HeardAtOf(Timing(), rate_, now, heardEnough);
    WaitUntil([] { return false; }, std::min(heard, now + kDrainWait), false);
  }
  DropStream();
  fill_ = nullptr;
  pa_threaded_mainloop_unlock(loop_);
}

void PulseAudio::DropStream() {
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseAudio::Requeue(const AudioRefill& refill, AudioClock::time_point from) {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (stream_ != nullptr && !closing_) {
    QueueSpan span = RequeueSpan(Timing(), rate_, AudioClock::now(), from, written_, int64_t(refilled_.size()));
    if (span.first < leadIn_) span = QueueSpan{leadIn_, std::max<int64_t>(0, written_ - leadIn_)};
    std::span<int16_t> block(refilled_.data(), size_t(span.count));
    size_t kept = block.empty() ? 0 : refill(block, span.first - leadIn_);
    if (kept < block.size()) {
      int64_t first = span.first + int64_t(kept);
      block = block.subspan(kept);
      NoteSound(block.data(), block.size(), first);
      pa_stream_write(stream_, block.data(), block.size_bytes(), nullptr, first * int64_t(sizeof(int16_t)),
                      PA_SEEK_ABSOLUTE);
    }
  }
  pa_threaded_mainloop_unlock(loop_);
}

}  // namespace pc::sdl
