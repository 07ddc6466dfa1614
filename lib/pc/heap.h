// The program's heap: one limit per program, as its memory directives set it.
// Like DOS, the program's memory is given back when it ends, however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <vector>

namespace pc {

constexpr size_t kSplashHeapLimit = 140000;
constexpr size_t kSetupHeapLimit = 655360;

struct HeapState {
  size_t limit = kSplashHeapLimit;
  size_t used = 0;
  std::vector<std::unique_ptr<uint8_t[]>> blocks;  // every block still taken
};

// A block of `size` bytes, or run-time error 203 when the heap has no room.
uint8_t* GetMem(size_t size, std::source_location site = std::source_location::current());
void FreeMem(uint8_t* block, size_t size);
// The end of the program: every block still taken goes back.
void ReleaseHeap();

}  // namespace pc
