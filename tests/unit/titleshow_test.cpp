/*
 * Runs the title screen on a scripted machine and checks that picture, palette and music move in
 * step. The fixture writes the picture and palette files, each test adds its own QM.CFG, and Run
 * plays the whole sequence against the machine's clock. The recorded music calls and palette
 * uploads carry the order and the times, from which the tests derive the waits and the fade.
 * Further tests let the music fail, name an unknown device, or interrupt a wait by a key or
 * Ctrl-C.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/heap.h"
#include "pc/scripted_machine.h"
#include "soundcfg/soundcfg.h"
#include "splash/splash.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteText;

struct Titleshow : ::testing::Test {
  TempDir dir;
  pc::ScriptedMachine pc;
  void SetUp() override {
    // The whole picture has colour 9, so a 9 at the start of the screen memory shows that it was
    // copied there.
    WriteBytes("dat_000a.scr", std::vector<uint8_t>(pc::kScreenBytes, 9));
    std::vector<uint8_t> palette(768, 50);
    palette[0] = 20;  // colour 0 is not black
    WriteBytes("dat_000b.clr", palette);
  }
  // Finds the first call of that name. If there was none, the result is an empty record, whose op
  // then fails the comparison in the test.
  const pc::MusicCall& Call(const std::string& op) {
    for (const auto& call : pc.musicCalls) {
      if (call.op == op) return call;
    }
    static pc::MusicCall none;
    return none;
  }
};

TEST_F(Titleshow, StartsTheMusicOnTheConfiguredDeviceAndFadesItOutWithThePicture) {
  const std::pair<const char*, int> devices[] = {{"SOUNDBLASTER", 7}, {"SPEAKER", 0}, {"OFF", 255}};
  for (auto [keyword, device] : devices) {
    WriteText("QM.CFG", keyword);
    // One machine serves all three runs, so its records and its clock start afresh; otherwise the
    // counts and fixed indexes below would mix in earlier runs.
    pc.musicCalls.clear();
    pc.uploads.clear();
    pc.modes.clear();
    pc.now = 0;
    ASSERT_EQ(pc.Run(splash::Titleshow), 0);

    std::vector<std::string> ops;
    for (const auto& call : pc.musicCalls) ops.push_back(call.op);
    // That makes 68 calls: three to start, the volume steps at 3 to 66, and the stop at 67.
    ASSERT_EQ(ops.size(), 1u + 1 + 1 + 64 + 1);
    EXPECT_EQ(ops[0], "Init");
    EXPECT_EQ(ops[1], "SetVolume");
    EXPECT_EQ(pc.musicCalls[1].args, (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(ops[2], "Play");
    EXPECT_EQ(pc.musicCalls[2].args, (std::vector<int>{device, 10000, 0, 2}));
    EXPECT_EQ(pc.musicCalls[2].moduleName, "dat_000c.dat");
    // The first of 64 steps down from 255 is already below full volume: 255 x 63 / 64 gives 251,
    // and the last step reaches 0.
    EXPECT_EQ(pc.musicCalls[3].args, (std::vector<int>{251, 251, 251, 251}));
    EXPECT_EQ(pc.musicCalls[66].args, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ops.back(), "Stop");

    EXPECT_EQ(pc.modes, std::vector<uint8_t>{0x13}) << "the screen stays in the graphics mode";
    ASSERT_EQ(pc.uploads.size(), 1u + 64);
    EXPECT_EQ(pc.uploads[0].rgb[0], 20) << "the palette is set before the first wait";
    // Two waits of 36 and 126 ticks lie between the start of the music and the fade.
    double waits = pc.uploads[1].at - pc.musicCalls[2].at;
    EXPECT_NEAR(waits * pc::kTicksPerSecond, 36 + 126, 2);
    // The fade changes only the palette, so the picture is still in the screen memory at the end.
    EXPECT_EQ(pc.memory[0], 9);
    EXPECT_EQ(pc::machine.heap.used, 0u);
  }
}

TEST_F(Titleshow, AFailedStartChangesNothingInTheSequence) {
  WriteText("QM.CFG", "SPEAKER");
  pc.playStatusToReport = pc::kMusicNoFile;
  EXPECT_EQ(pc.Run(splash::Titleshow), 0);
  // Even without music the palette is set once and faded in 64 steps, and Stop is still called.
  EXPECT_EQ(pc.uploads.size(), 65u);
  EXPECT_EQ(Call("Stop").op, "Stop");
}

TEST_F(Titleshow, AnUnknownKeywordLeavesTheStartValueNoMusic) {
  WriteText("QM.CFG", "ADLIB");
  EXPECT_EQ(pc.Run(splash::Titleshow), 0);
  // 255 is also what OFF gives, so an unknown keyword plays as silently as that one.
  EXPECT_EQ(Call("Play").args[0], 255);
}

TEST_F(Titleshow, AKeyInTheFirstWaitShowsThePictureAndEndsBothWaits) {
  WriteText("QM.CFG", "OFF");
  pc.Key(0.5, 13, 0x1C);
  EXPECT_EQ(pc.Run(splash::Titleshow), 0);
  // The fade starts almost at once after the key at 0.5, not after the full 162 ticks, so one key
  // has ended both waits.
  EXPECT_LT(pc.uploads[1].at - Call("Play").at, 0.6);
  EXPECT_EQ(pc.memory[0], 9);
}

TEST_F(Titleshow, CtrlCInAWaitEndsWith255AndNoReport) {
  WriteText("QM.CFG", "OFF");
  pc.Break(3.0);
  EXPECT_EQ(pc.Run(splash::Titleshow), 255);
  EXPECT_EQ(pc.console, "");
  // Only the first palette was set, so the break came before the fade began.
  EXPECT_EQ(pc.uploads.size(), 1u);
}

}  // namespace
