// How many more descriptors this process could open, on Linux: below its limit.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "pc/window_failure.h"

namespace pc {

int FreeDescriptors(int enough) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return enough;
  // Descriptors lie below the limit; the free ones are found long before an unlimited one's end.
  const rlim_t end = limit.rlim_cur == RLIM_INFINITY ? rlim_t(1) << 30 : limit.rlim_cur;
  int free = 0;
  for (rlim_t fd = 0; fd < end && free < enough; ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF) ++free;
  }
  return free;
}

}  // namespace pc
