// Whether modrender may write its WAV where it is asked to, on Linux.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/files.h"
#include "tools/modrender/arguments.h"

namespace modrender {

std::string OutputProblem(const std::string& module, const std::string& output) {
  std::string target;
  switch (pc::FollowLinks(output, target)) {
    case pc::LinkChain::kFollowed:
      break;
    case pc::LinkChain::kLoop:
      return "too many levels of symbolic links";
    case pc::LinkChain::kForeignLink:
      return "a link of another user";
  }
  struct stat out, in;
  if (stat(target.c_str(), &out) != 0) return "";  // a new file
  if (stat(module.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    return "is the module itself";
  }
  if (!S_ISREG(out.st_mode)) return "not a regular file";
  // The read-only attribute is honoured even for root, who could replace it anyway.
  if ((out.st_mode & 0222) == 0) return "read-only";
  if (access(target.c_str(), W_OK) != 0) return std::strerror(errno);
  return "";
}

}  // namespace modrender
