#include "pc/desktop.h"
#include "pc/heap.h"
#include "setup/soundsetup.h"

int main() {
  return pc::RunOnDesktop({.name = "soundsetup", .heapLimit = pc::kSetupHeapLimit, .echoBreak = true, .usesMouse = true},
                          setup::Soundsetup);
}
