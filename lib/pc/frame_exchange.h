// The frames between the program's thread, which publishes its newest frame
// at every end of frame and never waits for the screen, and the window's
// thread, which takes the newest one whenever it is free to draw: the frames
// it had no time for are dropped, as DOS emulators drop them, and the
// machine's time is never stretched.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "pc/dac.h"
#include "pc/refresh_clock.h"
#include "pc/video.h"

namespace pc {

// What the program has put on the screen.
struct Frame {
  uint8_t mode = kModeText80;
  std::array<uint8_t, kScreenBytes> memory{};
  Dac dac;
};

// Whether the window must draw `next` over `shown`: not when it looks the
// same (the idle menu draws its pointer again at the same place in every
// pass; a picture loaded under black colours looks like the black screen),
// unless what is on the screen was spoilt (exposed, resized).
bool NeedsDrawing(const Frame& next, const Frame& shown, bool spoilt);

class FrameExchange {
 public:
  // The program's thread. `madeAt` is when the frame was made: for one that
  // carries a DAC upload (`upload`), the refresh the upload took effect at.
  // False when the frame is the one last published: nobody needs waking.
  bool Publish(const Frame& frame, bool upload, Clock::time_point madeAt);

  // A frame the window's thread took: which one, and when it was made.
  struct Taken {
    uint64_t version = 0;
    Clock::time_point madeAt{};
  };
  // Whether a frame newer than the one the window took last waits.
  bool Newer() const;
  // The window's thread: copies the newest frame into `out` when it is newer
  // than the one it took last.
  bool TakeNewest(Frame& out, Taken& taken);
  // The window's thread: a frame it took reached the screen at `at`.
  void Shown(const Taken& taken, Clock::time_point at);

  // Any thread: when the latest upload reaches the screen (Video::UploadShownAt).
  Clock::time_point UploadShownAt() const;
  // Frames published and never taken.
  uint64_t Dropped() const;

 private:
  mutable std::mutex lock_;
  Frame published_;
  uint64_t version_ = 0;       // of the newest frame published
  uint64_t takenVersion_ = 0;  // of the frame the window took last
  uint64_t dropped_ = 0;
  // The latest upload: the first frame that carries it, and when it took
  // effect; when a frame with it reached the screen (once one has).
  uint64_t uploadVersion_ = 0;
  Clock::time_point uploadRefresh_{};
  Clock::time_point uploadShown_{};
  bool uploadShownKnown_ = true;
  Clock::time_point madeAt_{};  // of the newest frame
  // How long the latest frame shown took from being made to the screen.
  Clock::duration delay_{};
};

}  // namespace pc
