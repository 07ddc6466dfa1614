#include "pc/column_stretches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The column a server samples for output column i of a stretch, in 16.16 fixed point as pixman's nearest filter
// does it: the pixel's centre through the scale and the stretch's first run, less the smallest step, rounded down.
int SampledColumn(const pc::ColumnStretch& stretch, int i) {
  const int64_t scale = pc::StretchScale(stretch.length);
  const int64_t first = (scale * 0x8000 + 0x8000) >> 16;  // the first centre, 0.5, transformed
  const int64_t v = first + i * scale + (int64_t{stretch.firstRun} << 16);
  return int((v - 1) >> 16);
}

std::vector<pc::ColumnRun> UniformRuns(int runs, int length) {
  std::vector<pc::ColumnRun> made;
  for (int k = 0; k < runs; ++k) made.push_back(pc::ColumnRun{uint16_t(k * length), uint16_t(length), uint16_t(k), 0});
  return made;
}

TEST(StretchesOf, TileTheRunsAndEverySampleFallsInItsRun) {
  // Whole factors (one stretch), blended columns (hundreds of short stretches), and long runs of one length,
  // which the scale's rounding would carry across a column if a stretch took them all.
  std::vector<std::pair<std::string, std::vector<pc::ColumnRun>>> cases;
  for (auto [w, h] : {std::pair{2880, 2160}, std::pair{1440, 1080}, std::pair{1000, 750}, std::pair{12800, 9600}}) {
    pc::Scaler scaler;
    pc::PrepareScaler(scaler, w, h);
    cases.emplace_back(std::to_string(w) + "x" + std::to_string(h), scaler.columnRuns);
  }
  cases.emplace_back("1000 runs of 40", UniformRuns(1000, 40));
  cases.emplace_back("3000 runs of 9", UniformRuns(3000, 9));
  for (const auto& [name, runs] : cases) {
    SCOPED_TRACE(name);
    const auto stretches = pc::StretchesOf(runs);
    size_t run = 0;
    int wrong = 0;
    for (const pc::ColumnStretch& stretch : stretches) {
      ASSERT_EQ(stretch.firstRun, run);
      ASSERT_EQ(stretch.start, runs[run].start);
      for (int i = 0; i < stretch.runs * stretch.length; ++i) {
        const int k = stretch.firstRun + i / stretch.length;
        ASSERT_EQ(runs[size_t(k)].length, stretch.length);
        wrong += SampledColumn(stretch, i) != k;
      }
      run += stretch.runs;
    }
    EXPECT_EQ(run, runs.size());
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ServerWidens, WhereTheColumnsAreAFewStretches) {
  struct Case {
    int w, h;
    bool widens;
  };
  for (const Case& c : {Case{2880, 2160, true}, Case{1600, 1200, true}, Case{1280, 960, true}, Case{320, 200, true},
                        Case{1440, 1080, false}, Case{1000, 750, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    pc::Scaler scaler;
    pc::PrepareScaler(scaler, c.w, c.h);
    EXPECT_EQ(pc::ServerWidens(pc::StretchesOf(scaler.columnRuns)), c.widens);
  }
}

}  // namespace
