/*
 * Checks how the 320x200 screen becomes a picture of any size, and how host mouse motion becomes
 * mickeys. The axis maps come first, since they decide which source pixels an output pixel shows
 * and in what mix. The two reductions, distinct rows and one column per run, are then expanded
 * again and compared with the unreduced result. Finally the drawn pixels are compared with a slow
 * model that works channel by channel.
 */
#include "pc/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "pc/mouse.h"

namespace {

TEST(PictureRect, Is4By3AndCentred) {
  struct Case {
    int w, h;
    pc::PictureRect want;
  };
  // At 3840x2160 the height decides: 2160 * 4 / 3 = 2880 wide, and the 960 left over gives 480 on
  // each side. At 1000x1000 the width decides: 750 high, with 125 above.
  for (const Case& c : {Case{960, 720, {0, 0, 960, 720}}, Case{3840, 2160, {480, 0, 2880, 2160}},
                        Case{1000, 1000, {0, 125, 1000, 750}}}) {
    pc::PictureRect got = pc::PictureRectFor(c.w, c.h);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.w, c.want.w);
    EXPECT_EQ(got.h, c.want.h);
  }
}

// Output pixels per source pixel along an axis, counting a blended pixel for the one it mostly shows.
std::vector<int> Spans(const pc::AxisMap& map, int sourcePixels) {
  std::vector<int> spans(sourcePixels, 0);
  // The weight is the next source pixel's share in 256ths, so above 128 that pixel gets the count.
  // The last source pixel has no next one, and such a weight there would index past the vector.
  for (size_t i = 0; i < map.source.size(); ++i) ++spans[map.source[i] + (map.weight[i] > 128 ? 1 : 0)];
  return spans;
}

TEST(MapAxis, SourcePixelsGetEvenSpansAndOnlyEdgesAreBlended) {
  for (int out : {720, 960, 1080, 1920, 2160}) {
    SCOPED_TRACE(out);
    const int factor = pc::SharpFactorFor(out);
    pc::AxisMap rows = pc::MapAxis(pc::kScreenHeight, out, factor);
    std::vector<int> spans = Spans(rows, pc::kScreenHeight);
    auto [least, most] = std::minmax_element(spans.begin(), spans.end());
    // With 720 output rows a source row is 3.6 high, so its span has to be 3 or 4.
    EXPECT_LE(*most - *least, 1) << "rows of even height";
    int blended = int(std::count_if(rows.weight.begin(), rows.weight.end(), [](uint16_t w) { return w != 0; }));
    EXPECT_LE(blended, pc::kScreenHeight) << "at most one blended row per edge";
    // The centre of every source row shows that row alone.
    for (int r = 0; r < pc::kScreenHeight; ++r) {
      // For row 0 at 720 this is 0.5 * 3.6 = 1.8, cut to output row 1.
      int centre = int((r + 0.5) * out / pc::kScreenHeight);
      EXPECT_EQ(rows.source[centre], r);
      EXPECT_EQ(rows.weight[centre], 0);
    }
  }
}

