/*
 * Runs the whole sound setup program on a scripted machine and checks what it leaves behind. A
 * test writes the data files, queues keys, motions and presses with their times, and only then
 * calls Run, which returns the exit code. The checks afterwards use the machine's records of
 * console text, video modes and palette uploads, the stored QM.CFG, and the globals setup::pointer
 * and pc::machine, which still hold the state at the end of the run. Separate groups cover the
 * choices in the menu, stops caused by files or memory, and Ctrl-C.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/scripted_machine.h"
#include "setup/pointer.h"
#include "setup/soundsetup.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteBytes;
using testing_support::WriteText;

// This is none of the keywords the program stores, so a write to the configuration always shows as
// a change.
constexpr const char* kOldConfig = "OLD\r\n";
constexpr const char* kChosenLines = "Have a nice QUELMARDA!\r\n\r\n";
constexpr const char* kCancelledLines = "No changes done!\r\nHave a nice QUELMARDA\r\n\r\n";
constexpr uint8_t kSpriteColour = 200;  // no picture byte has it
constexpr uint8_t kEsc = 27;

// Values stay within 0 to 96, clear of the pointer's colour 200. Since 320 is no multiple of 97, a
// picture shifted by a row also gives different bytes.
uint8_t PictureAt(int offset) { return static_cast<uint8_t>(offset % 97); }
// Palette files hold six-bit values, so the pattern stays within 0 to 63.
uint8_t PaletteAt(int i) { return static_cast<uint8_t>(i % 64); }

void WriteMenuFiles() {
  std::vector<uint8_t> picture(pc::kScreenBytes), palette(768), sprite(257, kSpriteColour);
  for (int i = 0; i < pc::kScreenBytes; ++i) picture[i] = PictureAt(i);
  for (int i = 0; i < 768; ++i) palette[i] = PaletteAt(i);
  // The last 53 bytes get a different value, so a pointer pixel taken from them would fail the
  // comparison with kSpriteColour.
  for (int i = 204; i < 257; ++i) sprite[i] = 0xEE;
  WriteBytes("_0000.dat", picture);
  WriteBytes("_0002.dat", palette);
  WriteBytes("_0004.dat", sprite);
  WriteText("QM.CFG", kOldConfig);
}

// One event of the script. For a key, a is the character code and b the scan code; for a motion
// they are the steps in x and y; a press uses neither. The time is in seconds on the machine's
// clock.
struct Input {
  enum Kind { kKey, kMotion, kPress } kind;
  double at;
  int a = 0, b = 0;
};

Input KeyAt(double at, uint8_t ascii, uint8_t scan = 0) { return {Input::kKey, at, ascii, scan}; }
Input MoveAt(double at, int dx, int dy) { return {Input::kMotion, at, dx, dy}; }
Input PressAt(double at) { return {Input::kPress, at}; }

// The pointer starts at (10, 10): a click at (x, y) is one motion there and a press.
std::vector<Input> ClickAt(double at, int x, int y) { return {MoveAt(at, x - 10, y - 10), PressAt(at)}; }

// The events keep the order in which they are given and are not sorted by time.
std::vector<Input> Join(std::initializer_list<std::vector<Input>> parts) {
  std::vector<Input> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void Script(pc::ScriptedMachine& pc, const std::vector<Input>& inputs) {
  for (const Input& in : inputs) {
    switch (in.kind) {
      case Input::kKey:
        // Key events are built from bytes in KeyAt, so narrowing the two numbers again loses
        // nothing.
        pc.Key(in.at, static_cast<uint8_t>(in.a), static_cast<uint8_t>(in.b));
        break;
      case Input::kMotion:
        pc.Motion(in.at, in.a, in.b);
        break;
      case Input::kPress:
        pc.LeftPress(in.at);
        break;
    }
  }
}

// Every refresh of the run is a palette upload or the end of a menu pass.
int MenuPasses(const pc::ScriptedMachine& pc) { return pc.refreshes - static_cast<int>(pc.uploads.size()); }

struct MenuCase {
  std::string name;
  std::vector<Input> inputs;
  int exitCode;
  std::string stored;  // what QM.CFG holds afterwards
  // Inputs timed within the menu reach it after a number of passes that depends on the clock, so
  // those cases leave the count out.
  int passes;          // -1: not counted
};

class SoundsetupMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SoundsetupMenu, ChoosesOrCancelsAndSaysFarewell) {
  const MenuCase& c = GetParam();
  TempDir dir;
  WriteMenuFiles();
  pc::ScriptedMachine pc;
  // The script must be complete before Run, which returns only when the program has ended.
  Script(pc, c.inputs);

  EXPECT_EQ(pc.Run(setup::Soundsetup), c.exitCode);
  // Exit code 0 stands for a choice and 1 for a cancelled menu, and each has its own farewell,
  // compared to the last line end.
  EXPECT_EQ(pc.console, c.exitCode == 0 ? kChosenLines : kCancelledLines);
  EXPECT_EQ(ReadText("QM.CFG"), c.stored);
  EXPECT_EQ(pc.highIntensity, c.exitCode == 1) << "the chosen path clears the bit again";
  if (c.passes >= 0) {
    EXPECT_EQ(MenuPasses(pc), c.passes);
  }

  // 0x13 is the graphics mode with 320 x 200 pixels in 256 colours, and 0x02 is the text mode the
  // program returns to.
  EXPECT_EQ(pc.modes, (std::vector<uint8_t>{0x13, 0x02}));
  // Upload 0 clears the palette, 1 to 64 fade in and 65 to 128 fade out. A wrong count stops the
  // test here, before the fixed indexes below could run past the end.
  ASSERT_EQ(pc.uploads.size(), 1u + 64 + 64);  // clear, fade in, fade out
  // 765 bytes are 255 colours of three parts each, so the last of the 256 colours is not part of
  // an upload.
  EXPECT_EQ(pc.uploads[0].rgb, std::vector<uint8_t>(765, 0));
  // The final step of the fade-in must show the file's own values: 764 % 64 gives 60 for the last
  // byte.
  EXPECT_EQ(pc.uploads[64].rgb[764], PaletteAt(764));
  EXPECT_EQ(pc.uploads.back().rgb, std::vector<uint8_t>(765, 0));
  // The last frame of the menu: the picture, with the pointer where the choice was made.
  const int at = setup::pointer.pointerY * 320 + setup::pointer.pointerX;
  EXPECT_EQ(pc.memory[at], kSpriteColour);
  // The pixel just left of the pointer must be picture again, so the pointer is drawn from its
  // position to the right and leaves no trace there.
  EXPECT_EQ(pc.memory[at - 1], PictureAt(at - 1));
  // 64000 bytes are one screen of 320 x 200.
  EXPECT_EQ(pc::machine.heap.used, 64000u) << "the picture buffer is kept to the end";
}

std::vector<MenuCase> MenuCases() {
  const std::string unchanged = kOldConfig;
  // One key is taken in each pass, which gives the counts: five ignored keys and then '4' make six
  // passes. A key without a character uses two, first 0 and then the scan code read as if it were
  // a character, so scan code 49 acts as '1' and 27 as Esc. When a click and a key meet in one
  // pass, the key decides.
  std::vector<MenuCase> cases = {
      // Keys typed before the start are read one per pass from the first.
      {"digit1", {KeyAt(0, '1', 0x02)}, 0, "SOUNDBLASTER", 1},
      {"digit2", {KeyAt(0, '2', 0x03)}, 0, "SOUNDBLASTER", 1},
      {"digit3TypedAheadEndsTheFirstPass", {KeyAt(0, '3', 0x04)}, 0, "SPEAKER", 1},
      {"digit4", {KeyAt(0, '4', 0x05)}, 0, "OFF", 1},
      {"escape", {KeyAt(0, kEsc, 0x01)}, 1, unchanged, 1},
      {"otherKeysAreReadAndIgnored",
       {KeyAt(0, 'a', 0x1E), KeyAt(0, 13, 0x1C), KeyAt(0, ' ', 0x39), KeyAt(0, '5', 0x06), KeyAt(0, '0', 0x0B),
        KeyAt(0, '4', 0x05)},
       0,
       "OFF",
       6},
      // A key without a character code: 0 in one pass, its scan code in the next.
      {"altNScan49ChoosesSoundBlaster", {KeyAt(0, 0, 49)}, 0, "SOUNDBLASTER", 2},
      {"twoCodeKeyScan27Cancels", {KeyAt(0, 0, 27)}, 1, unchanged, 2},
      {"clickAndDigitInOnePassTheDigitWins", Join({ClickAt(0, 120, 115), {KeyAt(0, '1', 0x02)}}), 0, "SOUNDBLASTER",
       1},
      {"clickAndEscInOnePassCancel", Join({ClickAt(0, 120, 80), {KeyAt(0, kEsc, 0x01)}}), 1, unchanged, 1},
      // Presses are counted once and used up; a later pass over a region does not choose.
      {"severalPressesCountOnce",
       {PressAt(0), PressAt(0), PressAt(0), MoveAt(1.5, 100, 90), KeyAt(2.0, kEsc, 0x01)},
       1,
       unchanged,
       -1},
      {"anOutsideClickIsUsedUp", Join({ClickAt(1.2, 109, 90), {MoveAt(1.5, 0, 40), KeyAt(2.0, kEsc, 0x01)}}), 1,
       unchanged, -1},
      // Motion and a press during the fade-in count in the first pass.
      {"clickDuringTheFadeIn", ClickAt(0.5, 150, 130), 0, "OFF", 1},
      {"clickInTheMenu", {MoveAt(1.5, 140, 120), PressAt(1.7)}, 0, "OFF", -1},
      // Each region's choice; where exactly the areas end is the hit test's, in regions_test.
      {"clickOnRegion1", ClickAt(0, 140, 80), 0, "SOUNDBLASTER", 1},
      {"clickOnRegion2", ClickAt(0, 200, 100), 0, "SOUNDBLASTER", 1},
      {"clickOnRegion3", ClickAt(0, 180, 112), 0, "SPEAKER", 1},
      {"clickOnRegion4", ClickAt(0, 110, 138), 0, "OFF", 1},
  };
  return cases;
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, SoundsetupMenu, ::testing::ValuesIn(MenuCases()),
                         [](const auto& info) { return info.param.name; });

struct FailureCase {
  const char* name;
  const char* missing;
  int spriteBytes;   // 0: as written
  size_t heapLimit;  // 0: the test machine's
  bool readOnlyConfig;
  int exitCode;
  std::vector<uint8_t> modes;
  const char* linesBefore;  // what comes before the report
};

class SoundsetupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SoundsetupFailure, StopsWithTheReportAndLeavesTheConfigurationAlone) {
  const FailureCase& c = GetParam();
  TempDir dir;
  WriteMenuFiles();
  if (*c.missing) std::filesystem::remove(c.missing);
  if (c.spriteBytes) WriteBytes("_0004.dat", std::vector<uint8_t>(c.spriteBytes, kSpriteColour));
  // Only now, because WriteMenuFiles has to write the file first.
  if (c.readOnlyConfig) chmod("QM.CFG", 0444);
  pc::ScriptedMachine pc;
  // The failing case allows 60000 bytes, too few for the 64000 of the picture buffer.
  if (c.heapLimit) pc::machine.heap.limit = c.heapLimit;
  // The key chooses the speaker, so the run with the read-only file gets through the menu and
  // fails only when it stores the setting.
  pc.Key(0, '3', 0x04);

  EXPECT_EQ(pc.Run(setup::Soundsetup), c.exitCode);
  EXPECT_EQ(pc.modes, c.modes);
  // Adding 1000 and dropping the first digit pads the code to three places: 2 becomes "1002" and
  // then "002".
  const std::string report = "Runtime error " + std::to_string(1000 + c.exitCode).substr(1) + " at ";
  EXPECT_EQ(pc.console.substr(0, std::string(c.linesBefore).size() + report.size()), c.linesBefore + report)
      << pc.console;
  EXPECT_EQ(ReadText("QM.CFG"), kOldConfig);
  // The read-only file is noticed only at the store, after both fades, so that run has 129
  // uploads.
  EXPECT_EQ(pc.uploads.size(), c.readOnlyConfig ? 1u + 64 + 64 : 0u) << "a stop in the start-up comes before any fade";
}

// The modes show how far each run came. Memory runs out before the graphics mode is set, a missing
// or short data file stops the program after it, and the read-only configuration fails back in
// text mode, behind the farewell. The short sprite has 256 bytes, one fewer than the 257 of the
// full file.
INSTANTIATE_TEST_SUITE_P(
    Stops, SoundsetupFailure,
    ::testing::Values(FailureCase{"noMemory", "", 0, 60000, false, 203, {}, ""},
                      FailureCase{"noSprite", "_0004.dat", 0, 0, false, 2, {0x13}, ""},
                      FailureCase{"shortSprite", "", 256, 0, false, 100, {0x13}, ""},
                      FailureCase{"noPicture", "_0000.dat", 0, 0, false, 2, {0x13}, ""},
                      FailureCase{"noPalette", "_0002.dat", 0, 0, false, 2, {0x13}, ""},
                      FailureCase{"readOnlyConfigAfterTheFarewell", "", 0, 0, true, 5, {0x13, 0x02}, kChosenLines}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundsetupBreak, EchoesCaretCAndEndsWith255InTheGraphicsMode) {
  TempDir dir;
  WriteMenuFiles();
  pc::ScriptedMachine pc;
  pc::machine.keyboard.echoBreak = true;  // as the desktop main asks for
  // The motion comes before the break, so the pointer must still have moved from 10 to 40 when the
  // program ends.
  pc.Motion(1.0, 30, 30);
  pc.Break(1.5);
  pc.Key(2.0, '3', 0x04);  // never reached
  EXPECT_EQ(pc.Run(setup::Soundsetup), 255);
  EXPECT_EQ(pc.console, "^C\r\n");
  // Text mode is missing from the list: a break ends the program without going back to it.
  EXPECT_EQ(pc.modes, (std::vector<uint8_t>{0x13}));
  EXPECT_EQ(pc.uploads.size(), 1u + 64) << "no fade-out";
  EXPECT_EQ(ReadText("QM.CFG"), kOldConfig);
  EXPECT_EQ(setup::pointer.pointerX, 40);
}

}  // namespace
