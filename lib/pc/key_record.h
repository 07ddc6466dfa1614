// The record of the keys one program hands to the next, whatever file holds
// it (key_handover.h says where it lies).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/keyboard.h"

namespace pc {

struct KeyRecord {
  char magic[4];
  uint64_t writtenAt;  // the monotonic clock, in nanoseconds
  uint8_t count;
  std::array<Key, kBiosKeyBufferSize> keys;
};

// The keys waiting in the machine's keyboard buffer, written at `now`.
KeyRecord RecordOfBufferedKeys(uint64_t nowNanoseconds);

// Puts the record's keys into the buffer when all of its `bytes` were read,
// it is ours, and it is fresh at `now`.
void TakeKeysOfRecord(const KeyRecord& record, size_t bytes, uint64_t nowNanoseconds);

}  // namespace pc
