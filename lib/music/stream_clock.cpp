#include "music/stream_clock.h"

#include <algorithm>
#include <chrono>

namespace music {

namespace {

// The host's requests wander by up to half a request around where its buffer
// stands (a server wakes on a timer of its own, and one asked for large
// top-ups reports its timing more coarsely); beyond that, stalls shorter than
// this are left alone: skipping them would cut music for nothing. Measured on
// PipeWire's PulseAudio server with top-ups of 95 ms, on a machine busy with
// other work: the reported latency jumped by 13 to 22 ms with no sound lost,
// and a tolerance of half a 20 ms block skipped music nobody had missed,
// in one run more than 100 ms of it.
constexpr int kToleranceMs = 3;

}  // namespace

StreamClock StreamClockFor(int rate, int blockSamples) {
  StreamClock clock;
  clock.rate = rate;
  clock.toleranceSamples = blockSamples / 2 + int64_t{rate} * kToleranceMs / 1000;
  return clock;
}

int64_t SamplesMissed(StreamClock& clock, pc::AudioClock::time_point heardAt, int64_t requestSamples) {
  if (!clock.started) {
    clock.started = true;
    clock.origin = heardAt;
  }
  std::chrono::duration<double> since = heardAt - clock.origin;
  int64_t due = static_cast<int64_t>(since.count() * clock.rate);
  int64_t ahead = clock.taken - due;
  clock.mostAhead = std::max(clock.mostAhead, ahead);
  clock.recentAhead[clock.requests % clock.recentAhead.size()] = ahead;
  clock.recentSizes[clock.requests % clock.recentSizes.size()] = requestSamples;
  clock.requests++;
  if (clock.requests < clock.recentAhead.size()) return 0;
  int64_t recent = *std::max_element(clock.recentAhead.begin(), clock.recentAhead.end());
  int64_t missed = clock.mostAhead - recent;
  int64_t largest = *std::max_element(clock.recentSizes.begin(), clock.recentSizes.end());
  int64_t tolerance = std::max(clock.toleranceSamples, largest / 2 + int64_t{clock.rate} * kToleranceMs / 1000);
  if (missed <= tolerance) return 0;
  // The skip puts the host back where it stood; the requests remembered are
  // counted as if it had been there all along.
  for (int64_t& a : clock.recentAhead) a += missed;
  return missed;
}

void Taken(StreamClock& clock, int64_t samples) { clock.taken += samples; }

}  // namespace music
