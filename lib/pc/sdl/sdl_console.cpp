#include <unistd.h>

#include <cstdio>

#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {
namespace {
// Bold is the terminal's bright; only a terminal is given escape sequences.
constexpr const char* kBrightOn = "\x1b[1m";
constexpr const char* kBrightOff = "\x1b[22m";
bool ToTerminal() { return isatty(STDOUT_FILENO); }
}  // namespace

void TerminalConsole::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void TerminalConsole::SetHighIntensity(bool on) {
  if (on == bright_) return;
  bright_ = on;
  if (ToTerminal()) Write(on ? kBrightOn : kBrightOff);
}

void TerminalConsole::Restore() { SetHighIntensity(false); }

}  // namespace pc::sdl
