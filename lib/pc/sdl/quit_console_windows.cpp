// The console's control events on Windows: Ctrl+C and Ctrl+Break typed in it,
// and the console closed, the user logging off or the system shutting down.
// Each is a break at the program's next keyboard check, as the quit signals
// are on Linux.
#include <windows.h>

#include <atomic>

#include "pc/machine.h"
#include "pc/sdl/quit_requests.h"
#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {
namespace {

// The wakes of the running machine's two threads, for the handler's thread.
std::atomic<const Wake*> quitWakes[2] = {nullptr, nullptr};
// Set once the machine is gone, so that a close waits no longer.
HANDLE machineGone = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// How long a close waits for the program's end steps (the sound, the keys):
// Windows ends the process itself about five seconds after a console close.
constexpr DWORD kCloseWaitMs = 4500;

// Runs on a thread of the system's, so no signal mask is needed.
BOOL WINAPI OnControlEvent(DWORD event) {
  machine.quitRequested.set = true;
  for (const auto& wake : quitWakes) {
    if (const Wake* given = wake.load()) given->Give();
  }
  // Windows ends the process when the handler of a close returns: the program
  // ends meanwhile, with its own exit code, from its main thread.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(machineGone, kCloseWaitMs);
  }
  return TRUE;
}

}  // namespace

void HoldQuitRequests() {}

void CatchQuitRequests(const SdlMachine& desktop) {
  quitWakes[0] = &desktop.ProgramWake();
  quitWakes[1] = &desktop.WindowWake();
  ResetEvent(machineGone);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void TakeQuitRequestsHere() {}

void ForgetQuitRequests() {
  quitWakes[0] = quitWakes[1] = nullptr;
  SetEvent(machineGone);
}

}  // namespace pc::sdl
