// Creating a file anew on Windows: written beside the old one and put in its
// place in one step when closed, or, where the folder may not be written,
// rewritten in place, as file_replace.cpp does on Linux.
#include <io.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pc/file_errors.h"
#include "pc/files.h"
#include "pc/stop.h"
#include "pc/program_name.h"
#include "pc/win32_errors.h"
#include "pc/windows_files.h"
#include "pc/windows_text.h"

namespace pc {
namespace {

using windows::HandleOf;
using windows::Wide;

// DOS's end-of-file mark: a reader of a DOS text file, QM.CFG's among them, stops there.
constexpr uint8_t kEndOfFileMark = 26;
// Gives up on a free temporary name after this many taken ones.
constexpr int kNameTries = 100;

bool MayNotCreateIn(DWORD err) { return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT; }

std::string RandomSuffix() {
  static std::random_device random;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// A new hidden file beside `path`, as mkostemp makes one; INVALID_HANDLE_VALUE with the error set.
HANDLE CreateTemporary(const std::string& path, std::string& temp) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    temp = windows::FolderOf(path) + "\\." + windows::BaseNameOf(path) + "." + RandomSuffix();
    HANDLE handle = CreateFileW(Wide(temp).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  return INVALID_HANDLE_VALUE;
}

bool SetLength(HANDLE handle, uint64_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// Puts the old bytes back over the first `changed` ones, and the old length.
// Whether it could.
bool PutBack(int fd, const std::vector<uint8_t>& oldStart, uint64_t oldSize, size_t changed) {
  size_t put = 0;
  if (PutBytes(fd, std::span(oldStart).first(std::min<size_t>(changed, oldStart.size())), 0, put) != 0) return false;
  return changed <= oldSize || SetLength(HandleOf(fd), oldSize);
}

// The new text stands and is on the disk; a later step that fails leaves the
// old contents behind its end mark, which no reader takes. Said, not stopped for.
void SayLeftUndone(const File& file, const char* what, DWORD err) {
  std::string line = FileErrorLine(ProgramName(), file.name, std::string("stored, but ") + what + ": " +
                                                                 windows::SystemWords(err));
  DWORD ignored;
  ::WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &ignored, nullptr);
}

}  // namespace

namespace windows {

unsigned long ReplaceInOneStep(const std::string& temp, const std::string& path) {
  const std::wstring from = Wide(temp), to = Wide(path);
  const DWORD old = GetFileAttributesW(to.c_str());
  // The user's attributes (hidden, system, archive), not the temporary's
  // hidden one: Wine's ReplaceFileW keeps the new file's own.
  SetFileAttributesW(from.c_str(), old == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : old);
  if (old == INVALID_FILE_ATTRIBUTES) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
  }
  // ReplaceFileW gives the new file the old one's access rights, creation
  // time and streams. Through a backup name beside it, so that every
  // failure leaves a file under the old name.
  const std::wstring backup = Wide(temp + "-old");
  if (ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(),
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
    DeleteFileW(backup.c_str());
    return 0;
  }
  const DWORD err = GetLastError();
  // The old file lies under the backup name and the new one could not take its place.
  if (err == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
  return err;
}

}  // namespace windows

// Every step either leaves the old contents or the new text, and the exit code
// says which: until the new text is on the disk a failure puts the old bytes
// back and stops the program with its error; after it, nothing is undone.
void RewriteInPlace(File& file, Site site) {
  HANDLE handle = HandleOf(file.fd);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) StopOnWin32Error(GetLastError(), file.name, site);
  const uint64_t oldSize = static_cast<uint64_t>(size.QuadPart);
  std::vector<uint8_t> text = file.pending;
  // Until the old contents are cut to the new length, the mark ends the new
  // text for every reader, so a crash between the steps leaves the new text.
  if (oldSize > text.size()) text.push_back(kEndOfFileMark);
  std::vector<uint8_t> oldStart(std::min<uint64_t>(oldSize, text.size()));
  DWORD got = 0;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) ||
      !ReadFile(handle, oldStart.data(), static_cast<DWORD>(oldStart.size()), &got, nullptr)) {
    StopOnWin32Error(GetLastError(), file.name, site);
  }
  if (got != oldStart.size()) StopOnWin32Error(ERROR_READ_FAULT, file.name, site);  // cut short meanwhile

  // One write: a file this short lies in one block, and no reader sees half of it.
  size_t put = 0;
  DWORD err = static_cast<DWORD>(PutBytes(file.fd, text, 0, put));
  if (err == 0 && !FlushFileBuffers(handle)) {
    err = GetLastError();
    put = text.size();
  }
  if (err != 0) {
    if (!PutBack(file.fd, oldStart, oldSize, put)) {
      const int code = DosErrorFromWin32(err);
      RunFileError(code, file.name, std::string(ErrorCause(code)) + "; the old contents could not be put back", site);
    }
    StopOnWin32Error(err, file.name, site);
  }

  if (oldSize > file.pending.size()) {
    if (!SetLength(handle, file.pending.size())) {
      SayLeftUndone(file, "the old contents behind it could not be cut", GetLastError());
    } else if (!FlushFileBuffers(handle)) {
      SayLeftUndone(file, "its new length may not be on the disk", GetLastError());
    }
  }
  if (_close(std::exchange(file.fd, -1)) != 0) SayLeftUndone(file, "closing it failed", ERROR_WRITE_FAULT);
}

