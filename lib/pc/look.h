// Whether two states of the screen look alike, so that showing the second
// one again would change nothing the player can see.
#pragma once

#include <cstdint>
#include <span>

#include "pc/dac.h"
#include "pc/video.h"

namespace pc {

// Every pixel of mode 13h memory `a` under `dacA` shows the colour its
// counterpart in `b` shows under `dacB`. A picture loaded while the colours
// are all black looks like the black screen it replaces.
bool LookAlike(std::span<const uint8_t, kScreenBytes> a, const Dac& dacA, std::span<const uint8_t, kScreenBytes> b,
               const Dac& dacB);

}  // namespace pc
