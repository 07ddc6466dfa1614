// Keeps the music to the machine's clock. A Sound Blaster's DMA moves on
// whether or not the program keeps up, so the music never falls behind the
// picture; a host output that stalls (a busy machine, a server that ran dry)
// instead plays on from where it stopped, and every stall delays the rest of
// the song. The stream clock notices the samples the host failed to play in
// time so that the player can skip them.
#pragma once

#include <array>
#include <cstdint>

#include "pc/audio.h"

namespace music {

struct StreamClock {
  int rate = 10000;
  // Lateness that is jitter of the host's timing rather than a stall: half
  // the largest request the host has made since the song began (at least
  // half a block), and a little more. It never shrinks: a server that asks
  // for small top-ups for a while (after its queue was written over, as in a
  // fade) keeps the coarse timing of its large ones.
  int64_t toleranceSamples = 0;
  bool started = false;
  pc::AudioClock::time_point origin{};  // when the first block was to be heard
  int64_t taken = 0;                    // samples handed over, skipped ones included
  // How far the host has run ahead of the clock: at its most ever,
  // and at each of the latest requests. The host asks in bursts and late
  // requests are made up by the next ones, so only the largest of the recent
  // ones shows where its buffer really stands.
  int64_t mostAhead = 0;
  std::array<int64_t, 16> recentAhead{};
  size_t requests = 0;
};

StreamClock StreamClockFor(int rate, int blockSamples);

// Called for each block the host asks for, before it is filled, with its size
// and when the host says its first sample will be heard: how many samples of
// the music the host has missed and should be skipped.
int64_t SamplesMissed(StreamClock& clock, pc::AudioClock::time_point heardAt, int64_t requestSamples);

// After a block (or a skip) of `samples` has been handed over.
void Taken(StreamClock& clock, int64_t samples);

}  // namespace music
