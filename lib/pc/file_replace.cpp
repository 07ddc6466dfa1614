#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "pc/file_errors.h"
#include "pc/files.h"
#include "pc/stop.h"

namespace pc {
namespace {

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the user set on the old file stays on the new one. The owner can only be
// given away by root; a member of the group may still keep the group. Ownership
// goes first, as a change of owner clears the set-id bits.
void KeepAttributes(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither: the new file is the writer's, as a file it created anew would be.
  }
  fchmod(fd, old.st_mode & 07777);
}

void UseDefaultMode(int fd) {
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

bool MayNotCreateIn(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

File CreateFile(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  // A link stays a link: what changes is the file at the end of it.
  if (!FollowLinks(file.name, file.path)) StopOnErrno(ELOOP, file.name, site);

  struct stat old;
  bool exists = stat(file.path.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) StopNotARegularFile(file.name, site);
    // The read-only attribute is honoured even for root, who could write anyway.
    if ((old.st_mode & 0222) == 0) RunFileError(kErrAccessDenied, file.name, "read-only", site);
    if (access(file.path.c_str(), W_OK) != 0) StopOnErrno(errno, file.name, site);
  }

  // Written beside the old file and renamed over it on close, so that a full
  // disk or a crash never leaves the file empty or half written.
  std::string temp = FolderOf(file.path) + "/." + BaseNameOf(file.path) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd >= 0) {
    file.fd = fd;
    file.tempName = temp;
    exists ? KeepAttributes(fd, old) : UseDefaultMode(fd);
    return file;
  }
  if (!exists || !MayNotCreateIn(errno)) StopOnErrno(errno, file.name, site);

  // A folder that may not be written, with a file that may: the file is
  // overwritten from its start and cut to length on close. Its few bytes fit in
  // the blocks it already has, and it is never truncated first, so a failure
  // leaves old bytes rather than none.
  file.fd = open(file.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) StopOnErrno(errno, file.name, site);
  struct stat opened;
  if (fstat(file.fd, &opened) != 0) StopOnErrno(errno, file.name, site);
  if (!S_ISREG(opened.st_mode)) StopNotARegularFile(file.name, site);
  file.inPlace = true;
  return file;
}

}  // namespace pc
