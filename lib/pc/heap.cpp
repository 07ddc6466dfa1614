#include "pc/heap.h"

#include <algorithm>
#include <new>

#include "pc/program_state.h"
#include "pc/stop.h"

namespace pc {

HeapState heap;
namespace {
const bool registered = RegisterStateReset([] { heap = HeapState{}; });
}  // namespace

uint8_t* GetMem(size_t size, std::source_location site) {
  if (size > heap.limit - heap.used) RunError(kErrHeapOverflow, site);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) RunError(kErrHeapOverflow, site);
  heap.used += size;
  heap.blocks.push_back(std::move(block));
  return heap.blocks.back().get();
}

void FreeMem(uint8_t* block, size_t size) {
  auto it = std::find_if(heap.blocks.begin(), heap.blocks.end(), [&](const auto& b) { return b.get() == block; });
  if (it == heap.blocks.end()) return;
  heap.blocks.erase(it);
  heap.used -= size;
}

void ReleaseHeap() {
  heap.blocks.clear();
  heap.used = 0;
}

}  // namespace pc
