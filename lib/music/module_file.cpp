#include "music/module_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "pc/files.h"
#include "pc/music.h"

namespace music {

namespace {

// Closes the descriptor on every way out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

bool ReadAll(int fd, std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank under us
    done += size_t(got);
  }
  return true;
}

}  // namespace

ModuleFile ReadModuleFile(const std::string& name) {
  ModuleFile out;
  out.status = pc::kMusicNoFile;
  // A FIFO or a device must not hold the title in open(): without blocking, and
  // then only a regular file is read.
  FileDescriptor file{open(pc::ResolveName(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return out;
  struct stat st;
  if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return out;
  if (size_t(st.st_size) > kMaxModuleBytes) {
    out.status = pc::kMusicNoMemory;
    return out;
  }
  try {
    out.bytes.resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    out.status = pc::kMusicNoMemory;
    return out;
  }
  if (!ReadAll(file.fd, out.bytes)) {
    out.bytes.clear();
    return out;
  }
  out.status = pc::kMusicPlaying;
  return out;
}

}  // namespace music
