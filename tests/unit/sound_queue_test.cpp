// The server output's queue arithmetic: which sample is heard when, and what
// a requeue may still write over, from the server's timing reports.
#include "pc/sound_queue.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using pc::AudioClock;

constexpr int kRate = 10000;
const AudioClock::time_point t0{};

// A report at t0: 2000 samples taken, 250 of them still on their way out, and
// a server that takes up to 400 ahead of the sample heard.
pc::ServerTiming Report(bool playing = true, int64_t aheadAtMost = 400) {
  return pc::ServerTiming{
      .known = true, .at = t0, .taken = 2000, .delay = 250, .aheadAtMost = aheadAtMost, .playing = playing};
}

TEST(SoundQueue, HeardAndTakenFromTheLatestReport) {
  struct Case {
    const char* what;
    pc::ServerTiming timing;
    AudioClock::duration since;  // after the report
    int64_t heard, takesNext;
    double heard3000AtMs;  // when sample 3000 is heard, after t0 (the time of asking where nothing is known)
  };
  for (const Case& c : {
           Case{"no report yet", pc::ServerTiming{}, 5ms, 0, 0, 5},
           Case{"at the report", Report(), 0ms, 1750, 2160, 125},
           Case{"moved on while playing", Report(), 20ms, 1950, 2360, 125},
           Case{"still while filling its buffer", Report(false), 20ms, 1750, 2160, 145},
           Case{"a report from the future is taken as now", Report(), -5ms, 1750, 2160, 120},
           Case{"a server part no larger than what it holds", Report(true, 0), 0ms, 1750, 2010, 125},
           Case{"nothing heard before the start", pc::ServerTiming{.known = true, .at = t0, .taken = 100, .delay = 250,
                                                                    .playing = true},
                0ms, 0, 260, 300},
       }) {
    AudioClock::time_point now = t0 + c.since;
    EXPECT_EQ(pc::SampleHeardAt(c.timing, kRate, now), c.heard) << c.what;
    EXPECT_EQ(pc::SampleServerTakesNext(c.timing, kRate, now), c.takesNext) << c.what;
    auto at = std::chrono::duration<double, std::milli>(pc::HeardAtOf(c.timing, kRate, now, 3000) - t0);
    EXPECT_NEAR(at.count(), c.heard3000AtMs, 0.01)
        << c.what;
  }
}

TEST(SoundQueue, ARequeueStartsAtTheChangeButNeverBeforeWhatTheServerTook) {
  struct Case {
    const char* what;
    pc::ServerTiming timing;
    AudioClock::duration changeIn;  // the change is to be heard this long after now
    int64_t written, most;
    pc::QueueSpan span;
  };
  for (const Case& c : {
           Case{"heard then, beyond what the server may have taken", Report(), 60ms, 4000, 10000, {2350, 1650}},
           Case{"sooner: from the first sample it cannot have taken", Report(), 30ms, 4000, 10000, {2160, 1840}},
           Case{"at once: the same", Report(), 0ms, 4000, 10000, {2160, 1840}},
           Case{"in the past: the same", Report(), -30ms, 4000, 10000, {2160, 1840}},
           Case{"beyond the queue: nothing", Report(), 500ms, 4000, 10000, {4000, 0}},
           Case{"no further back than the history", Report(), 60ms, 4000, 1000, {3000, 1000}},
           Case{"no report yet: from the change's time on", pc::ServerTiming{}, 60ms, 4000, 10000, {600, 3400}},
       }) {
    EXPECT_EQ(pc::RequeueSpan(c.timing, kRate, t0, t0 + c.changeIn, c.written, c.most), c.span) << c.what;
  }
}

}  // namespace