TEST(PrepareDistinctRows, EachRowOnceAndTheTableMakesThePicture) {
  std::array<uint8_t, pc::kScreenBytes> memory{};
  // Going down one row changes a byte by 320 * 7 + 13 = 2253, which is 205 modulo 256. Vertical
  // neighbours therefore always differ, and the check for repeated rows below depends on that.
  for (int i = 0; i < pc::kScreenBytes; ++i) memory[i] = uint8_t((i * 7 + i / pc::kScreenWidth * 13) % 256);
  std::array<uint32_t, pc::kDacColours> colours{};
  // The multiplier's low byte is odd, so different colour numbers give different colours. Its
  // product can carry into the top byte, but the OR keeps that at 0xFF.
  for (int c = 0; c < pc::kDacColours; ++c) colours[c] = 0xFF000000u | uint32_t(c * 0x010307);
  for (auto [w, h] : {std::pair{320, 200}, std::pair{960, 720}, std::pair{2880, 2160}, std::pair{400, 300}, std::pair{320, 240}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    pc::Scaler full, distinct;
    pc::PrepareScaler(full, w, h);
    std::vector<uint16_t> rowOf;
    pc::PrepareDistinctRows(full, distinct, rowOf);
    // The bound leaves room for one plain and one blended row per screen row.
    EXPECT_LE(distinct.h, 2 * pc::kScreenHeight);
    std::vector<uint32_t> whole(size_t(w) * h), rows(size_t(w) * distinct.h);
    // The last argument is the distance between output rows in pixels, here the width because the
    // rows are packed.
    pc::ScalePicture(full, memory, colours, whole.data(), w);
    pc::ScalePicture(distinct, memory, colours, rows.data(), w);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
      // Must hold before the comparison below, which uses the number to index the drawn rows.
      ASSERT_LT(rowOf[y], distinct.h);
      differing += !std::equal(whole.begin() + size_t(y) * w, whole.begin() + size_t(y + 1) * w,
                               rows.begin() + size_t(rowOf[y]) * w);
      // A new row number has to mean new pixels, otherwise the same row would be drawn twice.
      if (y > 0 && rowOf[y] != rowOf[y - 1]) {
        EXPECT_FALSE(std::equal(rows.begin() + size_t(rowOf[y]) * w, rows.begin() + size_t(rowOf[y] + 1) * w,
                                rows.begin() + size_t(rowOf[y - 1]) * w))
            << "row " << y << " is the same as the one above it";
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(OneColumnPerRun, EachPixelWidenedToItsRunMakesTheRows) {
  std::array<uint8_t, pc::kScreenBytes> memory{};
  for (int i = 0; i < pc::kScreenBytes; ++i) memory[i] = uint8_t((i * 11 + i / pc::kScreenWidth * 5) % 256);
  std::array<uint32_t, pc::kDacColours> colours{};
  for (int c = 0; c < pc::kDacColours; ++c) colours[c] = 0xFF000000u | uint32_t(c * 0x030105);
  // Whole factors and sizes whose columns blend at their edges.
  for (auto [w, h] : {std::pair{2880, 2160}, std::pair{1000, 750}, std::pair{1440, 1080}, std::pair{333, 250}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    pc::Scaler full, distinct;
    pc::PrepareScaler(full, w, h);
    std::vector<uint16_t> rowOf;
    pc::PrepareDistinctRows(full, distinct, rowOf);
    // Reduced in a copy, because the full-width scaler and its runs are still needed for the
    // comparison.
    pc::Scaler narrow = distinct;
    pc::OneColumnPerRun(narrow);
    // The runs index the narrow rows below, so the loop is valid only if there is one column for
    // each run.
    ASSERT_EQ(narrow.w, int(distinct.columnRuns.size()));
    std::vector<uint32_t> rows(size_t(w) * distinct.h), few(size_t(narrow.w) * distinct.h);
    pc::ScalePicture(distinct, memory, colours, rows.data(), w);
    pc::ScalePicture(narrow, memory, colours, few.data(), narrow.w);
    int differing = 0;
    for (int y = 0; y < distinct.h; ++y) {
      for (size_t k = 0; k < distinct.columnRuns.size(); ++k) {
        const pc::ColumnRun& run = distinct.columnRuns[k];
        for (int x = run.start; x < run.start + run.length; ++x) {
          // Narrow pixel k stands for the whole run, so each output column from run.start up to
          // run.start + run.length must equal it.
          differing += rows[size_t(y) * w + x] != few[size_t(y) * narrow.w + k];
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(CappedSharpFactor, NeverLargerThanTheGpusLargestTexture) {
  struct Case {
    int pictureH, maxW, maxH, factor;
  };
  // The factor is the height over 200 rounded up, 2160 giving 10.8 and so 11, limited by what the
  // texture holds. At 2048 the width allows 2048 / 320 = 6; at 4096x1000 the height allows 1000 /
  // 200 = 5. A limit of 0 means none, and the factor stays at least 1 even when 300 cannot hold
  // one screen.
  for (const Case& c : {Case{2160, 0, 0, 11}, Case{2160, 16384, 16384, 11}, Case{2160, 2048, 2048, 6},
                        Case{2160, 4096, 1000, 5}, Case{2160, 300, 300, 1}, Case{600, 2048, 2048, 3},
                        Case{2400, 8192, 8192, 12}}) {
    SCOPED_TRACE(testing::Message() << c.pictureH << " rows, textures up to " << c.maxW << "x" << c.maxH);
    EXPECT_EQ(pc::CappedSharpFactor(c.pictureH, c.maxW, c.maxH), c.factor);
  }
}

TEST(ScalePicture, FillsTheRectangleWithSharpPixelsAndMixesOnlyAtEdges) {
  // Columns alternate colours 1 and 2; colour 1 pure red, 2 pure blue.
  std::array<uint8_t, pc::kScreenBytes> memory{};
  // The rows are all alike, so mixing two of them changes nothing and mixed pixels come from
  // column edges alone.
  for (int i = 0; i < pc::kScreenBytes; ++i) memory[i] = uint8_t(1 + (i % pc::kScreenWidth) % 2);
  std::array<uint32_t, pc::kDacColours> colours{};
  colours[1] = 0xFFFF0000u;
  colours[2] = 0xFF0000FFu;
  // One band, and two made side by side.
  for (auto [w, h] : {std::pair{1280, 960}, std::pair{2880, 2160}}) {
    SCOPED_TRACE(w);
    pc::Scaler scaler;
    pc::PrepareScaler(scaler, w, h);
    // The filler has 0xDE in its top byte while both colours have 0xFF, so a drawn pixel cannot be
    // mistaken for it.
    std::vector<uint32_t> out(size_t(w) * h, 0xDEADBEEFu);
    pc::ScalePicture(scaler, memory, colours, out.data(), w);
    int pure = 0, mixed = 0;
    for (uint32_t pixel : out) {
      ASSERT_NE(pixel, 0xDEADBEEFu) << "every pixel of the rectangle is drawn";
      EXPECT_EQ(pixel & 0xFF000000u, 0xFF000000u);
      EXPECT_EQ(pixel & 0x0000FF00u, 0u) << "no green comes out of red and blue";
      if (pixel == colours[1] || pixel == colours[2]) {
        ++pure;
      } else {
        ++mixed;
      }
    }
    EXPECT_GT(pure, 3 * mixed);
    // Column 0's centre (x = 2) is red, column 1's (x = 6) blue, in every row.
    const int pixelsPerColumn = w / pc::kScreenWidth;
    // At 2880 a column is 9 pixels wide, which puts the two centres at x = 4 and x = 13.
    for (int y = 0; y < h; ++y) {
      ASSERT_EQ(out[size_t(y) * w + pixelsPerColumn / 2], colours[1]) << y;
      ASSERT_EQ(out[size_t(y) * w + pixelsPerColumn + pixelsPerColumn / 2], colours[2]) << y;
    }
  }
}

// Each channel (a * (256 - w) + b * w) / 256, rounded down.
uint32_t MixedByChannel(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t mixed = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // The weights add up to 256, so the sum is at most 255 * 256 and cannot spill into the next
    // channel. For 255 and 0 at weight 128 it gives 32640 / 256, rounded down to 127.
    mixed |= ((ca * (256 - w) + cb * w) >> 8) << shift;
  }
  return mixed;
}

TEST(ScalePicture, EveryPixelIsItsColumnsMixThenItsRowsMix) {
  // Every source pixel its own colour, and colours whose channels all differ.
  std::array<uint8_t, pc::kScreenBytes> memory{};
  for (int i = 0; i < pc::kScreenBytes; ++i) memory[i] = uint8_t((i * 7 + i / pc::kScreenWidth * 13) % 256);
  std::array<uint32_t, pc::kDacColours> colours{};
  // The product wraps in 32 bits and varies the top byte too, so that channel's mixing is tested
  // as well.
  for (int c = 0; c < pc::kDacColours; ++c) colours[c] = uint32_t(c * 0x9E3779B1u);
  // One band, two bands, and widths that are no multiple of 8.
  for (auto [w, h] : {std::pair{1283, 962}, std::pair{2880, 2160}, std::pair{333, 250}}) {
    SCOPED_TRACE(w);
    pc::Scaler scaler;
    pc::PrepareScaler(scaler, w, h);
    std::vector<uint32_t> out(size_t(w) * h);
    pc::ScalePicture(scaler, memory, colours, out.data(), w);
    // The factor comes from the height and is used for the columns too.
    const pc::AxisMap columns = pc::MapAxis(pc::kScreenWidth, w, pc::SharpFactorFor(h));
    auto across = [&](int r, int x) {
      const int s = columns.source[x], weight = columns.weight[x];
      const uint32_t a = colours[memory[r * pc::kScreenWidth + s]];
      // Weight 0 returns early because the last column has no right neighbour to read.
      return weight == 0 ? a : MixedByChannel(a, colours[memory[r * pc::kScreenWidth + s + 1]], weight);
    };
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      const int r = scaler.rows.source[y], weight = scaler.rows.weight[y];
      for (int x = 0; x < w; ++x) {
        // Both mixes round down, so the order matters: columns first, then rows. Row r + 1 is read
        // only when it has a share, which keeps the bottom row inside the memory.
        const uint32_t want = weight == 0 ? across(r, x) : MixedByChannel(across(r, x), across(r + 1, x), weight);
        wrong += out[size_t(y) * w + x] != want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TakeHostMotion, OneMickeyPerPicturePixelWithTheRemainderCarried) {
  // A 960x720 picture in a window of the same size: three host pixels a mickey across,
  // 3.6 down. High DPI: a window of 480x360 units drawn at 960x720 pixels.
  struct Case {
    pc::MotionScale scale;
    int dx, dy, steps;
    int wantX, wantY;
  };
  // 36 pixels make 36 / 3 = 12 mickeys across and 36 / 3.6 = 10 down. In the high-DPI case a unit
  // is two pixels, so 18 steps suffice. A picture of size zero yields no motion.
  const Case cases[] = {
      {pc::MotionScaleFor(960, 720, 960, 720, 960, 720), 1, 1, 36, 12, 10},
      {pc::MotionScaleFor(960, 720, 960, 720, 960, 720), -1, -1, 36, -12, -10},
      {pc::MotionScaleFor(960, 720, 480, 360, 960, 720), 1, 1, 18, 12, 10},
      {pc::MotionScaleFor(0, 0, 960, 720, 960, 720), 5, 5, 10, 0, 0},
  };
  for (const Case& c : cases) {
    // The carry must outlive the steps: a single pixel is a third of a mickey, and without the
    // remainder the totals would stay 0.
    pc::MickeyCarry carry;
    int32_t totalX = 0, totalY = 0;
    for (int i = 0; i < c.steps; ++i) {
      int32_t x, y;
      pc::TakeHostMotion(carry, c.scale, c.dx, c.dy, x, y);
      totalX += x;
      totalY += y;
    }
    EXPECT_EQ(totalX, c.wantX);
    EXPECT_EQ(totalY, c.wantY);
  }
}

}  // namespace
