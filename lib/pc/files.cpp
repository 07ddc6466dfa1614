#include "pc/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "pc/stop.h"

namespace pc {

int failWritesWithErrno = 0;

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

std::string ResolveName(std::string_view name) {
  std::string wanted(name);
  struct stat st;
  if (wanted.find('/') != std::string::npos || lstat(wanted.c_str(), &st) == 0) return wanted;
  // Data copied from a DOS disk comes in upper case: look for the name in any case.
  std::string found = wanted;
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
        found = entry->d_name;
        break;
      }
    }
    closedir(dir);
  }
  return found;
}

File::File(File&& other) noexcept
    : fd(std::exchange(other.fd, -1)), name(std::move(other.name)), tempName(std::move(other.tempName)) {
  other.tempName.clear();
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    this->~File();
    fd = std::exchange(other.fd, -1);
    name = std::move(other.name);
    tempName = std::move(other.tempName);
    other.tempName.clear();
  }
  return *this;
}

File::~File() {
  if (fd >= 0) close(fd);
  if (!tempName.empty()) unlink(tempName.c_str());
  fd = -1;
  tempName.clear();
}

File OpenForReading(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  file.fd = open(file.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) RunError(DosErrorFromErrno(errno), site);
  struct stat st;
  if (fstat(file.fd, &st) != 0) RunError(DosErrorFromErrno(errno), site);
  if (S_ISDIR(st.st_mode)) RunError(kErrAccessDenied, site);  // DOS cannot open a directory as a file
  return file;
}

size_t ReadSome(File& file, std::span<uint8_t> data, Site site) {
  size_t total = 0;
  while (total < data.size()) {
    ssize_t got = read(file.fd, data.data() + total, data.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      RunError(DosErrorFromErrno(errno), site);
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

void ReadExactly(File& file, std::span<uint8_t> data, Site site) {
  if (ReadSome(file, data, site) != data.size()) RunError(kErrDiskRead, site);
}

File CreateFile(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  struct stat st;
  if (stat(file.name.c_str(), &st) == 0) {
    // The read-only attribute is honoured even for root, who could write anyway.
    if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0) RunError(kErrAccessDenied, site);
    if (access(file.name.c_str(), W_OK) != 0) RunError(DosErrorFromErrno(errno), site);
  }
  // Written beside the old file and renamed over it on close, so that a full
  // disk or a crash never leaves the file empty or half written.
  std::string temp = "." + file.name + ".XXXXXX";
  file.fd = mkostemp(temp.data(), O_CLOEXEC);
  if (file.fd < 0) RunError(DosErrorFromErrno(errno), site);
  file.tempName = temp;
  mode_t mask = umask(0);
  umask(mask);
  fchmod(file.fd, 0666 & ~mask);
  return file;
}

void WriteFile(File& file, std::span<const uint8_t> data, Site site) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t put = failWritesWithErrno ? (errno = failWritesWithErrno, -1)
                                      : write(file.fd, data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      RunError(DosErrorFromErrno(errno), site);
    }
    done += static_cast<size_t>(put);
  }
}

void CloseFile(File& file, Site site) {
  if (!file.tempName.empty()) {
    // The data must be on the disk before the new name points at it.
    if (fsync(file.fd) != 0) RunError(DosErrorFromErrno(errno), site);
  }
  int fd = std::exchange(file.fd, -1);
  if (close(fd) != 0) RunError(DosErrorFromErrno(errno), site);
  if (!file.tempName.empty()) {
    if (rename(file.tempName.c_str(), file.name.c_str()) != 0) RunError(DosErrorFromErrno(errno), site);
    file.tempName.clear();
  }
}

}  // namespace pc
