// The keys one program leaves for the next: taken only from a fresh, whole
// record of ours, once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/key_handover.h"
#include "pc/keyboard.h"
#include "pc/program_name.h"
#include "pc/scripted_machine.h"
#ifdef _WIN32
#include <windows.h>

#include "pc/windows_text.h"
#endif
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
  for (int i = 0; i < pc::machine.keyboard.count; ++i) {
    const pc::Key key = pc::machine.keyboard.buffer[(pc::machine.keyboard.head + i) % pc::kBiosKeyBufferSize];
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
#ifdef _WIN32
  if (c.spoil == Spoil::kOtherOwner) GTEST_SKIP() << "giving a file away takes an administrator's restore privilege";
#else
  if (c.spoil == Spoil::kOtherOwner && geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
#endif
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
#ifndef _WIN32
      ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
#endif
      break;
    case Spoil::kLink: {
      taken = dir.path() / "link";
      std::error_code error;
      fs::create_symlink(file, taken, error);
      if (error) GTEST_SKIP() << "no symbolic link may be made here: " << error.message();
      break;
    }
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
  EXPECT_EQ(pc::machine.keyboard.count, 0) << "a second program finds nothing";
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

TEST(KeyHandover, KeysThatCannotBeHandedOnAreSaidInOneLine) {
  TempDir dir;
  pc::ScriptedMachine pc;
  const fs::path file = dir.path() / "gone" / "keys";
  for (bool withKeys : {false, true}) {
    if (withKeys) pc::PushKey({'a', 0x1E});
    testing::internal::CaptureStderr();
    pc::HandOverKeys(file, kWrittenAt);
    const std::string err = testing::internal::GetCapturedStderr();
#ifdef _WIN32
    const std::string cause = pc::windows::SystemWords(ERROR_PATH_NOT_FOUND);  // Wine's words differ from Windows'
#else
    const std::string cause = "No such file or directory";
#endif
    EXPECT_EQ(err, withKeys ? std::string(pc::ProgramName()) + ": the keys pressed are not handed on: " +
                                  file.string() + ": " + cause + "\n"
                            : "");
  }
}

#ifdef _WIN32
// The user's local application data is the place, in a folder of the user's own; %LOCALAPPDATA% can point
// elsewhere, as XDG_RUNTIME_DIR can on Linux.
TEST(KeyHandover, TheFileLiesInTheUsersLocalApplicationData) {
  TempDir dir;
  const char* before = std::getenv("LOCALAPPDATA");
  const std::string saved = before ? before : "";
  _putenv_s("LOCALAPPDATA", dir.path().string().c_str());
  const auto file = pc::HandoverFile();
  _putenv_s("LOCALAPPDATA", saved.c_str());
  ASSERT_TRUE(file.has_value()) << "the folder made there is taken as the user's own";
  EXPECT_EQ(*file, dir.path() / "QUELMARDA" / "keys");
  pc::ScriptedMachine pc;
  pc::PushKey({'a', 0x1E});
  pc::HandOverKeys(*file);
  pc::ClearKeyboard();
  pc::TakeOverKeys(*file);
  EXPECT_EQ(BufferedKeys(), (Keys{{'a', 0x1E}}));
}
#else
// FIFOs and the runtime directory are POSIX's; Windows has neither.

// Runs the step; a FIFO that holds it in open() is given its other end after
// half a minute, so that a fault fails the test rather than hanging it. Whether it
// had to be freed.
bool HeldByTheFifo(const fs::path& fifo, const std::function<void()>& step) {
  auto done = std::async(std::launch::async, step);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return false;
  // Both ends at once: this never waits, and frees a reader or a writer.
  int other = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  done.wait();
  if (other >= 0) close(other);
  return true;
}

struct FifoCase {
  const char* name;
  const char* fifo;  // what is made a FIFO, beside the keys' file
  bool handOver;     // the step: hand keys over, or take them
};

void PrintTo(const FifoCase& c, std::ostream* out) { *out << c.name; }

class KeyHandoverFifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(KeyHandoverFifo, IsNotWaitedForAndTakesNoKeys) {
  TempDir dir;
  pc::ScriptedMachine pc;
  const fs::path file = dir.path() / "keys";
  const fs::path fifo = dir.path() / GetParam().fifo;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pc::PushKey({'a', 0x1E});
  ASSERT_FALSE(HeldByTheFifo(fifo, [&] {
    GetParam().handOver ? pc::HandOverKeys(file, kWrittenAt) : pc::TakeOverKeys(file, kWrittenAt);
  })) << "open() waited for the other end of the FIFO";
  pc::ClearKeyboard();
  pc::TakeOverKeys(file, kWrittenAt);
  const Keys expected = GetParam().handOver ? Keys{{'a', 0x1E}} : Keys{};
  EXPECT_EQ(BufferedKeys(), expected) << "a record written past it is taken";
}

INSTANTIATE_TEST_SUITE_P(Places, KeyHandoverFifo,
                         ::testing::Values(FifoCase{"takenFromAFifo", "keys", false},
                                           FifoCase{"handedOverBesideAFifo", "keys.new", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The runtime directory is used only when no one else can enter it, and the
// user may write it: a folder without write permission is read-only, for root too.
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
  constexpr auto kOwnerReadAndEnter = fs::perms::owner_read | fs::perms::owner_exec;
  for (const Case& c : {Case{fs::perms::owner_all, true},
                        Case{fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false},
                        Case{kOwnerReadAndEnter, false}}) {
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

#endif  // _WIN32

}  // namespace
