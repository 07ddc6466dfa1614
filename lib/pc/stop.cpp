#include "pc/stop.h"

#include <cstdio>
#include <string_view>

#include "pc/console.h"
#include "pc/machine.h"

namespace pc {
namespace {

// The "segment" names the source file and the "offset" its line, so a check
// site keeps its location from run to run of one build and two sites differ.
uint16_t SegmentOf(std::string_view file) {
  uint16_t crc = 0xFFFF;  // CRC-16/CCITT
  for (unsigned char c : file) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::string_view BaseName(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void Exit(int code) { throw ProgramExit{code}; }

std::string RunErrorLine(int code, std::source_location site) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", code % 1000,
                SegmentOf(BaseName(site.file_name())), static_cast<unsigned>(site.line() & 0xFFFF));
  return line;
}

void RunError(int code, std::source_location site) {
  ConsoleWrite(RunErrorLine(code, site));
  Exit(code);
}

}  // namespace pc
