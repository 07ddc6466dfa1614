// Which of SDL's renderers draws on Windows, and whether it draws in software.
// Windows only, private to lib/pc/sdl.
#pragma once

#include <SDL.h>

namespace pc::sdl {

// The renderer SDL is to try first (pc::FirstWindowsRenderer), here.
const char* PreferredRenderer();

// Whether a Direct3D renderer draws on Windows' software adapter (the
// Microsoft Basic Render Driver of a virtual machine or a remote desktop).
bool AdapterDrawsInSoftware(SDL_Renderer* renderer);

}  // namespace pc::sdl
