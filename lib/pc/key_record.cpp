#include "pc/key_record.h"

#include <cstring>

#include "pc/key_handover.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr char kMagic[4] = {'Q', 'M', 'K', '1'};

}  // namespace

KeyRecord RecordOfBufferedKeys(uint64_t nowNanoseconds) {
  KeyRecord record{};
  std::memcpy(record.magic, kMagic, sizeof kMagic);
  record.writtenAt = nowNanoseconds;
  record.count = static_cast<uint8_t>(machine.keyboard.count);
  for (int i = 0; i < machine.keyboard.count; ++i) record.keys[i] = machine.keyboard.buffer[(machine.keyboard.head + i) % kBiosKeyBufferSize];
  return record;
}

void TakeKeysOfRecord(const KeyRecord& record, size_t bytes, uint64_t nowNanoseconds) {
  if (bytes != sizeof record || std::memcmp(record.magic, kMagic, sizeof kMagic) != 0) return;
  // Unsigned: a record from after the given time is as stale as an old one.
  uint64_t age = nowNanoseconds - record.writtenAt;
  if (age > uint64_t(kHandoverSeconds * 1e9)) return;
  for (int i = 0; i < record.count && i < kBiosKeyBufferSize; ++i) PushKey(record.keys[i]);
}

}  // namespace pc
