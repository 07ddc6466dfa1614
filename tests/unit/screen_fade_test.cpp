/*
 * Runs the palette fades on a scripted machine that records palette uploads and music calls. A
 * fade changes the work palette by one per step and uploads it after each of its 64 steps, so the
 * recorded uploads show the whole course of the fade.
 */
#include <gtest/gtest.h>

#include "pc/scripted_machine.h"
#include "screen/screen.h"

namespace {

using screen::state;

// The screen state is global and would carry over between tests, so it is reset before each one.
struct Fixture : ::testing::Test {
  pc::ScriptedMachine pc;
  void SetUp() override { state = {}; }
};

screen::Palette Ramp() {
  screen::Palette p{};
  // Keeps the values within 0 to 63, the range of a DAC channel.
  for (int i = 0; i < screen::kPaletteBytes; ++i) p[i] = static_cast<uint8_t>((i * 7) % 64);
  return p;
}

TEST_F(Fixture, FadeInFromBlackReachesAnyPaletteAndEveryUploadIs255Colours) {
  state.targetPalette = Ramp();
  state.targetPalette[0] = 63;  // full red in colour 0
  screen::ClearPalette();
  screen::FadeIn();
  EXPECT_EQ(state.workPalette, state.targetPalette);
  // The extra upload is ClearPalette's, so uploads[n] is the palette after step n.
  ASSERT_EQ(pc.uploads.size(), 1u + screen::kFadeSteps);
  for (const auto& upload : pc.uploads) {
    EXPECT_EQ(upload.first, 0);
    EXPECT_EQ(upload.count, 255);
  }
  // Colour 0 is 62 after step 62, full red after step 63, and step 64 is sent unchanged.
  EXPECT_EQ(pc.uploads[62].rgb[0], 62);
  EXPECT_EQ(pc.uploads[63].rgb[0], 63);
  EXPECT_EQ(pc.uploads[63].rgb, pc.uploads[64].rgb);
}

TEST_F(Fixture, FadeInNeverLowersAByteAboveItsTarget) {
  state.targetPalette.fill(10);
  state.workPalette.fill(0);
  state.workPalette[5] = 40;
  screen::FadeIn();
  EXPECT_EQ(state.workPalette[5], 40);
  EXPECT_EQ(state.workPalette[4], 10);
}

TEST_F(Fixture, FadeOutEndsBlackAndAByteOf70EndsAt6) {
  state.workPalette = Ramp();
  state.workPalette[9] = 70;
  screen::FadeOut();
  // 64 steps of one take 70 down to 6.
  EXPECT_EQ(state.workPalette[9], 6);
  // Cleared so that the loop can test the other bytes for black.
  state.workPalette[9] = 0;
  for (uint8_t b : state.workPalette) EXPECT_EQ(b, 0);
  EXPECT_EQ(pc.uploads.size(), static_cast<size_t>(screen::kFadeSteps));
}

TEST_F(Fixture, FadeOutWithMusicFlagRampsTheVolumeAndWithoutItLeavesTheMusicAlone) {
  screen::FadeOut(255);
  std::vector<int> volumes;
  for (const auto& call : pc.musicCalls) {
    ASSERT_EQ(call.op, "SetVolume");
    ASSERT_EQ(call.args.size(), 4u);
    EXPECT_TRUE(call.args[0] == call.args[1] && call.args[1] == call.args[2] && call.args[2] == call.args[3]);
    volumes.push_back(call.args[0]);
  }
  ASSERT_EQ(volumes.size(), 64u);
  // Runs from 251 down to 3 at step 62; the next value would be -1, and 0 is sent instead.
  for (int step = 0; step < 63; ++step) EXPECT_EQ(volumes[step], 251 - 4 * step);
  EXPECT_EQ(volumes.back(), 0);

  pc.musicCalls.clear();
  screen::FadeOut(0);
  screen::FadeOut();
  EXPECT_TRUE(pc.musicCalls.empty());
}

TEST_F(Fixture, Colour255IsNeverSentSoItKeepsTheAdaptersBlack) {
  pc.SetMode(pc::kModeGraphics);
  state.targetPalette.fill(63);  // the palette file's colour 255 is white
  screen::ClearPalette();
  screen::FadeIn();
  // An upload of 255 colours from 0 ends at colour 254.
  EXPECT_EQ(pc.dac.Rgb(255), 0x000000u);
  EXPECT_EQ(pc.dac.Rgb(254), 0xFFFFFFu);
}

TEST_F(Fixture, ShowPictureCopiesTheBufferToDisplayMemory) {
  std::array<uint8_t, pc::kScreenBytes> image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31);
  // The state keeps a bare pointer, so the image must live until ShowPicture has copied it.
  state.offscreenImage = image.data();
  pc.SetMode(pc::kModeGraphics);
  screen::ShowPicture();
  EXPECT_EQ(pc.memory, image);
}

}  // namespace
