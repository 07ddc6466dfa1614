#include "pc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "pc/disk.h"
#include "pc/file_errors.h"
#include "pc/machine.h"
#include "pc/stop.h"

namespace pc {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskWrite;
    default:
      return kErrAccessDenied;  // EACCES, EPERM, EISDIR, EROFS and the rest
  }
}

void StopOnErrno(int err, const std::string& name, Site site) {
  // A signal that cuts a file operation short is the user asking to stop.
  if (err == EINTR) Exit(kExitBreak);
  int code = DosErrorFromErrno(err);
  std::string cause(ErrorCause(code));
  // Everything without a DOS number of its own is "access denied": say what it was.
  if (code == kErrAccessDenied && err != EACCES && err != EPERM) cause += std::string(" (") + std::strerror(err) + ")";
  RunFileError(code, name, cause, site);
}

File::~File() {
  if (fd >= 0) close(fd);
  if (!tempName.empty()) unlink(tempName.c_str());
}

File OpenForReading(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  file.path = file.name;
  // Non-blocking, so that a FIFO or a device cannot hold the program in open();
  // for a regular file the flag changes nothing.
  file.fd = open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) StopOnErrno(errno, file.name, site);
  struct stat st;
  if (fstat(file.fd, &st) != 0) StopOnErrno(errno, file.name, site);
  if (!S_ISREG(st.st_mode)) StopNotARegularFile(file.name, site);
  return file;
}

size_t ReadSome(File& file, std::span<uint8_t> data, Site site) {
  size_t total = 0;
  while (total < data.size()) {
    ssize_t got = read(file.fd, data.data() + total, data.size() - total);
    if (got < 0) StopOnErrno(errno, file.name, site);
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

void ReadExactly(File& file, std::span<uint8_t> data, Site site) {
  if (ReadSome(file, data, site) != data.size()) RunFileError(kErrDiskRead, file.name, ErrorCause(kErrDiskRead), site);
}

int PutBytes(int fd, std::span<const uint8_t> data, uint64_t at, size_t& put) {
  put = 0;
  if (lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0) return errno;
  while (put < data.size()) {
    const size_t left = data.size() - put;
    ssize_t done = machine.disk ? machine.disk->Write(fd, data.data() + put, left) : write(fd, data.data() + put, left);
    if (done < 0) {
      // The choice is stored whatever signal comes meanwhile.
      if (errno == EINTR) continue;
      return errno;
    }
    put += static_cast<size_t>(done);
  }
  return 0;
}

void WriteFile(File& file, std::span<const uint8_t> data, Site site) {
  if (file.inPlace) {
    file.pending.insert(file.pending.end(), data.begin(), data.end());
    return;
  }
  size_t put = 0;
  int err = PutBytes(file.fd, data, file.written, put);
  file.written += put;
  if (err != 0) StopOnErrno(err, file.name, site);
}

void CloseFile(File& file, Site site) {
  if (file.inPlace) {
    RewriteInPlace(file, site);
    return;
  }
  // On the disk before the program says it is done, and before the new name points at it.
  if (!file.tempName.empty() && fsync(file.fd) != 0) StopOnErrno(errno, file.name, site);
  int fd = std::exchange(file.fd, -1);
  if (close(fd) != 0) StopOnErrno(errno, file.name, site);
  if (!file.tempName.empty()) {
    if (rename(file.tempName.c_str(), file.path.c_str()) != 0) StopOnErrno(errno, file.name, site);
    file.tempName.clear();
  }
}

}  // namespace pc
