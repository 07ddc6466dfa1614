// Where the sound setup menu's buttons are and which colours of its palette
// the pointer sprite borrows. The buttons are drawn on soundsetup's own click
// areas, so the picture shows where a click counts.
#pragma once

#include <array>
#include <cstdint>

#include "setup/menu_areas.h"
#include "tools/gendata/canvas.h"

namespace gendata {

struct MenuButton {
  Rect area;  // inclusive, in screen pixels
  const char* label;
  const char* key;  // the digit that chooses the same as a click
};

constexpr MenuButton ButtonOn(const setup::MenuArea& area, const char* label, const char* key) {
  return {{area.x1, area.y1, area.x2, area.y2}, label, key};
}

constexpr std::array<MenuButton, 4> kMenuButtons{{
    ButtonOn(setup::kMenuAreas[0], "SB", "1"),
    ButtonOn(setup::kMenuAreas[1], "SOUND BLASTER", "2"),
    ButtonOn(setup::kMenuAreas[2], "PC SPEAKER", "3"),
    ButtonOn(setup::kMenuAreas[3], "NO MUSIC", "4"),
}};

// The key caps stand in this column, left of the buttons.
constexpr int kKeyCapLeft = 95;
constexpr int kKeyCapRight = 104;

// Menu palette indices. 0 is the background; the pointer may not use it
// since 0 is its transparent colour.
constexpr uint8_t kMenuBackground = 0;
constexpr uint8_t kMenuBlack = 1;
constexpr uint8_t kMenuWhite = 2;
constexpr uint8_t kMenuButtonBorder = 3;
constexpr uint8_t kMenuButtonFill = 4;
constexpr uint8_t kMenuButtonLabel = 5;
// A loud colour that appears nowhere in the menu picture: the pointer file's
// unused tail is filled with it, so any stray drawing of it would show.
constexpr uint8_t kMenuUnusedMarker = 250;

}  // namespace gendata
