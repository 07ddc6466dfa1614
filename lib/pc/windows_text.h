// Windows' own calls take UTF-16 names and give numbered errors; the programs
// speak UTF-8 everywhere. Windows only, private to lib/pc.
#pragma once

#include <string>
#include <string_view>

namespace pc::windows {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The system's own words for a Win32 error code, without the closing period.
std::string SystemWords(unsigned long error);

}  // namespace pc::windows
