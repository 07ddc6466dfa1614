// A window that could not open: no display to open it on, or a resource the
// program ran out of on the way, which the user can do something about.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace pc {

// What opening a window takes at most in descriptors: the display connection,
// the one the display library opens first to see whether it answers, and the
// drivers' own files. With fewer free, the window could not have opened.
constexpr int kWindowDescriptors = 4;

struct WindowFailure {
  int code;           // kExitNoDisplay, or the run-time error of what ran out
  std::string cause;  // for the line on standard error
};

// The exit code and the cause for what the display library said, given how
// many descriptors the process could still open right after.
WindowFailure JudgeWindowFailure(std::string_view libraryError, int freeDescriptors);

// How many more descriptors this process could open, counted up to `enough`.
int FreeDescriptors(int enough);

// Ends the program whose window could not open: "PROGRAM: cannot open a window:
// CAUSE" on standard error, after the report line when it is a run-time error.
[[noreturn]] void StopWithoutWindow(std::string_view program, std::string_view libraryError,
                                    std::source_location site = std::source_location::current());

}  // namespace pc
