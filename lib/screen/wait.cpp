#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "screen/screen.h"

namespace screen {

void WaitTicks(uint16_t ticks) {
  pc::Host& host = *pc::machine.host;
  const double start = host.TickTime();
  for (;;) {
    // The key test comes first: a key already waiting ends the wait at once.
    if (pc::StdinKeyWaiting()) return;
    // Measured from the call, not counted as edges of the count: n ticks last
    // n ticks wherever in a tick the wait begins, and a poll that comes late
    // can never miss the end and wait for another hour.
    if (host.TickTime() - start >= ticks) return;
    host.IdleUntil(start + ticks);
  }
}

void WaitSeconds(uint16_t seconds) { WaitTicks(static_cast<uint16_t>(seconds * kTicksPerWaitSecond)); }

}  // namespace screen
