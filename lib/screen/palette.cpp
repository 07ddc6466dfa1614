/*
 * Fades and clears by changing state.workPalette and uploading it after each change.
 */
#include "pc/machine.h"
#include "pc/music.h"
#include "pc/video.h"
#include "screen/screen.h"

namespace screen {

void SetPalette() { pc::machine.video->SetDacBlock(0, kUploadedColours, state.workPalette.data()); }

void ClearPalette() {
  state.workPalette.fill(0);
  SetPalette();
}

void FadeIn() {
  for (int step = 0; step < kFadeSteps; ++step) {
    for (int i = 0; i < kPaletteBytes; ++i) {
      // Bytes only rise: from 0 to a target of 10 takes 10 steps, and the other 54 leave it there.
      // A byte above its target stays, so a fade from black needs ClearPalette first.
      if (state.workPalette[i] < state.targetPalette[i]) ++state.workPalette[i];
    }
    SetPalette();
  }
}

void FadeOut(uint8_t musicFlag) {
  uint8_t volume = kFullVolume;
  for (int step = 0; step < kFadeSteps; ++step) {
    for (auto& byte : state.workPalette) {
      if (byte > 0) --byte;
    }
    SetPalette();
    if (musicFlag != 0) {
      // Stops at 0 instead of wrapping: 63 steps take 255 down to 3, and the 64th gives 0.
      volume = volume > kVolumeStep ? volume - kVolumeStep : 0;
      pc::MusicSetVolume(volume, volume, volume, volume);
    }
  }
}

void FadeOut() { FadeOut(0); }

}  // namespace screen
