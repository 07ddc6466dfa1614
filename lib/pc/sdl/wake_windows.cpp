// A thread's one wake on Windows: an auto-reset event, which any thread and
// the console's control handler may set.
#include <windows.h>

#include <cerrno>
#include <chrono>

#include "pc/sdl/precise_wait_windows.h"
#include "pc/sdl/wake.h"

namespace pc::sdl {

Wake::Wake() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), error_(event_ ? 0 : ENOMEM) {}

Wake::~Wake() {
  if (event_) CloseHandle(event_);
}

void Wake::Give() const {
  if (event_) SetEvent(event_);
}

void Wake::Take() const {
  if (event_) ResetEvent(event_);
}

void Wake::Await(int timeoutMs) const {
  if (!event_) return;
  if (timeoutMs <= 0) {
    WaitForSingleObject(event_, timeoutMs < 0 ? INFINITE : 0);
    return;
  }
  // The program's idle waits end at a tick: on time, not on the system timer's next tick.
  AwaitPrecisely(event_, Clock::now() + std::chrono::milliseconds(timeoutMs));
}

}  // namespace pc::sdl
