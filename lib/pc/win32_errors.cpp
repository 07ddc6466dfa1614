#include "pc/win32_errors.h"

#include <windows.h>

#include <cerrno>

#include "pc/stop.h"
#include "pc/windows_text.h"

namespace pc {

int DosErrorFromWin32(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kErrFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:  // a loop of links
      return kErrPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kErrTooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kErrDiskWrite;
    default:
      return kErrAccessDenied;  // ERROR_ACCESS_DENIED, sharing and lock violations, write protection and the rest
  }
}

unsigned long Win32ErrorFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_WRITE_FAULT;
  }
}

void StopOnWin32Error(unsigned long error, const std::string& name, std::source_location site) {
  const int code = DosErrorFromWin32(error);
  std::string cause(ErrorCause(code));
  // Everything without a DOS number of its own is "access denied": say what it was.
  if (code == kErrAccessDenied && error != ERROR_ACCESS_DENIED) cause += " (" + windows::SystemWords(error) + ")";
  RunFileError(code, name, cause, site);
}

}  // namespace pc
