// Full-screen pictures in the 320x200 mode with 256 colours: loading a picture
// and its palette, palette uploads and fades, and waits that a key cuts short.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/dac.h"

namespace screen {

// A palette file holds every DAC register, as the adapter takes them.
constexpr int kPaletteBytes = pc::kDacBytes;
// One upload sets colours 0 to 254: colour 255 keeps what the adapter holds.
constexpr int kUploadedColours = 255;
constexpr int kFadeSteps = 64;
constexpr uint8_t kFullVolume = 255;
constexpr uint8_t kVolumeStep = 4;
// The waits count a second as 18 ticks, not the clock's 18.2.
constexpr uint16_t kTicksPerWaitSecond = 18;

using Palette = std::array<uint8_t, kPaletteBytes>;

struct ScreenState {
  Palette workPalette{};    // as last computed for the adapter
  Palette targetPalette{};  // as loaded; what FadeIn moves towards
  uint8_t* offscreenImage = nullptr;  // the program's picture buffer, one screenful
};

extern ScreenState state;

void SetVideoMode(uint8_t mode);
void LoadPicture(std::string_view pictureFile, std::string_view paletteFile);
void SetPalette();
void ClearPalette();
void FadeIn();
// A non-zero music flag lowers the music volume in step with the picture.
void FadeOut(uint8_t musicFlag);
void FadeOut();
void ShowPicture();
void WaitTicks(uint16_t ticks);
void WaitSeconds(uint16_t seconds);

}  // namespace screen
