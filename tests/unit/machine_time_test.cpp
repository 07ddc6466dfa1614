// The machine keeps VGA time whatever the screen costs, and ends a program the
// same way on every machine.
#include <gtest/gtest.h>

#include <cmath>

#include "pc/machine.h"
#include "pc/keyboard.h"
#include "pc/scripted_machine.h"
#include "pc/video.h"
#include "splash/splash.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteText;

constexpr int kFadeSteps = 64;
constexpr size_t kFadeInFirst = 1, kFadeOutFirst = 1 + kFadeSteps;  // upload 0 is the clear

struct Logo : ::testing::Test {
  TempDir dir;
  pc::ScriptedMachine pc;
  void SetUp() override {
    WriteBytes("kvx.scr", std::vector<uint8_t>(64000, 5));
    WriteBytes("kvx.clr", std::vector<uint8_t>(768, 63));
    WriteText("QM.CFG", "OFF");
  }
  long RefreshOf(size_t upload) const { return std::lround(pc.uploads[upload].at * pc::kRefreshHz); }
};

TEST_F(Logo, ASlowScreenDropsFramesButEachFadeStillTakes64Refreshes) {
  for (int draw : {0, 3}) {
    SCOPED_TRACE("a frame takes " + std::to_string(draw) + " refreshes to draw");
    pc::ScriptedMachine slow;
    slow.drawRefreshes = draw;
    ASSERT_EQ(slow.Run(splash::Logoshow), 0);
    ASSERT_EQ(slow.uploads.size(), 1u + 2 * kFadeSteps);
    for (size_t first : {kFadeInFirst, kFadeOutFirst}) {
      // One upload in each refresh, one after another.
      for (size_t i = first; i < first + kFadeSteps; ++i) {
        EXPECT_EQ(std::lround(slow.uploads[i].at * pc::kRefreshHz),
                  std::lround(slow.uploads[first].at * pc::kRefreshHz) + long(i - first));
      }
    }
    if (draw == 0) {
      EXPECT_EQ(slow.droppedFrames, 0);
      continue;
    }
    // About a third of the steps reach the screen; the rest are dropped.
    EXPECT_GT(slow.droppedFrames, kFadeSteps);
    EXPECT_LT(slow.shown.size(), size_t(kFadeSteps));
    // The last frame shown is the newest: the picture faded to black.
    ASSERT_FALSE(slow.shown.empty());
    EXPECT_EQ(slow.shown.back().dac.registers[3 * 5], 0);
    for (size_t i = 1; i < slow.shown.size(); ++i) {
      EXPECT_GE(slow.shown[i].at - slow.shown[i - 1].at, draw / pc::kRefreshHz - 1e-9);
    }
  }
}

TEST_F(Logo, AQuitEndsAFadeAtTheNextStep) {
  // The close button in the middle of the fade-in: no further step is uploaded.
  const double during = 2.0 / pc::kTicksPerSecond + 0.3;
  pc.script.clear();
  pc.Quit(during);
  EXPECT_EQ(pc.Run(splash::Logoshow), 255);
  ASSERT_GE(pc.uploads.size(), 2u);
  EXPECT_LT(pc.uploads.size(), 1u + kFadeSteps);
  EXPECT_LE(pc.uploads.back().at, during + 1 / pc::kRefreshHz + 1e-9);
}

TEST_F(Logo, ABreakStillPendingAtTheEndMakesIt255AndNothingIsLeftInTheBuffer) {
  // A key ends the hold, then Ctrl+C comes during the fade-out, which checks no key.
  pc.Key(1.5, ' ', 0x39);
  pc.Break(2.0);
  EXPECT_EQ(pc.Run(splash::Logoshow), 255);
  EXPECT_EQ(pc.uploads.size(), 1u + 2 * kFadeSteps);  // the fade ran to its end
  EXPECT_FALSE(pc::machine.keyboard.breakPressed);
  EXPECT_EQ(pc::machine.keyboard.count, 0);
  // Without the break the key stays for the next program.
  pc::ScriptedMachine calm;
  calm.Key(1.5, ' ', 0x39);
  EXPECT_EQ(calm.Run(splash::Logoshow), 0);
  EXPECT_EQ(pc::machine.keyboard.count, 1);
}

}  // namespace
