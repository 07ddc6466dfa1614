// What the devices make of the mixed signal, and how the channel volumes scale it.
#include <gtest/gtest.h>

#include <set>

#include "music/device_output.h"
#include "pc/pit.h"
#include "tests/unit/music_test_modules.h"

namespace {

using namespace music_test;

// Looks at the first count samples only, or at all of them when there are fewer, so a caller can
// leave out the rest after the song.
std::set<uint8_t> Distinct(const std::vector<uint8_t>& samples, size_t count) {
  return std::set<uint8_t>(samples.begin(), samples.begin() + long(std::min(count, samples.size())));
}

TEST(DeviceCodes, SevenAndZeroAreDevicesEveryOtherCodeIsNone) {
  struct Case {
    uint16_t code;
    music::Device device;
  };
  // 0x107 has 7 in its low byte and must still give kNone: all 16 bits of the code count.
  for (Case c : {Case{7, music::Device::kSoundBlaster}, Case{0, music::Device::kSpeaker}, Case{255, music::Device::kNone},
                 Case{1, music::Device::kNone}, Case{6, music::Device::kNone}, Case{0x107, music::Device::kNone},
                 Case{0xFFFF, music::Device::kNone}}) {
    EXPECT_EQ(music::DeviceFromCode(c.code), c.device) << c.code;
  }
}

TEST(HostSample, PutsTheDeviceLevelInTheTopByteWithRestAtZero) {
  struct Case {
    uint8_t device;
    int16_t host;
  };
  // The host sample is (device - 128) * 256, so 255 gives 127 * 256 = 32512 and 0 gives -32768;
  // full positive scale is never reached.
  for (Case c : {Case{128, 0}, Case{129, 256}, Case{127, -256}, Case{255, 32512}, Case{0, -32768}, Case{1, -32512}}) {
    EXPECT_EQ(music::HostSample(c.device), c.host) << int(c.device);
  }
}

TEST(SoundBlasterSample, TakesTheTopEightBitsRounded) {
  struct Case {
    int32_t in;
    uint8_t out;
  };
  // A device step is 256 wide and halves round upwards: 128 gives 129, but -128 stays at 128 and
  // -129 is the first to give 127. The sum of four channels can leave the 16-bit range, so 40000
  // and -40000 must clamp, not wrap.
  for (Case c : {Case{0, 128}, Case{127, 128}, Case{128, 129}, Case{-128, 128}, Case{-129, 127}, Case{256, 129},
                 Case{32767, 255}, Case{-32768, 0}, Case{40000, 255}, Case{-40000, 0}}) {
    EXPECT_EQ(music::SoundBlasterSample(c.in), c.out) << c.in;
  }
}

TEST(SpeakerSample, RestsAtMidLevelAndSpansTheByte) {
  music::SpeakerLevels levels = music::SpeakerLevelsFor(kRate);
  EXPECT_EQ(music::SpeakerSample(0, levels), 128);
  EXPECT_EQ(music::SpeakerSample(32767, levels), 255);
  // The lowest level is 1, not 0: the speaker swings 127 levels to either side of rest.
  EXPECT_EQ(music::SpeakerSample(-32768, levels), 1);
}

TEST(SpeakerSample, HasNoMoreLevelsThanTheTimerHasPulseWidths) {
  for (int rate : {4000, 8000, 10000, 11025, 22050, 44100}) {
    music::SpeakerLevels levels = music::SpeakerLevelsFor(rate);
    std::set<uint8_t> seen;
    // The counter is wider than 16 bits because it has to pass 32767 for the loop to end.
    for (int32_t s = -32768; s <= 32767; s++) seen.insert(music::SpeakerSample(s, levels));
    EXPECT_LE(seen.size(), size_t(pc::kPitHz / rate + 1)) << rate;
    // The timer's 1193182 Hz leave about 27 ticks a sample at 44100 Hz, so 26 to 28 levels pass.
    // At 4000 Hz there are 298 ticks, more than the levels 1 to 255, hence the cap.
    EXPECT_GE(seen.size(), std::min<size_t>(255, size_t(pc::kPitHz / rate - 1))) << rate;
  }
}

// Four channels in phase: the mix swings over the whole range.
std::vector<uint8_t> FullScaleSaw() { return modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}, Wave::kSaw)); }

