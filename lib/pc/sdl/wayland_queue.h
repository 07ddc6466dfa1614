// SDL's Wayland connection with an event queue of our own: what we bind and
// make from its registry sends its events to that queue alone, so SDL's
// dispatch never runs our listeners and ours never runs SDL's, whoever reads
// the connection. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>
#include <wayland-client.h>

namespace pc::sdl {

struct OwnQueue {
  wl_display* display = nullptr;  // SDL's connection
  wl_surface* surface = nullptr;  // SDL's window surface
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
};

// False where the window is not a Wayland window. The registry's globals have
// been announced to `listener` once this returns.
bool OpenOwnQueue(SDL_Window* window, const wl_registry_listener* listener, void* data, OwnQueue& own);
// After everything made from the registry is destroyed.
void CloseOwnQueue(OwnQueue& own);

}  // namespace pc::sdl
