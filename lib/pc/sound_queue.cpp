/*
 * Moves one timing report's taken count on at the sample rate to place the stream at a given time.
 * No state is kept between calls: the heard position is the taken one less the delay, and
 * RequeueSpan builds on both positions.
 */
#include "pc/sound_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pc {

namespace {

// A write starts this far beyond what the server may have taken: the report
// is an estimate.
constexpr int kAheadOfServerMs = 1;

int64_t SamplesIn(AudioClock::duration span, int rate) {
  return int64_t(std::floor(std::chrono::duration<double>(span).count() * rate));
}

// The server's read position at `when`.
int64_t TakenAt(const ServerTiming& timing, int rate, AudioClock::time_point when) {
  if (!timing.playing || when <= timing.at) return timing.taken;
  return timing.taken + SamplesIn(when - timing.at, rate);
}

}  // namespace

int64_t SampleHeardAt(const ServerTiming& timing, int rate, AudioClock::time_point when) {
  if (!timing.known) return 0;
  return std::max<int64_t>(0, TakenAt(timing, rate, when) - timing.delay);
}

int64_t SampleServerTakesNext(const ServerTiming& timing, int rate, AudioClock::time_point when) {
  if (!timing.known) return 0;
  // Taken 4800, delay 960, aheadAtMost 1920 at 48000 Hz, asked at the report's own time: 3840 is
  // heard, so the result is 3840 + 1920 + 48 = 5808.
  int64_t ahead = std::max(timing.aheadAtMost, timing.delay);
  return std::max(TakenAt(timing, rate, when), SampleHeardAt(timing, rate, when) + ahead) +
         int64_t{rate} * kAheadOfServerMs / 1000;
}

AudioClock::time_point HeardAtOf(const ServerTiming& timing, int rate, AudioClock::time_point now, int64_t index) {
  if (!timing.known) return now;
  std::chrono::duration<double> ahead(double(index - SampleHeardAt(timing, rate, now)) / rate);
  return now + std::chrono::duration_cast<AudioClock::duration>(ahead);
}

QueueSpan RequeueSpan(const ServerTiming& timing, int rate, AudioClock::time_point now, AudioClock::time_point from,
                      int64_t written, int64_t most) {
  int64_t heardThen = SampleHeardAt(timing, rate, now) + SamplesIn(std::max(from - now, AudioClock::duration{}), rate);
  int64_t first = std::max(heardThen, SampleServerTakesNext(timing, rate, now));
  // `written` and `most` must not be negative, or the bounds cross. With 10000 written and most
  // 4000, 5000 becomes 6000, and 12000 becomes 10000, an empty span.
  first = std::clamp(first, std::max<int64_t>(0, written - most), written);
  return QueueSpan{first, written - first};
}

}  // namespace pc
