#include "pc/sdl/wayland_pointer.h"


#include <cmath>
#include <cstring>

#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "pc/sdl/wayland_queue.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

namespace pc::sdl {

struct WaylandPointer {
  OwnQueue own;  // the motion and the lock's events come to us alone
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;  // ours, beside SDL's: the relative pointer and the lock need one
  zwp_relative_pointer_manager_v1* relativeManager = nullptr;
  zwp_pointer_constraints_v1* constraints = nullptr;
  zwp_relative_pointer_v1* relative = nullptr;
  zwp_locked_pointer_v1* lock = nullptr;
  bool held = false;    // the window wants the pointer held
  bool entered = false;  // the compositor's pointer is on our window
  bool locked = false;
  double dx = 0, dy = 0;  // motion not yet taken, fractions included
};

namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* p = static_cast<WaylandPointer*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !p->seat) {
    p->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0) {
    p->relativeManager = static_cast<zwp_relative_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwp_pointer_constraints_v1_interface.name) == 0) {
    p->constraints = static_cast<zwp_pointer_constraints_v1*>(
        wl_registry_bind(registry, name, &zwp_pointer_constraints_v1_interface, 1));
  }
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

void OnRelativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t, wl_fixed_t,
                      wl_fixed_t dxUnaccelerated, wl_fixed_t dyUnaccelerated) {
  auto* p = static_cast<WaylandPointer*>(data);
  p->dx += wl_fixed_to_double(dxUnaccelerated);
  p->dy += wl_fixed_to_double(dyUnaccelerated);
}

const zwp_relative_pointer_v1_listener kRelativeListener = {OnRelativeMotion};

void OnLocked(void* data, zwp_locked_pointer_v1*) { static_cast<WaylandPointer*>(data)->locked = true; }
void OnUnlocked(void* data, zwp_locked_pointer_v1*) { static_cast<WaylandPointer*>(data)->locked = false; }

const zwp_locked_pointer_v1_listener kLockListener = {OnLocked, OnUnlocked};

void Dispatch(WaylandPointer* p) { wl_display_dispatch_queue_pending(p->own.display, p->own.queue); }

void Lock(WaylandPointer* p) {
  // Persistent: a compositor that lifts it (the focus went elsewhere) grants it again on its own terms.
  p->lock = zwp_pointer_constraints_v1_lock_pointer(p->constraints, p->own.surface, p->pointer, nullptr,
                                                     ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
  zwp_locked_pointer_v1_add_listener(p->lock, &kLockListener, p);
}

void Unlock(WaylandPointer* p) {
  if (p->lock) zwp_locked_pointer_v1_destroy(p->lock);
  p->lock = nullptr;
  p->locked = false;
}

void DropPointer(WaylandPointer* p) {
  Unlock(p);
  if (p->relative) zwp_relative_pointer_v1_destroy(p->relative);
  if (p->pointer) wl_pointer_destroy(p->pointer);
  p->relative = nullptr;
  p->pointer = nullptr;
  p->entered = false;
}

// The lock is asked for once the pointer is on the window: sway 1.7 grants a lock to the window with the keyboard
// even while its pointer is elsewhere, and then moves that pointer no more, so it never comes onto the window and
// no motion reaches us until a click.
void OnEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
  auto* p = static_cast<WaylandPointer*>(data);
  if (surface != p->own.surface) return;
  p->entered = true;
  if (p->held && !p->lock) Lock(p);
}

void OnLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
  auto* p = static_cast<WaylandPointer*>(data);
  if (surface == p->own.surface) p->entered = false;
}

void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

// Bound at version 1 of the seat: only these events come.
const wl_pointer_listener kPointerListener = {
    .enter = OnEnter, .leave = OnLeave, .motion = OnMotion, .button = OnButton, .axis = OnAxis};

// A seat may have no pointer (a touch screen, no mouse plugged in yet), and asking it for one is a protocol
// error that ends the connection: the pointer is made when the seat says it has one, and let go when it goes.
void OnCapabilities(void* data, wl_seat*, uint32_t capabilities) {
  auto* p = static_cast<WaylandPointer*>(data);
  const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (hasPointer && !p->pointer) {
    p->pointer = wl_seat_get_pointer(p->seat);
    wl_pointer_add_listener(p->pointer, &kPointerListener, p);
    p->relative = zwp_relative_pointer_manager_v1_get_relative_pointer(p->relativeManager, p->pointer);
    zwp_relative_pointer_v1_add_listener(p->relative, &kRelativeListener, p);
  } else if (!hasPointer && p->pointer) {
    DropPointer(p);
  }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}  // namespace

WaylandPointer* OpenWaylandPointer(SDL_Window* window) {
  auto* p = new WaylandPointer;
  if (!OpenOwnQueue(window, &kRegistryListener, p, p->own)) {
    delete p;
    return nullptr;
  }
  if (!p->seat || !p->relativeManager || !p->constraints) {
    CloseWaylandPointer(p);
    return nullptr;
  }
  wl_seat_add_listener(p->seat, &kSeatListener, p);
  wl_display_roundtrip_queue(p->own.display, p->own.queue);  // the seat's capabilities
  return p;
}

void CloseWaylandPointer(WaylandPointer* p) {
  if (!p) return;
  DropPointer(p);
  if (p->constraints) zwp_pointer_constraints_v1_destroy(p->constraints);
  if (p->relativeManager) zwp_relative_pointer_manager_v1_destroy(p->relativeManager);
  if (p->seat) wl_seat_destroy(p->seat);
  CloseOwnQueue(p->own);
  delete p;
}

void HoldWaylandPointer(WaylandPointer* p, bool hold) {
  Dispatch(p);
  p->held = hold;
  if (hold && !p->lock && p->entered) {
    Lock(p);
  } else if (!hold) {
    Unlock(p);
  }
  SDL_ShowCursor(hold ? SDL_DISABLE : SDL_ENABLE);
  p->dx = p->dy = 0;
  wl_display_flush(p->own.display);
}

bool WaylandPointerLocked(WaylandPointer* p) {
  Dispatch(p);
  return p->locked;
}

void TakeWaylandMotion(WaylandPointer* p, int& dx, int& dy) {
  Dispatch(p);
  const double wholeX = std::trunc(p->dx), wholeY = std::trunc(p->dy);
  dx = int(wholeX);
  dy = int(wholeY);
  p->dx -= wholeX;
  p->dy -= wholeY;
}

}  // namespace pc::sdl
