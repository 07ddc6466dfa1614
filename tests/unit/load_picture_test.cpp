/*
 * Checks that loading a picture and its palette fills the off-screen image and both palettes, or
 * ends the program with the exit code of the step that failed. Each test writes its files in a
 * TempDir, then builds a ScriptedMachine, points the screen state at a local image and runs the
 * loader inside Run, which returns the exit code. The files go by relative names, so the TempDir
 * has to come first.
 */
#include <gtest/gtest.h>

#include "pc/scripted_machine.h"
#include "screen/screen.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteBytes;

struct LoadCase {
  const char* name;
  int pictureBytes;  // -1: no file
  // Here too -1 leaves the file out, while 0 writes an empty one: that fails with 100 like a short
  // file, a missing one with 2.
  int paletteBytes;
  int exitCode;
};

class LoadPicture : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPicture, ChecksEveryFileStep) {
  const LoadCase& c = GetParam();
  TempDir dir;
  if (c.pictureBytes >= 0) {
    std::vector<uint8_t> picture(c.pictureBytes);
    // The modulus is not 256, so data shifted by 256 bytes would not match. The last byte checked
    // is 63999 % 251 = 245, which differs from the zeros the image starts with.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % 251);
    WriteBytes("p.scr", picture);
  }
  if (c.paletteBytes >= 0) WriteBytes("p.clr", std::vector<uint8_t>(c.paletteBytes, 33));

  pc::ScriptedMachine pc;  // every program-wide state fresh
  std::array<uint8_t, pc::kScreenBytes> image{};
  screen::state.offscreenImage = image.data();
  int code = pc.Run([] { screen::LoadPicture("p.scr", "p.clr"); });

  EXPECT_EQ(code, c.exitCode);
  if (code == 0) {
    EXPECT_EQ(image[64000 - 1], static_cast<uint8_t>((64000 - 1) % 251));
    EXPECT_EQ(screen::state.workPalette[767], 33);
    EXPECT_EQ(screen::state.targetPalette, screen::state.workPalette);
    EXPECT_EQ(pc.console, "");
  } else {
    // Adding 1000 and cutting the first digit pads the code to three digits: 2 becomes 1002, then
    // 002. rfind from position 0 can match only at the start of the text.
    EXPECT_EQ(pc.console.rfind("Runtime error " + std::to_string(1000 + code).substr(1) + " at ", 0), 0u)
        << pc.console;
  }
  EXPECT_TRUE(pc.uploads.empty());  // loading never touches the adapter
}

INSTANTIATE_TEST_SUITE_P(Files, LoadPicture,
                         ::testing::Values(LoadCase{"exact", 64000, 768, 0}, LoadCase{"longer", 64100, 800, 0},
                                           LoadCase{"pictureMissing", -1, 768, 2},
                                           LoadCase{"pictureOneShort", 63999, 768, 100},
                                           LoadCase{"paletteEmpty", 64000, 0, 100},
                                           LoadCase{"paletteMissing", 64000, -1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadPictureOrder, AMissingPictureStopsBeforeThePaletteIsRead) {
  TempDir dir;
  WriteBytes("p.clr", std::vector<uint8_t>(768, 20));
  pc::ScriptedMachine pc;  // every program-wide state fresh
  std::array<uint8_t, pc::kScreenBytes> image{};
  screen::state.offscreenImage = image.data();
  EXPECT_EQ(pc.Run([] { screen::LoadPicture("p.scr", "p.clr"); }), 2);
  // Every byte of the file is 20, so a zero shows that the palette was not taken over.
  EXPECT_EQ(screen::state.workPalette[0], 0);
}

TEST(LoadPictureOrder, ADirectoryInPlaceOfThePictureIsAccessDenied) {
  TempDir dir;
  std::filesystem::create_directory("p.scr");
  pc::ScriptedMachine pc;
  std::array<uint8_t, pc::kScreenBytes> image{};
  screen::state.offscreenImage = image.data();
  EXPECT_EQ(pc.Run([] { screen::LoadPicture("p.scr", "p.clr"); }), 5);
}

TEST(LoadPictureOrder, NamesCopiedFromADosDiskInUpperCaseAreFound) {
  TempDir dir;
  WriteBytes("P.SCR", std::vector<uint8_t>(pc::kScreenBytes, 7));
  WriteBytes("P.CLR", std::vector<uint8_t>(768, 9));
  pc::ScriptedMachine pc;
  std::array<uint8_t, pc::kScreenBytes> image{};
  screen::state.offscreenImage = image.data();
  EXPECT_EQ(pc.Run([] { screen::LoadPicture("p.scr", "p.clr"); }), 0);
  EXPECT_EQ(image[100], 7);
}

}  // namespace
