// Where the screenshot key saves its pictures on Linux: the XDG pictures folder.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "pc/screenshot.h"

namespace pc {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// user-dirs.dirs holds shell lines such as XDG_PICTURES_DIR="$HOME/Pictures"; only an absolute
// path or one below $HOME is allowed there.
std::string PicturesFolderFromUserDirs() {
  std::string config = Environment("XDG_CONFIG_HOME");
  std::string home = Environment("HOME");
  if (config.empty() || config[0] != '/') {
    if (home.empty()) return "";
    config = home + "/.config";
  }
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) return home.empty() ? "" : home + value.substr(5);
    return value[0] == '/' ? value : "";
  }
  return "";
}

}  // namespace

std::string ScreenshotFolder() {
  std::string folder = Environment("XDG_PICTURES_DIR");
  if (IsFolder(folder)) return folder;
  folder = PicturesFolderFromUserDirs();
  if (IsFolder(folder)) return folder;
  return ".";
}

}  // namespace pc
