// Running a program on the desktop: the window, the keyboard, the mouse and
// the sound of the PC come from the desktop's own services.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct MusicPlayer;

// The exit code when there is no display to open the window on; no other path uses it.
constexpr int kExitNoDisplay = 69;
// The exit code when the system refuses what the machine itself needs to run
// (a thread, the descriptors of its wakes).
constexpr int kExitNoResources = 71;
// A display that has opened no window this long after the program asked for
// one does not answer.
constexpr std::chrono::seconds kWindowTimeout(10);
// How long the window may take to close once the program has ended, before
// the program ends the process without it: a display that stopped answering
// must not hold the exit code, and a quit ends the program within half a
// second.
constexpr std::chrono::seconds kWindowCloseGrace(2);
constexpr std::chrono::milliseconds kWindowCloseGraceOnQuit(300);

// The intro's name, in its windows' titles and on its sound stream, and the
// menu entry's ID, which every window (X11 class, Wayland app_id) and the
// sound stream carry; the build takes the ID for the menu entry from here.
constexpr const char* kApplicationName = "QUELMARDA";
constexpr const char* kApplicationId = "org.quelmarda.intro";

// Draws the game's icon, size x size pixels of 0xAARRGGBB, row by row.
using IconDrawer = std::vector<uint32_t> (*)(int size);

struct DesktopProgram {
  const char* name = "";
  size_t heapLimit = 0;
  MusicPlayer* music = nullptr;  // programs without music leave it null
  bool echoBreak = false;        // a break writes "^C" as the console unit does
  bool usesMouse = false;        // the window captures the mouse from the first mode switch on
  IconDrawer drawIcon = nullptr;  // the windows' icon; none without it
};

// Runs the body on the desktop machine and returns its exit code. Every way
// out releases the window, the mouse and the sound.
int RunOnDesktop(const DesktopProgram& program, void (*body)());

}  // namespace pc
