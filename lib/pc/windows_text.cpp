/*
 * Converts between UTF-8 and UTF-16 by measuring first and filling second, and uses that to word
 * system errors.
 */
#include "pc/windows_text.h"

#include <windows.h>

namespace pc::windows {

std::wstring Wide(std::string_view utf8) {
  // The conversion call rejects a length of zero, so empty input returns before it.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // Without an output buffer the call only returns the length needed; as the input size is
  // explicit, no terminator is counted.
  const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), chars);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string SystemWords(unsigned long error) {
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address through the cast pointer, so LocalFree
  // must release it; after a failure that pointer is still null, which LocalFree accepts.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length ? Utf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
  LocalFree(text);
  // Messages usually end in a period and a line break: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.')) {
    words.pop_back();
  }
  return words;
}

}  // namespace pc::windows
