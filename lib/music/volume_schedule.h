// The channel volumes as the program sets them, each change to be heard at
// its own time: when the picture's step it goes with reaches the screen. The
// program's thread adds changes; the audio thread takes the volumes in force
// at each sample's time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pc/audio.h"

namespace music {

class VolumeSchedule {
 public:
  // The volumes from now on, with no change pending.
  void Reset(uint32_t volumes);
  // A change heard from `at` on (a change before the last one pending is
  // heard with it).
  void Add(uint32_t volumes, pc::AudioClock::time_point at);
  // The volumes in force at `when`; changes due by then are taken in, so
  // the times asked for must not go back.
  uint32_t At(pc::AudioClock::time_point when);
  // The latest volumes set, whenever they are heard.
  uint32_t Latest();

 private:
  struct Change {
    uint32_t volumes = 0;
    pc::AudioClock::time_point at{};
  };
  std::mutex mutex_;
  uint32_t current_ = 0;
  std::array<Change, 64> pending_{};  // a whole fade's steps, in time order
  size_t count_ = 0;
};

}  // namespace music
