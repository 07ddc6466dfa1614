#include "music/volume_schedule.h"

#include <algorithm>

namespace music {

void VolumeSchedule::Reset(uint32_t volumes) {
  std::lock_guard lock(mutex_);
  current_ = volumes;
  count_ = 0;
}

void VolumeSchedule::Add(uint32_t volumes, pc::AudioClock::time_point at) {
  std::lock_guard lock(mutex_);
  if (count_ > 0) at = std::max(at, pending_[count_ - 1].at);
  if (count_ == pending_.size()) count_--;  // more than a fade's worth pending: the newest replaces the last
  pending_[count_++] = Change{volumes, at};
}

uint32_t VolumeSchedule::At(pc::AudioClock::time_point when) {
  std::lock_guard lock(mutex_);
  size_t due = 0;
  while (due < count_ && pending_[due].at <= when) current_ = pending_[due++].volumes;
  if (due > 0) {
    std::copy(pending_.begin() + long(due), pending_.begin() + long(count_), pending_.begin());
    count_ -= due;
  }
  return current_;
}

uint32_t VolumeSchedule::Latest() {
  std::lock_guard lock(mutex_);
  return count_ > 0 ? pending_[count_ - 1].volumes : current_;
}

}  // namespace music
