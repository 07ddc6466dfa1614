// The WAV written beside its place and put there once whole, on Windows: the
// rules of wav_file.cpp, through the file services' own replacement.
#include <cerrno>
#include <algorithm>
#include <random>

#include "pc/files.h"
#include "pc/windows_files.h"
#include "pc/windows_text.h"
#include "tools/modrender/wav_file.h"

namespace modrender {
namespace {

// The errno that main() words for a Win32 error.
int ErrnoOf(DWORD error) {
  // Codes not listed become EIO, including ERROR_FILE_EXISTS from a temporary name already taken.
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace

int WriteWav16Mono(const std::string& path, int rate, std::span<const int16_t> samples) {
  std::string target;
  if (pc::FollowLinks(path, target) != pc::LinkChain::kFollowed) return ELOOP;
  std::random_device random;
  // The temporary file shares the target's folder, and the random number keeps separate runs from
  // picking the same name in practice.
  const std::string temp = pc::windows::FolderOf(target) + "\\." + pc::windows::BaseNameOf(target) + "." +
                           std::to_string(random());
  // CREATE_NEW fails rather than overwrite an existing file, and share mode 0 keeps others from
  // opening it while it is being written.
  HANDLE handle = CreateFileW(pc::windows::Wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
  const std::vector<uint8_t> bytes = Wav16Mono(rate, samples);
  DWORD error = 0;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    DWORD put = 0;
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(handle, bytes.data() + done, size, &put, nullptr)) error = GetLastError();
    done += put;
  }
  if (error == 0 && !FlushFileBuffers(handle)) error = GetLastError();
  // Closed before the replacement, since a handle that shares nothing would block renaming the
  // file.
  CloseHandle(handle);
  if (error == 0) error = pc::windows::ReplaceInOneStep(temp, target);
  if (error == 0) return 0;
  // The first error is already held in `error`, so the outcome of this deletion cannot change what
  // is returned.
  DeleteFileW(pc::windows::Wide(temp).c_str());
  return ErrnoOf(error);
}

}  // namespace modrender
