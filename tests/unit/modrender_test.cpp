// modrender's arguments and its WAV writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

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

TEST(ModrenderOutput, NeverTheModuleItselfNorAnythingButAFile) {
  TempDir dir;
  WriteText("song.mod", "module");
  WriteText("old.wav", "wave");
  fs::create_directory("folder");
  fs::create_hard_link("song.mod", "hard.mod");
  fs::create_symlink("song.mod", "soft.wav");
  fs::create_symlink("../song.mod", "folder/up.wav");
  const std::pair<const char*, bool> cases[] = {
      {"new.wav", true},       {"old.wav", true},     {"song.mod", false}, {"./song.mod", false},
      {"hard.mod", false},     {"soft.wav", false},   {"folder/up.wav", false},
      {"folder", false},       {"/dev/null", false},
  };
  for (auto [output, allowed] : cases) {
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

  fs::create_directory("sub");
  WriteText("sub/real.wav", "linked");
  fs::create_symlink("sub/real.wav", "link.wav");
  EXPECT_EQ(modrender::WriteWav16Mono("link.wav", 10000, samples), 0);
  EXPECT_TRUE(fs::is_symlink("link.wav"));
  EXPECT_EQ(ReadText("sub/real.wav"), wholeText);

  EXPECT_EQ(modrender::WriteWav16Mono("missing/out.wav", 10000, samples), ENOENT);
  EXPECT_FALSE(fs::exists("missing"));
  // Nothing written on the way stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator("sub"), {}), 1);
}

}  // namespace
