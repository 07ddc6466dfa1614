// The two splash programs, each one straight sequence of steps.
#pragma once

#include <cstdint>
#include <string>

namespace splash {

constexpr uint8_t kMusicFlag = 255;
constexpr size_t kPictureBytes = 64000;

// The arguments titleshow hands to the music player, besides the device.
struct TitleMusic {
  uint16_t mixRate = 0;
  uint16_t playStatus = 0;
  uint16_t ignoreVolumeSlides = 0;
  uint16_t endMode = 0;
  std::string moduleName;
};

extern TitleMusic titleMusic;

void Logoshow();
void Titleshow();

}  // namespace splash
