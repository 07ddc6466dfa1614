// The DOS file services on Windows: the same rules as files.cpp, on Win32's
// handles. A File's descriptor is the C library's for the handle, so that a
// test's disk writes through it as on Linux.
#include <io.h>

#include <cerrno>
#include <utility>

#include "pc/disk.h"
#include "pc/file_errors.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/stop.h"
#include "pc/win32_errors.h"
#include "pc/windows_files.h"
#include "pc/windows_text.h"

namespace pc {

using windows::HandleOf;

// The descriptor closes before the delete because CreateFile opens the temporary without sharing,
// so DeleteFileW would fail while it is open. After a successful CloseFile fd is -1 and tempName
// empty, and nothing happens here.
File::~File() {
  if (fd >= 0) _close(fd);
  if (!tempName.empty()) DeleteFileW(windows::Wide(tempName).c_str());
}

File OpenForReading(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  file.path = file.name;
  HANDLE handle = windows::OpenExisting(file.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) StopOnWin32Error(GetLastError(), file.name, site);
  file.fd = windows::AdoptHandle(handle);
  if (file.fd < 0) StopOnWin32Error(ERROR_TOO_MANY_OPEN_FILES, file.name, site);
  if (!windows::IsRegularFile(handle)) StopNotARegularFile(file.name, site);
  return file;
}

size_t ReadSome(File& file, std::span<uint8_t> data, Site site) {
  size_t total = 0;
  while (total < data.size()) {
    DWORD got = 0;
    // ReadFile counts in a DWORD, so a request is capped at 1 GiB and a larger span takes several
    // rounds.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - total, 1u << 30));
    if (!ReadFile(HandleOf(file.fd), data.data() + total, want, &got, nullptr)) {
      StopOnWin32Error(GetLastError(), file.name, site);
    }
    // A successful read of zero bytes is the end of the file; the caller learns of it from the
    // short count.
    if (got == 0) break;
    total += got;
  }
  return total;
}

void ReadExactly(File& file, std::span<uint8_t> data, Site site) {
  // Read errors have already stopped the program inside ReadSome, so a short count here means the
  // file ended early.
  if (ReadSome(file, data, site) != data.size()) RunFileError(kErrDiskRead, file.name, ErrorCause(kErrDiskRead), site);
}

// Returns a Win32 error code, 0 for success. `put` is valid on failure too: RewriteInPlace uses it
// to restore just the bytes that were overwritten.
int PutBytes(int fd, std::span<const uint8_t> data, uint64_t at, size_t& put) {
  put = 0;
  HANDLE handle = HandleOf(fd);
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(at);
  if (!SetFilePointerEx(handle, offset, nullptr, FILE_BEGIN)) return static_cast<int>(GetLastError());
  while (put < data.size()) {
    const size_t left = data.size() - put;
    if (machine.disk) {
      ssize_t done = machine.disk->Write(fd, data.data() + put, left);
      // The disk reports through errno; translating it here leaves callers one kind of code to
      // handle.
      if (done < 0) return static_cast<int>(Win32ErrorFromErrno(errno));
      put += static_cast<size_t>(done);
      continue;
    }
    DWORD done = 0;
    if (!::WriteFile(handle, data.data() + put, static_cast<DWORD>(std::min<size_t>(left, 1u << 30)), &done, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    put += done;
  }
  return 0;
}

void WriteFile(File& file, std::span<const uint8_t> data, Site site) {
  if (file.inPlace) {
    // The file itself stays untouched until CloseFile, since RewriteInPlace needs the whole new
    // text to compare its length with the old size.
    file.pending.insert(file.pending.end(), data.begin(), data.end());
    return;
  }
  size_t put = 0;
  // `written` doubles as the offset: after a first call of 512 bytes, the next one starts at 512.
  int err = PutBytes(file.fd, data, file.written, put);
  file.written += put;
  if (err != 0) StopOnWin32Error(static_cast<unsigned long>(err), file.name, site);
}

void CloseFile(File& file, Site site) {
  if (file.inPlace) {
    RewriteInPlace(file, site);
    return;
  }
  // On the disk before the program says it is done, and before the new name points at it.
  if (!file.tempName.empty() && !FlushFileBuffers(HandleOf(file.fd))) StopOnWin32Error(GetLastError(), file.name, site);
  // Cleared before the close, so that the destructor cannot close the same descriptor again if
  // this one fails.
  int fd = std::exchange(file.fd, -1);
  if (_close(fd) != 0) StopOnWin32Error(ERROR_WRITE_FAULT, file.name, site);
  if (!file.tempName.empty()) {
    // The temporary must be closed by now, as its handle shares nothing. Its name is cleared only
    // after success, which leaves a failed replacement for the destructor to delete.
    if (unsigned long err = windows::ReplaceInOneStep(file.tempName, file.path)) StopOnWin32Error(err, file.name, site);
    file.tempName.clear();
  }
}

}  // namespace pc
