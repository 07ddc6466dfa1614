#include "pc/console.h"

#include <cstdio>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/run_control.h"

namespace pc {

void ConsoleWrite(std::string_view bytes) {
  // The console unit looks for a break before every write, as it does at a key read.
  if (machine.keyboard.echoBreak) {
    PollInput();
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
