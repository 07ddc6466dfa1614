#include "pc/console.h"

#include <cstdio>

#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

void ConsoleWrite(std::string_view bytes) {
  // The console unit looks for a break before every write, as it does at a key read.
  if (keyboard.echoBreak) {
    if (machine.host) machine.host->Pump();
    CheckQuit();
    CheckBreak();
  }
  if (machine.console) {
    machine.console->Write(bytes);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace pc
