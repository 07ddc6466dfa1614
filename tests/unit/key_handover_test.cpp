// The keys one program leaves for the next: taken only from a fresh, whole
// record of ours, once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/key_handover.h"
#include "pc/keyboard.h"
#include "pc/scripted_machine.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

constexpr uint64_t kSecond = 1000000000u;
constexpr uint64_t kWrittenAt = 1000 * kSecond;
using Keys = std::vector<std::pair<uint8_t, uint8_t>>;  // character and scan code
const Keys kLeft = {{'3', 0x04}, {0, 0x3B}, {27, 0x01}};

Keys BufferedKeys() {
  Keys keys;
  for (int i = 0; i < pc::keyboard.count; ++i) {
    const pc::Key key = pc::keyboard.buffer[(pc::keyboard.head + i) % pc::kBiosKeyBufferSize];
    keys.push_back({key.ascii, key.scan});
  }
  return keys;
}

std::vector<uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What is done to the record a program left, before the next one starts.
enum class Spoil { kNothing, kMagic, kCutShort, kOtherOwner, kLink, kDirectory };

struct TakeCase {
  const char* name;
  Spoil spoil;
  int64_t takenAfter;  // nanoseconds after writing; negative: before
  bool taken;
};

class KeyHandover : public ::testing::TestWithParam<TakeCase> {};

TEST_P(KeyHandover, TakesAFreshWholeRecordOfOursOnce) {
  const TakeCase& c = GetParam();
  if (c.spoil == Spoil::kOtherOwner && geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  TempDir dir;
  pc::ScriptedMachine pc;
  const fs::path file = dir.path() / "keys";
  for (auto [ascii, scan] : kLeft) pc::PushKey({ascii, scan});
  pc::HandOverKeys(file, kWrittenAt);
  ASSERT_TRUE(fs::exists(file));

  fs::path taken = file;
  switch (c.spoil) {
    case Spoil::kNothing:
      break;
    case Spoil::kMagic: {
      std::vector<uint8_t> bytes = ReadAll(file);
      bytes[0] ^= 0x20;
      WriteAll(file, bytes);
      break;
    }
    case Spoil::kCutShort: {
      std::vector<uint8_t> bytes = ReadAll(file);
      bytes.pop_back();
      WriteAll(file, bytes);
      break;
    }
    case Spoil::kOtherOwner:
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
      break;
    case Spoil::kLink:
      taken = dir.path() / "link";
      fs::create_symlink(file, taken);
      break;
    case Spoil::kDirectory:
      fs::remove(file);
      fs::create_directory(file);
      break;
  }

  pc::ClearKeyboard();
  pc::TakeOverKeys(taken, kWrittenAt + c.takenAfter);
  EXPECT_EQ(BufferedKeys(), c.taken ? kLeft : Keys{});
  if (c.spoil != Spoil::kDirectory && c.spoil != Spoil::kLink) {
    EXPECT_FALSE(fs::exists(taken)) << "a record read is removed, fresh or not";
  }

  pc::ClearKeyboard();
  pc::TakeOverKeys(taken, kWrittenAt + c.takenAfter);
  EXPECT_EQ(pc::keyboard.count, 0) << "a second program finds nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Records, KeyHandover,
    ::testing::Values(TakeCase{"atOnce", Spoil::kNothing, 0, true},
                      TakeCase{"atTheLimit", Spoil::kNothing, 2 * kSecond, true},
                      TakeCase{"pastTheLimit", Spoil::kNothing, 2 * kSecond + 1, false},
                      TakeCase{"fromAfterTheStart", Spoil::kNothing, -1, false},
                      TakeCase{"otherMagic", Spoil::kMagic, 0, false},
                      TakeCase{"cutShort", Spoil::kCutShort, 0, false},
                      TakeCase{"otherOwner", Spoil::kOtherOwner, 0, false},
                      TakeCase{"throughALink", Spoil::kLink, 0, false},
                      TakeCase{"aDirectory", Spoil::kDirectory, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyHandover, AnEmptyBufferLeavesNoRecordAndRemovesAnOldOne) {
  TempDir dir;
  pc::ScriptedMachine pc;
  const fs::path file = dir.path() / "keys";
  pc::PushKey({'a', 0x1E});
  pc::HandOverKeys(file, kWrittenAt);
  ASSERT_TRUE(fs::exists(file));
  pc::ClearKeyboard();
  pc::HandOverKeys(file, kWrittenAt);
  EXPECT_FALSE(fs::exists(file));
}

// The runtime directory is used only when no one else can enter it.
TEST(KeyHandover, TheFileLiesInAPrivateRuntimeDirectoryOnly) {
  TempDir dir;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";
  const fs::path runtime = dir.path() / "runtime";
  fs::create_directory(runtime);
  struct Case {
    fs::perms perms;
    bool inRuntime;
  };
  for (const Case& c : {Case{fs::perms::owner_all, true}, Case{fs::perms::owner_all | fs::perms::group_read |
                                                                     fs::perms::group_exec, false}}) {
    fs::permissions(runtime, c.perms);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto file = pc::HandoverFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->parent_path() == runtime, c.inRuntime) << file->string();
  }
  if (before) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
