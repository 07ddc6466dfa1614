// A 64-bit FNV-1a checksum: a test keeps the checksum of bytes that must come
// out the same on every run and every machine, and compares with it.
#pragma once

#include <cstdint>
#include <span>

namespace testing_support {

inline uint64_t Checksum(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace testing_support
