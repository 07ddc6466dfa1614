// The four click areas of the sound setup menu, regions 1 to 4 in this order.
// The program hit-tests them and the data generator draws its buttons on
// them, so the picture shows exactly where a click counts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "soundcfg/soundcfg.h"

namespace setup {

struct MenuArea {
  int16_t x1, y1, x2, y2;  // inclusive, in screen pixels
  std::string_view setting;
};

// The two Sound Blaster lines of the picture are separate areas with the same choice.
constexpr std::array<MenuArea, 4> kMenuAreas{{
    {108, 75, 144, 87, soundcfg::kSoundBlaster},
    {108, 91, 206, 105, soundcfg::kSoundBlaster},
    {108, 109, 183, 122, soundcfg::kSpeaker},
    {108, 126, 173, 140, soundcfg::kOff},
}};

}  // namespace setup
