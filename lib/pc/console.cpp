#include "pc/console.h"

#include <cstdio>

#include "pc/machine.h"

namespace pc {

void ConsoleWrite(std::string_view bytes) {
  if (machine.console) {
    machine.console->Write(bytes);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace pc
