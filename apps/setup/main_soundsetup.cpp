/*
 * Secures the standard streams, then runs setup::Soundsetup on the desktop with a mouse, an icon
 * and a heap limit.
 */
#include "emblem/emblem.h"
#include "pc/desktop.h"
#include "pc/heap.h"
#include "pc/standard_streams.h"
#include "setup/soundsetup.h"

int main() {
  pc::SecureStandardStreams();
  return pc::RunOnDesktop({.name = "soundsetup", .heapLimit = pc::kSetupHeapLimit, .echoBreak = true, .usesMouse = true,
                           .drawIcon = emblem::DrawEmblem},
                          setup::Soundsetup);
}
