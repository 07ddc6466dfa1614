// What tells the desktop whose windows these are: one application ID for
// every program of the intro, the menu entry's, and the game's icon. A dock
// then shows one known application during the whole intro, not three
// strangers. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

#include "pc/desktop.h"

namespace pc::sdl {

// Before SDL's video starts: the X11 class and instance and the Wayland app_id
// (SDL 2.26 reads them from the environment only), unless the user set them.
// Before any thread starts, too: setenv moves the environment, and a getenv
// on another thread (SDL's audio thread) may read it where it was.
void NameWindowsForTheDesktop();

// The window's icon (X11's _NET_WM_ICON; SDL 2.26 has none on Wayland, where
// the desktop finds it through the application ID).
void GiveWindowIcon(SDL_Window* window, IconDrawer drawIcon);

}  // namespace pc::sdl
