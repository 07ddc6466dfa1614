// DOS file services by bare name in the current directory. Every call is
// checked as it returns: a failure stops the program with the DOS error number,
// reported at the caller's site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace pc {

struct File {
  int fd = -1;
  std::string name;      // the name as found on disk, for the messages
  std::string path;      // where the data lives: `name`, or the end of its chain of links
  std::string tempName;  // a file replaced beside itself: where it is written until closed
  uint64_t written = 0;  // bytes written to it so far
  bool inPlace = false;  // a file rewritten in place: its new contents wait in `pending` until closed
  std::vector<uint8_t> pending;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  // Nothing reassigns a file, and a move over one that is open would have to
  // decide whether to commit or drop it: not offered.
  File& operator=(File&& other) = delete;
  ~File();  // a file still open is closed; an uncommitted replacement is dropped
};

using Site = std::source_location;

// Only a regular file is opened; the open never waits (a FIFO, a device).
File OpenForReading(std::string_view name, Site site = Site::current());
// Reads exactly data.size() bytes; fewer is run-time error 100.
void ReadExactly(File& file, std::span<uint8_t> data, Site site = Site::current());
// Reads up to data.size() bytes; returns how many (0 at the end of the file).
size_t ReadSome(File& file, std::span<uint8_t> data, Site site = Site::current());

// Creates the file anew. An existing file keeps its mode, its owner and its
// group as far as this process may set them, and a link to it stays a link.
// The new contents are written beside the old file and replace it in one step
// when it is closed; in a folder that cannot be written, a file that can is
// rewritten in place instead, in one write when it is closed. Either way a
// failure never leaves it empty, nor the old and new contents mixed.
File CreateFile(std::string_view name, Site site = Site::current());
void WriteFile(File& file, std::span<const uint8_t> data, Site site = Site::current());
// Closes the file. A file created anew takes the place of the old one here; a
// failure here leaves the old one (the program stops with the error), except
// for a file rewritten in place whose new text already stands: then one line
// on standard error says what was left undone, and the program goes on.
void CloseFile(File& file, Site site = Site::current());

// What the user set on a file stays on the one that replaces it (open as fd):
// its mode, and its owner and group as far as this process may set them.
void KeepAttributes(int fd, const struct stat& old);
// A new file's mode: 0666 less the umask, as open() would give it.
void UseDefaultMode(int fd);

// The DOS error number for a C library errno value.
int DosErrorFromErrno(int err);

// The entry of the current directory that `name` stands for: the name as
// written when it exists; otherwise, ignoring case, a regular file before
// anything else and, among equals, the first in byte order; `name` itself
// when nothing matches. A name with a folder in it is taken as it stands.
std::string ResolveName(std::string_view name);

enum class LinkChain { kFollowed, kLoop, kForeignLink };

// Follows a chain of symbolic links to the path that is not one (which may not
// exist yet). As the kernel's protected_symlinks does in shared folders, a link
// is followed only when it is this user's own or root's: one that another user
// planted could point at any file this user may write. kLoop when the chain
// loops or is too long.
LinkChain FollowLinks(const std::string& name, std::string& path);

}  // namespace pc
