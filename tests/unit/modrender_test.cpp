// modrender's arguments and its WAV writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/modrender/arguments.h"
#include "tools/modrender/wav_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

struct DeviceCase {
  const char* text;
  std::optional<uint16_t> device;
};

TEST(ModrenderDevice, OnlyTheThreeDevicesOfTheSetupAreTaken) {
  const DeviceCase cases[] = {
      {"7", 7},          {"0", 0},        {"255", 255},      {"soundblaster", 7}, {"SPEAKER", 0},
      {"Off", 255},      {"1", {}},       {"65535", {}},     {"65536", {}},       {"-1", {}},
      {"7x", {}},        {" 7", {}},      {"", {}},          {"sound", {}},       {"007", 7},
      {"speakers", {}},  {"2", {}},       {"256", {}},
  };
  for (const DeviceCase& c : cases) EXPECT_EQ(modrender::ParseDevice(c.text), c.device) << '"' << c.text << '"';
}

TEST(ModrenderOutput, NeverTheModuleItselfNorAnythingButAWritableFile) {
  TempDir dir;
  WriteText("song.mod", "module");
  WriteText("old.wav", "wave");
  // Read-only as a QM.CFG is: no write permission for anyone, whoever runs it (root too).
  WriteText("locked.wav", "wave");
  chmod("locked.wav", 0444);
  fs::create_directory("folder");
  fs::create_hard_link("song.mod", "hard.mod");
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  std::vector<std::pair<const char*, bool>> cases = {
      {"new.wav", true},   {"old.wav", true},  {"song.mod", false},  {"./song.mod", false}, {"SONG.MOD", false},
      {"hard.mod", false}, {"folder", false},  {device, false},      {"locked.wav", false},
  };
  // Windows lets only an administrator, or a machine in developer mode, make a symbolic link.
  std::error_code noLinks;
  fs::create_symlink("locked.wav", "to-locked.wav", noLinks);
  if (!noLinks) {
    fs::create_symlink("song.mod", "soft.wav");
    fs::create_symlink("../song.mod", "folder/up.wav");
    cases.insert(cases.end(), {{"soft.wav", false}, {"folder/up.wav", false}, {"to-locked.wav", false}});
  }
  for (auto [output, allowed] : cases) {
    // A name in another case is the module itself where the folder matches names in any case.
    if (output == std::string("SONG.MOD") && !fs::exists("SONG.MOD")) continue;
    EXPECT_EQ(modrender::OutputProblem("song.mod", output).empty(), allowed) << output;
  }
}

TEST(WavFile, HeaderAndSamplesAreLittleEndianPcm) {
  const int16_t samples[] = {0, 1, -1, 0x1234, -32768};
  const uint8_t header[] = {'R', 'I', 'F', 'F', 46, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            16,  0,   0,   0,   1,  0, 1, 0, 0x10, 0x27, 0, 0, 0x20, 0x4E, 0, 0,
                            2,   0,   16,  0,   'd', 'a', 't', 'a', 10, 0, 0, 0};
  const uint8_t data[] = {0, 0, 1, 0, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80};
  std::vector<uint8_t> expected(std::begin(header), std::end(header));
  expected.insert(expected.end(), std::begin(data), std::end(data));
  EXPECT_EQ(modrender::Wav16Mono(10000, samples), expected);

  std::vector<uint8_t> empty = modrender::Wav16Mono(22050, {});
  ASSERT_EQ(empty.size(), 44u);
  EXPECT_EQ(empty[4], 36);  // RIFF length: the header behind it
  EXPECT_EQ(empty[40], 0);  // no data
}

TEST(WavFile, IsWrittenWholeOrNotAtAll) {
  TempDir dir;
  const int16_t samples[] = {1, 2, 3};
  std::vector<uint8_t> whole = modrender::Wav16Mono(10000, samples);
  std::string wholeText(whole.begin(), whole.end());

  WriteText("old.wav", "the old wave");
  chmod("old.wav", 0640);
  EXPECT_EQ(modrender::WriteWav16Mono("old.wav", 10000, samples), 0);
  EXPECT_EQ(ReadText("old.wav"), wholeText);
#ifndef _WIN32  // Windows keeps no mode beside the read-only attribute, which refuses the output
  EXPECT_EQ(fs::status("old.wav").permissions(), fs::perms(0640)) << "the old file's mode is kept";
#endif

  fs::create_directory("sub");
  WriteText("sub/real.wav", "linked");
  std::error_code noLinks;
  fs::create_symlink("sub/real.wav", "link.wav", noLinks);
  if (!noLinks) {
    EXPECT_EQ(modrender::WriteWav16Mono("link.wav", 10000, samples), 0);
    EXPECT_TRUE(fs::is_symlink("link.wav"));
    EXPECT_EQ(ReadText("sub/real.wav"), wholeText);
  } else {
    WriteText("link.wav", "no link here");  // the same count of entries below
  }

  EXPECT_EQ(modrender::WriteWav16Mono("missing/out.wav", 10000, samples), ENOENT);
  EXPECT_FALSE(fs::exists("missing"));
  // Nothing written on the way stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator("sub"), {}), 1);
}

}  // namespace
