#include "pc/desktop.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "pc/heap.h"
#include "pc/key_handover.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/music.h"
#include "pc/run_control.h"
#include "pc/sdl/pulse_audio.h"
#include "pc/sdl/sdl_audio.h"
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/x11_lost_display.h"
#include "pc/stop.h"

namespace pc {
namespace {

void OnSignal(int) { quitRequested = true; }

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kQuitSignals) sigaction(signal, &action, nullptr);
}

// The signals go to the program's thread, so that a file operation they
// interrupt ends as a break; every thread the window starts leaves them alone.
void BlockQuitSignals(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kQuitSignals) sigaddset(&set, signal);
  pthread_sigmask(how, &set, nullptr);
}

}  // namespace

int RunOnDesktop(const DesktopProgram& program, void (*body)()) {
  CatchSignals();
  BlockQuitSignals(SIG_BLOCK);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our handlers turn signals into a break
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "0");
  SDL_Init(SDL_INIT_EVENTS);
  sdl::SdlMachine desktop(program.name, program.usesMouse);
  // Static: a lost display ends the program from the window's thread, with no way back here.
  static sdl::TerminalConsole console;
  static sdl::SdlAudio sdlAudio;
  static sdl::PulseAudio serverAudio;
  static AudioOut* audio = &sdlAudio;
  if (program.music && UseSoundServer(std::getenv("SDL_AUDIODRIVER")) && serverAudio.Present()) audio = &serverAudio;
  sdl::InstallLostDisplayHandler(program.name, [] {
    audio->Close();
    console.Restore();
  });
  machine = Machine{.video = &desktop, .host = &desktop, .console = &console, .audio = audio, .music = program.music};
  heap.limit = program.heapLimit;
  keyboard.echoBreak = program.echoBreak;
  auto handover = HandoverFile();
  if (handover) TakeOverKeys(*handover);

  int code = desktop.Run([body] {
    BlockQuitSignals(SIG_UNBLOCK);
    return RunProgram(body);
  });

  // Whatever way the program ended: no sound, no window, no captured pointer.
  if (machine.music) machine.music->Stop();
  ReleaseHeap();
  audio->Close();
  console.Restore();
  // Keys left unread wait for the next program, as in the BIOS buffer.
  if (handover) HandOverKeys(*handover);
  SDL_Quit();
  machine = Machine{};
  return code;
}

}  // namespace pc
