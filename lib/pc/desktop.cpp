// What every program does around its body on the desktop, whatever the
// desktop's services are made of.
#include "pc/desktop.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>

#include "pc/audio.h"
#include "pc/heap.h"
#include "pc/key_handover.h"
#include "pc/machine.h"
#include "pc/music.h"
#include "pc/run_control.h"
#include "pc/sdl/sdl_desktop.h"
#include "pc/stop.h"

namespace pc {

namespace {

int RunWithHandover(const DesktopProgram& program, void (*body)()) {
  std::optional<std::filesystem::path> handover;
  auto start = [&] {
    return RunProgram([&] {
      machine.heap.limit = program.heapLimit;
      machine.keyboard.echoBreak = program.echoBreak;
      handover = HandoverFile();
      if (handover) TakeOverKeys(*handover);
      body();
    });
  };
  // Whatever way the program ended: no sound, no memory; keys left unread
  // wait for the next program, as in the BIOS buffer.
  auto end = [&](int) {
    if (machine.music) machine.music->Stop();
    ReleaseHeap();
    if (machine.audio) machine.audio->Close();
    if (handover) HandOverKeys(*handover);
  };
  return sdl::RunMachine(program, start, end);
}

}  // namespace

int RunOnDesktop(const DesktopProgram& program, void (*body)()) {
  try {
    return RunWithHandover(program, body);
  } catch (const std::bad_alloc&) {
    // Before the program's first step or after its last: nothing to report
    // at a step, one line for whoever reads the terminal.
    std::fprintf(stderr, "%s: out of memory\n", program.name);
    return kErrHeapOverflow;
  }
}

}  // namespace pc
