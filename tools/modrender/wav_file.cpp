#include "tools/modrender/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pc/files.h"

namespace modrender {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(tag[i]));
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += size_t(put);
  }
  return true;
}

}  // namespace

std::vector<uint8_t> Wav16Mono(int rate, std::span<const int16_t> samples) {
  constexpr uint32_t kFmtChunkBytes = 16;
  constexpr uint16_t kPcm = 1;
  constexpr uint16_t kBytesPerSample = 2;
  uint32_t dataBytes = uint32_t(samples.size()) * kBytesPerSample;

  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, kFmtChunkBytes);
  Put16(out, kPcm);
  Put16(out, 1);  // mono
  Put32(out, uint32_t(rate));
  Put32(out, uint32_t(rate) * kBytesPerSample);
  Put16(out, kBytesPerSample);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : samples) Put16(out, uint16_t(s));
  return out;
}

int WriteWav16Mono(const std::string& path, int rate, std::span<const int16_t> samples) {
  std::string target;
  if (!pc::FollowLinks(path, target)) return ELOOP;
  auto slash = target.find_last_of('/');
  std::string temp = slash == std::string::npos ? "." + target + ".XXXXXX"
                                                : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  bool whole = WriteAll(fd, Wav16Mono(rate, samples)) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && whole) {
    whole = false;
    err = errno;
  }
  if (whole && rename(temp.c_str(), target.c_str()) == 0) return 0;
  if (whole) err = errno;
  unlink(temp.c_str());
  return err;
}

}  // namespace modrender
