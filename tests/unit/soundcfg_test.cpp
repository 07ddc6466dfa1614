/*
 * Checks how the sound setting is read from QM.CFG and stored back into it. Each test works in a
 * folder of its own, lays out the file, and runs the function under test inside a ScriptedMachine,
 * whose Run hands back the exit code and whose console keeps the error report. The device that was
 * read lands in the global soundcfg::state, which outlives a single test, so tests that look at it
 * first set it to a marker. The write tests also look at the folder afterwards, to see that the
 * file holds just the new or the old text and has no neighbour.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "pc/files.h"
#include "pc/scripted_machine.h"
#include "soundcfg/soundcfg.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// No keyword maps to this number (they give 7, 0 and 255), so finding it after a read means that
// the reader stored nothing.
constexpr uint16_t kUntouched = 1234;

struct ReadCase {
  const char* name;
  std::string contents;
  uint16_t device;
};

// GoogleTest finds this through the type of its argument and prints the short name for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadSoundSetting : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSoundSetting, MapsTheFirstLineToADevice) {
  TempDir dir;
  WriteText("QM.CFG", GetParam().contents);
  pc::ScriptedMachine pc;
  soundcfg::state.soundDevice = kUntouched;
  // Text that matches no keyword is not an error: the run still ends with 0 and the device keeps
  // what it held.
  EXPECT_EQ(pc.Run(soundcfg::ReadSoundSetting), 0);
  EXPECT_EQ(soundcfg::state.soundDevice, GetParam().device);
}

// The cases fix what counts as the first line: it ends at a carriage return, at Ctrl-Z (0x1A) or
// at the end of the file. A lone line feed does not end it, so "OFF\n" matches nothing. The match
// is exact, so lower case or a blank on either side also leaves the device alone.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ReadSoundSetting,
    ::testing::Values(ReadCase{"blasterCrLf", "SOUNDBLASTER\r\n", 7}, ReadCase{"blasterBare", "SOUNDBLASTER", 7},
                      ReadCase{"offCtrlZ", std::string("OFF\x1a" "junk"), 255},
                      ReadCase{"speakerThenOff", "SPEAKER\r\nOFF\r\n", 0},
                      ReadCase{"lowerCase", "speaker", kUntouched}, ReadCase{"trailingBlank", "OFF ", kUntouched},
                      ReadCase{"leadingBlank", " OFF", kUntouched}, ReadCase{"lineFeedOnly", "OFF\n", kUntouched},
                      ReadCase{"empty", "", kUntouched}, ReadCase{"startsWithCr", "\r\nOFF", kUntouched},
                      ReadCase{"longLine", std::string(300, 'A'), kUntouched},
                      ReadCase{"keywordPast255", std::string(255, ' ') + "OFF", kUntouched},
                      // The keywords sit where a reader that went past the end of the first
                      // line, or stopped short of it, would find the wrong one.
                      ReadCase{"speakerBare", "SPEAKER", 0},
                      ReadCase{"offCtrlZThenSpeaker", std::string("OFF\x1a" "SPEAKER"), 255},
                      ReadCase{"speakerCtrlZThenOff", std::string("SPEAKER\x1a" "OFF"), 0},
                      ReadCase{"speakerTrailingBlank", "SPEAKER ", kUntouched},
                      ReadCase{"speakerLeadingBlank", " SPEAKER", kUntouched},
                      ReadCase{"lineFeedOnlyBeforeOff", "SPEAKER\nOFF", kUntouched},
                      ReadCase{"crBeforeSpeaker", "\rSPEAKER", kUntouched},
                      ReadCase{"keywordRepeatedPast255", [] {
                                 // 40 times 7 letters make 280, more than 255, and the text starts
                                 // with a valid keyword. A reader that compared only the beginning
                                 // would wrongly report the speaker.
                                 std::string text;
                                 for (int i = 0; i < 40; ++i) text += "SPEAKER";
                                 return text + "\r\n";
                               }(), kUntouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadSoundSettingFile, MissingFileStopsWithError2AndReport) {
  TempDir dir;
  pc::ScriptedMachine pc;
  EXPECT_EQ(pc.Run(soundcfg::ReadSoundSetting), 2);
  // rfind with position 0 can only match at the very start, so this tests for a prefix. What
  // follows "at " is left open.
  EXPECT_EQ(pc.console.rfind("Runtime error 002 at ", 0), 0u);
}

TEST(ReadSoundSettingFile, ReadOnlyFileIsReadAndNameInOtherCaseIsFound) {
  TempDir dir;
  WriteText("qm.cfg", "SPEAKER");
  // With the write permission gone, a reader that opened the file for writing as well would be
  // refused.
  chmod("qm.cfg", 0444);
  pc::ScriptedMachine pc;
  soundcfg::state.soundDevice = kUntouched;
  EXPECT_EQ(pc.Run(soundcfg::ReadSoundSetting), 0);
  EXPECT_EQ(soundcfg::state.soundDevice, 0);
}

TEST(WriteSoundSetting, EveryKeywordIsStoredAloneAndReadsBackToItsDevice) {
  const std::pair<std::string_view, uint16_t> cases[] = {
      {soundcfg::kSoundBlaster, 7}, {soundcfg::kSpeaker, 0}, {soundcfg::kOff, 255}};
  for (auto [keyword, device] : cases) {
    TempDir dir;
    // The old text is longer than each keyword and begins with one, so bytes left over from it
    // would show in the comparison below.
    WriteText("QM.CFG", "SOUNDBLASTER and more old text");
    pc::ScriptedMachine pc;
    EXPECT_EQ(pc.Run([&] { soundcfg::WriteSoundSetting(keyword); }), 0);
    EXPECT_EQ(ReadText("QM.CFG"), keyword);
    // The marker is put back so that the device checked below can only come from the file just
    // written.
    soundcfg::state.soundDevice = kUntouched;
    EXPECT_EQ(pc.Run(soundcfg::ReadSoundSetting), 0);
    EXPECT_EQ(soundcfg::state.soundDevice, device);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "no temporary file is left";
  }
}

// What stops the store of a new setting: the program stops with the error and
// its report, and the old file stays as it was, with nothing left beside it.
struct WriteFailureCase {
  const char* name;
  // Runs after the old file is in place and before the store, so it can change either the file or
  // the machine.
  void (*makeTheWriteFail)(pc::ScriptedMachine& pc);
  int error;
  const char* report;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class WriteSoundSettingFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteSoundSettingFailure, StopsWithItsErrorAndKeepsTheOldFile) {
  TempDir dir;
  WriteText("QM.CFG", "OFF");
  pc::ScriptedMachine pc;
  // This must follow WriteText: a file that is already read-only would refuse the old text the
  // test depends on.
  GetParam().makeTheWriteFail(pc);
  int code = pc.Run([] { soundcfg::WriteSoundSetting("SPEAKER"); });
  EXPECT_EQ(code, GetParam().error);
  EXPECT_EQ(pc.console.rfind(GetParam().report, 0), 0u) << pc.console;
  EXPECT_EQ(ReadText("QM.CFG"), "OFF");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteSoundSettingFailure,
    ::testing::Values(WriteFailureCase{"readOnlyFile", [](pc::ScriptedMachine&) { chmod("QM.CFG", 0444); }, 5,
                                       "Runtime error 005 at "},
                      WriteFailureCase{"fullDisk", [](pc::ScriptedMachine& pc) { pc.failWritesWithErrno = ENOSPC; },
                                       101, "Runtime error 101 at "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteSoundSetting, ReplacesAnExistingFileOfThatNameInOtherCase) {
  TempDir dir;
  WriteText("qm.cfg", "OFF");
  pc::ScriptedMachine pc;
  EXPECT_EQ(pc.Run([] { soundcfg::WriteSoundSetting("SPEAKER"); }), 0);
  EXPECT_EQ(ReadText("qm.cfg"), "SPEAKER");
  // Where file names are case-sensitive, a second file called QM.CFG would be a failure. Where
  // they are not, both names reach the same file and exists is true for each, so equivalent tells
  // the two situations apart.
  EXPECT_FALSE(std::filesystem::exists("QM.CFG") && !std::filesystem::equivalent("QM.CFG", "qm.cfg"));
}

}  // namespace
