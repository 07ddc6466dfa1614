#include "pc/sdl/display_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>

namespace pc::sdl {

namespace {

// SDL reads and dispatches its Wayland connection in its event pump: what
// this reads waits on the connection's queues for that.
bool AwaitWayland(wl_display* display, std::span<const int> extra, const Wake& wake, int timeoutMs) {
  if (wl_display_prepare_read(display) != 0) return true;  // events read already wait for SDL
  wl_display_flush(display);
  std::array<pollfd, 2 + kMostExtra> fds{{{wl_display_get_fd(display), POLLIN, 0}, {wake.Fd(), POLLIN, 0}}};
  size_t count = 2;
  for (int fd : extra.first(std::min(extra.size(), kMostExtra))) fds[count++] = {fd, POLLIN, 0};
  const bool ready = poll(fds.data(), count, timeoutMs) > 0;
  if (ready && (fds[0].revents & POLLIN)) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  if (ready && (fds[1].revents & POLLIN)) wake.Take();
  return true;
}

}  // namespace

bool AwaitDisplay(SDL_Window* window, std::span<const int> extra, const Wake& wake, int timeoutMs) {
  if (!wake.Ready()) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  if (info.subsystem == SDL_SYSWM_WAYLAND) return AwaitWayland(info.info.wl.display, extra, wake, timeoutMs);
  if (info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // Events Xlib has read already would not wake the poll.
  if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
  std::array<pollfd, 2 + kMostExtra> fds{{{ConnectionNumber(display), POLLIN, 0}, {wake.Fd(), POLLIN, 0}}};
  size_t count = 2;
  for (int fd : extra.first(std::min(extra.size(), kMostExtra))) fds[count++] = {fd, POLLIN, 0};
  if (poll(fds.data(), count, timeoutMs) > 0 && (fds[1].revents & POLLIN)) wake.Take();
  return true;
}

}  // namespace pc::sdl
