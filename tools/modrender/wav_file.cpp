/*
 * Writes the WAV under a temporary name in the target's own folder, flushes it, then renames it
 * into place; any failure after creation removes the temporary file.
 */
#include "tools/modrender/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pc/files.h"

namespace modrender {

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    // A write may take fewer bytes than asked, so the loop resumes after those accepted.
    done += size_t(put);
  }
  return true;
}

}  // namespace

int WriteWav16Mono(const std::string& path, int rate, std::span<const int16_t> samples) {
  std::string target;
  if (pc::LinkChain chain = pc::FollowLinks(path, target); chain != pc::LinkChain::kFollowed) {
    return chain == pc::LinkChain::kLoop ? ELOOP : EACCES;
  }
  auto slash = target.find_last_of('/');
  // Staying in the target's folder keeps both names on one filesystem, which rename needs.
  std::string temp = slash == std::string::npos ? "." + target + ".XXXXXX"
                                                : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat old;
  stat(target.c_str(), &old) == 0 ? pc::KeepAttributes(fd, old) : pc::UseDefaultMode(fd);
  bool whole = WriteAll(fd, Wav16Mono(rate, samples)) && fsync(fd) == 0;
  // Saved now because close and unlink may overwrite errno; it only matters when a step failed.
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
