/*
 * Passes frames from a publisher to a window through a single slot, so a newer frame overwrites
 * one not yet taken. Version numbers tell whether the slot holds something new, and a lock guards
 * all of this state. Shown reports back when a taken frame appeared, which settles or helps
 * estimate when an upload became visible.
 */
#include "pc/frame_exchange.h"

#include "pc/look.h"

namespace pc {

bool NeedsDrawing(const Frame& next, const Frame& shown, bool spoilt) {
  return spoilt || !LookAlike(next.memory, next.dac, shown.memory, shown.dac);
}

bool FrameExchange::Publish(const Frame& frame, bool upload, Clock::time_point madeAt) {
  std::lock_guard hold(lock_);
  // Without the version test, a first frame equal to the slot's initial contents would never be
  // published.
  const bool same = version_ > 0 && published_.mode == frame.mode && published_.memory == frame.memory &&
                    published_.dac.registers == frame.dac.registers;
  if (same) {
    // Nothing new reaches the screen: the upload is there as soon as it takes effect.
    if (upload && uploadShownKnown_) uploadShown_ = std::max(uploadShown_, madeAt);
    return false;
  }
  if (version_ > takenVersion_) ++dropped_;  // the window never took the one before
  published_ = frame;
  ++version_;
  madeAt_ = madeAt;
  if (upload) {
    uploadVersion_ = version_;
    uploadRefresh_ = madeAt;
    uploadShownKnown_ = false;
  }
  return true;
}

bool FrameExchange::Newer() const {
  std::lock_guard hold(lock_);
  return version_ != takenVersion_;
}

bool FrameExchange::TakeNewest(Frame& out, Taken& taken) {
  std::lock_guard hold(lock_);
  if (version_ == takenVersion_) return false;
  out = published_;
  takenVersion_ = version_;
  taken = Taken{version_, madeAt_};
  return true;
}

void FrameExchange::Shown(const Taken& taken, Clock::time_point at) {
  std::lock_guard hold(lock_);
  delay_ = std::max(at - taken.madeAt, Clock::duration::zero());
  // A later version counts too: if the upload was version 5 and the window took only 6, showing 6
  // settles it.
  if (!uploadShownKnown_ && taken.version >= uploadVersion_) {
    uploadShown_ = at;
    uploadShownKnown_ = true;
  }
}

Clock::time_point FrameExchange::UploadShownAt() const {
  std::lock_guard hold(lock_);
  // Until then the last measured delay serves as the estimate: a refresh at 100 ms with a delay of
  // 16 gives 116.
  return uploadShownKnown_ ? uploadShown_ : uploadRefresh_ + delay_;
}

uint64_t FrameExchange::Dropped() const {
  std::lock_guard hold(lock_);
  return dropped_;
}

}  // namespace pc
