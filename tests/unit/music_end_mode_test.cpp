// endMode 2: the order list is played once, position jumps back are ignored,
// and silence follows the last position.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/unit/music_test_modules.h"

namespace {

using namespace music_test;

struct Jump {
  int pattern, row;
  uint8_t target;
};

struct SongCase {
  std::string name;
  int patterns;
  std::vector<uint8_t> order;
  std::vector<Jump> jumps;  // effect B, on channel 2
  int rowsPlayed;           // the rows the song lasts when walked once
};

void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }

modwriter::Module SongOf(const SongCase& c) {
  modwriter::Module m = NotePerPattern(c.patterns);
  m.order = c.order;
  for (const Jump& j : c.jumps) m.patterns[size_t(j.pattern)][size_t(j.row)][1] = Effect(0xB, j.target);
  return m;
}

class PlayOnce : public testing::TestWithParam<SongCase> {};

TEST_P(PlayOnce, LastsTheOrderListWalkedOnceThenStaysSilent) {
  const SongCase& c = GetParam();
  Rendering r = Render(modwriter::WriteMod(SongOf(c)), SoundBlasterOnce());
  ASSERT_EQ(r.status, 0);
  ASSERT_TRUE(r.over) << "the song never ended";

  size_t expected = size_t(c.rowsPlayed) * kSamplesPerRow;
  size_t audible = AudibleLength(r.samples);
  EXPECT_GE(audible, expected - 10);
  EXPECT_LE(audible, expected + 100);  // the short fade after the last row
  EXPECT_NEAR(double(r.songSamples), double(expected), 100);
  // Silence, at the rest level, from the end of the fade to two seconds on.
  ASSERT_LT(r.songSamples, r.samples.size());
  EXPECT_TRUE(std::all_of(r.samples.begin() + long(r.songSamples), r.samples.end(), [](uint8_t s) { return s == 128; }));
}

const SongCase kSongs[] = {
    {"NoJumps", 3, {0, 1, 2}, {}, 3 * 64},
    {"PatternRepeatedInTheOrderList", 3, {0, 1, 0, 2}, {}, 4 * 64},
    {"BackwardJumpOnTheLastRowOfTheLastPattern", 3, {0, 1, 2}, {{2, 63, 0}}, 3 * 64},
    {"BackwardJumpInTheMiddleIsIgnored", 3, {0, 1, 2}, {{1, 31, 0}}, 3 * 64},
    {"JumpToItsOwnPositionIsIgnored", 3, {0, 1, 2}, {{1, 10, 1}}, 3 * 64},
    {"ForwardJumpIsKept", 4, {0, 1, 2, 3}, {{0, 15, 2}}, 16 + 2 * 64},
    {"JumpToTheNextPositionActsAsABreak", 3, {0, 1, 2}, {{1, 40, 2}}, 64 + 41 + 64},
    {"JumpJustPastTheLastPositionEnds", 3, {0, 1, 2}, {{1, 7, 3}}, 64 + 8},
    {"JumpFarPastTheEndEnds", 3, {0, 1, 2}, {{1, 7, 0x7F}}, 64 + 8},
    // Pattern 0 at position 0 jumps forward (kept), at position 2 backward (ignored).
    {"PatternSharedByPositionsWithDifferentJumps", 3, {0, 1, 0, 2}, {{0, 19, 1}}, 20 + 64 + 64 + 64},
    // The same pattern jumps back at both of its positions: ignored at both.
    {"PatternSharedByPositionsJumpingBackAtBoth", 2, {1, 0, 1, 0}, {{0, 5, 0}}, 4 * 64},
};

INSTANTIATE_TEST_SUITE_P(Songs, PlayOnce, testing::ValuesIn(kSongs),
                         [](const testing::TestParamInfo<SongCase>& info) { return info.param.name; });

TEST(PlayOnceMorePatterns, MoreThan64PatternCopiesStillLoadAndPlayOnce) {
  // 60 patterns, each used at two positions, each ending at row 3 with a break
  // and a jump to the position after its first use: kept there, dropped at the
  // second use (a jump back). That takes 120 different copies, beyond the 64
  // that "M.K." allows.
  constexpr int kPatterns = 60;
  modwriter::Module m = NotePerPattern(kPatterns);
  for (int p = 0; p < kPatterns; p++) {
    m.patterns[size_t(p)][3][1] = Effect(0xB, uint8_t(p + 1));
    m.patterns[size_t(p)][3][2] = Effect(0xD, 0);
  }
  for (int i = 0; i < 2 * kPatterns; i++) m.order.push_back(uint8_t(i % kPatterns));
  Rendering r = Render(modwriter::WriteMod(m), SoundBlasterOnce());
  ASSERT_EQ(r.status, 0);
  ASSERT_TRUE(r.over);
  EXPECT_NEAR(double(r.songSamples), 2.0 * kPatterns * 4 * kSamplesPerRow, 100);
}

TEST(OtherEndModes, LoopTheSongAsLibxmpDoes) {
  modwriter::Module m = NotePerPattern(2);
  m.order = {0, 1};
  m.patterns[1][63][1] = Effect(0xB, 0);
  music::RenderSettings s = SoundBlasterOnce();
  s.playOnce = false;
  // Three times the song's length: sound all the way.
  Rendering r = Render(modwriter::WriteMod(m), s, {255, 255, 255, 255}, 0, 3 * 2 * 64 * kSamplesPerRow / kRate);
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(r.over);
  EXPECT_EQ(AudibleLength(r.samples), r.samples.size());
}

// The same song as an 8-channel "8CHN" module: 4 more empty channels on every
// row. Not a module the player edits, so libxmp plays it as it is.
std::vector<uint8_t> AsEightChannels(const std::vector<uint8_t>& mod, int patterns) {
  constexpr size_t kHeader = music::kModHeaderBytes, kRow4 = music::kModChannels * music::kModEventBytes;
  std::vector<uint8_t> out(mod.begin(), mod.begin() + kHeader);
  std::copy_n("8CHN", music::kModMagicBytes, out.begin() + music::kModMagicOffset);
  for (size_t row = 0; row < size_t(patterns) * music::kModRows; row++) {
    auto at = mod.begin() + long(kHeader + row * kRow4);
    out.insert(out.end(), at, at + kRow4);
    out.insert(out.end(), kRow4, 0);
  }
  out.insert(out.end(), mod.begin() + long(kHeader + size_t(patterns) * music::kModRows * kRow4), mod.end());
  return out;
}

TEST(OtherFormats, PlayOnceEndsAtTheFirstMoveBack) {
  struct Case {
    std::string name;
    bool jumpBack;  // pattern 1 ends with B00; without it the order list's end loops
  };
  for (const Case& c : {Case{"jump back at the end", true}, Case{"end of the order list", false}}) {
    modwriter::Module m = NotePerPattern(2);
    m.order = {0, 1};
    if (c.jumpBack) m.patterns[1][63][1] = Effect(0xB, 0);
    Rendering r = Render(AsEightChannels(modwriter::WriteMod(m), 2), SoundBlasterOnce());
    ASSERT_EQ(r.status, 0) << c.name;
    ASSERT_TRUE(r.over) << c.name;
    EXPECT_NEAR(double(r.songSamples), 2.0 * 64 * kSamplesPerRow, 100) << c.name;
    EXPECT_GE(AudibleLength(r.samples), 2 * 64 * kSamplesPerRow - 10) << c.name;
  }
}

}  // namespace
