#include "pc/desktop.h"

#include <csignal>
#include <string>

#include "pc/heap.h"
#include "pc/key_handover.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/music.h"
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/x11_lost_display.h"
#include "pc/stop.h"

namespace pc {
namespace {

void OnSignal(int) { quitRequested = true; }

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int RunOnDesktop(const DesktopProgram& program, void (*body)()) {
  CatchSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our handlers turn signals into a break
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "0");
  static std::string title;
  title = std::string("QUELMARDA - ") + program.name;
  sdl::display.title = title.c_str();

  static sdl::SdlVideo video;
  static sdl::SdlHost host;
  static sdl::TerminalConsole console;
  static sdl::SdlAudio audio;
  sdl::InstallLostDisplayHandler(program.name, [] {
    if (machine.music) machine.music->Stop();
    audio.Close();
    console.Restore();
  });
  machine = Machine{.video = &video, .host = &host, .console = &console, .audio = &audio, .music = program.music};
  heap.limit = program.heapLimit;
  keyboard.echoBreak = program.echoBreak;
  SDL_Init(0);
  auto handover = HandoverFile();
  if (handover) TakeOverKeys(*handover);

  int code = 0;
  try {
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }

  // Whatever way the program ended: no sound, no window, no captured pointer.
  if (machine.music) machine.music->Stop();
  ReleaseHeap();
  audio.Close();
  sdl::CloseWindow();
  console.Restore();
  // Keys left unread wait for the next program, as in the BIOS buffer; a break does not.
  if (handover) {
    if (code == kExitBreak) ClearKeyboard();
    HandOverKeys(*handover);
  }
  SDL_Quit();
  machine = Machine{};
  return code;
}

}  // namespace pc
