// The MOD edit before loading: which files it touches, how it stores the result, and what libxmp makes of it.
#include <gtest/gtest.h>
#include <xmp.h>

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

// The rewrite against the libxmp it is linked with: on the edge cases of the
// loader's tests that the rewrite copies (the WOW size, the patterns naming
// samples above 31, the restart byte), what the rewrite leaves as it is libxmp
// refuses or reads as another format, and what it rewrites libxmp loads as the
// same module it loads the file as.

// What libxmp makes of a module's bytes.
struct XmpView {
  bool loaded = false;
  int channels = 0;
  std::string type;  // the format and tracker the loader settled on, e.g. "Soundtracker M.K."
};

XmpView LoadWithXmp(const std::vector<uint8_t>& bytes) {
  XmpView view;
  xmp_context xmp = xmp_create_context();
  if (xmp_load_module_from_memory(xmp, bytes.data(), long(bytes.size())) == 0) {
    xmp_module_info info;
    xmp_get_module_info(xmp, &info);
    view = {true, info.mod->chn, info.mod->type};
    xmp_release_module(xmp);
  }
  xmp_free_context(xmp);
  return view;
}

std::vector<uint8_t> WithRestart(std::vector<uint8_t> bytes, uint8_t restart) {
  bytes[kModRestartOffset] = restart;
  return bytes;
}

// The order list keeps naming the patterns past the song's end.
std::vector<uint8_t> WithSongLength(std::vector<uint8_t> bytes, uint8_t length) {
  bytes[kModSongLengthOffset] = length;
  return bytes;
}

// An event of each of these stored patterns names sample 32 (a first byte of 2xh).
std::vector<uint8_t> WithHighSample(std::vector<uint8_t> bytes, std::vector<int> patterns) {
  for (int p : patterns) bytes[kModHeaderBytes + size_t(p) * kModPatternBytes + 5 * kModEventBytes] |= 0x20;
  return bytes;
}

// As long as the same patterns stored for eight channels: the size of a Mod's Grave WOW file.
std::vector<uint8_t> WowSized(std::vector<uint8_t> bytes, int patterns, size_t extra = 0) {
  bytes.insert(bytes.begin() + kModHeaderBytes, size_t(patterns) * kModPatternBytes + extra, 0);
  return bytes;
}

modwriter::Module Song(int patterns, std::vector<uint8_t> order) {
  modwriter::Module m = NotePerPattern(patterns);
  m.order = std::move(order);
  return m;
}

// Two patterns played 0, 1, 0; pattern 0 jumps to position 2, which from there
// is a jump onto its own position: the rewrite keeps two copies of pattern 0.
modwriter::Module SongWithACopy() {
  modwriter::Module m = Song(2, {0, 1, 0});
  m.patterns[0][10][2] = Effect(0xB, 2);
  return m;
}

// The file the rewrite would write for SongWithACopy: the copy stored as a pattern of its own, and the end.
modwriter::Module SongWithTheCopyStored() {
  modwriter::Module m = Song(3, {0, 1, 2, 3});
  m.patterns[0][10][2] = Effect(0xB, 2);
  m.patterns.resize(4);
  return m;
}

// libxmp keeps a restart byte's Soundtracker mark only for a song whose
// instruments bear Soundtracker's disk names ("st-01:").
modwriter::Module WithSoundtrackerNames(modwriter::Module m) {
  m.samples[0].name = "st-01:square";
  return m;
}

struct EdgeCase {
  std::string name;
  std::vector<uint8_t> file;
  // Where the rewrite's own output is what libxmp would refuse (copies of a
  // pattern), that output as written by hand; else empty, and the file counts.
  std::vector<uint8_t> asRewritten;
};

std::vector<EdgeCase> EdgeCases() {
  const std::vector<uint8_t> two = modwriter::WriteMod(Song(2, {0, 1}));
  const std::vector<uint8_t> three = modwriter::WriteMod(Song(3, {0, 1, 2}));
  const std::vector<uint8_t> copy = modwriter::WriteMod(SongWithACopy());
  const std::vector<uint8_t> stTwo = modwriter::WriteMod(WithSoundtrackerNames(Song(2, {0, 1})));
  const std::vector<uint8_t> stCopy = modwriter::WriteMod(WithSoundtrackerNames(SongWithACopy()));
  return {
      {"WOW-sized M.K.", WowSized(WithRestart(two, 0), 2), {}},
      {"WOW-sized M.K. of odd length", WowSized(WithRestart(two, 0), 2, 1), {}},
      {"WOW-sized M.K. with ProTracker's restart byte", WowSized(two, 2), {}},
      {"WOW-sized M!K!", WowSized(WithMagic(WithRestart(two, 0), "M!K!"), 2), {}},
      {"M.K., two patterns with a high sample", WithHighSample(three, {0, 1}), {}},
      {"M.K., three patterns with a high sample", WithHighSample(three, {0, 1, 2}), {}},
      {"M.K., three patterns with a high sample, one not played",
       WithHighSample(WithSongLength(three, 2), {0, 1, 2}),
       {}},
      {"M!K!, three patterns with a high sample", WithHighSample(WithMagic(three, "M!K!"), {0, 1, 2}), {}},
      {"FLT4, three patterns with a high sample", WithHighSample(WithMagic(three, "FLT4"), {0, 1, 2}), {}},
      {"M.K., a high sample in two patterns, one of them copied", WithHighSample(copy, {0, 1}),
       WithHighSample(modwriter::WriteMod(SongWithTheCopyStored()), {0, 1, 2})},
      {"M!K!, a high sample in two patterns, one of them copied", WithHighSample(WithMagic(copy, "M!K!"), {0, 1}),
       WithHighSample(WithMagic(modwriter::WriteMod(SongWithTheCopyStored()), "M!K!"), {0, 1, 2})},
      {"M.K. whose restart byte is its pattern count", WithRestart(stCopy, 2), {}},
      {"M.K. whose restart byte is the rewrite's pattern count", WithRestart(stTwo, 3), {}},
      {"M.K. whose restart byte is ProTracker's", stTwo, {}},
  };
}

TEST(RewriteModAgainstLibxmp, DeclinesWhatLibxmpRefusesAndRewritesWhatItLoads) {
  SCOPED_TRACE("libxmp " XMP_VERSION);
  for (const EdgeCase& c : EdgeCases()) {
    SCOPED_TRACE(c.name);
    const XmpView original = LoadWithXmp(c.file);
    ModRewrite out = music::RewriteMod(c.file, kPlayOnce);
    if (out.result == ModRewrite::Result::kRewritten) {
      ASSERT_TRUE(original.loaded) << "rewritten, but libxmp refuses the file as it is";
      EXPECT_EQ(original.channels, 4) << "rewritten as four channels, but libxmp reads " << original.type;
      const XmpView rewritten = LoadWithXmp(out.bytes);
      ASSERT_TRUE(rewritten.loaded) << "libxmp refuses the rewrite of a file it loads";
      EXPECT_EQ(rewritten.channels, 4);
      EXPECT_EQ(rewritten.type, original.type) << "libxmp reads the rewrite as another tracker's";
    } else {
      ASSERT_EQ(out.result, ModRewrite::Result::kNotFourChannelMod);
      const XmpView refused = c.asRewritten.empty() ? original : LoadWithXmp(c.asRewritten);
      EXPECT_TRUE(!refused.loaded || refused.channels != 4)
          << "left as it is, but libxmp loads it as four channels: " << refused.type;
    }
  }
}

}  // namespace
