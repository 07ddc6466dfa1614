#include "music/stream_clock.h"

#include <algorithm>
#include <chrono>

namespace music {

namespace {

// The host's timing wanders by up to half its largest request around where its
// buffer stands (a server wakes on a timer of its own, and one asked for large
// top-ups reports its timing more coarsely); beyond that, stalls shorter than
// this are left alone: skipping them would cut music for nothing.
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
  clock.requests++;
  // The first request fills the host's whole buffer and tells nothing of its grain.
  if (clock.requests > 1) {
    clock.toleranceSamples =
        std::max(clock.toleranceSamples, requestSamples / 2 + int64_t{clock.rate} * kToleranceMs / 1000);
  }
  if (clock.requests < clock.recentAhead.size()) return 0;
  int64_t recent = *std::max_element(clock.recentAhead.begin(), clock.recentAhead.end());
  int64_t missed = clock.mostAhead - recent;
  if (missed <= clock.toleranceSamples) return 0;
  // The skip puts the host back where it stood; the requests remembered are
  // counted as if it had been there all along.
  for (int64_t& a : clock.recentAhead) a += missed;
  return missed;
}

void Taken(StreamClock& clock, int64_t samples) { clock.taken += samples; }

}  // namespace music
