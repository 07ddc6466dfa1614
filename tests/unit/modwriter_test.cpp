// The module writer, checked byte by byte and by loading its modules in libxmp.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/mod_fixtures.h"
#include "tools/modwriter/modwriter.h"
#include "tools/modwriter/title_song.h"

namespace {

using namespace modwriter;

// A module loaded into libxmp, released at the end of the scope.
class Loaded {
 public:
  // After a failed load info_ stays zeroed, so Module() and DurationMs() may be called only once
  // Error() has given 0; the tests assert that first.
  explicit Loaded(const std::vector<uint8_t>& bytes) : context_(xmp_create_context()) {
    error_ = xmp_load_module_from_memory(context_, bytes.data(), static_cast<long>(bytes.size()));
    if (error_ == 0) xmp_get_module_info(context_, &info_);
  }
  // The module is released only if it was loaded, while the context is freed in both cases.
  // Copying is deleted because a copy would free the same context again.
  ~Loaded() {
    if (error_ == 0) xmp_release_module(context_);
    xmp_free_context(context_);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  int Error() const { return error_; }
  // The module belongs to the context, so the reference is valid only while this object lives.
  const xmp_module& Module() const { return *info_.mod; }
  int DurationMs() const { return info_.seq_data[0].duration; }

  // The whole song, once, mono at 10000 samples a second.
  std::vector<int16_t> Render() {
    std::vector<int16_t> pcm;
    xmp_start_player(context_, 10000, XMP_FORMAT_MONO);
    // Holds 1000 mono samples of 16 bits, a tenth of a second at this rate. xmp_play_buffer takes
    // the size in bytes, hence sizeof; its last argument ends playback once the song has looped,
    // which ends the loop below.
    int16_t buffer[1000];
    while (xmp_play_buffer(context_, buffer, sizeof buffer, 1) == 0) pcm.insert(pcm.end(), buffer, buffer + 1000);
    xmp_end_player(context_);
    return pcm;
  }

 private:
  xmp_context context_;
  xmp_module_info info_{};
  int error_ = -1;
};

// Many values here need rounding, clamping or cutting, so that the byte table can show those rules
// of the writer. Only pattern 0 is given, although the order list also names pattern 2.
Module HeaderExample() {
  Module module;
  module.title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Sample& looped = module.samples[0];
  looped.name = "lead";
  looped.data = {1, 2, 3, 4, 5};
  looped.volume = 80;
  looped.finetune = -1;
  // These are bytes: start 3 is rounded down to 2 and length 5 to 4, stored as 1 and 2 words.
  // Together they reach 6, the length of the padded sample.
  looped.loopStart = 3;
  looped.loopLength = 5;
  Sample& oneShot = module.samples[1];
  oneShot.name = "a name longer than twenty-two";
  oneShot.data = {9, 9, 9, 9};
  oneShot.finetune = 7;
  module.patterns.resize(1);
  // 428 is 0x1AC and sample 17 is 0x11. The cell stores the sample's high nibble with the period's
  // top bits (0x11), then 0xAC, then the sample's low nibble with the effect (0x1C), then the
  // parameter.
  module.patterns[0][0][1] = Note{428, 17, 0xC, 0x20};
  module.patterns[0][1][0] = Note{0x1234, 40, 0x1F, 0x7D};
  module.patterns[0][63][3] = Note{113, 1, 0xB, 0x01};
  module.order = {0, 2};
  return module;
}

TEST(ModWriter, WritesHeaderPatternsAndSamplesWhereProTrackerReadsThem) {
  const std::vector<uint8_t> bytes = WriteMod(HeaderExample());
  // Patterns 0..2 are stored (the highest in the order list is 2), then 6 + 4 sample bytes.
  ASSERT_EQ(bytes.size(), 1084u + 3 * 1024 + 10);
  struct Case {
    size_t offset;
    uint8_t value;
    const char* what;
  };
  // Sample headers take 30 bytes each from offset 20, so sample 2 starts at 50. Patterns start at
  // 1084 with 16 bytes a row, and sample data at 1084 + 3 * 1024 = 4156. The five bytes of sample
  // 1 are padded to six, which puts sample 2 at 4162.
  const Case cases[] = {
      {0, 'A', "title"},
      {19, 'T', "title cut to 20 characters"},
      {20, 'l', "sample 1 name"},
      {42, 0x00, "sample 1 length high byte"},
      {43, 0x03, "sample 1 length in words, odd length padded"},
      {44, 0x0F, "finetune -1 as a nibble"},
      {45, 64, "volume clamped to 64"},
      {47, 0x01, "loop start in words, made even"},
      {49, 0x02, "loop length in words, made even"},
      {71, 'e', "sample 2 name cut to 22 characters"},
      {72 + 1, 0x02, "sample 2 length"},
      {74, 0x07, "finetune 7"},
      {79, 0x01, "no loop: loop length 1 word"},
      {103, 0x00, "empty sample 3: length 0"},
      {109, 0x01, "empty sample 3: loop length 1 word"},
      {950, 2, "song length"},
      {951, 127, "restart byte"},
      {953, 2, "second order entry"},
      {954, 0, "unused order entry"},
      {1080, 'M', "tag"},
      {1083, '.', "tag end"},
      {1088, 0x11, "sample high nibble, period high bits"},
      {1089, 0xAC, "period low byte"},
      {1090, 0x1C, "sample low nibble, effect"},
      {1091, 0x20, "effect parameter"},
      {1100, 0x1F, "sample clamped to 31, period to 0xFFF"},
      {1101, 0xFF, "period clamped low byte"},
      {1102, 0xFF, "effect clamped to 0xF"},
      {1084 + 63 * 16 + 12 + 1, 113, "last row, channel 4"},
      {1084 + 63 * 16 + 12 + 2, 0x1B, "jump effect"},
      {4156, 1, "sample 1 data"},
      {4161, 0, "sample 1 padding"},
      {4162, 0, "sample 2 first word silenced"},
      {4164, 9, "sample 2 data"},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes[c.offset], c.value) << c.what << " at " << c.offset;
  EXPECT_EQ(bytes[2108], 0) << "pattern 1, not given, is stored empty";
}

TEST(ModWriter, PeriodTableClampsNotes) {
  // Notes 0 to 35 span three octaves, and 12 notes up halve the period (856, 428, 214). Notes
  // outside the range take the period of the nearest end.
  const std::pair<int, uint16_t> cases[] = {{0, 856}, {11, 453}, {12, 428}, {24, 214}, {35, 113}, {-3, 856}, {50, 113}};
  for (auto [note, period] : cases) EXPECT_EQ(PeriodOf(note), period) << "note " << note;
}

TEST(TitleSong, LoadsAsFourChannelProTrackerModuleOfAtLeastFortySeconds) {
  Loaded loaded(TitleModuleBytes());
  ASSERT_EQ(loaded.Error(), 0);
  EXPECT_STREQ(loaded.Module().type, "Protracker M.K.");
  EXPECT_EQ(loaded.Module().chn, 4);
  EXPECT_EQ(loaded.Module().ins, 31);
  EXPECT_GE(loaded.DurationMs(), 40000);
}

TEST(TitleSong, PlaysOnceStraightThroughWithHeadroom) {
  const modwriter::Module module = TitleModule();
  for (uint8_t pattern : module.order)
    for (const Row& row : module.patterns.at(pattern))
      for (const Note& note : row) {
        EXPECT_NE(note.effect, 0xB) << "pattern " << int(pattern) << " jumps";
        EXPECT_NE(note.effect, 0xD) << "pattern " << int(pattern) << " breaks";
      }

  Loaded loaded(WriteMod(module));
  ASSERT_EQ(loaded.Error(), 0);
  const std::vector<int16_t> pcm = loaded.Render();
  int peak = 0;
  double energy = 0;
  // abs works on the sample promoted to int, so -32768 gives 32768 without overflow. The squares
  // are summed as double, since an int would overflow after a few loud samples.
  for (int16_t s : pcm) {
    peak = std::max(peak, std::abs(s));
    energy += double(s) * s;
  }
  // The peak must stay below about 26213, and the root of the mean square must exceed about 1638.
  EXPECT_LT(peak, 0.8 * 32767) << "four channels together must not clip";
  EXPECT_GT(std::sqrt(energy / pcm.size()), 0.05 * 32767) << "the song is too quiet";
}

TEST(Fixtures, LoadAndJumpWhereTheirWalksSay) {
  // libxmp ends a song at its first backward jump, so it stops early where the walk
  // goes on past one (JumpBackInMiddle, JumpToItself); elsewhere it agrees.
  struct Case {
    Fixture (*make)();
    int walkMs;
    int libxmpMs;
  };
  // With 6 ticks of 20 ms a row lasts 120 ms and 64 rows 7680 ms. JumpBackInMiddle walks four
  // times that, 30720, but libxmp stops after three, 23040.
  const Case cases[] = {
      {JumpBackAtEnd, 15360, 15360}, {JumpBackInMiddle, 30720, 23040}, {JumpToItself, 23040, 15360},
      {JumpForward, 5760, 5760},     {SharedJump, 30720, 30720},       {VolumeSlides, 7680, 7680},
      {ShortSong, 960, 960},         {SteadyTone, 7680, 7680},         {ChannelLadder, 7680, 7680},
  };
  // Fails when a fixture is added without a row in the table.
  EXPECT_EQ(AllFixtures().size(), std::size(cases));
  for (const Case& c : cases) {
    const Fixture fixture = c.make();
    EXPECT_EQ(WalkMilliseconds(fixture), c.walkMs) << fixture.name;
    Loaded loaded(FixtureBytes(fixture));
    ASSERT_EQ(loaded.Error(), 0) << fixture.name;
    EXPECT_EQ(loaded.Module().chn, 4) << fixture.name;
    EXPECT_EQ(loaded.DurationMs(), c.libxmpMs) << fixture.name;
  }
}

}  // namespace
