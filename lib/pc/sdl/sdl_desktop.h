// The desktop machine made of SDL2, X11 and the sound server. Private to lib/pc.
#pragma once

#include <functional>

#include "pc/desktop.h"

namespace pc::sdl {

// Installs the desktop's services as the PC, runs `body` on the program's
// thread and `end` after it there, whatever way it ended, and gives the
// services back. The exit code.
int RunMachine(const DesktopProgram& program, const std::function<int()>& body,
               const std::function<void(int code)>& end);

}  // namespace pc::sdl
