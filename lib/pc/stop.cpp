#include "pc/stop.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/program_name.h"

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

std::string_view ErrorCause(int code) {
  switch (code) {
    case kErrFileNotFound:
      return "file not found";
    case kErrPathNotFound:
      return "path not found";
    case kErrTooManyFiles:
      return "no free file handle";
    case kErrAccessDenied:
      return "access denied";
    case kErrDiskRead:
      return "shorter than the bytes read from it";
    case kErrDiskWrite:
      return "disk full";
    case kErrHeapOverflow:
      return "not enough memory";
    default:
      return "run-time error";
  }
}

std::string FileErrorLine(std::string_view program, std::string_view file, std::string_view cause) {
  std::string line(program);
  line.append(": ").append(file).append(": ").append(cause).append("\n");
  return line;
}

void RunFileError(int code, std::string_view file, std::string_view cause, std::source_location site) {
  // The report line keeps its place on standard output, first; the second line
  // goes straight to the descriptor, so that a closed or full stream costs nothing.
  ConsoleWrite(RunErrorLine(code, site));
  std::string line = FileErrorLine(ProgramName(), file, cause);
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  Exit(code);
}

}  // namespace pc
