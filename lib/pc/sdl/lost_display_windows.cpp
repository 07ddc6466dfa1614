// A window of Windows' own has no connection to a display that could go away:
// a desktop that cannot give one is a window that fails to open (exit code 69).
#include "pc/sdl/lost_display.h"

namespace pc::sdl {

void InstallLostDisplayHandler() {}

void EndIfWaylandDisplayLost(SDL_Window*) {}

}  // namespace pc::sdl
