// The program's heap: one limit per program, as its memory directives set it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>

namespace pc {

constexpr size_t kSplashHeapLimit = 140000;
constexpr size_t kSetupHeapLimit = 655360;

struct HeapState {
  size_t limit = kSplashHeapLimit;
  size_t used = 0;
};

extern HeapState heap;

// A block of `size` bytes, or run-time error 203 when the heap has no room.
uint8_t* GetMem(size_t size, std::source_location site = std::source_location::current());
void FreeMem(uint8_t* block, size_t size);

}  // namespace pc
