// The module read whole on Windows, with the rules of module_file.cpp: only a
// regular file, never a device or a pipe, and any failure a silent title.
#include <algorithm>
#include <new>

#include "music/module_file.h"
#include "pc/files.h"
#include "pc/music.h"
#include "pc/windows_files.h"

namespace music {

namespace {

// Closes the handle on every way out.
struct FileHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

bool ReadAll(HANDLE handle, std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!ReadFile(handle, bytes.data() + done, want, &got, nullptr) || got == 0) return false;  // or it shrank
    done += got;
  }
  return true;
}

}  // namespace

ModuleFile ReadModuleFile(const std::string& name) {
  ModuleFile out;
  out.status = pc::kMusicNoFile;
  FileHandle file{pc::windows::OpenExisting(pc::ResolveName(name), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)};
  if (file.handle == INVALID_HANDLE_VALUE || !pc::windows::IsRegularFile(file.handle)) return out;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart == 0) return out;
  if (uint64_t(size.QuadPart) > kMaxModuleBytes) {
    out.status = pc::kMusicNoMemory;
    return out;
  }
  try {
    out.bytes.resize(size_t(size.QuadPart));
  } catch (const std::bad_alloc&) {
    out.status = pc::kMusicNoMemory;
    return out;
  }
  if (!ReadAll(file.handle, out.bytes)) {
    out.bytes.clear();
    return out;
  }
  out.status = pc::kMusicPlaying;
  return out;
}

}  // namespace music