File CreateFile(std::string_view name, Site site) {
  File file;
  file.name = ResolveName(name);
  // A link stays a link: what changes is the file at the end of it.
  if (FollowLinks(file.name, file.path) != LinkChain::kFollowed) {
    StopOnWin32Error(ERROR_CANT_RESOLVE_FILENAME, file.name, site);
  }

  const DWORD attributes = GetFileAttributesW(Wide(file.path).c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    HANDLE old = windows::OpenExisting(file.path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (old == INVALID_HANDLE_VALUE) StopOnWin32Error(GetLastError(), file.name, site);
    const bool regular = windows::IsRegularFile(old);
    CloseHandle(old);
    if (!regular) StopNotARegularFile(file.name, site);
    // The read-only attribute is honoured even for an administrator.
    if (attributes & FILE_ATTRIBUTE_READONLY) RunFileError(kErrAccessDenied, file.name, "read-only", site);
    // Whether this user may write it, and no other program holds it against writing.
    HANDLE writable = windows::OpenExisting(file.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (writable == INVALID_HANDLE_VALUE) StopOnWin32Error(GetLastError(), file.name, site);
    CloseHandle(writable);
  }

  // Written beside the old file and put in its place on close, so that a full
  // disk or a crash never leaves the file empty or half written.
  std::string temp;
  HANDLE handle = CreateTemporary(file.path, temp);
  if (handle != INVALID_HANDLE_VALUE) {
    file.fd = windows::AdoptHandle(handle);
    if (file.fd < 0) {
      DeleteFileW(Wide(temp).c_str());
      StopOnWin32Error(ERROR_TOO_MANY_OPEN_FILES, file.name, site);
    }
    file.tempName = temp;
    return file;
  }
  const DWORD err = GetLastError();
  if (!exists || !MayNotCreateIn(err)) StopOnWin32Error(err, file.name, site);

  // A folder that may not be written, with a file that may: the file is
  // overwritten from its start when it is closed (see RewriteInPlace). It is
  // read too, so that what a failed step changed can be put back.
  handle = windows::OpenExisting(file.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  if (handle == INVALID_HANDLE_VALUE) StopOnWin32Error(GetLastError(), file.name, site);
  file.fd = windows::AdoptHandle(handle);
  if (file.fd < 0) StopOnWin32Error(ERROR_TOO_MANY_OPEN_FILES, file.name, site);
  if (!windows::IsRegularFile(handle)) StopNotARegularFile(file.name, site);
  file.inPlace = true;
  return file;
}

}  // namespace pc
