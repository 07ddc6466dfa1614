/*
 * Turns a failed window opening into an exit code and a line on stderr, blaming scarce descriptors
 * before the display.
 */
#include "pc/window_failure.h"

#include <unistd.h>

#include "pc/console.h"
#include "pc/desktop.h"
#include "pc/stop.h"

namespace pc {

WindowFailure JudgeWindowFailure(std::string_view libraryError, int freeDescriptors) {
  // The display library names only its own symptom ("x11 not available").
  if (freeDescriptors < kWindowDescriptors) return {kErrTooManyFiles, "too many open files"};
  return {kExitNoDisplay, std::string(libraryError)};
}

void StopWithoutWindow(std::string_view program, std::string_view libraryError, std::source_location site) {
  // Counted before anything else here can open a file: 3 free gives kErrTooManyFiles, 4 leaves the
  // library's own words as the cause.
  const WindowFailure failure = JudgeWindowFailure(libraryError, FreeDescriptors(kWindowDescriptors));
  if (failure.code != kExitNoDisplay) ConsoleWrite(RunErrorLine(failure.code, site));
  std::string line = std::string(program) + ": cannot open a window: " + failure.cause + "\n";
  // A failed write changes nothing, as the exit code still tells the cause.
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  Exit(failure.code);
}

}  // namespace pc
