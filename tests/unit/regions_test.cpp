#include <gtest/gtest.h>

#include <vector>

#include "pc/scripted_machine.h"
#include "setup/menu_areas.h"
#include "setup/regions.h"

namespace {

using setup::regions;

struct Define {
  int16_t number, x1, y1, x2, y2;
  int slot;  // where it must land
};

struct Probe {
  uint16_t x, y;
  uint8_t hit;
};

struct RegionCase {
  const char* name;
  int16_t count;
  int16_t regionCount;  // after InitRegions
  std::vector<Define> defines;
  std::vector<Probe> probes;
};

// Every slot, 0 included, starts out as a rectangle that holds every probe,
// so a slot that InitRegions fails to clear shows in the hit tests as well.
constexpr int16_t kStale[4] = {-100, -100, 1000, 1000};

void FillStale() {
  for (int slot = 0; slot < setup::kRegionSlots; ++slot) {
    regions.table.x1[slot] = kStale[0];
    regions.table.y1[slot] = kStale[1];
    regions.table.x2[slot] = kStale[2];
    regions.table.y2[slot] = kStale[3];
  }
}

class HotSpotRegions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(HotSpotRegions, ClampHitAndLeaveEveryOtherSlotAlone) {
  const RegionCase& c = GetParam();
  regions = {};
  FillStale();
  setup::InitRegions(c.count);
  EXPECT_EQ(regions.regionCount, c.regionCount);

  setup::RegionTable expected{};
  expected.x1[0] = kStale[0];
  expected.y1[0] = kStale[1];
  expected.x2[0] = kStale[2];
  expected.y2[0] = kStale[3];
  for (const Define& d : c.defines) {
    setup::DefineRegion(d.number, d.x1, d.y1, d.x2, d.y2);
    expected.x1[d.slot] = d.x1;
    expected.y1[d.slot] = d.y1;
    expected.x2[d.slot] = d.x2;
    expected.y2[d.slot] = d.y2;
  }
  // The whole table at once: the slot each definition names and nothing else.
  EXPECT_EQ(regions.table.x1, expected.x1);
  EXPECT_EQ(regions.table.y1, expected.y1);
  EXPECT_EQ(regions.table.x2, expected.x2);
  EXPECT_EQ(regions.table.y2, expected.y2);

