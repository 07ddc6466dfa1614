// Where a sound server's queue stands, worked out from the server's own
// timing reports: the arithmetic of the server output, apart from the client
// library so that it is tested without a server.
#pragma once

#include <cstdint>

#include "pc/audio.h"

namespace pc {

// One timing report of the server, counted in samples of the stream.
struct ServerTiming {
  bool known = false;           // no report yet
  AudioClock::time_point at{};  // when the report was current
  int64_t taken = 0;            // samples the server had taken from the queue by then
  int64_t delay = 0;            // of them, those still on their way out (its sink's or graph's part)
  // The most it takes ahead of the sample heard: its sink's buffer at its
  // fullest, or its graph's period, which it takes at once.
  int64_t aheadAtMost = 0;
  bool playing = false;  // it was playing the stream (not filling its buffer before it starts)
};

// The sample heard at `when`: the report's, moved on at the stream's rate
// while the server plays. Nothing is heard before the first report.
int64_t SampleHeardAt(const ServerTiming& timing, int rate, AudioClock::time_point when);

// The first sample the server cannot yet have taken at `when`, so that a
// write over it is still heard; with a little margin, as the report is an
// estimate.
int64_t SampleServerTakesNext(const ServerTiming& timing, int rate, AudioClock::time_point when);

// When the sample `index` is heard, as the report tells at `now`: the time
// of asking where no report is known yet.
AudioClock::time_point HeardAtOf(const ServerTiming& timing, int rate, AudioClock::time_point now, int64_t index);

// What a requeue at `now` writes over, of the `written` samples queued: from
// the one heard at `from`, but none the server has already taken and none
// more than `most` before the end; to the end.
struct QueueSpan {
  int64_t first = 0;
  int64_t count = 0;
  bool operator==(const QueueSpan&) const = default;
};
QueueSpan RequeueSpan(const ServerTiming& timing, int rate, AudioClock::time_point now, AudioClock::time_point from,
                      int64_t written, int64_t most);

}  // namespace pc
