// The requests to end the program that come from outside its window: the
// quit signals on Linux (quit_signals.cpp), the console's control events on
// Windows (quit_console_windows.cpp). Each sets pc::machine.quitRequested and
// gives both threads' wakes. Private to lib/pc/sdl.
#pragma once

namespace pc::sdl {

class SdlMachine;

// First thing, before any thread starts: the requests are held from every
// thread but the program's own.
void HoldQuitRequests();
// From now on a request ends the running machine's program.
void CatchQuitRequests(const SdlMachine& desktop);
// On the program's thread: the requests come to it.
void TakeQuitRequestsHere();
// The machine is gone: a request no longer reaches it.
void ForgetQuitRequests();

}  // namespace pc::sdl
