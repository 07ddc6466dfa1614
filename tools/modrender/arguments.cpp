/*
 * Matches the device argument against one table, by number if all of it parses as a decimal
 * uint16_t, otherwise by name ignoring case.
 */
#include "tools/modrender/arguments.h"

#include <strings.h>

#include <array>
#include <charconv>
#include <cstring>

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
  // "7x" stops early and "70000" overflows, so both are compared as names and match nothing.
  bool number = error == std::errc() && end == text.data() + text.size();
  for (const Named& device : kDevices) {
    if (number ? code == device.code : strcasecmp(std::string(text).c_str(), device.name) == 0) return device.code;
  }
  return std::nullopt;
}

}  // namespace modrender
