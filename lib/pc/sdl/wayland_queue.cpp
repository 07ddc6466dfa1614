/*
 * Splits a private event queue off SDL's connection; closing frees the registry and the queue,
 * never SDL's display or surface.
 */
#include "pc/sdl/wayland_queue.h"

#include <SDL_syswm.h>

namespace pc::sdl {

bool OpenOwnQueue(SDL_Window* window, const wl_registry_listener* listener, void* data, OwnQueue& own) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  own.display = info.info.wl.display;
  own.surface = info.info.wl.surface;
  own.queue = wl_display_create_queue(own.display);
  // The registry inherits the wrapper's queue at creation, so none of its events can land on
  // SDL's.
  auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(own.display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), own.queue);
  own.registry = wl_display_get_registry(display);
  wl_proxy_wrapper_destroy(display);
  wl_registry_add_listener(own.registry, listener, data);
  // `listener` runs inside this call, so `data` must be ready for it.
  wl_display_roundtrip_queue(own.display, own.queue);
  return true;
}

void CloseOwnQueue(OwnQueue& own) {
  if (!own.queue) return;
  if (own.registry) wl_registry_destroy(own.registry);
  wl_display_flush(own.display);
  wl_event_queue_destroy(own.queue);
  // A second close finds no queue and returns.
  own = OwnQueue{};
}

}  // namespace pc::sdl
