// The window's thread waits for the window's events and for the program's
// frames at once, without the program's wake going through the X server: a
// wake sent as an X event waits behind whatever the server is busy with
// (a 4K frame's copy), 2 ms at the median and 6 ms at the 90th percentile
// with every core busy. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

namespace pc::sdl {

// A wake the program's thread can give at any time; -1 where there is none.
int OpenWake();
void CloseWake(int wake);
void GiveWake(int wake);

// Returns once the window's X connection has something to read, a wake was
// given, or `timeoutMs` passed. False where the window is not an X11 window
// (the caller waits on SDL's events instead).
bool AwaitX11InputOrWake(SDL_Window* window, int wake, int timeoutMs);

}  // namespace pc::sdl
