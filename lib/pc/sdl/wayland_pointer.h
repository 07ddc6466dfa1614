// The menu's pointer on a Wayland window, held by us rather than by SDL 2.26.
//
// SDL's relative mode there asks for a pointer lock and adds up both the
// relative motion and the absolute positions it keeps getting until the
// compositor grants the lock: before the lock every move counts twice or
// jumps. And Weston grants a lock (or a confinement) only to a surface that
// was activated by a click, whatever the client asks (maybe_enable_pointer_
// constraint in its libweston/input.c), so that click would reach the menu.
// Here the motion comes from the compositor's relative pointer alone, the lock
// is asked for from the first frame, and the lock's own events tell the
// window whether a press is the one that activated it. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

namespace pc::sdl {

struct WaylandPointer;

// None where the window is not a Wayland window, or the compositor offers no
// relative pointer and pointer constraints (SDL's relative mode serves then).
WaylandPointer* OpenWaylandPointer(SDL_Window* window);
void CloseWaylandPointer(WaylandPointer* pointer);

// Holds the pointer (locked on the window, the cursor hidden) or lets it go.
void HoldWaylandPointer(WaylandPointer* pointer, bool hold);
// Whether the compositor has granted the lock asked for.
bool WaylandPointerLocked(WaylandPointer* pointer);

// The motion since the last call, in the window's units (its pixels at
// scale 1), unaccelerated, the fractions carried to the next call.
void TakeWaylandMotion(WaylandPointer* pointer, int& dx, int& dy);

}  // namespace pc::sdl
