#include "tools/modrender/arguments.h"

#include <strings.h>
#include <sys/stat.h>

#include <array>
#include <charconv>

#include "pc/files.h"
#include "pc/music.h"

namespace modrender {

std::optional<uint16_t> ParseDevice(std::string_view text) {
  struct Named {
    const char* name;
    uint16_t code;
  };
  constexpr std::array<Named, 3> kDevices{
      {{"soundblaster", pc::kDeviceSoundBlaster}, {"speaker", pc::kDeviceSpeaker}, {"off", pc::kDeviceNone}}};
  uint16_t code = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  bool number = error == std::errc() && end == text.data() + text.size();
  for (const Named& device : kDevices) {
    if (number ? code == device.code : strcasecmp(std::string(text).c_str(), device.name) == 0) return device.code;
  }
  return std::nullopt;
}

std::string OutputProblem(const std::string& module, const std::string& output) {
  std::string target;
  if (!pc::FollowLinks(output, target)) return "too many levels of symbolic links";
  struct stat out, in;
  if (stat(target.c_str(), &out) != 0) return "";  // a new file
  if (stat(module.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    return "is the module itself";
  }
  if (!S_ISREG(out.st_mode)) return "not a regular file";
  return "";
}

}  // namespace modrender
