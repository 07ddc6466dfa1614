// Windows has no Wayland compositor: SDL's relative mode holds the menu's pointer there.
#include "pc/sdl/wayland_pointer.h"

namespace pc::sdl {

WaylandPointer* OpenWaylandPointer(SDL_Window*) { return nullptr; }
void CloseWaylandPointer(WaylandPointer*) {}
void HoldWaylandPointer(WaylandPointer*, bool) {}
bool WaylandPointerLocked(WaylandPointer*) { return false; }
void TakeWaylandMotion(WaylandPointer*, int& dx, int& dy) { dx = dy = 0; }

}  // namespace pc::sdl
