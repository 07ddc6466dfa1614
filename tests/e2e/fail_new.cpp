// Makes the N-th C++ allocation of the process fail (QM_FAIL_NEW_AT=N), as an exhausted heap would.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
// Atomic, as several threads may allocate at once.
std::atomic<long> made{0};
long failAt() {
  // The variable is read once, at the first allocation; unset, it gives 0, which the count passes
  // over as it starts at 1.
  static long at = [] {
    const char* n = std::getenv("QM_FAIL_NEW_AT");
    return n ? std::atol(n) : 0L;
  }();
  return at;
}
// Equality fails one allocation alone: with 3, the third fails and the fourth goes through again.
bool Fails() { return ++made == failAt(); }
__attribute__((destructor)) void Report() {
  if (std::getenv("QM_COUNT_NEW")) std::fprintf(stderr, "allocations: %ld\n", made.load());
}
}  // namespace

void* operator new(std::size_t size) {
  // malloc(0) may return null, which would pass for an exhausted heap, so a size of 0 asks for 1
  // byte.
  void* p = Fails() ? nullptr : std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
// Forwards to the single form, so an array is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Fails() ? nullptr : std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
