#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/name_choice.h"

namespace pc {
namespace {

// Linux gives up after as many links in one lookup.
constexpr int kMaxLinks = 40;

bool IsRegularFile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveName(std::string_view name) {
  std::string wanted(name);
  struct stat st;
  if (wanted.find('/') != std::string::npos || lstat(wanted.c_str(), &st) == 0) return wanted;
  // Data copied from a DOS disk comes in upper case: look for the name in any case.
  std::vector<std::string> matches;
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, wanted.c_str()) == 0) matches.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  return ChooseAmongCases(wanted, matches, IsRegularFile);
}

LinkChain FollowLinks(const std::string& name, std::string& path) {
  path = name;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return LinkChain::kFollowed;
    if (st.st_uid != geteuid() && st.st_uid != 0) return LinkChain::kForeignLink;
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return LinkChain::kLoop;
    target.resize(static_cast<size_t>(length));
    // A relative target is relative to the folder the link lies in.
    auto slash = path.find_last_of('/');
    path = (target.front() == '/' || slash == std::string::npos) ? target : path.substr(0, slash + 1) + target;
  }
  return LinkChain::kLoop;
}

}  // namespace pc
