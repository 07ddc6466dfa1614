/*
 * Runs the splash sequence on a ScriptedMachine and checks what it recorded: video modes, palette
 * uploads, music calls, heap use and keys left over. One fixture prepares a full set of files for
 * the runs that succeed; the parameterized one takes a file away or limits the heap and expects a
 * runtime error before any palette upload. The temporary folder is built before the machine in
 * both.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/scripted_machine.h"
#include "splash/splash.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteText;

struct Logoshow : ::testing::Test {
  TempDir dir;
  pc::ScriptedMachine pc;
  void SetUp() override {
    WriteBytes("kvx.scr", std::vector<uint8_t>(pc::kScreenBytes, 5));
    std::vector<uint8_t> palette(768, 40);
    WriteBytes("kvx.clr", palette);
    WriteText("QM.CFG", "SPEAKER");
  }
  // Merges neighbouring calls with the same name, so the 64 volume steps count as one SetVolume
  // and only the order of the stages is compared.
  std::vector<std::string> MusicOps() {
    std::vector<std::string> ops;
    for (const auto& call : pc.musicCalls) {
      if (ops.empty() || ops.back() != call.op) ops.push_back(call.op);
    }
    return ops;
  }
};

TEST_F(Logoshow, RunsItsStepsInOrderAndEndsInTextMode) {
  EXPECT_EQ(pc.Run(splash::Logoshow), 0);
  EXPECT_EQ(pc.modes, (std::vector<uint8_t>{0x13, 0x02}));
  ASSERT_EQ(pc.uploads.size(), 1u + 64 + 64);  // clear, fade in, fade out
  // 765 bytes are 255 colours of three bytes, one colour fewer than the 768 bytes of the palette
  // file.
  EXPECT_EQ(pc.uploads[0].rgb, std::vector<uint8_t>(765, 0));
  EXPECT_EQ(pc.uploads[64].rgb, std::vector<uint8_t>(765, 40));
  EXPECT_EQ(pc.uploads.back().rgb, std::vector<uint8_t>(765, 0));
  EXPECT_EQ(MusicOps(), (std::vector<std::string>{"Init", "SetVolume", "Stop"}));
  EXPECT_EQ(pc.musicCalls.size(), 1u + 64 + 1);
  EXPECT_EQ(pc.memory[0], 5);
  EXPECT_EQ(pc::machine.heap.used, 0u);
  // The hold between the fades is 36 ticks.
  double hold = pc.uploads[65].at - pc.uploads[64].at;
  EXPECT_NEAR(hold * pc::kTicksPerSecond, 36, 1.5);
}

TEST_F(Logoshow, AKeyDuringTheHoldStartsTheFadeAndStaysInTheBuffer) {
  pc.Key(1.2, ' ', 0x39);
  EXPECT_EQ(pc.Run(splash::Logoshow), 0);
  double hold = pc.uploads[65].at - pc.uploads[64].at;
  EXPECT_LT(hold, 0.4);
  EXPECT_EQ(pc::machine.keyboard.count, 1);
}

struct FailureCase {
  const char* name;
  const char* missing;
  // Zero keeps the machine's own limit.
  size_t heapLimit;
  int exitCode;
  // An empty list means the stop came before the graphics mode was set; {0x13} means it came
  // after, with no return to text mode recorded.
  std::vector<uint8_t> modes;
};

class LogoshowFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LogoshowFailure, StopsWithTheReportBeforeLaterSteps) {
  const FailureCase& c = GetParam();
  TempDir dir;
  WriteBytes("kvx.scr", std::vector<uint8_t>(pc::kScreenBytes, 5));
  WriteBytes("kvx.clr", std::vector<uint8_t>(768, 40));
  WriteText("QM.CFG", "OFF");
  if (*c.missing) std::filesystem::remove(c.missing);
  pc::ScriptedMachine pc;
  if (c.heapLimit) pc::machine.heap.limit = c.heapLimit;
  EXPECT_EQ(pc.Run(splash::Logoshow), c.exitCode);
  EXPECT_EQ(pc.modes, c.modes);
  EXPECT_TRUE(pc.console.starts_with("Runtime error ")) << pc.console;
  EXPECT_TRUE(pc.uploads.empty());
}

INSTANTIATE_TEST_SUITE_P(Stops, LogoshowFailure,
                         ::testing::Values(FailureCase{"noMemory", "", 60000, 203, {}},
                                           FailureCase{"noConfig", "QM.CFG", 0, 2, {}},
                                           FailureCase{"noPicture", "kvx.scr", 0, 2, {0x13}},
                                           FailureCase{"noPalette", "kvx.clr", 0, 2, {0x13}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
