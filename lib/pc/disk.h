// The disk's writes as a service of the machine, so that a test's machine can
// make them fail as a full disk does; the desktop machine leaves it unset and
// the host's own writes serve.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pc {

struct Disk {
  virtual ~Disk() = default;
  // As write(2): the number of bytes written, or -1 with errno set.
  virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
};

}  // namespace pc
