// The desktop icon: the middle of the studio logo, square as the 4:3 screen shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/gendata/canvas.h"

namespace gendata {

// The hicolor theme sizes a menu or a launcher asks for.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The part of the logo the icon shows: the lettering and the sun, inside the letterbox bars. On a 4:3
// screen a pixel is 1.2 times as tall as it is wide, so 211 x 176 pixels look square.
constexpr Rect kIconArea{54, 12, 264, 187};

// size x size pixels of three 8-bit bytes each, every pixel the average of the logo's pixels it covers.
std::vector<uint8_t> DrawIcon(const Picture& logo, int size);

}  // namespace gendata
