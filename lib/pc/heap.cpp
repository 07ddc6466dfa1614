#include "pc/heap.h"

#include <new>

#include "pc/stop.h"

namespace pc {

HeapState heap;

uint8_t* GetMem(size_t size, std::source_location site) {
  if (size > heap.limit - heap.used) RunError(kErrHeapOverflow, site);
  auto* block = new (std::nothrow) uint8_t[size]();
  if (!block) RunError(kErrHeapOverflow, site);
  heap.used += size;
  return block;
}

void FreeMem(uint8_t* block, size_t size) {
  if (!block) return;
  delete[] block;
  heap.used -= size;
}

}  // namespace pc
