// The game's emblem: the castle of the title picture before its moon, on a round dusk sky with a gold
// rim. The desktop icon in every theme size, and the windows' own icon.
#pragma once

#include <cstdint>
#include <vector>

namespace emblem {

// The hicolor theme sizes a menu or a launcher asks for.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// size x size pixels, row by row from the top left, each 0xAARRGGBB, not premultiplied; outside the round
// badge the pixels are transparent. Small sizes leave out the details that would only blur at them.
std::vector<uint32_t> DrawEmblem(int size);

}  // namespace emblem
