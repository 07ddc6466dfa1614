#include "pc/sdl/x11_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace pc::sdl {

int OpenWake() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void CloseWake(int wake) {
  if (wake >= 0) close(wake);
}

void GiveWake(int wake) {
  if (wake < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(wake, &one, sizeof one);  // a full counter is a wake all the same
}

bool AwaitX11InputOrWake(SDL_Window* window, int wake, int timeoutMs) {
  if (wake < 0) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // Events Xlib has read already would not wake the poll.
  if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) > 0 && (fds[1].revents & POLLIN)) {
    uint64_t wakes;
    [[maybe_unused]] ssize_t taken = read(wake, &wakes, sizeof wakes);
  }
  return true;
}

}  // namespace pc::sdl
