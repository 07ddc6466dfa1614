// The emblem as a desktop shows it: a round badge on a transparent square, opaque where it is drawn, with
// edges whose colour is the badge's own (a premultiplied edge would look dark on a light panel).
#include "emblem/emblem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t Alpha(uint32_t argb) { return argb >> 24; }
uint32_t Red(uint32_t argb) { return argb >> 16 & 0xff; }
uint32_t Green(uint32_t argb) { return argb >> 8 & 0xff; }
uint32_t Blue(uint32_t argb) { return argb & 0xff; }

TEST(Emblem, EverySizeIsARoundBadgeOnATransparentSquare) {
  for (int size : emblem::kIconSizes) {
    SCOPED_TRACE(size);
    const std::vector<uint32_t> pixels = emblem::DrawEmblem(size);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size) * size);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * size + x]; };
    for (int corner : {0, size - 1}) {
      EXPECT_EQ(at(corner, 0), 0u);
      EXPECT_EQ(at(corner, size - 1), 0u);
    }
    EXPECT_EQ(Alpha(at(size / 2, size / 2)), 255u);
    if (size >= 32) continue;  // larger sizes have a dark line around the rim
    // On the diagonal from the top left corner, the first pixel the rim reaches is covered in part: partly
    // opaque, and gold, not the darker colour a premultiplied pixel would have.
    int first = 0;
    while (Alpha(at(first, first)) == 0) ++first;
    const uint32_t edge = at(first, first);
    EXPECT_GT(Alpha(edge), 0u);
    EXPECT_LT(Alpha(edge), 255u);
    EXPECT_GT(Red(edge), 150u);
    EXPECT_GT(Red(edge), Blue(edge) + 80);
  }
}

// What makes the 16 px icon read as the castle before the moon: the lit gate low in the middle, dark castle
// pixels around it, the pale moon up to the right, and the whole-pixel edges of the towers.
TEST(Emblem, AtSixteenPixelsTheTowersHaveSharpEdgesAndTheGateIsLit) {
  const std::vector<uint32_t> pixels = emblem::DrawEmblem(16);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 16 + x]; };
  auto bright = [&](int x, int y) { return Red(at(x, y)) + Green(at(x, y)) + Blue(at(x, y)); };
  for (int x : {7, 8})
    for (int y : {11, 12, 13}) EXPECT_GT(Red(at(x, y)), 200u) << x << "," << y;  // the gate
  for (int y : {8, 9, 10, 11, 12}) EXPECT_LT(bright(6, y), 120u) << y;            // the keep beside it
  EXPECT_GT(bright(11, 3), 600u);                                                 // the moon
  // A tower's side: the column inside is castle, the column beside it sky, with no blend between.
  for (int y : {5, 6, 7}) {
    EXPECT_LT(bright(6, y), 100u) << y;
    EXPECT_GT(bright(5, y), 200u) << y;
  }
  // The keep's battlements: two teeth and the notch between them on row 3.
  EXPECT_LT(bright(6, 3), 100u);
  EXPECT_GT(bright(7, 3), 200u);
  EXPECT_LT(bright(9, 3), 100u);
}

TEST(Emblem, NoSizeGivesNoPixels) {
  EXPECT_TRUE(emblem::DrawEmblem(0).empty());
  EXPECT_TRUE(emblem::DrawEmblem(-16).empty());
}

}  // namespace
