// A window of Windows' own has no connection to a display that could go away:
// a desktop that cannot give one is a window that fails to open (exit code 69).
#include "pc/sdl/x11_lost_display.h"

namespace pc::sdl {

void InstallLostDisplayHandler() {}

}  // namespace pc::sdl
