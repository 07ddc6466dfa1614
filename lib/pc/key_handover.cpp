#include "pc/key_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/keyboard.h"

namespace pc {
namespace {

constexpr char kMagic[4] = {'Q', 'M', 'K', '1'};
constexpr const char* kFileName = "quelmarda-keys";

uint64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// A directory only this user can enter, or nothing.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st;
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

struct Record {
  char magic[4];
  uint64_t writtenAt;
  uint8_t count;
  std::array<Key, kBiosKeyBufferSize> keys;
};

}  // namespace

std::optional<std::filesystem::path> HandoverFile() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && IsPrivateDirectory(runtime)) {
    return std::filesystem::path(runtime) / kFileName;
  }
  std::string fallback = "/tmp/quelmarda-" + std::to_string(getuid());
  mkdir(fallback.c_str(), 0700);
  if (IsPrivateDirectory(fallback)) return std::filesystem::path(fallback) / kFileName;
  return std::nullopt;
}

void HandOverKeys(const std::filesystem::path& file) { HandOverKeys(file, MonotonicNanoseconds()); }

void TakeOverKeys(const std::filesystem::path& file) { TakeOverKeys(file, MonotonicNanoseconds()); }

void HandOverKeys(const std::filesystem::path& file, uint64_t nowNanoseconds) {
  unlink(file.c_str());
  if (keyboard.count == 0) return;
  Record record{};
  std::memcpy(record.magic, kMagic, sizeof kMagic);
  record.writtenAt = nowNanoseconds;
  record.count = static_cast<uint8_t>(keyboard.count);
  for (int i = 0; i < keyboard.count; ++i) record.keys[i] = keyboard.buffer[(keyboard.head + i) % kBiosKeyBufferSize];
  std::string temp = file.string() + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool written = write(fd, &record, sizeof record) == static_cast<ssize_t>(sizeof record);
  close(fd);
  if (!written || rename(temp.c_str(), file.c_str()) != 0) unlink(temp.c_str());
}

void TakeOverKeys(const std::filesystem::path& file, uint64_t nowNanoseconds) {
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  Record record{};
  struct stat st;
  bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
  bool whole = ours && read(fd, &record, sizeof record) == static_cast<ssize_t>(sizeof record);
  close(fd);
  unlink(file.c_str());  // taken once, by this program
  if (!whole || std::memcmp(record.magic, kMagic, sizeof kMagic) != 0) return;
  // Unsigned: a record from after the given time is as stale as an old one.
  uint64_t age = nowNanoseconds - record.writtenAt;
  if (age > uint64_t(kHandoverSeconds * 1e9)) return;
  for (int i = 0; i < record.count && i < kBiosKeyBufferSize; ++i) PushKey(record.keys[i]);
}

}  // namespace pc
