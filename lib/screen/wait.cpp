#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "screen/screen.h"

namespace screen {
namespace {
uint16_t TickCount() { return static_cast<uint16_t>(pc::machine.host->Ticks()); }
}  // namespace

void WaitTicks(uint16_t ticks) {
  const uint16_t start = TickCount();
  for (;;) {
    // The key test comes first: a key already waiting ends the wait at once.
    if (pc::StdinKeyWaiting()) return;
    // Elapsed ticks rather than equality with an end mark, so that a poll
    // that comes late can never miss the end and wait for another hour.
    if (static_cast<uint16_t>(TickCount() - start) >= ticks) return;
    pc::machine.host->Idle();
  }
}

void WaitSeconds(uint16_t seconds) { WaitTicks(static_cast<uint16_t>(seconds * kTicksPerSecond)); }

}  // namespace screen
