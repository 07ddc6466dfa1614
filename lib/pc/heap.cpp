#include "pc/heap.h"

#include <algorithm>
#include <new>

#include "pc/machine.h"
#include "pc/stop.h"

namespace pc {

uint8_t* GetMem(size_t size, std::source_location site) {
  HeapState& heap = machine.heap;
  if (size > heap.limit - heap.used) RunError(kErrHeapOverflow, site);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) RunError(kErrHeapOverflow, site);
  // The list of blocks may need memory too: its failure is the same overflow.
  try {
    heap.blocks.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    RunError(kErrHeapOverflow, site);
  }
  heap.used += size;
  return heap.blocks.back().get();
}

void FreeMem(uint8_t* block, size_t size) {
  HeapState& heap = machine.heap;
  auto it = std::find_if(heap.blocks.begin(), heap.blocks.end(), [&](const auto& b) { return b.get() == block; });
  if (it == heap.blocks.end()) return;
  heap.blocks.erase(it);
  heap.used -= size;
}

void ReleaseHeap() {
  machine.heap.blocks.clear();
  machine.heap.used = 0;
}

}  // namespace pc
