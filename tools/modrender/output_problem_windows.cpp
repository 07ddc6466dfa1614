// Whether modrender may write its WAV where it is asked to, on Windows: the
// rules of output_problem.cpp, with a file's identity its volume and index,
// since "Title.MOD" and "title.mod" name one file there.
#include "pc/files.h"
#include "pc/windows_files.h"
#include "pc/windows_text.h"
#include "tools/modrender/arguments.h"

namespace modrender {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Identity(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = pc::windows::OpenExisting(name, 0, kShareAll);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  return known;
}

}  // namespace

std::string OutputProblem(const std::string& module, const std::string& output) {
  std::string target;
  if (pc::FollowLinks(output, target) != pc::LinkChain::kFollowed) return "too many levels of symbolic links";
  HANDLE handle = pc::windows::OpenExisting(target, 0, kShareAll);
  if (handle == INVALID_HANDLE_VALUE) return "";  // a new file
  const bool regular = pc::windows::IsRegularFile(handle);
  CloseHandle(handle);
  if (!regular) return "not a regular file";  // a folder, or a device such as NUL
  BY_HANDLE_FILE_INFORMATION out, in;
  if (!Identity(target, out)) return "not a regular file";
  if (Identity(module, in) && in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
      in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow) {
    return "is the module itself";
  }
  // The read-only attribute is honoured even for an administrator.
  if (out.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return "read-only";
  handle = pc::windows::OpenExisting(target, GENERIC_WRITE, kShareAll);
  if (handle == INVALID_HANDLE_VALUE) return pc::windows::SystemWords(GetLastError());
  CloseHandle(handle);
  return "";
}

}  // namespace modrender