  for (const Probe& p : c.probes) {
    EXPECT_EQ(int{setup::HitTest(p.x, p.y)}, int{p.hit}) << "(" << p.x << ", " << p.y << ")";
    EXPECT_EQ(int{setup::HitTest(p.x, p.y)}, int{p.hit}) << "a second test of the same point";
  }
  EXPECT_EQ(regions.regionCount, c.regionCount) << "hit tests change nothing";
}

// The menu's own areas, as soundsetup defines them: regions 1 to 4.
std::vector<Define> MenuDefines() {
  std::vector<Define> defines;
  int16_t number = 1;
  for (const setup::MenuArea& a : setup::kMenuAreas) {
    defines.push_back({number, a.x1, a.y1, a.x2, a.y2, number});
    ++number;
  }
  return defines;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HotSpotRegions,
    ::testing::Values(
        // Right after InitRegions every examined slot is (0,0)-(0,0).
        RegionCase{"count0IsOne", 0, 1, {}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        RegionCase{"count1", 1, 1, {}, {{0, 0, 1}}},
        RegionCase{"count2ExaminesRegion1Only", 2, 2, {}, {{0, 0, 1}}},
        RegionCase{"count5ExaminesUpTo4", 5, 5, {}, {{0, 0, 4}, {0, 1, 0}}},
        RegionCase{"count1000Is255", 1000, 255, {}, {{0, 0, 254}}},
        // Every corner of the menu's areas, and the pixels just outside them.
        RegionCase{"menuEdgesAndCorners",
                   5,
                   5,
                   MenuDefines(),
                   {{108, 75, 1}, {144, 75, 1}, {108, 87, 1}, {144, 87, 1}, {120, 80, 1},
                    {108, 91, 2}, {206, 91, 2}, {108, 105, 2}, {206, 105, 2},
                    {108, 109, 3}, {183, 109, 3}, {108, 122, 3}, {183, 122, 3},
                    {108, 126, 4}, {173, 126, 4}, {108, 140, 4}, {173, 140, 4},
                    {107, 80, 0}, {145, 80, 0}, {120, 88, 0}, {120, 90, 0}, {109, 90, 0},
                    {207, 100, 0}, {150, 106, 0}, {108, 141, 0}, {174, 130, 0}, {0, 0, 0}}},
        RegionCase{"numbersAboveTheCountLandInItsSlotUnseen",
                   5,
                   5,
                   {{5, 10, 10, 20, 20, 5}, {9, 30, 30, 40, 40, 5}},
                   {{35, 35, 0}, {15, 15, 0}}},
        RegionCase{"number0ReplacesRegion1", 5, 5, {{1, 10, 10, 20, 20, 1}, {0, 50, 50, 60, 60, 1}},
                   {{15, 15, 0}, {55, 55, 1}}},
        RegionCase{"count255Examines254Not255",
                   255,
                   255,
                   {{254, 10, 10, 20, 20, 254}, {255, 30, 30, 40, 40, 255}, {300, 50, 50, 60, 60, 255}},
                   {{15, 15, 254}, {35, 35, 0}, {55, 55, 0}}},
        RegionCase{"overlapGoesToTheHigherNumber",
                   5,
                   5,
                   {{3, 10, 10, 30, 30, 3}, {1, 20, 20, 40, 40, 1}, {2, 25, 25, 26, 26, 2}},
                   {{25, 25, 3}, {35, 35, 1}, {15, 15, 3}}},
        RegionCase{"crossedRectanglesHoldNothing",
                   5,
                   5,
                   {{1, 20, 10, 10, 20, 1}, {2, 10, 20, 20, 10, 2}},
                   {{10, 10, 0}, {20, 20, 0}, {15, 15, 0}, {20, 10, 0}, {10, 20, 0}}},
        // Signed bounds against an unsigned point, as exact integers: neither
        // a signed nor an unsigned 16-bit comparison gives these answers.
        RegionCase{"negativeLeftTopAdmitsAllNegativeRightBottomNone",
                   5,
                   5,
                   {{1, -1, -1, 32767, 32767, 1}, {2, 0, 0, -1, 100, 2}, {3, -32768, 0, 10, -5, 3}},
                   {{1, 1, 1}, {0, 0, 4}, {32767, 32767, 1}, {65535, 0, 0}, {40000, 5, 0}, {5, 65535, 0}}},
        // A negative count or number could only name a slot outside the table:
        // both are taken as 0, so they end in region 1.
        RegionCase{"negativeCountIsOne", -7, 1, {{3, 10, 10, 20, 20, 1}}, {{15, 15, 1}, {0, 0, 0}}},
        RegionCase{"negativeNumberGoesToRegion1",
                   5,
                   5,
                   {{-2, 10, 10, 20, 20, 1}, {-32768, 30, 30, 40, 40, 1}},
                   {{35, 35, 1}, {15, 15, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeftButtonPressed, SeveralPressesGiveOneTrueAndAreThenUsedUp) {
  pc::ScriptedMachine pc;
  pc.LeftPress(0);  // made before the first query: the driver is never reset
  pc.LeftPress(0);
  pc.LeftPress(0);
  pc.LeftPress(1);
  EXPECT_TRUE(setup::LeftButtonPressed());
  EXPECT_FALSE(setup::LeftButtonPressed());
  pc.WaitRefresh();
  EXPECT_FALSE(setup::LeftButtonPressed()) << "the press at 1 s has not come yet";
  while (pc.now < 1) pc.WaitRefresh();
  EXPECT_TRUE(setup::LeftButtonPressed());
  EXPECT_FALSE(setup::LeftButtonPressed());
}

}  // namespace
