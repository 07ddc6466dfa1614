// The window thread's one wait on Windows: the thread's messages (the
// window's input, SDL's own wakes) and its wake together, the shape of the
// X11 poll in display_wait.cpp.
#include <windows.h>

#include "pc/sdl/display_wait.h"

namespace pc::sdl {

bool AwaitDisplay(SDL_Window*, std::span<const int>, const Wake& wake, int timeoutMs) {
  if (!wake.Ready()) return false;
  HANDLE event = wake.Event();
  // The auto-reset event is taken by the wait that it ends.
  MsgWaitForMultipleObjectsEx(1, &event, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  return true;
}

}  // namespace pc::sdl
