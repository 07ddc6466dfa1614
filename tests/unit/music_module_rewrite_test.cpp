// The MOD edit before loading: which files it touches and how it stores the result.
#include <gtest/gtest.h>

#include <string>

#include "music/module_rewrite.h"
#include "tests/unit/music_test_modules.h"

namespace {

using music::ModRewrite;
using music::ModRewriteOptions;
using namespace music_test;
using namespace music;  // the MOD layout: kMod...

constexpr ModRewriteOptions kPlayOnce{true, false};

std::string MagicOf(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin() + kModMagicOffset, bytes.begin() + kModMagicOffset + kModMagicBytes);
}

int PatternCount(const std::vector<uint8_t>& bytes) {
  int largest = 0;
  for (int i = 0; i < kModOrderEntries; i++) largest = std::max<int>(largest, bytes[kModOrderOffset + size_t(i)]);
  return largest + 1;
}

std::vector<uint8_t> WithMagic(std::vector<uint8_t> bytes, const char* magic) {
  std::copy(magic, magic + kModMagicBytes, bytes.begin() + kModMagicOffset);
  return bytes;
}

TEST(RewriteMod, LeavesOtherFormatsAlone) {
  std::vector<uint8_t> mod = modwriter::WriteMod(NotePerPattern(1));
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"shorter than a header", std::vector<uint8_t>(mod.begin(), mod.begin() + kModHeaderBytes - 1)},
      {"8 channels", WithMagic(mod, "8CHN")},
      {"unknown magic", WithMagic(mod, "ABCD")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(music::RewriteMod(c.bytes, kPlayOnce).result, ModRewrite::Result::kNotFourChannelMod) << c.name;
  }
}

TEST(RewriteMod, TakesEveryFourChannelMagic) {
  std::vector<uint8_t> mod = modwriter::WriteMod(NotePerPattern(1));
  for (const char* magic : {"M.K.", "M!K!", "FLT4", "4CHN"}) {
    ModRewrite out = music::RewriteMod(WithMagic(mod, magic), kPlayOnce);
    ASSERT_EQ(out.result, ModRewrite::Result::kRewritten) << magic;
    EXPECT_EQ(MagicOf(out.bytes), magic);
  }
}

TEST(RewriteMod, AFileShorterThanItsHeaderSaysIsShort) {
  modwriter::Module m = NotePerPattern(2);
  m.order = {0, 1};
  std::vector<uint8_t> mod = modwriter::WriteMod(m);
  for (size_t cut : {size_t(kModHeaderBytes + kModPatternBytes), mod.size() - 1}) {
    std::vector<uint8_t> shorter(mod.begin(), mod.begin() + long(cut));
    EXPECT_EQ(music::RewriteMod(shorter, kPlayOnce).result, ModRewrite::Result::kShort) << cut;
  }
}

TEST(RewriteMod, SharesCopiesThatNeedNoDifferentEdit) {
  // Pattern 0 at three positions with nothing to edit, and the end marker.
  modwriter::Module m = NotePerPattern(2);
  m.order = {0, 1, 0, 0};
  ModRewrite out = music::RewriteMod(modwriter::WriteMod(m), kPlayOnce);
  ASSERT_EQ(out.result, ModRewrite::Result::kRewritten);
  EXPECT_EQ(PatternCount(out.bytes), 3);
  EXPECT_EQ(out.endPosition, 4);
  EXPECT_EQ(out.bytes[kModSongLengthOffset], 5);  // the song length, with the end marker
}

TEST(RewriteMod, MarksMoreThan64PatternsWithMKBang) {
  // 40 patterns jumping forward to the position after their first use: kept
  // there, dropped at their second use. 80 copies and the end marker.
  modwriter::Module m = NotePerPattern(40);
  for (int p = 0; p < 40; p++) {
    m.patterns[size_t(p)][0][3] = Effect(0xC, uint8_t(p));  // no two patterns alike
    m.patterns[size_t(p)][3][1] = Effect(0xB, uint8_t(p + 1));
  }
  for (int i = 0; i < 80; i++) m.order.push_back(uint8_t(i % 40));
  ModRewrite out = music::RewriteMod(modwriter::WriteMod(m), kPlayOnce);
  ASSERT_EQ(out.result, ModRewrite::Result::kRewritten);
  EXPECT_EQ(PatternCount(out.bytes), 81);
  EXPECT_EQ(MagicOf(out.bytes), "M!K!");
  const size_t sampleBytes = modwriter::WriteMod(m).size() - kModHeaderBytes - 40 * kModPatternBytes;
  EXPECT_EQ(out.bytes.size(), kModHeaderBytes + 81 * kModPatternBytes + sampleBytes);
}

TEST(RewriteMod, AFullOrderListHasNoEndMarker) {
  modwriter::Module m = NotePerPattern(1);
  m.order.assign(128, 0);
  ModRewrite out = music::RewriteMod(modwriter::WriteMod(m), kPlayOnce);
  ASSERT_EQ(out.result, ModRewrite::Result::kRewritten);
  EXPECT_EQ(out.endPosition, -1);
  EXPECT_EQ(out.bytes[kModSongLengthOffset], 128);
}

TEST(RewriteMod, LoopingKeepsTheSongAsItIs) {
  modwriter::Module m = NotePerPattern(2);
  m.order = {0, 1};
  m.patterns[1][63][1] = Effect(0xB, 0);
  std::vector<uint8_t> mod = modwriter::WriteMod(m);
  ModRewrite out = music::RewriteMod(mod, ModRewriteOptions{false, false});
  ASSERT_EQ(out.result, ModRewrite::Result::kRewritten);
  EXPECT_EQ(out.endPosition, -1);
  EXPECT_EQ(out.bytes, mod);
}

}  // namespace
