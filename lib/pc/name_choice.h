// Which of the entries that differ from a name only in case a bare name
// stands for, whatever lists them (file_names.cpp on Linux, its Windows twin).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pc {

// A regular file (or a link to one) before anything else and, among equals,
// the first in byte order: the directory's own order changes with the file
// system and its history, and the choice must not. `wanted` when there is none.
std::string ChooseAmongCases(const std::string& wanted, const std::vector<std::string>& matches,
                             const std::function<bool(const std::string&)>& isRegularFile);

}  // namespace pc
