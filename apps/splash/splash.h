// The two splash programs, each one straight sequence of steps.
#pragma once

#include <cstdint>

namespace splash {

// FadeOut takes its music flag as a byte, as the programs written for the DOS
// player MiniMod passed it: 255 lowers the music with the picture.
constexpr uint8_t kMusicFlag = 255;

void Logoshow();
void Titleshow();

}  // namespace splash
