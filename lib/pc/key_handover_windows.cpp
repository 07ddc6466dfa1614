// The keyboard buffer handed on through a file only this user can read, in
// the user's local application data: the rules of key_handover.cpp on Windows.
#include <windows.h>

#include <string>

#include "pc/key_handover.h"
#include "pc/key_record.h"
#include "pc/known_folders_windows.h"
#include "pc/machine.h"
#include "pc/program_name.h"
#include "pc/windows_text.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// One counter for every process since the system started.
uint64_t MonotonicNanoseconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  const uint64_t count = static_cast<uint64_t>(now.QuadPart), hz = static_cast<uint64_t>(frequency.QuadPart);
  return count / hz * 1000000000u + count % hz * 1000000000u / hz;
}

SECURITY_ATTRIBUTES Private() {
  return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), windows::OnlyThisUser(), FALSE};
}

// Links are not followed: a reparse point planted there is not ours to read.
constexpr DWORD kNoLinks = FILE_FLAG_OPEN_REPARSE_POINT;

bool IsOurFolder(const fs::path& folder) {
  HANDLE handle = CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | kNoLinks, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ours = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
              !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
              windows::OwnedByThisUser(handle);
  CloseHandle(handle);
  return ours;
}

// 0, or the Win32 error of the step that failed.
DWORD WriteRecord(const fs::path& path, const KeyRecord& record) {
  SECURITY_ATTRIBUTES attributes = Private();
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, attributes.lpSecurityDescriptor ? &attributes : nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL | kNoLinks, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD put = 0;
  DWORD err = ::WriteFile(handle, &record, sizeof record, &put, nullptr) ? 0 : GetLastError();
  if (err == 0 && put != sizeof record) err = ERROR_DISK_FULL;
  CloseHandle(handle);
  return err;
}

}  // namespace

std::optional<fs::path> HandoverFile() {
  std::optional<fs::path> local = windows::LocalAppData();
  if (!local) return std::nullopt;
  // A folder of the user's own local application data, which the system lets
  // only the user, the administrators and the system itself read.
  const fs::path folder = *local / "QUELMARDA";
  SECURITY_ATTRIBUTES attributes = Private();
  CreateDirectoryW(folder.c_str(), attributes.lpSecurityDescriptor ? &attributes : nullptr);
  if (!IsOurFolder(folder)) return std::nullopt;
  return folder / "keys";
}

void HandOverKeys(const fs::path& file) { HandOverKeys(file, MonotonicNanoseconds()); }

void TakeOverKeys(const fs::path& file) { TakeOverKeys(file, MonotonicNanoseconds()); }

void HandOverKeys(const fs::path& file, uint64_t nowNanoseconds) {
  DeleteFileW(file.c_str());
  if (machine.keyboard.count == 0) return;
  const KeyRecord record = RecordOfBufferedKeys(nowNanoseconds);
  const fs::path temp = file.native() + L".new";
  // Whatever is left there (a record of a program that died) goes first.
  DeleteFileW(temp.c_str());
  DWORD err = WriteRecord(temp, record);
  if (err == 0 && !MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) err = GetLastError();
  if (err != 0) {
    DeleteFileW(temp.c_str());
    // A key the user pressed to skip what follows is not lost without a word.
    std::string line = std::string(ProgramName()) + ": the keys pressed are not handed on: " +
                       windows::Utf8(file.native()) + ": " + windows::SystemWords(err) + "\n";
    DWORD ignored;
    ::WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &ignored, nullptr);
  }
}

void TakeOverKeys(const fs::path& file, uint64_t nowNanoseconds) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | kNoLinks, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  KeyRecord record{};
  BY_HANDLE_FILE_INFORMATION info;
  bool ours = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
              !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
              windows::OwnedByThisUser(handle);
  DWORD got = 0;
  if (ours && !ReadFile(handle, &record, sizeof record, &got, nullptr)) got = 0;
  CloseHandle(handle);
  DeleteFileW(file.c_str());  // taken once, by this program
  TakeKeysOfRecord(record, got, nowNanoseconds);
}

}  // namespace pc
