#include "pc/sdl/sdl_desktop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/machine.h"
#include "pc/sdl/desktop_audio.h"
#include "pc/sdl/quit_requests.h"
#ifdef _WIN32
#include "pc/sdl/renderer_windows.h"
#endif
#include "pc/sdl/sdl_machine.h"
#include "pc/sdl/window_identity.h"
#include "pc/sdl/lost_display.h"
#include "pc/stop.h"

namespace pc::sdl {

int RunMachine(const DesktopProgram& program, const std::function<int()>& body,
               const std::function<void(int code)>& end) {
  HoldQuitRequests();
  // Static: a lost display ends the program from the window's thread, with no way back here.
  static DesktopAudio desktopAudio;
  static AudioOut* audio = program.music ? &desktopAudio : nullptr;
  NameWindowsForTheDesktop();  // while this is the only thread
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our handlers turn signals into a break
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "0");
#ifdef _WIN32
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, PreferredRenderer());
#endif
  SDL_Init(SDL_INIT_EVENTS);
  // On the heap: its frames would take a small stack's room.
  auto desktop = std::make_unique<SdlMachine>(program.name, program.usesMouse, program.drawIcon);
  // Static: a lost display ends the program from the window's thread, with no way back here.
  static TerminalConsole console;
  machine = Machine{.video = desktop.get(),
                    .host = desktop.get(),
                    .console = &console,
                    .audio = audio,
                    .music = program.music,
                    .displayLoss = {.program = program.name, .onLost = [] {
                                      if (audio) audio->Close();
                                      console.Restore();
                                    }}};
  InstallLostDisplayHandler();
  CatchQuitRequests(*desktop);
  int code = kExitNoResources;
  if (desktop->Ready()) {
    code = desktop->Run(
        [&body] {
          TakeQuitRequestsHere();
          return body();
        },
        [&end](int code) {
          end(code);
          console.Restore();
        });
  } else {
    // Out of descriptors, as the file services would find: their error, their report line, and the cause.
    const int error = desktop->WakeError();
    code = error == EMFILE || error == ENFILE ? kErrTooManyFiles : kExitNoResources;
    if (code == kErrTooManyFiles) console.Write(RunErrorLine(code, std::source_location::current()));
    std::fprintf(stderr, "%s: cannot start: %s\n", program.name, std::strerror(error));
    end(code);
    console.Restore();
  }
  ForgetQuitRequests();
  desktop.reset();
  SDL_Quit();
  machine = Machine{};
  return code;
}

}  // namespace pc::sdl
