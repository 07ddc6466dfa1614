/*
 * Takes the program's name from the path of its executable, converts it to UTF-8 and keeps it for
 * the life of the process.
 */
#include <windows.h>

#include <string>

#include "pc/program_name.h"

namespace pc {
namespace {

// The stem of the program's file, in UTF-8 like every other line the programs write.
std::string StemOfModuleFile() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length;
  // A length equal to the buffer's size means the path was cut off, so the buffer doubles and the
  // call is repeated.
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  std::wstring stem = path.substr(path.find_last_of(L"\\/") + 1);
  // A dot in first place is kept, so the name cannot become empty.
  if (auto dot = stem.find_last_of(L'.'); dot != std::wstring::npos && dot > 0) stem.resize(dot);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, stem.data(), static_cast<int>(stem.size()), nullptr, 0, nullptr, nullptr);
  std::string name(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, stem.data(), static_cast<int>(stem.size()), name.data(), bytes, nullptr, nullptr);
  return name;
}

}  // namespace

const char* ProgramName() {
  static const std::string name = StemOfModuleFile();
  return name.c_str();
}

}  // namespace pc
