#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

bool MayNotCreateIn(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// DOS's end-of-file mark: a reader of a DOS text file, QM.CFG's among them, stops there.
constexpr uint8_t kEndOfFileMark = 26;

// Puts the old bytes back over the first `changed` ones, and the old length.
// Whether it could.
bool PutBack(int fd, const std::vector<uint8_t>& oldStart, uint64_t oldSize, size_t changed) {
  size_t put = 0;
  if (PutBytes(fd, std::span(oldStart).first(std::min<size_t>(changed, oldStart.size())), 0, put) != 0) return false;
  return changed <= oldSize || ftruncate(fd, static_cast<off_t>(oldSize)) == 0;
}

// The new text stands and is on the disk; a later step that fails leaves the
// old contents behind its end mark, which no reader takes. Said, not stopped for.
void SayLeftUndone(const File& file, const char* what, int err) {
  std::string line = FileErrorLine(program_invocation_short_name, file.name,
                                   std::string("stored, but ") + what + ": " + std::strerror(err));
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

// Every step either leaves the old contents or the new text, and the exit code
// says which: until the new text is on the disk a failure puts the old bytes
// back and stops the program with its error; after it, nothing is undone.
void RewriteInPlace(File& file, Site site) {
  struct stat st;
  if (fstat(file.fd, &st) != 0) StopOnErrno(errno, file.name, site);
  const uint64_t oldSize = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> text = file.pending;
  // Until the old contents are cut to the new length, the mark ends the new
  // text for every reader, so a crash between the steps leaves the new text.
  if (oldSize > text.size()) text.push_back(kEndOfFileMark);
  std::vector<uint8_t> oldStart(std::min<uint64_t>(oldSize, text.size()));
  ssize_t got = pread(file.fd, oldStart.data(), oldStart.size(), 0);
  if (got < 0) StopOnErrno(errno, file.name, site);
  if (static_cast<size_t>(got) != oldStart.size()) StopOnErrno(EIO, file.name, site);  // cut short meanwhile

  // One write: a file this short lies in one block, and no reader sees half of it.
  size_t put = 0;
  int err = PutBytes(file.fd, text, 0, put);
  if (err == 0 && fsync(file.fd) != 0) {
    err = errno;
    put = text.size();
  }
  if (err != 0) {
    if (!PutBack(file.fd, oldStart, oldSize, put)) {
      RunFileError(DosErrorFromErrno(err), file.name,
                   std::string(ErrorCause(DosErrorFromErrno(err))) + "; the old contents could not be put back", site);
    }
    StopOnErrno(err, file.name, site);
  }

  if (oldSize > file.pending.size()) {
    if (ftruncate(file.fd, static_cast<off_t>(file.pending.size())) != 0) {
      SayLeftUndone(file, "the old contents behind it could not be cut", errno);
    } else if (fsync(file.fd) != 0) {
      SayLeftUndone(file, "its new length may not be on the disk", errno);
    }
  }
  if (close(std::exchange(file.fd, -1)) != 0) SayLeftUndone(file, "closing it failed", errno);
}

// The owner can only be given away by root; a member of the group may still
// keep the group. Ownership goes first, as a change of owner clears the set-id bits.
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

File CreateFile(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  // A link stays a link: what changes is the file at the end of it.
  switch (FollowLinks(file.name, file.path)) {
    case LinkChain::kFollowed:
      break;
    case LinkChain::kLoop:
      StopOnErrno(ELOOP, file.name, site);
    case LinkChain::kForeignLink:
      RunFileError(kErrAccessDenied, file.name, "a link of another user", site);
  }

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
  // overwritten from its start when it is closed (see RewriteInPlace). It is
  // read too, so that what a failed step changed can be put back.
  file.fd = open(file.path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) StopOnErrno(errno, file.name, site);
  struct stat opened;
  if (fstat(file.fd, &opened) != 0) StopOnErrno(errno, file.name, site);
  if (!S_ISREG(opened.st_mode)) StopNotARegularFile(file.name, site);
  file.inPlace = true;
  return file;
}

}  // namespace pc
