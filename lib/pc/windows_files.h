// The handles under the file services' descriptors on Windows. Windows only,
// private to lib/pc.
#pragma once

#include <windows.h>
// Windows names its call CreateFileW through a macro that would rename the file services' own CreateFile.
#undef CreateFile

#include <string>

namespace pc::windows {

// Opens an existing entry, a folder too (then IsRegularFile says no), by its UTF-8 name.
HANDLE OpenExisting(const std::string& name, DWORD access, DWORD share);

// A file on a disk, not a folder, a device (NUL, CON, COM1) or a pipe.
bool IsRegularFile(HANDLE handle);

// The C library's descriptor for a handle, which then owns it (closed with
// _close); -1 when its table is full, the handle then closed.
int AdoptHandle(HANDLE handle);
HANDLE HandleOf(int fd);

// Puts the written temporary in place of `path` in one step, the old file's
// attributes kept; 0, or the Win32 error. A failure leaves a file at `path`.
unsigned long ReplaceInOneStep(const std::string& temp, const std::string& path);

// The folder of a path ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

}  // namespace pc::windows
