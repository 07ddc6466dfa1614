// The shared test modules, each played once: the walk through the order list
// that each one describes, position by position (told apart by pitch), then
// silence; and the levels of the volume fixtures.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/music_test_modules.h"
#include "support/mod_fixtures.h"

namespace modwriter {
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }
}  // namespace modwriter

namespace {

using namespace music_test;

// Upward crossings of the rest level per second: the square's frequency.
double Frequency(const std::vector<uint8_t>& s, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 1; i < to; i++) crossings += s[i - 1] < 128 && s[i] >= 128;
  return crossings * double(kRate) / double(to - from);
}

class FixtureWalk : public testing::TestWithParam<modwriter::Fixture> {};

TEST_P(FixtureWalk, PlaysItsWalkOnceThenSilence) {
  const modwriter::Fixture& f = GetParam();
  Rendering r = Render(modwriter::FixtureBytes(f), SoundBlasterOnce());
  ASSERT_EQ(r.status, 0);
  ASSERT_TRUE(r.over);
  size_t expected = size_t(modwriter::WalkMilliseconds(f)) * kRate / 1000;
  EXPECT_NEAR(double(r.songSamples), double(expected), 100);
  EXPECT_GE(AudibleLength(r.samples), expected - 10);
  EXPECT_TRUE(std::all_of(r.samples.begin() + long(r.songSamples), r.samples.end(), [](uint8_t s) { return s == 128; }));

  // Each stretch of the walk at the pitch of its position's pattern: the
  // frequency times the note's period is the same for all.
  double reference = 0;
  size_t at = 0;
  for (const modwriter::PlayedPosition& played : f.walk) {
    size_t length = size_t(played.rows) * kSamplesPerRow;
    const modwriter::Pattern& pattern = f.module.patterns[f.module.order[size_t(played.position)]];
    double product = Frequency(r.samples, at + kSamplesPerRow, at + length - kSamplesPerRow) * pattern[0][0].period;
    if (reference == 0) reference = product;
    EXPECT_NEAR(product / reference, 1.0, 0.03) << "position " << played.position;
    at += length;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureWalk, testing::ValuesIn(modwriter::AllFixtures()),
                         [](const testing::TestParamInfo<modwriter::Fixture>& info) { return info.param.name; });

TEST(FixtureLevels, VolumeSlidesLowerTheNoteUnlessIgnored) {
  // Rows 16..23 slide the note from 64 down to 24.
  for (bool ignore : {false, true}) {
    music::RenderSettings s = SoundBlasterOnce();
    s.ignoreVolumeSlides = ignore;
    Rendering r = Render(modwriter::FixtureBytes(modwriter::VolumeSlides()), s);
    ASSERT_EQ(r.status, 0);
    double before = Peak(r.samples, kSamplesPerRow, 15 * kSamplesPerRow);
    double after = Peak(r.samples, 25 * kSamplesPerRow, 63 * kSamplesPerRow);
    ASSERT_GT(before, 8);
    EXPECT_NEAR(after / before, ignore ? 1.0 : 24.0 / 64.0, 0.06) << "ignore " << ignore;
  }
}

TEST(FixtureLevels, EachVolumeReachesItsOwnChannel) {
  // Channels 1..4 play one note at 8, 16, 32 and 64: 1, 2, 4 and 8 steps of the
  // Sound Blaster's DAC, so each set of channels left on has its own level.
  struct Case {
    music::ChannelVolumes volumes;
    int peak;
  };
  for (Case c : {Case{{255, 0, 0, 0}, 1}, Case{{0, 255, 0, 0}, 2}, Case{{0, 0, 255, 0}, 4}, Case{{0, 0, 0, 255}, 8},
                 Case{{255, 255, 0, 0}, 3}, Case{{0, 255, 255, 255}, 14}, Case{{255, 255, 255, 255}, 15},
                 Case{{0, 0, 0, 0}, 0}}) {
    Rendering r = Render(modwriter::FixtureBytes(modwriter::ChannelLadder()), SoundBlasterOnce(), c.volumes);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Peak(r.samples, kSamplesPerRow, 63 * kSamplesPerRow), c.peak)
        << int(c.volumes[0]) << " " << int(c.volumes[1]) << " " << int(c.volumes[2]) << " " << int(c.volumes[3]);
  }
}

}  // namespace
