// Running a program on the desktop: the window, the keyboard, the mouse and
// the sound of the PC come from SDL2.
#pragma once

#include <cstddef>

namespace pc {

struct MusicPlayer;

// The exit code when there is no display to open the window on; no other path uses it.
constexpr int kExitNoDisplay = 69;

struct DesktopProgram {
  const char* name = "";
  size_t heapLimit = 0;
  MusicPlayer* music = nullptr;  // programs without music leave it null
  bool echoBreak = false;        // a break writes "^C" as the console unit does
  bool usesMouse = false;        // the window captures the mouse from the first mode switch on
};

// Runs the body on the desktop machine and returns its exit code. Every way
// out releases the window, the mouse and the sound.
int RunOnDesktop(const DesktopProgram& program, void (*body)());

}  // namespace pc
