// The menu's arrow pointer: a light arrow with a dark outline, its tip at the
// sprite's top-left pixel, which is the point where a click is tested.
#include <string_view>

#include "tools/gendata/menu_layout.h"
#include "tools/gendata/pictures.h"

namespace gendata {

namespace {

// '#' outline, 'o' fill, '.' transparent.
constexpr std::string_view kArrow[kPointerRows] = {
    "#................", "##...............", "#o#..............", "#oo#.............",
    "#ooo#............", "#oooo#...........", "#ooooo#..........", "#oooooo#.........",
    "#oooo####........", "#o##oo#..........", "##..#oo#.........", ".....##..........",
};

}  // namespace

PointerSprite DrawPointerSprite() {
  PointerSprite sprite{};
  sprite.fill(kMenuUnusedMarker);  // the 53 bytes past the picture are never drawn
  for (int row = 0; row < kPointerRows; ++row)
    for (int column = 0; column < kPointerColumns; ++column) {
      const char cell = kArrow[row][column];
      sprite[row * kPointerColumns + column] = cell == '#'   ? kMenuBlack
                                               : cell == 'o' ? kMenuWhite
                                                             : 0;
    }
  return sprite;
}

}  // namespace gendata
