// The end of a program whose display went away. Private to lib/pc/sdl.
#pragma once

#include <SDL.h>

namespace pc::sdl {

// From now on a lost connection to the X server, or an X error that nothing
// expected (a broken OpenGL driver's), ends the program as a closed window
// does, instead of Xlib's exit(1), the code of a cancelled setup: one line on
// standard error naming the cause, then pc::machine.displayLoss.onLost (the
// sound stopped, the terminal restored), then exit code 255.
void InstallLostDisplayHandler();

// SDL turns a lost Wayland connection (the compositor gone) into a quit, the
// closed window's: where the window's connection has failed, the program ends
// here as on a lost X display instead, naming the cause.
void EndIfWaylandDisplayLost(SDL_Window* window);

}  // namespace pc::sdl
