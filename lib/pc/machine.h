// The PC the programs run on: its services and its state, in one plain struct.
//
// The machine that runs a program (the desktop machine, or a test's scripted
// machine) fills it in by assignment before the program's first step and puts
// it back to its start value by assignment when the program ends; nothing
// else assigns it. Each field says which thread may touch it.
#pragma once

#include <atomic>
#include <cstddef>

#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace pc {

struct Video;
struct Host;
struct Console;
struct AudioOut;
struct MusicPlayer;
struct Disk;

// A flag that any thread and a signal handler may set; copied by value so
// that the struct holding it can be reset by assignment.
struct SignalFlag {
  std::atomic<bool> set{false};
  SignalFlag() = default;
  SignalFlag(const SignalFlag& other) : set(other.set.load()) {}
  SignalFlag& operator=(const SignalFlag& other) {
    set = other.set.load();
    return *this;
  }
};

struct Machine {
  // The services, set before the program starts and only read while it runs.
  Video* video = nullptr;
  Host* host = nullptr;
  Console* console = nullptr;
  AudioOut* audio = nullptr;
  MusicPlayer* music = nullptr;  // stays null in programs that link no player
  Disk* disk = nullptr;          // null: the host's own writes

  // The program's thread only: the window's thread hands its input over
  // through Host::TakeInput, on the program's thread.
  KeyboardState keyboard;
  MouseState mouse;
  HeapState heap;

  // Any thread and the signal handlers: the user asked the program to end
  // (a quit signal, the window's close button).
  SignalFlag quitRequested;

  // The end of a program whose display went away, from whichever thread
  // meets it first (the display's own error handlers, set by the desktop).
  struct DisplayLoss {
    const char* program = "";    // names the line on standard error
    void (*onLost)() = nullptr;  // the sound stopped, the terminal restored
    SignalFlag ending;           // one thread ends the program
  } displayLoss;
};

extern Machine machine;

}  // namespace pc
