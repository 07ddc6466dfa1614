#include "pc/sdl/lost_display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/stop.h"

namespace pc::sdl {
namespace {

[[noreturn]] void EndLost(const char* line) {
  // Two threads may meet the dead connection: one ends the program.
  if (machine.displayLoss.ending.set.exchange(true)) {
    for (;;) pause();
  }
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, line, __builtin_strlen(line));
  if (machine.displayLoss.onLost) machine.displayLoss.onLost();
  // No exit handlers: they would talk to the display that is gone.
  _exit(kExitBreak);
}

// Xlib calls this when the connection breaks; it must not return, or Xlib exits.
int OnConnectionLost(Display* display) {
  char line[512];
  std::snprintf(line, sizeof line, "%s: lost the connection to the display %s\n", machine.displayLoss.program,
                display ? DisplayString(display) : "");
  EndLost(line);
}

// Xlib's default handler prints the error and exits with 1. Requests that may
// fail on purpose are made under a handler of their own (SDL's, and the CPU
// path's shared-memory attach), so an error that reaches this one is a fault
// of the display or of its driver.
int OnXError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  char line[512];
  std::snprintf(line, sizeof line, "%s: X error %s on request %u.%u\n", machine.displayLoss.program, text,
                unsigned{error->request_code}, unsigned{error->minor_code});
  EndLost(line);
}

}  // namespace

void InstallLostDisplayHandler() {
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnXError);
}

void EndIfWaylandDisplayLost(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
  if (wl_display_get_error(info.info.wl.display) == 0) return;
  // The name SDL connected by: libwayland's own default where none is set.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  char line[512];
  std::snprintf(line, sizeof line, "%s: lost the connection to the display %s\n", machine.displayLoss.program,
                name && *name ? name : "wayland-0");
  EndLost(line);
}

}  // namespace pc::sdl
