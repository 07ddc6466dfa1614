// The window's thread waits for its display and its wake in one poll(), so
// that neither a program's frame nor a quit signal waits behind a timer, and
// a frame's wake does not go through the display server (where it would wait
// behind whatever the server is busy with, such as a 4K frame's copy).
// Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include <span>

#include "pc/sdl/wake.h"

namespace pc::sdl {

// How many descriptors beside the display's own a wait takes.
constexpr size_t kMostExtra = 2;

// Sleeps until the window's display connection has something to read, one
// of the `extra` descriptors has, or the wake is given; `timeoutMs` -1 waits
// without limit. False, at once, where the window's display has no
// descriptor to wait on: the caller waits on SDL's own events instead.
bool AwaitDisplay(SDL_Window* window, std::span<const int> extra, const Wake& wake, int timeoutMs);

}  // namespace pc::sdl
