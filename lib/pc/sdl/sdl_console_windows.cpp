// The text console on Windows: the bright attribute through the console's own
// colours in a console window, or as escape sequences where standard output is
// a terminal that is not one (Wine's Unix terminal).
#include <windows.h>

#include <io.h>

#include <cstdio>

#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {
namespace {

constexpr const char* kBrightOn = "\x1b[1m";
constexpr const char* kBrightOff = "\x1b[22m";

// The console's attributes when the program first made its text bright.
WORD normalAttributes = 0;

}  // namespace

void TerminalConsole::Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void TerminalConsole::SetHighIntensity(bool on) {
  if (on == bright_) return;
  bright_ = on;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    std::fflush(stdout);
    if (on) normalAttributes = info.wAttributes;
    SetConsoleTextAttribute(out, on ? WORD(normalAttributes | FOREGROUND_INTENSITY) : normalAttributes);
  } else if (_isatty(_fileno(stdout))) {
    Write(on ? kBrightOn : kBrightOff);
  }
}

void TerminalConsole::Restore() { SetHighIntensity(false); }

}  // namespace pc::sdl
