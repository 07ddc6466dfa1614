// Which entry a bare name stands for, and where a chain of links ends, on
// Windows: the rules of file_names.cpp. An NTFS folder matches names in any
// case by itself; a case-sensitive one (WSL's, or Wine's on a Unix file
// system) may hold several that differ only in case, and the choice among
// them must not follow the directory's order.
#include <string>
#include <vector>

#include "pc/files.h"
#include "pc/name_choice.h"
#include "pc/windows_files.h"
#include "pc/windows_text.h"

namespace pc {
namespace {

using windows::Utf8;
using windows::Wide;

bool IsRegularFile(const std::string& name) {
  HANDLE handle = windows::OpenExisting(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool regular = windows::IsRegularFile(handle);
  CloseHandle(handle);
  return regular;
}

// The entries of the current folder equal to `name` but for case.
std::vector<std::string> EntriesInAnyCase(const std::wstring& name) {
  std::vector<std::string> matches;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return matches;
  do {
    if (CompareStringOrdinal(entry.cFileName, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) {
      matches.push_back(Utf8(entry.cFileName));
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return matches;
}

}  // namespace

std::string ResolveName(std::string_view name) {
  std::string wanted(name);
  if (wanted.find_first_of("\\/:") != std::string::npos) return wanted;
  const std::vector<std::string> matches = EntriesInAnyCase(Wide(wanted));
  for (const std::string& match : matches) {
    if (match == wanted) return wanted;
  }
  return ChooseAmongCases(wanted, matches, IsRegularFile);
}

LinkChain FollowLinks(const std::string& name, std::string& path) {
  path = name;
  // The file at the end of the links, as the system resolves them: NTFS's
  // symbolic links and junctions, and Unix links under Wine, which show no
  // reparse point at all. A file that is not there yet is the name itself.
  HANDLE handle = windows::OpenExisting(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? LinkChain::kLoop : LinkChain::kFollowed;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length;
  while ((length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >= final.size()) {
    final.resize(length + 1);
  }
  CloseHandle(handle);
  if (length == 0) return LinkChain::kFollowed;
  final.resize(length);
  // Only where the file lies matters, so the long-path prefix goes.
  if (final.starts_with(L"\\\\?\\UNC\\")) {
    final = L"\\\\" + final.substr(8);
  } else if (final.starts_with(L"\\\\?\\")) {
    final = final.substr(4);
  }
  path = Utf8(final);
  return LinkChain::kFollowed;
}

}  // namespace pc
