#include "setup/regions.h"

#include "pc/mouse.h"
#include "pc/program_state.h"

namespace setup {

RegionState regions;
namespace {
const bool registered = pc::RegisterStateReset([] { regions = RegionState{}; });
}  // namespace

void InitRegions(int16_t count) {
  for (int slot = 1; slot < kRegionSlots; ++slot) {
    regions.table.x1[slot] = 0;
    regions.table.y1[slot] = 0;
    regions.table.x2[slot] = 0;
    regions.table.y2[slot] = 0;
  }
  if (count > kHighestRegion) count = kHighestRegion;
  // A negative count is taken as 0, and so as 1: DefineRegion clamps numbers
  // down to the count, which must therefore always name a slot of the table.
  if (count <= 0) count = 1;
  regions.regionCount = count;
}

void DefineRegion(int16_t number, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (number > regions.regionCount) number = regions.regionCount;
  if (number > kHighestRegion) number = kHighestRegion;
  // A negative number goes to region 1 as 0 does. This also covers a count
  // that never went through InitRegions: nothing lands outside slots 1..255.
  if (number <= 0) number = 1;
  regions.table.x1[number] = x1;
  regions.table.y1[number] = y1;
  regions.table.x2[number] = x2;
  regions.table.y2[number] = y2;
}

uint8_t HitTest(uint16_t x, uint16_t y) {
  // Unsigned point against signed bounds, both widened so that no side is
  // converted: a negative left or top bound admits every point.
  const int32_t px = x, py = y;
  uint8_t result = 0;
  int16_t i = 1;
  do {
    if (px >= regions.table.x1[i] && py >= regions.table.y1[i] && px <= regions.table.x2[i] &&
        py <= regions.table.y2[i]) {
      result = static_cast<uint8_t>(i);
    }
    ++i;
  } while (i < regions.regionCount && i < kHitTestLimit);
  return result;
}

bool LeftButtonPressed() { return pc::ReadLeftPresses() != 0; }

}  // namespace setup
