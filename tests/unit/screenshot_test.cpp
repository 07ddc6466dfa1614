// The screenshot key's file: where it goes, its name, and the colours it holds.
#include "pc/screenshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pc/png_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  ~Environment() {
    for (auto& [name, value] : saved_) Put(name, value);
  }
  // The old value is copied into the list before Put runs, because the pointer from getenv may go
  // stale once the environment changes. A variable that was not set is kept as nullopt, which is
  // different from one set to an empty text.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Put(name, value);
  }

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value ? value->c_str() : "");  // an empty value removes it
#else
    value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
#endif
    // The C library keeps its own reading of TZ, so it has to be told to look again. Without this
    // a change of TZ might not reach the local time used for a file name.
    tzset();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

#ifndef _WIN32
// The XDG folders are Linux's; on Windows the Pictures known folder serves.
struct FolderCase {
  const char* name;
  const char* picturesVariable;  // relative to the test folder; null: unset
  const char* userDirsLine;      // written to config/user-dirs.dirs; null: no such file
  const char* expected;          // relative to the test folder, or "."
};

// The contents of user-dirs.dirs matter only while the variable gives no usable folder. The second
// row sets both and expects "pics", and the third names a folder that is not created and has no
// user-dirs file, so it ends at ".".
const FolderCase kFolderCases[] = {
    {"the variable names an existing folder", "pics", nullptr, "pics"},
    {"the variable wins over user-dirs", "pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "pics"},
    {"a variable naming no folder counts as unset", "gone", nullptr, "."},
    {"user-dirs below $HOME", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "home/Bilder"},
    {"user-dirs with a path of its own", nullptr, "XDG_PICTURES_DIR=\"@/shots\"", "shots"},
    {"user-dirs with a relative path is ignored", nullptr, "XDG_PICTURES_DIR=\"Bilder\"", "."},
    {"nothing set: the current folder", nullptr, nullptr, "."},
};

TEST(Screenshot, FolderComesFromTheVariableThenUserDirsThenTheCurrentFolder) {
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path root = dir.path();
    // "gone" is left out on purpose, so the variable can name a folder that does not exist.
    // "Bilder" exists directly below the root as well as below home, so a relative path has a real
    // folder to be mistaken for.
    for (const char* sub : {"pics", "home/Bilder", "shots", "config", "Bilder"}) fs::create_directories(root / sub);
    Environment env;
    // HOME and XDG_CONFIG_HOME point into the test folder, so "$HOME/Bilder" must come out as
    // root/home/Bilder and the settings of whoever runs the test play no part.
    env.Set("HOME", (root / "home").string());
    env.Set("XDG_CONFIG_HOME", (root / "config").string());
    env.Set("XDG_PICTURES_DIR",
            c.picturesVariable ? std::optional<std::string>((root / c.picturesVariable).string()) : std::nullopt);
    if (c.userDirsLine) {
      std::string line = c.userDirsLine;
      // The root is known only at run time, so '@' in the table stands for it: "@/shots" becomes
      // the root followed by "/shots".
      if (auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, root.string());
      // The stream is a temporary that is flushed and closed at the end of the statement, so the
      // whole file is there when ScreenshotFolder reads it. The first line also makes the reader
      // pass over a comment.
      std::ofstream(root / "config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << line << "\n";
    }
    // The current folder is expected as the bare text ".", not as the root joined with it.
    const std::string expected = std::string(c.expected) == "." ? "." : (root / c.expected).string();
    EXPECT_EQ(pc::ScreenshotFolder(), expected);
  }
}

#endif  // _WIN32

TEST(Screenshot, NameHoldsTheProgramAndTheLocalTime) {
  Environment env;
  env.Set("TZ", "UTC");
  const std::time_t when = 1797775439;  // 2026-12-20 14:03:59 UTC
  EXPECT_EQ(pc::ScreenshotName("logoshow", when, 1), "logoshow-2026-12-20-14-03-59.png");
  // A number of 1 adds nothing to the name, while 3 adds "-3" before the extension.
  EXPECT_EQ(pc::ScreenshotName("titleshow", when, 3), "titleshow-2026-12-20-14-03-59-3.png");
  // The sign in this notation runs against the usual one: CET-1 lies one hour east of UTC, so
  // 14:03:59 becomes 15:03:59.
  env.Set("TZ", "CET-1");
  EXPECT_EQ(pc::ScreenshotName("logoshow", when, 1), "logoshow-2026-12-20-15-03-59.png");
}

TEST(Screenshot, ColoursAreTheRegistersWidenedAsTheDacShowsThem) {
  std::array<uint8_t, pc::kScreenBytes> memory{};
  memory[0] = 5;
  memory[pc::kScreenBytes - 1] = 255;
  pc::Dac dac;
  // Six-bit registers become eight-bit values with 63 reaching the full 255. The expected numbers
  // agree with shifting left by two and repeating the top two bits below: 21 gives 84 + 1 = 85, 62
  // gives 248 + 3 = 251 and 32 gives 128 + 2 = 130.
  const uint8_t five[] = {63, 0, 21};
  dac.SetBlock(5, 1, five);
  const uint8_t last[] = {1, 62, 32};
  dac.SetBlock(255, 1, last);
  const std::vector<uint8_t> rgb = pc::PictureAsRgb(memory, dac);
  // This has to stop the test when the size is wrong, since the lines below index into the vector
  // up to its end.
  ASSERT_EQ(rgb.size(), 3u * pc::kScreenBytes);
  EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2]}), (std::array<uint8_t, 3>{255, 0, 85}));
  EXPECT_EQ((std::array{rgb[3], rgb[4], rgb[5]}), (std::array<uint8_t, 3>{0, 0, 0}));  // colour 0 stays black
  const size_t end = rgb.size();
  EXPECT_EQ((std::array{rgb[end - 3], rgb[end - 2], rgb[end - 1]}), (std::array<uint8_t, 3>{4, 251, 130}));
}

