#include "pc/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace pc {

void SecureStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the lower ones are open by now.
    int null = open("/dev/null", O_RDWR | O_NOCTTY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  // The farewell and the report lines are the least of what a program does: a
  // reader that went away must not cost the stored choice or the exit code.
  signal(SIGPIPE, SIG_IGN);
  // A file that would grow past the file size limit (ulimit -f) fails its write
  // like a full disk, so that a half-written file is removed and the old one kept.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace pc
