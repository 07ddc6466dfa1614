// The generated pictures and the pointer sprite, each drawn by its own file.
#pragma once

#include <array>
#include <cstdint>

#include "tools/gendata/canvas.h"

namespace gendata {

// "kvx.scr" / "kvx.clr": the studio logo that fades in and out.
Picture DrawStudioLogo();

// "dat_000a.scr" / "dat_000b.clr": the game's title scene.
Picture DrawTitleScene();

// "_0000.dat" / "_0002.dat": the sound setup menu with its four buttons.
Picture DrawSoundMenu();

// "_0004.dat": 12 rows of 17 palette indices (0 = transparent), then 53
// bytes that the program reads but never draws.
constexpr int kPointerColumns = 17;
constexpr int kPointerRows = 12;
constexpr int kPointerFileBytes = 257;
using PointerSprite = std::array<uint8_t, kPointerFileBytes>;
PointerSprite DrawPointerSprite();

}  // namespace gendata
