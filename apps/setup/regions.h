// The clickable areas of the menu: a numbered table of rectangles and the
// left button of the mouse driver.
#pragma once

#include <array>
#include <cstdint>

namespace setup {

constexpr int kRegionSlots = 256;
constexpr int16_t kHighestRegion = 255;
// HitTest stops below this number whatever the count says.
constexpr int16_t kHitTestLimit = 255;

// Four parallel arrays, one bound of every slot each. Slot 0 is never used:
// region numbers start at 1 and 0 means "no region".
struct RegionTable {
  std::array<int16_t, kRegionSlots> x1{};
  std::array<int16_t, kRegionSlots> y1{};
  std::array<int16_t, kRegionSlots> x2{};
  std::array<int16_t, kRegionSlots> y2{};
};

struct RegionState {
  RegionTable table;
  // The highest number DefineRegion writes and the exclusive bound of the
  // numbers HitTest examines (region 1 is examined in any case).
  int16_t regionCount = 0;
};

extern RegionState regions;

// Clears slots 1 to 255 and sets regionCount to count, brought into 1..255.
void InitRegions(int16_t count);
// Stores the closed rectangle (x1, y1)-(x2, y2) in slot number, brought into 1..regionCount.
void DefineRegion(int16_t number, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The highest-numbered examined region holding (x, y), or 0.
uint8_t HitTest(uint16_t x, uint16_t y);
// True when the left button has gone down since the previous query.
bool LeftButtonPressed();

}  // namespace setup
