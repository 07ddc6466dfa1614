#include "pc/sdl/wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pc::sdl {

Wake::Wake() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), error_(fd_ < 0 ? errno : 0) {}

Wake::~Wake() {
  if (fd_ >= 0) close(fd_);
}

void Wake::Give() const {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  const int saved = errno;  // a signal handler leaves errno as it found it
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);  // a full counter is a wake all the same
  errno = saved;
}

void Wake::Take() const {
  uint64_t wakes;
  if (fd_ >= 0) [[maybe_unused]] ssize_t taken = read(fd_, &wakes, sizeof wakes);
}

void Wake::Await(int timeoutMs) const {
  pollfd wake{fd_, POLLIN, 0};
  if (poll(&wake, 1, timeoutMs) > 0) Take();
}

}  // namespace pc::sdl