TEST(Devices, SpeakerIsCoarseSoundBlasterHasEightBits) {
  music::RenderSettings speaker = SoundBlasterOnce();
  speaker.device = music::Device::kSpeaker;
  Rendering onSpeaker = Render(FullScaleSaw(), speaker);
  Rendering onBlaster = Render(FullScaleSaw(), SoundBlasterOnce());
  ASSERT_EQ(onSpeaker.status, 0);
  ASSERT_EQ(onBlaster.status, 0);

  // How few levels the speaker has is SpeakerSample's test; here the song must reach them.
  EXPECT_GE(Distinct(onSpeaker.samples, onSpeaker.songSamples).size(), 100u);
  EXPECT_GE(Distinct(onBlaster.samples, onBlaster.songSamples).size(), 250u);
  // The same music: as long, and as loud.
  EXPECT_EQ(onSpeaker.songSamples, onBlaster.songSamples);
  // At 10000 Hz the speaker has about 119 pulse widths, so one of its steps is about 2 levels and
  // the peaks may differ by that much.
  EXPECT_NEAR(Peak(onSpeaker.samples, 0, onSpeaker.songSamples), Peak(onBlaster.samples, 0, onBlaster.songSamples), 3);
}

TEST(Devices, NoneIsSilentButTheSongStillRuns) {
  music::RenderSettings none = SoundBlasterOnce();
  none.device = music::Device::kNone;
  Rendering r = Render(FullScaleSaw(), none);
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.over);
  // The length comes from the 64 rows played, not from anything audible.
  EXPECT_NEAR(double(r.songSamples), 64.0 * kSamplesPerRow, 100);
  EXPECT_EQ(Distinct(r.samples, r.samples.size()), std::set<uint8_t>{128});
}

TEST(Volumes, AllFourEqualScaleTheMix) {
  std::vector<uint8_t> square = modwriter::WriteMod(NoteOnChannels({0, 1, 2, 3}));
  Rendering full = Render(square, SoundBlasterOnce(), {255, 255, 255, 255});
  Rendering half = Render(square, SoundBlasterOnce(), {128, 128, 128, 128});
  Rendering none = Render(square, SoundBlasterOnce(), {0, 0, 0, 0});
  size_t rows = 60 * kSamplesPerRow;
  int fullPeak = Peak(full.samples, kSamplesPerRow, rows);
  // A peak this high keeps the ratio below precise: one level in 120 is 0.008, within the 0.02
  // allowed.
  ASSERT_GE(fullPeak, 120);
  EXPECT_NEAR(double(Peak(half.samples, kSamplesPerRow, rows)) / fullPeak, 128.0 / 255.0, 0.02);
  EXPECT_EQ(Peak(none.samples, 0, none.samples.size()), 0);
}

TEST(Volumes, UnequalVolumesKeepTheirRatio) {
  // The note plays on channel 2 only; the other channels' volumes must not matter.
  std::vector<uint8_t> second = modwriter::WriteMod(NoteOnChannels({1}));
  size_t rows = 60 * kSamplesPerRow;
  int alone = Peak(Render(second, SoundBlasterOnce(), {255, 255, 255, 255}).samples, kSamplesPerRow, rows);
  // One level of rounding in 25 is 0.04, still under the 0.06 allowed below.
  ASSERT_GE(alone, 25);
  struct Case {
    music::ChannelVolumes volumes;
    double share;  // of the note's full level
  };
  // Channel 2 is volumes[1]. In the third case its share is 64 / 255 = 0.25; measuring it against
  // the loudest volume, 200, would give 0.32 and fail.
  for (Case c : {Case{{255, 128, 255, 255}, 128.0 / 255.0}, Case{{64, 255, 0, 128}, 1.0}, Case{{0, 64, 200, 0}, 64.0 / 255.0},
                 Case{{255, 0, 255, 255}, 0.0}}) {
    int peak = Peak(Render(second, SoundBlasterOnce(), c.volumes).samples, kSamplesPerRow, rows);
    EXPECT_NEAR(double(peak) / alone, c.share, 0.06)
        << int(c.volumes[0]) << " " << int(c.volumes[1]) << " " << int(c.volumes[2]) << " " << int(c.volumes[3]);
  }
}

}  // namespace
