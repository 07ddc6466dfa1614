// Frames shown on a Wayland window in shared-memory buffers of our own
// (wl_shm), where SDL 2.26 has no framebuffer of its own and would draw every
// frame through OpenGL. Each buffer covers the whole surface, its letterbox
// black from the start; a buffer is filled again once the compositor has
// released it. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/scaler.h"

namespace pc::sdl {

struct WaylandFrames;

// None where the window is not a Wayland window or the compositor offers no wl_shm.
WaylandFrames* OpenWaylandFrames(SDL_Window* window);
void CloseWaylandFrames(WaylandFrames* frames);

// A buffer of the surface's w x h pixels (XRGB, rows `pitch` pixels apart) to
// fill for the next frame, made anew when the size changed; the pointer is the
// picture's top-left pixel in it. Null on failure.
uint32_t* NextWaylandBuffer(WaylandFrames* frames, int w, int h, const PictureRect& picture, int& pitch);
// Puts the buffer just filled on the surface; the compositor redraws the
// picture's rectangle, or all of it with `whole`.
void ShowWaylandBuffer(WaylandFrames* frames, bool whole);
// Returns once the compositor has handled everything shown so far.
void AwaitWaylandFrames(WaylandFrames* frames);

}  // namespace pc::sdl
