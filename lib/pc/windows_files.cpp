/*
 * Ties Win32 handles to C library descriptors and splits paths at either kind of slash.
 */
#include "pc/windows_files.h"

#include <fcntl.h>
#include <io.h>

#include "pc/windows_text.h"

namespace pc::windows {

HANDLE OpenExisting(const std::string& name, DWORD access, DWORD share) {
  // Backup semantics let a folder open, so that it is refused as "not a regular file", as on Linux.
  return CreateFileW(Wide(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsRegularFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  // The type is tested first, so a pipe or console is refused before its file information is asked
  // for; a failed query also means no.
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int AdoptHandle(HANDLE handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  // The C library takes the handle over only on success, so a failure has to close it here or it
  // would leak.
  if (fd < 0) CloseHandle(handle);
  return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  // A slash at index 0 is kept as the root: "/a" gives "/", while "b/a" gives "b".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace pc::windows
