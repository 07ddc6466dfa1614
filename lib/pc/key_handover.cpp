#include "pc/key_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/key_record.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr const char* kFileName = "quelmarda-keys";

uint64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// A directory only this user can enter, and may write: one without the write
// permission is read-only, for root too, and a key handed over there is lost.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st;
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0 &&
         (st.st_mode & 0300) == 0300;
}

// Every open here is non-blocking and follows no link: a FIFO or a device in
// the runtime directory must not hold the program before its window opens.
constexpr int kOpenFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

// 0, or the errno of the step that failed.
int WriteRecord(const std::string& path, const KeyRecord& record) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600);
  if (fd < 0) return errno;
  ssize_t put = write(fd, &record, sizeof record);
  int err = put < 0 ? errno : put != static_cast<ssize_t>(sizeof record) ? ENOSPC : 0;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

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
  if (machine.keyboard.count == 0) return;
  const KeyRecord record = RecordOfBufferedKeys(nowNanoseconds);
  std::string temp = file.string() + ".new";
  // Whatever is left there (a FIFO, a record of a program that died) goes first.
  unlink(temp.c_str());
  if (int err = WriteRecord(temp, record); err != 0 || rename(temp.c_str(), file.c_str()) != 0) {
    if (err == 0) err = errno;
    unlink(temp.c_str());
    // A key the user pressed to skip what follows is not lost without a word.
    std::string line = std::string(program_invocation_short_name) + ": the keys pressed are not handed on: " +
                       file.string() + ": " + std::strerror(err) + "\n";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  }
}

void TakeOverKeys(const std::filesystem::path& file, uint64_t nowNanoseconds) {
  int fd = open(file.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return;
  KeyRecord record{};
  struct stat st;
  bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
  ssize_t got = ours ? read(fd, &record, sizeof record) : -1;
  close(fd);
  unlink(file.c_str());  // taken once, by this program
  TakeKeysOfRecord(record, got < 0 ? 0 : static_cast<size_t>(got), nowNanoseconds);
}

}  // namespace pc