// A missing or short file leaves zeros in the rest of the array, so it compares unequal and needs
// no check of its own.
bool IsPng(const fs::path& path) {
  std::array<char, 8> head{};
  std::ifstream(path, std::ios::binary).read(head.data(), head.size());
  return std::string(head.data(), head.size()) == "\x89PNG\r\n\x1a\n";
}

TEST(Screenshot, ASecondPictureNeverReplacesTheFirst) {
  TempDir dir;
  Environment env;
  env.Set("XDG_PICTURES_DIR", dir.path().string());
  std::array<uint8_t, pc::kScreenBytes> memory{};
  pc::Dac dac;
  dac.LoadDefault();
  // Two calls in a row usually fall within the same second, where the time alone would give both
  // files one name. If the second changes in between, the names differ anyway and the test still
  // holds.
  const pc::ScreenshotResult first = pc::SaveScreenshot("logoshow", memory, dac);
  const pc::ScreenshotResult second = pc::SaveScreenshot("logoshow", memory, dac);
  // An empty error means the picture was stored, and the paths are worth comparing only then.
  ASSERT_EQ(first.error, "");
  ASSERT_EQ(second.error, "");
  EXPECT_NE(first.path, second.path);
  EXPECT_TRUE(IsPng(first.path));
  EXPECT_TRUE(IsPng(second.path));
#ifdef _WIN32
  // The user's own Pictures folder, not the test's.
  fs::remove(first.path);
  fs::remove(second.path);
#endif
}

TEST(PngFile, AnExistingFileIsLeftAsItWas) {
  TempDir dir;
  testing_support::WriteText("taken.png", "mine");
  // Three bytes for each of 2 x 2 pixels, 12 in all, so the buffer fits the size passed and only
  // the taken name can make the write fail.
  const std::vector<uint8_t> rgb(3 * 2 * 2, 0);
  const pc::PngWrite write = pc::WriteNewRgbPng("taken.png", 2, 2, rgb);
  EXPECT_TRUE(write.nameTaken);
  EXPECT_NE(write.error, "");
  std::string contents;
  // "mine" has no line end, so one getline takes the whole file, and text added behind it would
  // show up too.
  std::getline(std::ifstream("taken.png"), contents);
  EXPECT_EQ(contents, "mine");
}

}  // namespace
