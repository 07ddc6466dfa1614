/*
 * Sets the adapter's mode and copies the picture buffer into its memory.
 */
#include <algorithm>

#include "pc/machine.h"
#include "pc/video.h"
#include "screen/screen.h"

namespace screen {

void SetVideoMode(uint8_t mode) { pc::machine.video->SetMode(mode); }

void ShowPicture() {
  auto display = pc::machine.video->Memory();
  // offscreenImage starts as null, so it must point to kScreenBytes bytes before this copy.
  std::copy(state.offscreenImage, state.offscreenImage + pc::kScreenBytes, display.begin());
}

}  // namespace screen
